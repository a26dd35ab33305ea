/*
 * Turns pieces of script text into actors, numbers and word codes, and evaluates or checks
 * conditions. SScanner cuts an argument list into trimmed pieces, resolveActor maps a name to an
 * actor through the event list or the context in use, and the lookup functions map words to
 * numbers. Errors go into one shared text through eventError, whose 0 result a parser can return.
 * testCondition prints that text to the console, while checkCondition hands it back to its caller.
 */
#include "core/event/event_language.h"

#include "core/actor/actor.h"
#include "core/event/event_context.h"
#include "core/event/event_list.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>

int gEventCheckOnly = 0;

namespace {
// One buffer serves all errors, so a pointer from eventErrorText or checkCondition shows this text
// only until the next eventError or clearEventError.
char gErrorText[kEventErrorSize];

struct SWord {
    const char* word;
    int value;
};

constexpr SWord kDeathTypes[] = {{"generic", 0},   {"drown", 1},   {"fall", 2},        {"explode", 3},
                                 {"fallApart", 4}, {"shatter", 5}, {"electrocute", 6}, {"Chopped", 7},
                                 {"Crushed", 8},   {"Impale", 9},  {"Fire", 10},       {"gas", 105}};
constexpr SWord kDamageTypes[] = {{"generic", 100}, {"bullet", 101}, {"Fire", 102},       {"Blade", 103},
                                  {"Stake", 104},   {"Gas", 105},    {"electrocute", 106}};

struct SActorBool {
    const char* variable;
    SRequiredClass required;
};
constexpr SActorBool kActorBools[] = {{"spectralFlag", kCharacterClass},
                                      {"invulnerableFlag", kCharacterClass}};

// Ignores case. Zero is a real answer ("generic" as a death type), so a caller must test for -1
// and not for zero.
template <size_t N> int lookup(const SWord (&table)[N], const char* word) {
    for (const SWord& entry : table)
        if (strcasecmp(entry.word, word) == 0) return entry.value;
    return -1;
}
} // namespace

const char* eventErrorText() {
    return gErrorText;
}

int eventError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(gErrorText, sizeof gErrorText, format, args);
    va_end(args);
    return 0;
}

void clearEventError() {
    gErrorText[0] = 0;
}

int deathTypeFromWord(const char* word) {
    return lookup(kDeathTypes, word);
}
int damageTypeFromWord(const char* word) {
    return lookup(kDamageTypes, word);
}

// Case matters here, unlike in the word tables: "SpectralFlag" gives -1. A caller must rule out -1
// before passing the row to actorBoolClass, which indexes the table directly.
int actorBoolRow(const char* variable) {
    for (int i = 0; i < static_cast<int>(std::size(kActorBools)); ++i)
        if (std::strcmp(kActorBools[i].variable, variable) == 0) return i;
    return -1;
}

SRequiredClass actorBoolClass(int row) {
    return kActorBools[row].required;
}

ResolveResult resolveActor(const char* text, SRequiredClass required, CVantorActor** actor,
                           bool missingIsSilent) {
    *actor = nullptr;
    CEventContext* context = eventContext();
    if (!text[0]) return static_cast<ResolveResult>(eventError("Must specify actor name"));
    CVantorActor* found = nullptr;
    if (text[0] == '@') {
        // An unset variable, an actor not found in the current set and an actor of the wrong class
        // all end as unbound, with no error text written.
        found = gEventList.getActorVariable(text + 1);
        if (!found) return eResolveUnbound;
        if (required.hash && !isActorOfTypeHash(found, required.hash)) return eResolveUnbound;
        *actor = found;
        return eResolved;
    }
    if (std::strcmp(text, "$") == 0) {
        if (context->isNetworkGame())
            return static_cast<ResolveResult>(eventError("Can't use '$' actor specifier in multi-player"));
        found = context->localHero();
        if (!found) return eResolveUnbound;
    } else {
        found = context->findMissionActor(text);
        if (!found) {
            if (missingIsSilent) return eResolveFailed;
            return static_cast<ResolveResult>(eventError("Actor \"%s\" does not exist.", text));
        }
    }
    // Reached by plain names and by "$", for which a wrong class is an error with text, not merely
    // unbound as for a variable.
    if (required.hash && !isActorOfTypeHash(found, required.hash)) {
        const SActorType* type = found->getActorType();
        return static_cast<ResolveResult>(
            eventError("Actor \"%s\" is of type %s, this command requires an actor of type %s.", text,
                       type ? type->name : "?", required.name));
    }
    *actor = found;
    return eResolved;
}

void SScanner::skipSpace() {
    while (text[pos] && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
}

bool SScanner::accept(char c) {
    skipSpace();
    if (text[pos] != c) return false;
    ++pos;
    return true;
}

bool SScanner::readArgument(char* out, int size) {
    skipSpace();
    // Depth counts open parentheses, so from "f(a,b) , 3)" the piece is "f(a,b)" and pos stops on
    // the second comma, which is left for accept.
    int start = pos, depth = 0;
    for (;; ++pos) {
        char c = text[pos];
        if (!c) return false;
        if (depth == 0 && (c == ',' || c == ')')) break;
        if (c == '(') ++depth;
        if (c == ')') --depth;
    }
    int end = pos;
    while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    if (end - start >= size) return false;
    std::memcpy(out, text + start, static_cast<size_t>(end - start));
    out[end - start] = 0;
    return true;
}

bool SScanner::readFloat(float* value) {
    char argument[kArgumentSize];
    if (!readArgument(argument, sizeof argument) || !argument[0]) return false;
    char* end = nullptr;
    *value = std::strtof(argument, &end);
    // The number must fill the whole argument, so "1.5x" fails, as do "inf" and "nan".
    return *end == 0 && std::isfinite(*value);
}

bool SScanner::readInt(int* value) {
    char argument[kArgumentSize];
    if (!readArgument(argument, sizeof argument) || !argument[0]) return false;
    char* end = nullptr;
    // strtol reports overflow through errno but never resets it, so an old value would make a good
    // number fail.
    errno = 0;
    long number = std::strtol(argument, &end, 10);
    if (*end || errno || number < INT32_MIN || number > INT32_MAX) return false;
    *value = static_cast<int>(number);
    return true;
}

int CEventList::testCondition(const char* condition) {
    // No condition counts as false, and so does one that fails to parse.
    if (!condition || !condition[0] || strcasecmp(condition, "none") == 0) return 0;
    gEventCheckOnly = 0;
    int value = 0;
    if (!parseCondition(condition, &value)) {
        eventContext()->printConsole(gErrorText);
        return 0;
    }
    return value;
}

const char* checkCondition(const char* condition) {
    if (!condition || !condition[0]) return nullptr;
    gEventCheckOnly = 1;
    int value = 0;
    int ok = parseCondition(condition, &value);
    gEventCheckOnly = 0;
    return ok ? nullptr : gErrorText;
}
