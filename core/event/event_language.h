// Internals shared by the statement and condition languages: the error text, the check flag, actor
// arguments, argument scanning and the word tables. Only core/event includes this.
#pragma once

#include "core/actor/actor_type.h"

#include <cstdint>

class CVantorActor;

constexpr int kStatementSize = 100; // a statement holds at most 99 characters
constexpr int kWordSize = 64;       // a condition word holds at most 63 characters
constexpr int kArgumentSize = 100;
constexpr int kEventErrorSize = 256;

// Formats the error text; returns 0 so a parser can `return eventError(...)`.
int eventError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void clearEventError();

// A class an actor argument must be of; hash 0 accepts any actor.
struct SRequiredClass {
    const char* name;
    uint32_t hash;
};
constexpr SRequiredClass kAnyActor{"CVantorActor", 0};
constexpr SRequiredClass kCharacterClass{"CCharacter", hashActorTypeName("CCharacter")};
constexpr SRequiredClass kHeroClass{"CHero", hashActorTypeName("CHero")};
constexpr SRequiredClass kDoorClass{"CDoor", hashActorTypeName("CDoor")};
constexpr SRequiredClass kLeverClass{"CLever", hashActorTypeName("CLever")};
constexpr SRequiredClass kGlassClass{"CGlass", hashActorTypeName("CGlass")};

enum ResolveResult { eResolveFailed = 0, eResolved = 1, eResolveUnbound = 2 };
// Resolves an actor argument: a name, "$" (the local hero) or "@variable". Failures set the error text.
// When missingIsSilent, a missing named actor answers eResolveFailed without an error text.
ResolveResult resolveActor(const char* text, SRequiredClass required, CVantorActor** actor,
                           bool missingIsSilent = false);

// Scanning of argument lists. Each skips white space first.
struct SScanner {
    const char* text;
    int pos;
    char peek() const { return text[pos]; }
    void skipSpace();
    bool accept(char c);
    // A text up to the next "," or ")" at the same parenthesis depth, trimmed; false at the end of the
    // text or when it does not fit.
    bool readArgument(char* out, int size);
    bool readFloat(float* value);
    bool readInt(int* value);
};

// The word tables; -1 when not found.
int deathTypeFromWord(const char* word);
int damageTypeFromWord(const char* word);
// The boolean actor variable table: the row of a variable name, or -1.
int actorBoolRow(const char* variable);
SRequiredClass actorBoolClass(int row);

// Condition language entry: evaluates the whole text. 1 parsed (value set), 0 error (text set).
int parseCondition(const char* text, int* value);
