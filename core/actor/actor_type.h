// The actor class registry: one SActorType record per registered class, the name hash, lookup by
// name, is-a tests, class expressions and the per-class loaded format versions.
#pragma once

#include <cstdint>
#include <new>

class CVantorActor;

using ActorCreateFunc = CVantorActor* (*)();

struct SActorType {
    char name[40];          // class name as registered, at most 39 characters
    SActorType* parent;     // null only for CVantorActor
    ActorCreateFunc create; // null for an abstract class
    int* loadedVersion;     // the class's own variable: the property format version being loaded
    int currentVersion;     // the newest property format version the class writes
    uint32_t hash;          // hashActorTypeName(name): the class's identity in every is-a test
};

constexpr int kMaxActorTypes = 200;

// One step of the class-name hash: letters and digits count, case-blind; every other character is skipped.
constexpr uint32_t actorTypeHashStep(uint32_t h, char c) {
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
        return h;
    return ((h << 7) | (h >> 25)) + static_cast<uint32_t>(static_cast<unsigned char>(c)) * 0x20001u;
}

// Hash of a class name; names differing only in case or punctuation hash alike.
constexpr uint32_t hashActorTypeName(const char* name) {
    uint32_t h = 0;
    for (; *name; ++name)
        h = actorTypeHashStep(h, *name);
    return h;
}

// Fills the record and appends it to the table. Called once per class from its module's static
// initialiser (through IMPLEMENT_ACTOR_TYPE); the name is cut at 39 characters. Fatal beyond 200 classes.
SActorType* registerActorType(SActorType* record, const char* name, ActorCreateFunc create,
                              int* loadedVersion, int currentVersion, SActorType* parent);

// Fatal when two registered names share a hash (the second could never be found). Runs once, on the
// first lookup by name; start-up may call it earlier.
void validateActorTypes();

// The first record, in registration order, whose hash equals the hash of the name; null when none.
SActorType* findActorType(const char* name);

// A new default-constructed actor of the named class; the caller owns it (destroyActor frees it).
// Fatal for an unknown or abstract class and when the create function fails.
CVantorActor* createActor(const char* className);

int getActorTypeCount();
SActorType* getActorTypeAt(int index); // registration order; null outside 0..count-1

// True when the type or any of its ancestors has the hash; false for a null type.
int actorTypeIsA(const SActorType* type, uint32_t hash);
int isActorOfTypeHash(const CVantorActor* actor, uint32_t hash);
// The type-tested down-cast: the actor when it is of the class with this hash (or derived), else null.
CVantorActor* asActorOfType(CVantorActor* actor, uint32_t hash);

// Evaluates a class expression ("CHero | CNPC", "CEnemy & !CBasicEnemy") against a type, strictly left
// to right: 1 true, 0 false, -1 syntax error.
int evalActorClassExpression(const SActorType* type, const char* expression);
// True only when the expression evaluates to 1 for the actor's class; false for a null actor.
int isActorOfClassName(const CVantorActor* actor, const char* expression);

void setLoadedVersionsToCurrent();
void setLoadedVersionsToOne();

// Declares the class record, its loaded-version variable and getActorType inside a class body; what
// follows the macro is public.
#define DECLARE_ACTOR_TYPE(Class)                                                                            \
  public:                                                                                                    \
    static SActorType actorType;                                                                             \
    static int loadedVersion;                                                                                \
    SActorType* getActorType() const override;

// Registers a class in its own module (one .cpp). The game library is linked whole, so every module
// that registers is kept; a test walks the table and checks every registration in the sources is there.
#define MORVALE_ACTOR_TYPE_BODY(Class, ParentRecord, Version, CreateFunc)                                    \
    SActorType Class::actorType;                                                                             \
    int Class::loadedVersion = Version;                                                                      \
    SActorType* Class::getActorType() const {                                                                \
        return &Class::actorType;                                                                            \
    }                                                                                                        \
    [[maybe_unused]] static const SActorType* const registered##Class = registerActorType(                   \
        &Class::actorType, #Class, CreateFunc, &Class::loadedVersion, Version, ParentRecord);

#define IMPLEMENT_ACTOR_TYPE(Class, Parent, Version)                                                         \
    static CVantorActor* create##Class() {                                                                   \
        return new (std::nothrow) Class;                                                                     \
    }                                                                                                        \
    MORVALE_ACTOR_TYPE_BODY(Class, &Parent::actorType, Version, create##Class)

#define IMPLEMENT_ABSTRACT_ACTOR_TYPE(Class, Parent, Version)                                                \
    MORVALE_ACTOR_TYPE_BODY(Class, &Parent::actorType, Version, nullptr)
