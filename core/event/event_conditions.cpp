// The condition language: terms joined by "&" and "|" of equal priority, left to right, every term
// evaluated; a term is a nested condition, "!" and a term, a condition function or an event name.
#include "core/actor/actor.h"
#include "core/event/event_context.h"
#include "core/event/event_language.h"
#include "core/event/event_list.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <strings.h>

namespace {

// The cast keeps a negative char from being passed to isalnum, which is undefined. The terminating
// zero is no word character, so scans that use this test stop at the end of the text.
bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// These two call each other: a term in parentheses holds a whole expression, and an expression is
// a chain of terms. As in the other parsers here, 1 means parsed, whatever the truth value, and 0
// means an error.
int parseExpression(SScanner& s, int* value);
int parseTerm(SScanner& s, int* value);

// A vector: " { x, y, z }" or an actor's position. Answers 1 with *has set when there is a vector
// (0 for the unbound marker), 0 on an error.
int parseVector(SScanner& s, CVector* vector, bool* has) {
    *has = false;
    s.skipSpace();
    if (s.peek() == '{') {
        float x, y, z;
        int used = 0;
        // sscanf already answers 3 once the numbers are read, even if the closing brace is
        // missing. Only %n shows that the brace matched, since it is stored after it, so used
        // staying 0 marks the error.
        if (std::sscanf(s.text + s.pos, " { %f , %f , %f }%n", &x, &y, &z, &used) != 3 || used == 0)
            return eventError("Error parsing vector location");
        s.pos += used;
        *vector = CVector{x, y, z};
        *has = true;
        return 1;
    }
    char token[kArgumentSize];
    int length = 0;
    // The zero test comes first because strchr would also find the terminating zero in its list
    // and return a match.
    for (char c; (c = s.peek()) && !std::isspace(static_cast<unsigned char>(c)) && !std::strchr(",(){}", c);
         ++s.pos) {
        if (length >= kArgumentSize - 1) return eventError("Error parsing vector location");
        token[length++] = c;
    }
    token[length] = 0;
    if (!length) return eventError("Error parsing vector location");
    CVantorActor* actor = nullptr;
    ResolveResult r = resolveActor(token, kAnyActor, &actor);
    if (r == eResolveFailed) return 0;
    if (r == eResolved) {
        *vector = actor->position;
        *has = true;
    }
    return 1;
}

// One actor argument and the closing parenthesis; 1 with *actor set (null for the unbound marker).
int actorArgument(SScanner& s, SRequiredClass required, CVantorActor** actor, const char* parseError) {
    char name[kArgumentSize];
    if (!s.readArgument(name, sizeof name) || !s.accept(')')) return eventError("%s", parseError);
    ResolveResult r = resolveActor(name, required, actor);
    if (r == eResolveFailed) return 0;
    // The explicit null lets callers test the pointer alone, and they answer false for it without
    // reporting an error.
    if (r == eResolveUnbound) *actor = nullptr;
    return 1;
}

// out must hold kArgumentSize bytes, since its real size is not passed. The opening parenthesis
// has already been read.
int textArgument(SScanner& s, char* out, const char* parseError) {
    if (!s.readArgument(out, kArgumentSize) || !s.accept(')')) return eventError("%s", parseError);
    return 1;
}

int noArguments(SScanner& s, const char* parseError) {
    if (!s.accept(')')) return eventError("%s", parseError);
    return 1;
}

// A cmp operand: a decimal integer, or a counter's value.
int cmpOperand(const char* text) {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old value would make a good number
    // look bad.
    errno = 0;
    long number = std::strtol(text, &end, 10);
    // The whole text must be a number that fits 32 bits; long may be wider, hence the range test.
    // Anything else, such as "12a" or a number too large, is looked up as a counter name.
    if (end != text && !*end && !errno && number >= INT32_MIN && number <= INT32_MAX)
        return static_cast<int>(number);
    return gEventList.getCounter(text);
}

int functionCmp(SScanner& s, int* value) {
    char inner[kArgumentSize];
    int length = 0;
    // Copies everything up to the closing parenthesis, because the operands are separated by
    // spaces and not by commas.
    for (; s.peek() && s.peek() != ')'; ++s.pos) {
        if (length >= kArgumentSize - 1) return eventError("Error parsing cmp parameters.");
        inner[length++] = s.peek();
    }
    inner[length] = 0;
    if (!s.accept(')')) return eventError("Error parsing cmp parameters.");
    char a[kArgumentSize], op[kArgumentSize], b[kArgumentSize], extra[2];
    // The fourth field is there only to catch surplus text, which raises the count to 4. Spaces
    // around the operator are required: "kills >= 3" gives three fields, "kills>=3" only one and
    // so an error. The widths of 99 need kArgumentSize to be at least 100.
    if (std::sscanf(inner, "%99s %99s %99s %1s", a, op, b, extra) != 3)
        return eventError("Error parsing cmp parameters.");
    static const char* const kOperators[] = {"<", "<=", "==", "!=", ">=", ">"};
    int which = -1;
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(op, kOperators[i]) == 0) which = i;
    if (which < 0) return eventError("Invalid relational operator in cmp statement");
    int left = cmpOperand(a), right = cmpOperand(b);
    // The order must match kOperators, since which indexes both. For "kills >= 3" with the counter
    // at 5, which is 4 and results[4] is true.
    const bool results[] = {
        left<right, left <= right, left == right, left != right, left >= right, left> right};
    *value = results[which];
    return 1;
}

int functionIsInRange(SScanner& s, int* value) {
    CVector a, b;
    bool hasA = false, hasB = false;
    if (!parseVector(s, &a, &hasA)) return 0;
    if (!s.accept(',')) return eventError("Error parsing isInRange parameters.");
    if (!parseVector(s, &b, &hasB)) return 0;
    float distance = 0;
    if (!s.accept(',') || !s.readFloat(&distance) || !s.accept(')'))
        return eventError("Error parsing isInRange parameters.");
    // An unbound actor leaves the value at the 0 set by parseFunction. The test waits until here
    // so that the rest of the arguments is still checked for errors.
    if (!hasA || !hasB) return 1;
    CVector d{a.x - b.x, a.y - b.y, a.z - b.z};
    *value = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= distance;
    return 1;
}

int functionIsFacing(SScanner& s, int* value) {
    const char* parseError = "Error parsing isFacing parameters.";
    char first[kArgumentSize], second[kArgumentSize];
    float angle = 45.0f;
    if (!s.readArgument(first, sizeof first) || !s.accept(',') || !s.readArgument(second, sizeof second))
        return eventError("%s", parseError);
    // The third argument is optional and angle keeps its 45 degrees without it, but a comma must
    // be followed by a number.
    if (s.accept(',') && !s.readFloat(&angle)) return eventError("%s", parseError);
    if (!s.accept(')')) return eventError("%s", parseError);
    if (angle < 0.0f || angle > 180.0f) return eventError("isFacing() angle must be in range 0..180.");
    CVantorActor *a = nullptr, *b = nullptr;
    ResolveResult ra = resolveActor(first, kAnyActor, &a);
    if (ra == eResolveFailed) return 0;
    ResolveResult rb = resolveActor(second, kAnyActor, &b);
    if (rb == eResolveFailed) return 0;
    // Both names are resolved before this test, so a bad second name is reported even when the
    // first is unbound.
    if (!a || !b) return 1;
    CVector local = a->worldToLocal(b->position);
    // The angle is taken between the first actor's local z axis and the direction to the second,
    // with height ignored. A target at local (1, 5, 2) lies about 26.6 degrees off, inside the
    // default 45. The angle counts to either side, so 180 accepts every direction.
    float heading = std::atan2(local.x, local.z);
    *value = std::fabs(heading) <= angle * std::numbers::pi_v<float> / 180.0f;
    return 1;
}

// The base name of a path without its directory and extension.
void baseName(const char* path, char* out, int size) {
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
    std::snprintf(out, static_cast<size_t>(size), "%s", start);
    // Cut after the directory is gone, so a dot in a folder name does no harm. Only the last
    // extension goes: "sets/crypt.old.set" becomes "crypt.old".
    if (char* dot = std::strrchr(out, '.')) *dot = 0;
}

// A condition function whose name and "(" were read; s is after the "(".
int parseFunction(const char* name, SScanner& s, int* value) {
    CEventContext* context = eventContext();
    CVantorActor* actor = nullptr;
    char text[kArgumentSize];
    *value = 0;
    auto is = [name](const char* function) { return strcasecmp(name, function) == 0; };

    if (is("cmp")) return functionCmp(s, value);
    if (is("exists")) {
        if (!s.readArgument(text, sizeof text) || !s.accept(')'))
            return eventError("Error parsing exists parameters.");
        ResolveResult r = resolveActor(text, kAnyActor, &actor, true);
        // A missing actor is a plain false here, not an error. resolveActor can fail for both
        // reasons, and only the error text tells them apart, so the text must be empty when
        // parsing starts; parseCondition clears it.
        if (r == eResolveFailed && eventErrorText()[0]) return 0;
        *value = r == eResolved;
        return 1;
    }
    if (is("fieldNotesDisplayed")) {
        if (!noArguments(s, "Error parsing fieldNotesDisplayed condition.")) return 0;
        *value = context->fieldNotesOpen() != 0;
        return 1;
    }
    if (is("hasItem")) {
        if (!textArgument(s, text, "Error parsing hasItem parameters.")) return 0;
        // Refused as an error instead of answering false, so the condition as a whole fails in a
        // network game.
        if (context->isNetworkGame()) return eventError("Can't use hasItem condition in multi-player");
        *value = context->heroHasItem(text) != 0;
        return 1;
    }
    if (is("hasItemType")) {
        char expression[kArgumentSize];
        if (!s.readArgument(text, sizeof text) || !s.accept(',') ||
            !s.readArgument(expression, sizeof expression) || !s.accept(')'))
            return eventError("Error parsing hasItemType parameters.");
        ResolveResult r = resolveActor(text, kHeroClass, &actor);
        if (r == eResolveFailed) return 0;
        if (r == eResolved) *value = context->hasItemType(actor, expression) != 0;
        return 1;
    }
    if (is("hasKeyMask")) {
        int mask = 0;
        if (!s.readInt(&mask) || !s.accept(')')) return eventError("Error parsing hasKeyMask parameters.");
        // Zero needs its own test because it would pass the power of two test below.
        if (mask == 0) return eventError("hasKeyMask(0) always returns false!");
        // Subtracting 1 and masking removes the lowest set bit, so anything left means several
        // bits: 6 & 5 is 4 and is refused, 4 & 3 is 0 and passes. The arithmetic is unsigned
        // because subtracting 1 from the smallest int would overflow.
        if (static_cast<unsigned>(mask) & (static_cast<unsigned>(mask) - 1u))
            return eventError("mask value must be a power of 2.\n(To test for multiple keys, use multiple "
                              "hasKeyMask() tests)");
        if (context->isNetworkGame()) return eventError("Can't use hasKeyMask condition in multi-player");
        *value = context->heroHasKey(mask) != 0;
        return 1;
    }
    if (is("isBroken")) {
        if (!actorArgument(s, kGlassClass, &actor, "Error parsing isBroken parameters.")) return 0;
        *value = actor && context->isGlassBroken(actor);
        return 1;
    }
    if (is("isCurrentCamera")) {
        if (!textArgument(s, text, "Error parsing isCurrentCamera parameters.")) return 0;
        const char* current = context->currentCameraName();
        *value = current && strcasecmp(current, text) == 0;
        return 1;
    }
    if (is("isCurrentSet")) {
        if (!textArgument(s, text, "Error parsing isCurrentSet parameters.")) return 0;
        const char* current = context->currentSetFileName();
        // Without a current set the answer stays false. Otherwise both names lose directory and
        // extension, so the condition may name the set with or without them.
        if (current) {
            char a[kArgumentSize], b[256];
            baseName(text, a, sizeof a);
            baseName(current, b, sizeof b);
            *value = strcasecmp(a, b) == 0;
        }
        return 1;
    }
    if (is("isDead")) {
        if (!actorArgument(s, kCharacterClass, &actor, "Error parsing isDead parameters.")) return 0;
        *value = actor && context->deathState(actor) == 2;
        return 1;
    }
    if (is("isFadeFinished")) {
        if (!noArguments(s, "Error parsing isFadeFinished function.")) return 0;
        *value = context->isFadeFinished() != 0;
        return 1;
    }
    if (is("isInRange")) return functionIsInRange(s, value);
    if (is("isOfType")) {
        char expression[kArgumentSize];
        if (!s.readArgument(text, sizeof text) || !s.accept(',') ||
            !s.readArgument(expression, sizeof expression) || !s.accept(')'))
            return eventError("Error parsing isOfType parameters.");
        ResolveResult r = resolveActor(text, kAnyActor, &actor);
        if (r == eResolveFailed) return 0;
        *value = r == eResolved && isActorOfClassName(actor, expression);
        return 1;
    }
    if (is("isFacing")) return functionIsFacing(s, value);
    if (is("isLightOn")) {
        if (!textArgument(s, text, "Error parsing isLightOn parameters.")) return 0;
        int filters = 0;
        // A missing spotlight and one without its engine light are reported as errors first, so a
        // plain false from this function means that the light is off.
        int state = context->spotLight(text, &filters);
        if (state == eSpotLightMissing) return eventError("Spotlight %s doesn't exist.", text);
        if (state == eSpotLightNoEngineLight)
            return eventError("Can't find CVantorLight for light %s in isLightOn condition", text);
        *value = context->isLightOn(text) != 0;
        return 1;
    }
    if (is("isNudityEnabled")) {
        if (!noArguments(s, "Error parsing isNudityEnabled().")) return 0;
        *value = context->nudityEnabled() != 0;
        return 1;
    }
    if (is("isSfxActive")) {
        if (!textArgument(s, text, "Error parsing isSfxActive parameters.")) return 0;
        *value = gEventList.getSfxHandle(text) != 0;
        return 1;
    }
    struct SCharacterTest {
        const char* function;
        SRequiredClass required;
        const char* parseError;
        int (CEventContext::*test)(CVantorActor*);
        int wanted; // -1: the answer itself
    };
    // These functions differ only in the class they require, the message and the question asked,
    // so a row describes each. For isWearingGasMask just the answer 2 counts as true; the other
    // rows accept any nonzero answer.
    static const SCharacterTest kTests[] = {
        {"isTalking", kCharacterClass, "Error parsing isTalking parameters.", &CEventContext::isTalking, -1},
        {"isVictim", kCharacterClass, "Error parsing isVictim parameters.", &CEventContext::isVictim, -1},
        {"isWeaponDrawn", kHeroClass, "Error parsing isWeaponDrawn parameters.",
         &CEventContext::isWeaponDrawn, -1},
        {"isWearingGasMask", kHeroClass, "Error parsing isWearingGasMask parameters.",
         &CEventContext::gasMaskState, 2},
        {"reachedDest", kCharacterClass, "Error parsing reachedDest parameters.", &CEventContext::reachedDest,
         -1},
    };
    for (const SCharacterTest& test : kTests) {
        if (!is(test.function)) continue;
        if (!actorArgument(s, test.required, &actor, test.parseError)) return 0;
        // An unbound actor skips the question and leaves the answer false.
        if (actor) {
            int answer = (context->*test.test)(actor);
            *value = test.wanted < 0 ? answer != 0 : answer == test.wanted;
        }
        return 1;
    }
    if (is("isPuzzleActive")) {
        if (!textArgument(s, text, "Error parsing isPuzzleActive parameters.")) return 0;
        if (!context->puzzleExists(text)) return eventError("No such puzzle '%s'", text);
        *value = context->anyPuzzleOpen() != 0;
        return 1;
    }
    if (is("randBool")) {
        float p = 0;
        if (!s.readFloat(&p) || !s.accept(')')) return eventError("Error parsing randBool parameters.");
        *value = context->randomUnit() < p;
        return 1;
    }
    if (is("testActorBool")) {
        char variable[kArgumentSize];
        if (!s.readArgument(text, sizeof text) || !s.accept(',') ||
            !s.readArgument(variable, sizeof variable) || !s.accept(')'))
            return eventError("Error parsing testActorBool parameters.");
        // The variable is looked up before the actor because its row decides which class the actor
        // must have.
        int row = actorBoolRow(variable);
        if (row < 0) return eventError("%s is not a valid boolean actor variable name", variable);
        ResolveResult r = resolveActor(text, actorBoolClass(row), &actor);
        if (r == eResolveFailed) return 0;
        *value = r == eResolved && context->getActorBool(actor, row) != 0;
        return 1;
    }
    return eventError("Invalid meta-function");
}

int parseTerm(SScanner& s, int* value) {
    s.skipSpace();
    // One leading dot is dropped and does not change the term's value. The term must follow it
    // directly, since spaces are not skipped again.
    if (s.peek() == '.') ++s.pos;
    char c = s.peek();
    if (!c) return eventError("Unexpected end of string");
    if (c == '(') {
        ++s.pos;
        if (!parseExpression(s, value)) return 0;
        // parseExpression stops at the first character that is no operator, so after a complete
        // group the scanner stands on the closing parenthesis.
        if (s.peek() != ')') return eventError("Matching ')' is missing");
        ++s.pos;
        s.skipSpace();
        return 1;
    }
    if (c == '!') {
        ++s.pos;
        int inner = 0;
        // Negation takes the next term only: "!a & b" means (!a) & b, and negating both needs "!(a
        // & b)". The recursion also allows "!!a".
        if (!parseTerm(s, &inner)) return 0;
        *value = inner == 0;
        return 1;
    }
    if (!isWordChar(c)) return eventError("Syntax error");
    int start = s.pos;
    while (isWordChar(s.peek()))
        ++s.pos;
    int length = s.pos - start;
    // word needs one byte for its terminating zero, so kWordSize - 1 characters is the longest
    // that fits.
    if (length >= kWordSize)
        return eventError("Condition word \"%.*s\" is longer than %d characters", length, s.text + start,
                          kWordSize - 1);
    char word[kWordSize];
    std::memcpy(word, s.text + start, static_cast<size_t>(length));
    word[length] = 0;
    // The parenthesis must follow the name directly. In "isDead (x)" the word is taken as an event
    // name, and the "(" left over then ends in a syntax error.
    if (s.peek() == '(') {
        ++s.pos;
        if (!parseFunction(word, s, value)) return 0;
        s.skipSpace();
        return 1;
    }
    s.skipSpace();
    *value = gEventList.isEventTrue(word);
    return 1;
}

int parseExpression(SScanner& s, int* value) {
    if (!parseTerm(s, value)) return 0;
    for (;;) {
        s.skipSpace();
        char c = s.peek();
        if (c != '&' && c != '|') return 1;
        ++s.pos;
        // A doubled operator counts as one, so "a && b" and "a & b" are the same.
        if (s.peek() == c) ++s.pos;
        int right = 0;
        // The right term is parsed even when the left one already decides the result, because the
        // scanner must pass it and its errors must be found. Without precedence, "a | b & c" with
        // a true and c false is (a | b) & c, which is false, where C's rules would give true.
        if (!parseTerm(s, &right)) return 0;
        *value = c == '&' ? (*value && right) : (*value || right);
    }
}

} // namespace

int parseCondition(const char* text, int* value) {
    // Clears the text of an earlier condition, which exists would otherwise take for an error of
    // its own.
    clearEventError();
    *value = 0;
    SScanner s{text, 0};
    // On failure the value may already hold the result of the terms read so far, so callers must
    // check the answer before using it.
    if (!parseExpression(s, value)) return 0;
    s.skipSpace();
    // Catches text left after a complete expression, such as the extra parenthesis in "a)" or a
    // second name without an operator in "a b".
    if (s.peek()) return eventError("Syntax error");
    return 1;
}
