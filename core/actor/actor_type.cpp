/*
 * Keeps the table of class records and answers lookups, is-a tests and class expressions. Classes
 * are compared by name hash, so validateActorTypes must rule out two records with the same hash
 * before a lookup by name. Is-a tests follow parent pointers and do not use the table. Expressions
 * are read by evalPrimary and evalExpression, which call each other and advance one shared text
 * pointer.
 */
#include "core/actor/actor_type.h"

#include "core/actor/actor.h"
#include "core/base/fatal.h"

#include <cstring>

namespace {

SActorType* gActorTypes[kMaxActorTypes];
// Constant-initialised, so the count is already 0 when static initialisers in other modules
// register classes, whatever their order.
int gActorTypeCount = 0;
bool gActorTypesValidated = false;

// Must accept the same characters as actorTypeHashStep, so that a name in an expression hashes
// like the registered one.
bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void skipSpace(const char*& p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
}

int evalExpression(const SActorType* type, const char*& p);

// Reads one operand and leaves p just past it. Gives 1, 0 or -1 for a syntax error, which callers
// pass on at once.
int evalPrimary(const SActorType* type, const char*& p) {
    skipSpace(p);
    if (*p == '(') {
        ++p;
        int result = evalExpression(type, p);
        if (result == -1) return -1;
        skipSpace(p);
        if (*p != ')') return -1;
        ++p;
        return result;
    }
    if (*p == '!') {
        ++p;
        // Negates only the next operand: "!A & B" means (!A) & B.
        int result = evalPrimary(type, p);
        if (result == -1) return -1;
        return result == 0 ? 1 : 0;
    }
    if (isNameChar(*p)) {
        uint32_t hash = 0;
        for (; isNameChar(*p); ++p)
            hash = actorTypeHashStep(hash, *p);
        // An unregistered name is no error; it matches nothing and gives 0.
        return actorTypeIsA(type, hash) ? 1 : 0;
    }
    return -1;
}

// Operators have no precedence: for a type that is only A, "A | B & C" is (1 | 0) & 0 = 0.
// Operands side by side without an operator are joined as with |. The right side is read even when
// the result is settled, since p must move past it.
int evalExpression(const SActorType* type, const char*& p) {
    int result = 0;
    for (;;) {
        skipSpace(p);
        // The closing bracket is left unread for evalPrimary to check.
        if (*p == 0 || *p == ')') return result;
        int primary;
        if (*p == '|') {
            ++p;
            if (*p == '|') ++p;
            primary = evalPrimary(type, p);
            if (primary == -1) return -1;
            if (primary > 0) result = 1;
        } else if (*p == '&') {
            ++p;
            if (*p == '&') ++p;
            primary = evalPrimary(type, p);
            if (primary == -1) return -1;
            if (primary == 0) result = 0;
        } else {
            primary = evalPrimary(type, p);
            if (primary == -1) return -1;
            if (primary > 0) result = 1;
        }
    }
}

} // namespace

SActorType* registerActorType(SActorType* record, const char* name, ActorCreateFunc create,
                              int* loadedVersion, int currentVersion, SActorType* parent) {
    if (gActorTypeCount >= kMaxActorTypes) FATAL("Too many actor types!");
    std::strncpy(record->name, name, sizeof record->name - 1);
    record->name[sizeof record->name - 1] = 0;
    // Only the parent's address is stored, so the parent may register later. The record itself
    // must live as long as the table.
    record->parent = parent;
    record->create = create;
    record->loadedVersion = loadedVersion;
    record->currentVersion = currentVersion;
    record->hash = hashActorTypeName(record->name);
    gActorTypes[gActorTypeCount++] = record;
    // A class added after a check makes the next lookup check again.
    gActorTypesValidated = false;
    return record;
}

void validateActorTypes() {
    for (int i = 0; i < gActorTypeCount; ++i)
        for (int j = 0; j < i; ++j)
            if (gActorTypes[i]->hash == gActorTypes[j]->hash)
                FATAL("registerActorType - class names %s and %s have the same hash", gActorTypes[j]->name,
                      gActorTypes[i]->name);
    gActorTypesValidated = true;
}

SActorType* findActorType(const char* name) {
    if (!gActorTypesValidated) validateActorTypes();
    uint32_t hash = hashActorTypeName(name);
    for (int i = 0; i < gActorTypeCount; ++i)
        if (gActorTypes[i]->hash == hash) return gActorTypes[i];
    return nullptr;
}

CVantorActor* createActor(const char* className) {
    SActorType* type = findActorType(className);
    if (!type) FATAL("Can't create actor of unknown class type: %s", className);
    if (!type->create) FATAL("Can't create instance of abstract type %s", className);
    CVantorActor* actor = type->create();
    if (!actor) FATAL("Not enough memory to create %s", className);
    return actor;
}

int getActorTypeCount() {
    return gActorTypeCount;
}

SActorType* getActorTypeAt(int index) {
    if (index < 0 || index >= gActorTypeCount) return nullptr;
    return gActorTypes[index];
}

int actorTypeIsA(const SActorType* type, uint32_t hash) {
    for (; type; type = type->parent)
        if (type->hash == hash) return 1;
    return 0;
}

int isActorOfTypeHash(const CVantorActor* actor, uint32_t hash) {
    if (!actor) return 0;
    return actorTypeIsA(actor->getActorType(), hash);
}

CVantorActor* asActorOfType(CVantorActor* actor, uint32_t hash) {
    return isActorOfTypeHash(actor, hash) ? actor : nullptr;
}

int evalActorClassExpression(const SActorType* type, const char* expression) {
    // A null expression gives 0, as an empty one does.
    if (!expression) return 0;
    const char* p = expression;
    return evalExpression(type, p);
}

int isActorOfClassName(const CVantorActor* actor, const char* expression) {
    if (!actor) return 0;
    // Comparing with 1 turns a syntax error, -1, into false.
    return evalActorClassExpression(actor->getActorType(), expression) == 1;
}

// Writes through every record's loadedVersion, so no class may register a null pointer there.
void setLoadedVersionsToCurrent() {
    for (int i = 0; i < gActorTypeCount; ++i)
        *gActorTypes[i]->loadedVersion = gActorTypes[i]->currentVersion;
}

void setLoadedVersionsToOne() {
    for (int i = 0; i < gActorTypeCount; ++i)
        *gActorTypes[i]->loadedVersion = 1;
}
