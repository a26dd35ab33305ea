// The statement language: a list of statements separated by ";", each an event name to raise or a
// meta-command (a keyword and its argument list). Check mode validates without changing anything.
#include "core/actor/actor.h"
#include "core/base/fatal.h"
#include "core/event/event_context.h"
#include "core/event/event_language.h"
#include "core/event/event_list.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <strings.h>

namespace {

// This is the bound of SArgs::v. An eleventh argument makes readArgs answer eArgsBad before
// anything is written past the array.
constexpr int kMaxArguments = 10;

// The argument texts are copies held in the struct, so they stay usable while the scanner moves
// on. Only the first count entries are filled; the rest of v is uninitialised, so a handler with
// optional arguments must test count before it reads them.
struct SArgs {
    int count = 0;
    char v[kMaxArguments][kArgumentSize];
};

// The unclosed case is kept apart from the other failures so that a command can give it a message
// of its own; see SStatement::args.
enum ArgsResult { eArgsBad = 0, eArgsOk = 1, eArgsUnclosed = -1 };

// "(" arguments separated by "," ")"; "()" has none.
ArgsResult readArgs(SScanner& s, SArgs& args) {
    // On success the scanner is left just after the closing parenthesis, where SStatement::end
    // expects it. For "(a, b) x" that yields two arguments with the position before " x", which
    // end() then refuses.
    args.count = 0;
    if (!s.accept('(')) return eArgsBad;
    s.skipSpace();
    // An empty list needs this early exit, because the loop below expects at least one argument
    // before it looks for the closing parenthesis.
    if (s.peek() == ')') {
        ++s.pos;
        return eArgsOk;
    }
    for (;;) {
        if (args.count >= kMaxArguments) return eArgsBad;
        if (!s.readArgument(args.v[args.count], kArgumentSize)) {
            // Tell a list without its ")" from an argument that does not fit.
            int depth = 0;
            // Looks for a closing parenthesis that has no partner in the remaining text. In "b(c),
            // d)" the depth goes 1, 0, then -1 at the last character, so the list is closed and
            // the argument itself was at fault. In "b(c), d" the depth never drops below zero and
            // the list is unclosed.
            for (const char* p = s.text + s.pos; *p; ++p)
                if (*p == '(')
                    ++depth;
                else if (*p == ')' && --depth < 0)
                    return eArgsBad;
            return eArgsUnclosed;
        }
        ++args.count;
        if (s.peek() == ')') {
            ++s.pos;
            return eArgsOk;
        }
        ++s.pos; // ","
    }
}

// The whole text must be a number: empty text, trailing characters such as "3m", and infinite, NaN
// or overflowing input such as "1e99" are refused. The value is written even when the answer is
// false, so a caller must not use it after a failure.
bool toFloat(const char* text, float* value) {
    if (!text[0]) return false;
    char* end = nullptr;
    *value = std::strtof(text, &end);
    return !*end && std::isfinite(*value);
}

// Accepts decimal integers that fit 32 bits and leaves the value untouched on failure, which
// cmdDropItem relies on to keep its -1.
bool toInt(const char* text, int* value) {
    if (!text[0]) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never resets it, so an old error would otherwise make a
    // good number fail.
    errno = 0;
    long number = std::strtol(text, &end, 10);
    // The explicit range test matters where long has 64 bits: 3000000000 converts there without an
    // error but does not fit an int.
    if (*end || errno || number < INT32_MIN || number > INT32_MAX) return false;
    *value = static_cast<int>(number);
    return true;
}

// The statement being run: its scanner, the check flag and whether an unbound actor switched the
// effect off.
struct SStatement {
    // Starts just after the keyword; executeStatement sets it up that way, and args() then
    // advances it.
    SScanner s;
    // Once set it stays set for the statement, so one unbound actor among several cancels the
    // whole effect while the remaining arguments are still validated.
    bool unbound = false;
    // Ask this only after every actor argument is resolved, since each of them can still turn the
    // effect off. It is also what permits a handler to use its actor pointers without a null test.
    bool effect() const { return !gEventCheckOnly && !unbound; }
    // Resolves an actor argument; false on a failure (error text set).
    bool actor(const char* text, SRequiredClass required, CVantorActor** actor,
               bool missingIsSilent = false) {
        // An unbound variable counts as success here: the statement stays valid and simply does
        // nothing. The pointer may therefore be unset after a true answer, so validation code that
        // needs the actor tests it first.
        ResolveResult r = resolveActor(text, required, actor, missingIsSilent);
        if (r == eResolveUnbound) unbound = true;
        return r != eResolveFailed;
    }
    // Reads the argument list (count within min..max); false with the parse error otherwise.
    bool args(SArgs& a, int min, int max, const char* parseError, const char* unclosedError = nullptr) {
        ArgsResult r = readArgs(s, a);
        // The special message applies only to a missing closing parenthesis and only if the
        // command supplied one; a wrong argument count, even in a well-formed list, gets the
        // general parse error.
        if (r == eArgsUnclosed && unclosedError) return eventError("%s", unclosedError);
        if (r != eArgsOk || a.count < min || a.count > max) return eventError("%s", parseError);
        return true;
    }
    // Nothing but white space may follow the argument list.
    bool end() {
        // Refuses leftovers such as a second list in "setTimer(a, 1) (b)". Handlers call it before
        // they act, so a statement with trailing text has no effect at all.
        s.skipSpace();
        if (s.peek()) return eventError("Extra characters found");
        return true;
    }
};

// A condition argument, evaluated now (in check mode its errors are the statement's).
bool conditionValue(const char* text, int* value) {
    return parseCondition(text, value) != 0;
}

// The index is checked even without a character, so a bad hand number is reported although the
// actor is unbound. Whether the character has that hand can only be asked once there is one.
bool checkHand(CEventContext* context, CVantorActor* character, const char* name, int hand) {
    if (hand < 0 || hand > 1) return eventError("Invalid hand index: %d", hand);
    if (character && !context->characterHasHand(character, hand))
        return eventError("%s doesn't have hand %d", name, hand);
    return true;
}

// wantTask is 1 for entries that must be tasks, 0 for entries that must not be, and -1 for either.
// A negative state means no such entry, and states 2 to 4 are tasks: state 3 passes with 1 or -1
// and fails with 0.
bool checkFieldNotesEntry(CEventContext* context, const char* entry, int wantTask) {
    int state = context->fieldNotesEntryState(entry);
    if (state < 0) return eventError("Field notes entry '%s' not found", entry);
    bool task = state >= 2 && state <= 4;
    if (wantTask > 0 && !task) return eventError("Field notes entry '%s' is not a task", entry);
    if (wantTask == 0 && task)
        return eventError("Field notes entry '%s' is a task (use addFieldNotesTask for this)", entry);
    return true;
}

// A name of a data file that must stay inside its folder: no "..", root or drive.
bool isPlainDataName(const char* name) {
    // A colon anywhere is refused, which covers drive prefixes; a leading slash of either kind
    // would make the path absolute.
    if (!name[0] || name[0] == '\\' || name[0] == '/' || std::strchr(name, ':')) return false;
    const char* part = name;
    for (const char* p = name;; ++p) {
        // Each path component is tested when its separator, or the end of the text, is reached.
        // "a\..\b" fails at the second separator because the component is exactly two dots, while
        // "a..b" passes. The end must be tested before returning true, or a trailing ".." would
        // slip through.
        if (*p == '\\' || *p == '/' || !*p) {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (!*p) return true;
            part = p + 1;
        }
    }
}

bool ambientValue(const char* text, float* value, const char* parseError) {
    if (!toFloat(text, value)) return eventError("%s", parseError);
    if (*value < 0.0f || *value > 100.0f)
        return eventError("Ambient value %g is out of range (1..100)", static_cast<double>(*value));
    return true;
}

// CEventList::setCounter is fatal for a name this long, so the length is tested here first and a
// script mistake becomes an ordinary statement error.
bool counterName(const char* name) {
    if (std::strlen(name) >= kEventNameSize)
        return eventError("Counter name \"%s\" is too long, (max %d chars)", name, kEventNameSize - 1);
    return true;
}

// The meta-commands. Each reads its arguments from st.s (just after the keyword) and answers 1 or 0.
using Command = int (*)(SStatement& st, CEventContext* context);

// Shows the pattern to keep when adding a handler: parse, resolve, validate and call end() first,
// and only then test effect() and act. Check mode thus meets the same errors as a real run, and a
// refused statement leaves the game unchanged.
int cmdActivateGadget(SStatement& st, CEventContext* context) {
    SArgs a;
    CVantorActor* hero = nullptr;
    if (!st.args(a, 3, 3, "Error parsing activateGadget command") || !st.actor(a.v[0], kHeroClass, &hero))
        return 0;
    // Maps the word to the gadget number that setHeroGadget takes, 0 or 1, with -1 for any other
    // word. Case does not matter.
    int gadget = strcasecmp(a.v[1], "compass") == 0 ? 0 : strcasecmp(a.v[1], "sps") == 0 ? 1 : -1;
    if (gadget < 0) return eventError("Invalid gadget type: %s", a.v[1]);
    int value = 0;
    if (!conditionValue(a.v[2], &value) || !st.end()) return 0;
    if (st.effect()) context->setHeroGadget(hero, gadget, value != 0);
    return 1;
}

int cmdActivatePuzzle(SStatement& st, CEventContext* context) {
    SArgs a;
    if (!st.args(a, 1, 1, "Error parsing activatePuzzle command")) return 0;
    // Tested in check mode too, so a misspelt puzzle is found when the script is validated and not
    // only when it runs.
    if (!context->puzzleExists(a.v[0])) return eventError("No such puzzle '%s'", a.v[0]);
    if (!st.end()) return 0;
    if (st.effect()) context->activatePuzzle(a.v[0]);
    return 1;
}

// Shared by the add and complete commands, which differ only in the final call. Both demand a task
// entry; adding a task is done by enabling its entry.
int fieldNotesTask(SStatement& st, CEventContext* context, const char* parseError, bool complete) {
    SArgs a;
    if (!st.args(a, 1, 1, parseError) || !checkFieldNotesEntry(context, a.v[0], 1) || !st.end()) return 0;
    if (st.effect()) {
        if (complete)
            context->fieldNotesCompleteTask(a.v[0]);
        else
            context->fieldNotesEnableEntry(a.v[0]);
    }
    return 1;
}

int cmdAddFieldNotesTask(SStatement& st, CEventContext* context) {
    return fieldNotesTask(st, context, "Error parsing addFieldNotesTask command", false);
}

int cmdCompleteFieldNotesTask(SStatement& st, CEventContext* context) {
    return fieldNotesTask(st, context, "Error parsing completeFieldNotesTask command", true);
}

// The spot light named by the argument; false when missing.
bool spotLight(CEventContext* context, const char* light, int* state, int* filters) {
    *state = context->spotLight(light, filters);
    if (*state == eSpotLightMissing) return eventError("SpotLight %s doesn't exist.", light);
    return true;
}

int cmdAdvanceLightFilter(SStatement& st, CEventContext* context) {
    SArgs a;
    int state = 0, filters = 0;
    if (!st.args(a, 1, 1, "Error parsing advanceLightFilter parms") ||
        !spotLight(context, a.v[0], &state, &filters) || !st.end())
        return 0;
    // A light that exists without its engine light passes validation and is fatal only when the
    // statement really runs, so check mode can accept such a script.
    if (st.effect()) {
        if (state == eSpotLightNoEngineLight)
            FATAL("Can't find CVantorLight for light %s in advanceLightFilter meta-command", a.v[0]);
        context->advanceLightFilter(a.v[0]);
    }
    return 1;
}

int cmdSetLightFilterFrame(SStatement& st, CEventContext* context) {
    SArgs a;
    int state = 0, filters = 0, frame = 0;
    const char* parseError = "Error parsing setLightFilterFrame parms";
    if (!st.args(a, 2, 2, parseError)) return 0;
    if (!toInt(a.v[1], &frame)) return eventError("%s", parseError);
    if (!spotLight(context, a.v[0], &state, &filters)) return 0;
    // Frames count from 0: with 3 filters 0, 1 and 2 are valid, and a light without filters
    // refuses every frame. The light has to be looked up first because it supplies this limit.
    if (frame < 0 || frame >= filters)
        return eventError("Invalid filter frame, %s has %d filters", a.v[0], filters);
    if (!st.end()) return 0;
    if (st.effect()) {
        if (state == eSpotLightNoEngineLight)
            FATAL("Can't find CVantorLight for light %s in setLightFilterFrame meta-command", a.v[0]);
        context->setLightFilterFrame(a.v[0], frame);
    }
    return 1;
}

int cmdBeginCarryItem(SStatement& st, CEventContext* context) {
    SArgs a;
    const char* parseError = "Error parsing beginCarryItem() parms";
    // The nine arguments are the character, the item, the hand number and six numbers, three for
    // the position and three for the orientation. The numbers are parsed before the actors are
    // resolved, so a malformed number is reported ahead of an unknown actor.
    if (!st.args(a, 9, 9, parseError)) return 0;
    int hand = 0;
    float n[6];
    if (!toInt(a.v[2], &hand)) return eventError("%s", parseError);
    for (int i = 0; i < 6; ++i)
        if (!toFloat(a.v[3 + i], &n[i])) return eventError("%s", parseError);
    CVantorActor *character = nullptr, *item = nullptr;
    if (!st.actor(a.v[0], kCharacterClass, &character) || !st.actor(a.v[1], kAnyActor, &item)) return 0;
    if (!checkHand(context, character, a.v[0], hand) || !st.end()) return 0;
    // The last two script numbers change places on their way into the vector: orientation
    // arguments 10, 20, 30 become {10, 30, 20}. cmdWarpTo uses the same order, so the two must
    // stay in step.
    if (st.effect()) context->beginCarry(character, item, hand, {n[0], n[1], n[2]}, {n[3], n[5], n[4]});
    return 1;
}

int cmdCreateExplosion(SStatement& st, CEventContext* context) {
    SArgs a;
    const char* parseError = "Error parsing createExplosion() parms";
    if (!st.args(a, 2, 5, parseError, "Error parsing createExplosion() parms, expected matching ')'"))
        return 0;
    float size = 0, crater = 4.0f;
    CVector point{0, 0, 0};
    if (!toFloat(a.v[0], &size)) return eventError("%s", parseError);
    float x;
    // Two forms share this command: size, x, y, z and an optional crater, or size, actor and an
    // optional crater. The coordinate form needs at least four arguments and a number in second
    // place. "(50, 10, 0, 5)" explodes at 10, 0, 5 with crater 4, while "(50, barrel, 2)" uses the
    // actor's position with crater 2.
    if (a.count >= 4 && toFloat(a.v[1], &x)) {
        if (!toFloat(a.v[2], &point.y) || !toFloat(a.v[3], &point.z) ||
            (a.count == 5 && !toFloat(a.v[4], &crater)))
            return eventError("%s", parseError);
        point.x = x;
    } else {
        // With three arguments or fewer the second is always taken as an actor name, even if it
        // looks like a number. Four or five arguments whose second is not a number fit neither
        // form.
        if (a.count > 3 || (a.count == 3 && !toFloat(a.v[2], &crater))) return eventError("%s", parseError);
        CVantorActor* actor = nullptr;
        if (!st.actor(a.v[1], kAnyActor, &actor)) return 0;
        // Without an actor the point stays at the origin, but then the unbound flag keeps the
        // explosion from being created.
        if (actor) point = actor->position;
    }
    if (!st.end()) return 0;
    if (st.effect()) context->createExplosion(point, size, 1500.0f, crater);
    return 1;
}

int cmdDeleteActor(SStatement& st, CEventContext* context) {
    SArgs a;
    CVantorActor* actor = nullptr;
    if (!st.args(a, 1, 1, "Error parsing deleteActor parms")) return 0;
    // A missing actor is an error while checking but is passed over silently while running, since
    // a script may delete something that is already gone.
    if (!st.actor(a.v[0], kAnyActor, &actor, !gEventCheckOnly)) {
        // An empty error text is what tells a silently missing actor from a real failure. This
        // works only because executeStatement clears the text before each command.
        if (gEventCheckOnly || eventErrorText()[0]) return 0;
        st.unbound = true; // executing: a missing actor is ignored
    }
    if (!st.end()) return 0;
    if (st.effect()) context->deleteActor(actor);
    return 1;
}

int cmdDisplayBitmap(SStatement& st, CEventContext* context) {
    SArgs a;
    const char* parseError = "Error parsing displayBitmap() parms";
    if (!st.args(a, 3, 4, parseError, "Can't find matching ) in displayBitmap command")) return 0;
    int width = 0, height = 0;
    float seconds = 0;
    if (!toInt(a.v[1], &width) || !toInt(a.v[2], &height)) return eventError("%s", parseError);
    if (a.count == 4 && !toFloat(a.v[3], &seconds))
        return eventError("Error parsing displayBitmap time argument");
    // A name that could leave the art folder is never passed to fileSize and ends in the same
    // message as a missing file.
    int size = isPlainDataName(a.v[0]) ? context->fileSize("art", a.v[0]) : -1;
    if (size < 0) return eventError("Bitmap doesn't exist");
    // The file must hold exactly one byte per pixel, so 640 by 480 requires 307200 bytes. The
    // product is formed in 64 bits because 65536 by 65536 would overflow an int.
    if (static_cast<int64_t>(width) * height != size)
        return eventError("Bitmap file size does not match specified dimensions");
    if (!st.end()) return 0;
    if (st.effect()) context->queuePicture(a.v[0], width, height, seconds);
    return 1;
}

int cmdDisplayFieldNotes(SStatement& st, CEventContext* context) {
    SArgs a;
    int value = 0;
    if (!st.args(a, 1, 1, "Error parsing displayFieldNotes command parms") ||
        !conditionValue(a.v[0], &value) || !st.end())
        return 0;
    if (st.effect()) context->setFieldNotesOpen(value != 0);
    return 1;
}

int cmdDropItem(SStatement& st, CEventContext* context) {
    SArgs a;
    CVantorActor* character = nullptr;
    if (!st.args(a, 2, 2, "Error parsing dropItem() parms") || !st.actor(a.v[0], kCharacterClass, &character))
        return 0;
    int hand = -1;
    // The second argument is a hand number or the name of the held actor. Any text that parses as
    // an integer is taken as a hand, so an actor named "1" cannot be dropped by name.
    if (toInt(a.v[1], &hand)) {
        if (!checkHand(context, character, a.v[0], hand)) return 0;
    } else if (character) {
        hand = -1;
        // The search stops at the first hand that holds an actor of that name, so if both hands
        // match, hand 0 is released. If neither does, hand stays -1 and the command succeeds
        // without doing anything.
        for (int h = 0; h < 2 && hand < 0; ++h) {
            CVantorActor* held = context->heldActor(character, h);
            if (held && strcasecmp(held->name, a.v[1]) == 0) hand = h;
        }
        if (hand >= 0 && !checkHand(context, character, a.v[0], hand)) return 0;
    }
    if (!st.end()) return 0;
    if (st.effect() && hand >= 0) context->releaseHand(character, hand);
    return 1;
}

int cmdEnableFieldNotesEntry(SStatement& st, CEventContext* context) {
    SArgs a;
    if (!st.args(a, 1, 1, "Error parsing enableFieldNotesEntry command") ||
        !checkFieldNotesEntry(context, a.v[0], 0) || !st.end())
        return 0;
    if (st.effect()) context->fieldNotesEnableEntry(a.v[0]);
    return 1;
}

int cmdEnableFieldNotesAnnotation(SStatement& st, CEventContext* context) {
    SArgs a;
    if (!st.args(a, 2, 2, "Error parsing enableFieldNotesAnnotation command") ||
        !checkFieldNotesEntry(context, a.v[0], 0) || !st.end())
        return 0;
    if (st.effect()) {
        // The annotation is judged by the enabling call itself, which reports through this buffer.
        // An error from it can therefore arise only when the statement runs, not in check mode.
        char error[kEventErrorSize] = "";
        if (!context->fieldNotesEnableAnnotation(a.v[0], a.v[1], error, sizeof error))
            return eventError("%s", error);
    }
    return 1;
}

int cmdFadeAmbientSound(SStatement& st, CEventContext* context) {
    SArgs a;
    float volume = 0, seconds = 0;
    const char* parseError = "Error parsing fadeAmbientSound parms";
    if (!st.args(a, 2, 2, parseError)) return 0;
    if (!toFloat(a.v[0], &volume) || !toFloat(a.v[1], &seconds)) return eventError("%s", parseError);
    if (!st.end()) return 0;
    if (st.effect()) context->fadeAmbientSound(volume, seconds);
    return 1;
}

int cmdFadeSfx(SStatement& st, CEventContext* context) {
    SArgs a;
    float volume = 0, seconds = 0;
    const char* parseError = "Error parsing fadeSfx parms";
    if (!st.args(a, 3, 3, parseError)) return 0;
    if (!toFloat(a.v[1], &volume) || !toFloat(a.v[2], &seconds)) return eventError("%s", parseError);
    if (!st.end()) return 0;
    if (st.effect()) {
        // A name without a live sound gives handle 0 and the command quietly succeeds, because a
        // sound may have ended before the script reaches it.
        SfxHandle handle = gEventList.getSfxHandle(a.v[0]);
        // With no time to fade over, the volume is set at once instead of starting a fade of zero
        // or negative length.
        if (handle && seconds <= 0.0f)
            context->setSfxVolume(handle, volume);
        else if (handle)
            context->fadeSfx(handle, volume, seconds, 0);
    }
    return 1;
}

// "(" one free text ")" of at most size - 1 characters, nested parentheses kept.
bool readParenArgument(SScanner& s, char* out, int size) {
    // Unlike readArgs this takes everything between the outer parentheses as one text, commas
    // included.
    if (!s.accept('(')) return eventError("No opening parenthesis");
    int start = s.pos, depth = 0;
    for (;; ++s.pos) {
        char c = s.peek();
        if (!c) return eventError("Can't find closing parenthesis");
        if (c == '(') ++depth;
        // The decrement happens at every closing parenthesis, but the loop ends only at one met
        // with depth 0. In "(a(b))" the inner pair takes depth to 1 and back to 0, and the last
        // parenthesis ends the loop, leaving "a(b)".
        if (c == ')' && depth-- == 0) break;
    }
    // Remembers where the text ends and steps over the closing parenthesis in one go, so that the
    // caller's end() sees only what follows.
    int end = s.pos++;
    while (start < end && std::isspace(static_cast<unsigned char>(s.text[start])))
        ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(s.text[end - 1])))
        --end;
    // Measured after trimming, so surrounding spaces do not count against the limit. One byte of
    // size is kept for the terminator.
    if (end - start >= size) return eventError("Argument too long");
    std::memcpy(out, s.text + start, static_cast<size_t>(end - start));
    out[end - start] = 0;
    s.skipSpace();
    return true;
}

// Game selects the game flags or the persistent events, and Flag is 1 to add the name or 0 to
// remove it; the four instances are in kKeywords. The buffer has the table's name size, so a name
// too long for the table is refused here as a script error before the setter, which treats it as
// fatal, is reached.
template <bool Game, int Flag> int cmdFlag(SStatement& st, CEventContext*) {
    char name[kEventNameSize];
    if (!readParenArgument(st.s, name, sizeof name) || !st.end()) return 0;
    if (st.effect()) {
        if (Game)
            gEventList.setGameFlag(name, Flag);
        else
            gEventList.setPersistentEvent(name, Flag);
    }
    return 1;
}

int cmdHurtCharacter(SStatement& st, CEventContext* context) {
    SArgs a;
    const char* parseError = "Syntax error in hurtCharacter() parms";
    float amount = 0;
    CVantorActor* character = nullptr;
    if (!st.args(a, 3, 3, parseError)) return 0;
    // The order of the tests decides which error is shown when several apply: amount, then
    // character, then damage type. The type word is still checked when the character is unbound.
    if (!toFloat(a.v[2], &amount)) return eventError("%s", parseError);
    if (!st.actor(a.v[0], kCharacterClass, &character)) return 0;
    int type = damageTypeFromWord(a.v[1]);
    if (type < 0) return eventError("Unknown damage type \"%s\" in hurtCharacter command.", a.v[1]);
    if (!st.end()) return 0;
    if (st.effect()) context->hurtCharacter(character, type, amount);
    return 1;
}

int cmdIncCounter(SStatement& st, CEventContext*) {
    SArgs a;
    if (!st.args(a, 1, 1, "Error parsing incCounter arguments") || !counterName(a.v[0]) || !st.end())
        return 0;
    // The addition is done unsigned because overflowing a signed int is undefined; 2147483647
    // wraps to -2147483648 instead. A counter at -1 reaches 0, which setCounter takes as a request
    // to remove it.
    if (st.effect())
        gEventList.setCounter(a.v[0],
                              static_cast<int>(static_cast<uint32_t>(gEventList.getCounter(a.v[0])) + 1u));
    return 1;
}

int cmdKillCharacter(SStatement& st, CEventContext* context) {
    SArgs a;
    const char* parseError = "Syntax error in killCharacter() parms";
    if (!st.args(a, 2, 6, parseError)) return 0;
    // Valid counts are 2, 5 and 6: character and death type, then optionally a whole vector, then
    // optionally an angle. Three or four arguments would give only part of the vector.
    if (a.count == 3 || a.count == 4) return eventError("%s", parseError);
    CVector vector{0, 0, 0};
    float angle = -1.0f;
    if (a.count >= 5) {
        if (!toFloat(a.v[2], &vector.x) || !toFloat(a.v[3], &vector.y) || !toFloat(a.v[4], &vector.z) ||
            (a.count == 6 && !toFloat(a.v[5], &angle)))
            return eventError("%s", parseError);
        // The script gives degrees and the context receives radians, so 90 becomes about 1.571.
        // The conversion is limited to a given angle so that the default of -1 reaches
        // killCharacter unchanged.
        if (a.count == 6) angle *= std::numbers::pi_v<float> / 180.0f;
    }
    CVantorActor* character = nullptr;
    if (!st.actor(a.v[0], kCharacterClass, &character)) return 0;
    int type = deathTypeFromWord(a.v[1]);
    if (type < 0) return eventError("Unknown death type \"%s\" in killCharacter command.", a.v[1]);
    if (!st.end()) return 0;
    // A null vector tells killCharacter that the script gave none, which differs from an explicit
    // 0, 0, 0.
    if (st.effect()) context->killCharacter(character, type, a.count >= 5 ? &vector : nullptr, angle);
    return 1;
}

int cmdKillHero(SStatement& st, CEventContext* context) {
    SArgs a;
    if (!st.args(a, 1, 1, "Syntax error in killHero() parms")) return 0;
    // Refused in check mode as well, so the same script can validate in a single-player game and
    // fail in a network game.
    if (context->isNetworkGame()) return eventError("Can't use killHero command in multi-player");
    int type = deathTypeFromWord(a.v[0]);
    if (type < 0) return eventError("Unknown death type \"%s\" in killHero command.", a.v[0]);
    if (!st.end()) return 0;
    // There may be no local hero; the command then succeeds and does nothing.
    CVantorActor* hero = context->localHero();
    if (st.effect() && hero) context->killCharacter(hero, type, nullptr, -1.0f);
    return 1;
}

int cmdKillSfx(SStatement& st, CEventContext* context) {
    SArgs a;
    float seconds = 0;
    const char* parseError = "Error parsing killSfx parms";
    if (!st.args(a, 1, 2, parseError, "Can't find matching ) in killSfx command")) return 0;
    if (a.count == 2 && !toFloat(a.v[1], &seconds)) return eventError("%s", parseError);
    if (!st.end()) return 0;
    if (st.effect()) {
        // A time of zero or less stops the sound at once, otherwise it fades to silence. The last
        // argument of fadeSfx is 1 here and 0 in cmdFadeSfx, where the sound is only meant to
        // change volume.
        if (SfxHandle handle = gEventList.getSfxHandle(a.v[0])) {
            if (seconds <= 0.0f)
                context->stopSfx(handle);
            else
                context->fadeSfx(handle, 0.0f, seconds, 1);
        }
        // Brings the handle table up to date straight after the stop, and does so even when the
        // name had no sound.
        gEventList.refreshSfxHandles();
    }
    return 1;
}

// Which picks both the error text and the call, so the order of kErrors must match the branches
// below. The empty parentheses are required in the script: executeStatement takes a bare
// "lightning" as an event name and raises it.
template <int Which> int cmdNoArguments(SStatement& st, CEventContext* context) {
    static const char* const kErrors[] = {"Error parsing lightning command",
                                          "Error parsing resetGore command"};
    SArgs a;
    if (!st.args(a, 0, 0, kErrors[Which]) || !st.end()) return 0;
    if (st.effect()) {
        if (Which == 0)
            context->lightning();
        else
            context->resetGore();
    }
    return 1;
}

int cmdPlaySfx(SStatement& st, CEventContext* context) {
    SArgs a;
    if (!st.args(a, 1, 2, "Error parsing playSfx parms", "Can't find matching ) in playSfx command"))
        return 0;
    // Tested before playing, so a handle name that does not fit its 20-byte field never starts a
    // sound that could not be remembered under it.
    if (a.count == 2 && std::strlen(a.v[1]) >= kSfxHandleNameSize)
        return eventError("handle name %s is too long, max %d chars", a.v[1], kSfxHandleNameSize - 1);
    if (!st.end()) return 0;
    if (st.effect()) {
        // Sounds whose name begins with "cue", in any case, go to channel 1 and all others to
        // channel 0.
        bool cue = strncasecmp(a.v[0], "cue", 3) == 0;
        // With that channel switched off the statement still succeeds, but no handle is stored, so
        // an older sound under the same handle name keeps its entry.
        if (cue && !context->soundChannelEnabled(1)) return 1;
        SfxHandle handle = context->playSfx(a.v[0], cue ? 1 : 0);
        if (a.count == 2) gEventList.setSfxHandle(a.v[1], handle);
    }
    return 1;
}

int cmdSetActorBool(SStatement& st, CEventContext* context) {
    SArgs a;
    if (!st.args(a, 3, 3, "Error parsing setActorBool parms")) return 0;
    // The variable name has to be looked up before the actor, because its row determines which
    // class the actor must have.
    int row = actorBoolRow(a.v[1]);
    if (row < 0) return eventError("%s is not a valid boolean actor variable name", a.v[1]);
    CVantorActor* actor = nullptr;
    int value = 0;
    if (!st.actor(a.v[0], actorBoolClass(row), &actor) || !conditionValue(a.v[2], &value) || !st.end())
        return 0;
    if (st.effect()) context->setActorBool(actor, row, value != 0);
    return 1;
}

int cmdSetCameraAmbient(SStatement& st, CEventContext* context) {
    SArgs a;
    float value = 0;
    const char* parseError = "Error parsing setCameraAmbient parms";
    if (!st.args(a, 2, 2, parseError)) return 0;
    if (!context->cameraExists(a.v[0])) return eventError("Camera \"%s\" does not exist.", a.v[0]);
    if (!ambientValue(a.v[1], &value, parseError) || !st.end()) return 0;
    // Script values run from 0 to 100 and the context takes a fraction, so 50 is passed as 0.5.
    // cmdSetGroupAmbient scales the same way.
    if (st.effect()) context->setCameraAmbient(a.v[0], value * 0.01f);
    return 1;
}

int cmdSetGroupAmbient(SStatement& st, CEventContext* context) {
    SArgs a;
    float value = 0;
    int group = 0;
    const char* parseError = "Error parsing setGroupAmbient parms";
    if (!st.args(a, 2, 2, parseError)) return 0;
    if (!toInt(a.v[0], &group)) return eventError("%s", parseError);
    if (!ambientValue(a.v[1], &value, parseError) || !st.end()) return 0;
    if (st.effect()) context->setGroupAmbient(group, value * 0.01f);
    return 1;
}

int cmdSetCounter(SStatement& st, CEventContext*) {
    SArgs a;
    int value = 0;
    if (!st.args(a, 1, 2, "Error parsing setCounter arguments")) return 0;
    // Without a second argument the value stays 0, so "setCounter(x)" removes the counter.
    if (a.count == 2 && !toInt(a.v[1], &value)) return eventError("Error parsing setCounter value argument");
    if (!counterName(a.v[0]) || !st.end()) return 0;
    if (st.effect()) gEventList.setCounter(a.v[0], value);
    return 1;
}

int cmdSetDoorState(SStatement& st, CEventContext* context) {
    SArgs a;
    CVantorActor* door = nullptr;
    if (!st.args(a, 2, 2, "Error parsing setDoorState command parms") || !st.actor(a.v[0], kDoorClass, &door))
        return 0;
    // The position in this list is the state number handed to setDoorState, from 0 for closed to 3
    // for closing, so reordering the words would change what scripts do.
    static const char* const kStates[] = {"closed", "opening", "open", "closing"};
    int state = -1;
    for (int i = 0; i < 4; ++i)
        if (strcasecmp(a.v[1], kStates[i]) == 0) state = i;
    if (state < 0) return eventError("Invalid door state '%s'", a.v[1]);
    if (!st.end()) return 0;
    if (st.effect()) context->setDoorState(door, state);
    return 1;
}

int cmdSetLeverState(SStatement& st, CEventContext* context) {
    SArgs a;
    CVantorActor* lever = nullptr;
    int value = 0;
    if (!st.args(a, 2, 2, "Error parsing setLeverState command parms") ||
        !st.actor(a.v[0], kLeverClass, &lever) || !conditionValue(a.v[1], &value) || !st.end())
        return 0;
    if (st.effect()) context->setLeverState(lever, value ? 1.0f : 0.0f);
    return 1;
}

// Motion chooses between starting a motion and setting a state; the parsing, lookup and error
// handling are the same for both.
template <bool Motion> int cmdModel(SStatement& st, CEventContext* context) {
    SArgs a;
    CVantorActor* character = nullptr;
    if (!st.args(a, 2, 2,
                 Motion ? "Error parsing slamModelToMotion command parms"
                        : "Error parsing setModelState command parms") ||
        !st.actor(a.v[0], kCharacterClass, &character))
        return 0;
    // The name can only be checked against a real character's model. With an unbound actor the
    // test is skipped, and a wrong motion or state name goes unnoticed until the variable is
    // bound.
    if (character &&
        !(Motion ? context->modelHasMotion(character, a.v[1]) : context->modelHasState(character, a.v[1])))
        return eventError(Motion ? "Model %s does not have motion %s" : "Model %s does not have state %s",
                          context->modelName(character), a.v[1]);
    if (!st.end()) return 0;
    if (st.effect()) {
        if (Motion)
            context->slamModelToMotion(character, a.v[1]);
        else
            context->setModelState(character, a.v[1]);
    }
    return 1;
}

// Four numbers: setSunlight (x, y, z, intensity) or shakeScreen (a, b, c, d).
template <bool Shake> int cmdFourNumbers(SStatement& st, CEventContext* context) {
    SArgs a;
    const char* parseError =
        Shake ? "Error parsing shakeScreen command parms" : "Error parsing setSunlight command parms";
    float n[4];
    if (!st.args(a, 4, 4, parseError)) return 0;
    for (int i = 0; i < 4; ++i)
        if (!toFloat(a.v[i], &n[i])) return eventError("%s", parseError);
    if (!st.end()) return 0;
    if (!st.effect()) return 1;
    if (Shake) {
        context->shakeScreen(n[0], n[1], n[2], n[3]);
    } else {
        CVector d{n[0], n[1], n[2]};
        float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Only the direction of the first three numbers counts, since intensity is given
        // separately: 0, 3, 4 has length 5 and becomes 0, 0.6, 0.8. A zero vector is passed on as
        // it is, to avoid dividing by zero.
        if (length > 0.0f) d = CVector{d.x / length, d.y / length, d.z / length};
        context->setSunlight(d, n[3]);
    }
    return 1;
}

int cmdSetTimer(SStatement& st, CEventContext*) {
    SArgs a;
    float seconds = 0;
    const char* parseError = "Error parsing setTimer command parms";
    if (!st.args(a, 2, 2, parseError)) return 0;
    if (!toFloat(a.v[1], &seconds)) return eventError("%s", parseError);
    // Both this length test and the one for negative seconds stand before setTimerEvent, which is
    // fatal for a negative time. Zero is allowed and stops the timer.
    if (std::strlen(a.v[0]) >= kEventNameSize)
        return eventError("Timer name \"%s\" is too long, (max %d chars)", a.v[0], kEventNameSize - 1);
    if (seconds < 0.0f) return eventError("Invalid timer duration");
    if (!st.end()) return 0;
    if (st.effect()) gEventList.setTimerEvent(a.v[0], seconds);
    return 1;
}

int cmdSetWeather(SStatement& st, CEventContext* context) {
    SArgs a;
    if (!st.args(a, 1, 1, "Error parsing setWeather command parms")) return 0;
    // As with the door states, the index of the word is the value passed on: none is 0, rain 1 and
    // snow 2.
    static const char* const kTypes[] = {"none", "rain", "snow"};
    int mode = -1;
    for (int i = 0; i < 3; ++i)
        if (strcasecmp(a.v[0], kTypes[i]) == 0) mode = i;
    if (mode < 0) return eventError("Invalid weather type: %s", a.v[0]);
    if (!st.end()) return 0;
    if (st.effect()) context->setWeather(mode);
    return 1;
}

int cmdSwitchCamera(SStatement& st, CEventContext* context) {
    SArgs a;
    // The time used when the script names only a camera.
    float seconds = 3.0f;
    const char* parseError = "Syntax error in switchCamera() parms";
    if (!st.args(a, 1, 2, parseError, "Missing ')' in switchCamera() statement")) return 0;
    if (a.count == 2 && !toFloat(a.v[1], &seconds)) return eventError("%s", parseError);
    if (!context->cameraExists(a.v[0])) return eventError("Camera \"%s\" doesn't exist", a.v[0]);
    if (!st.end()) return 0;
    if (st.effect()) context->switchCamera(a.v[0], seconds);
    return 1;
}

int cmdTurnToFieldNotesEntry(SStatement& st, CEventContext* context) {
    SArgs a;
    // The -1 lets the page turn to any existing entry, task or not.
    if (!st.args(a, 1, 1, "Error parsing turnToFieldNotesEntry command") ||
        !checkFieldNotesEntry(context, a.v[0], -1) || !st.end())
        return 0;
    if (st.effect()) context->fieldNotesTurnToEntry(a.v[0]);
    return 1;
}

int cmdWarpTo(SStatement& st, CEventContext* context) {
    SArgs a;
    const char* parseError = "Error parsing warpTo command parms";
    if (!st.args(a, 2, 7, parseError)) return 0;
    CVantorActor* actor = nullptr;
    if (!st.actor(a.v[0], kAnyActor, &actor)) return 0;
    int numbers = a.count - 1;
    float n[6];
    // Accepted after the actor are three numbers for a position, four for a position and orient.y,
    // six for a position and a full orientation, or a single destination actor. "warpTo(bob, 1, 2,
    // 3, 4)" has four numbers, so bob goes to 1, 2, 3 with orient.y 4.
    bool numeric = numbers == 6 || numbers == 4 || numbers == 3;
    for (int i = 0; numeric && i < numbers; ++i)
        numeric = toFloat(a.v[1 + i], &n[i]);
    CVantorActor* destination = nullptr;
    // Reached both for a count that has no numeric form and for an argument that failed to parse,
    // so one bad number among six ends in the parse error and is not mistaken for an actor name.
    if (!numeric) {
        if (numbers != 1) return eventError("%s", parseError);
        if (!st.actor(a.v[1], kAnyActor, &destination)) return 0;
    }
    if (!st.end()) return 0;
    // Must come before the actor is dereferenced below: in check mode or with an unbound actor the
    // pointer may be null. An unbound destination stops here as well, so from here on a null
    // destination can only mean the numeric form.
    if (!st.effect()) return 1;
    int setIndex = actor->setIndex;
    CVector position, orient = actor->orient;
    if (destination) {
        // A destination actor also supplies its set, so this form can move an actor between sets.
        // The numeric forms keep the actor in its present set and keep whatever part of the
        // orientation they do not give.
        setIndex = destination->setIndex;
        position = destination->position;
        orient = destination->orient;
    } else {
        position = CVector{n[0], n[1], n[2]};
        // Swaps the last two numbers just as cmdBeginCarryItem does, so the fifth number lands in
        // z and the sixth in y.
        if (numbers == 6) orient = CVector{n[3], n[5], n[4]};
        if (numbers == 4) orient.y = n[3];
    }
    context->warpActor(actor, setIndex, position, orient);
    return 1;
}

struct SKeyword {
    const char* keyword;
    Command command;
};

// Lookups take the first match, but the order of rows does not matter, because a keyword must be
// followed by something other than a letter or digit and so cannot match the start of a longer
// one.
constexpr SKeyword kKeywords[] = {
    {"activateGadget", cmdActivateGadget},
    {"activatePuzzle", cmdActivatePuzzle},
    {"addFieldNotesTask", cmdAddFieldNotesTask},
    {"advanceLightFilter", cmdAdvanceLightFilter},
    {"beginCarryItem", cmdBeginCarryItem},
    {"completeFieldNotesTask", cmdCompleteFieldNotesTask},
    {"createExplosion", cmdCreateExplosion},
    {"deleteActor", cmdDeleteActor},
    {"displayBitmap", cmdDisplayBitmap},
    {"displayFieldNotes", cmdDisplayFieldNotes},
    {"dropItem", cmdDropItem},
    {"enableFieldNotesEntry", cmdEnableFieldNotesEntry},
    {"enableFieldNotesAnnotation", cmdEnableFieldNotesAnnotation},
    {"fadeAmbientSound", cmdFadeAmbientSound},
    {"fadeSfx", cmdFadeSfx},
    {"flagOn", cmdFlag<false, 1>},
    {"flagOff", cmdFlag<false, 0>},
    {"gameFlagOn", cmdFlag<true, 1>},
    {"gameFlagOff", cmdFlag<true, 0>},
    {"hurtCharacter", cmdHurtCharacter},
    {"incCounter", cmdIncCounter},
    {"killCharacter", cmdKillCharacter},
    {"killHero", cmdKillHero},
    {"killSfx", cmdKillSfx},
    {"lightning", cmdNoArguments<0>},
    {"playSfx", cmdPlaySfx},
    {"resetGore", cmdNoArguments<1>},
    {"setActorBool", cmdSetActorBool},
    {"setCameraAmbient", cmdSetCameraAmbient},
    {"setCounter", cmdSetCounter},
    {"setDoorState", cmdSetDoorState},
    {"setGroupAmbient", cmdSetGroupAmbient},
    {"setLightFilterFrame", cmdSetLightFilterFrame},
    {"setLeverState", cmdSetLeverState},
    {"setModelState", cmdModel<false>},
    {"setSunlight", cmdFourNumbers<false>},
    {"setTimer", cmdSetTimer},
    {"setWeather", cmdSetWeather},
    {"shakeScreen", cmdFourNumbers<true>},
    {"slamModelToMotion", cmdModel<true>},
    {"switchCamera", cmdSwitchCamera},
    {"turnToFieldNotesEntry", cmdTurnToFieldNotesEntry},
    {"warpTo", cmdWarpTo},
};
// Forces whoever adds or removes a command to update the count deliberately.
static_assert(std::size(kKeywords) == 43);

int raiseEvent(const char* name) {
    // An event that is already raised counts as success and takes no second slot, so a script may
    // raise the same name repeatedly in one frame.
    if (gEventList.isRaised(name)) return 1;
    // Has to come before the copy below, which has no bound of its own; the slot holds 31
    // characters and the terminator.
    if (std::strlen(name) >= kEventNameSize) return eventError("Event name %s is too long", name);
    if (gEventList.eventCount >= kMaxEvents) FATAL("Too many events");
    // The name is written straight into the first unused slot. Until eventCount grows the slot
    // does not belong to the list, so a name refused halfway, or one that is only being checked,
    // leaves nothing visible behind.
    char* slot = gEventList.events[gEventList.eventCount];
    for (int i = 0;; ++i) {
        char c = name[i];
        slot[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!c) break;
        // Letters, digits, underscore and hyphen are allowed, so "door open" is refused at the
        // space. The terminator is copied and ends the loop before this test.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            return eventError("Event name %s is not valid", name);
    }
    if (!gEventCheckOnly) ++gEventList.eventCount;
    return 1;
}

} // namespace

const char* statementKeyword(const char* text) {
    // Answers with the table's own spelling: "SETTIMER(x, 1)" gives "setTimer", while "setTimers"
    // gives null because a letter follows the keyword.
    for (const SKeyword& entry : kKeywords) {
        size_t length = std::strlen(entry.keyword);
        if (strncasecmp(text, entry.keyword, length) == 0 &&
            !std::isalnum(static_cast<unsigned char>(text[length])))
            return entry.keyword;
    }
    return nullptr;
}

int executeStatement(const char* statement) {
    // Removes the text of the previous statement. Besides keeping eventErrorText() current, this
    // is what lets cmdDeleteActor read an empty text as a missing actor.
    clearEventError();
    // Nothing to do counts as success, so optional script fields may be null, empty or "none".
    if (!statement || !statement[0] || strcasecmp(statement, "none") == 0) return 1;
    if (std::strlen(statement) >= kStatementSize)
        return eventError("Statement \"%.40s...\" is longer than %d characters", statement,
                          kStatementSize - 1);
    // One leading dot is dropped, so ".setWeather(rain)" and "setWeather(rain)" are the same
    // statement.
    if (statement[0] == '.') ++statement;
    // A parenthesis anywhere makes the text a command; without one it is an event name, even if it
    // spells a keyword.
    if (!std::strchr(statement, '(')) return raiseEvent(statement);
    for (const SKeyword& entry : kKeywords) {
        size_t length = std::strlen(entry.keyword);
        if (strncasecmp(statement, entry.keyword, length) != 0 ||
            std::isalnum(static_cast<unsigned char>(statement[length])))
            continue;
        // The scanner gets the whole statement with its position just after the keyword, so
        // "setTimer (a, 5)" starts at index 8. The statement text must outlive st, which points
        // into it.
        SStatement st{{statement, static_cast<int>(length)}};
        return entry.command(st, eventContext());
    }
    return eventError("Unknown meta-function starting at %s", statement);
}

namespace {

// Runs (or checks) every statement of a list; in check mode stops at the first error.
const char* runStatements(const char* list) {
    if (!list) return nullptr;
    const char* p = list;
    for (;;) {
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (!*p) return nullptr;
        // The split takes no notice of parentheses, so a semicolon inside an argument list would
        // end the statement there.
        const char* end = std::strchr(p, ';');
        if (!end) end = p + std::strlen(p);
        const char* last = end;
        while (last > p && std::isspace(static_cast<unsigned char>(last[-1])))
            --last;
        size_t length = static_cast<size_t>(last - p);
        char statement[kStatementSize + 1];
        // A statement that is too long is cut to exactly kStatementSize characters, the shortest
        // length executeStatement refuses. It is thus reported as an error and never run in
        // shortened form.
        bool fits = length < kStatementSize;
        std::memcpy(statement, p, fits ? length : kStatementSize);
        statement[fits ? length : kStatementSize] = 0; // one character over: executeStatement refuses it
        // Moves on before the statement runs, since the branches below either continue the loop or
        // leave it. At the end of the list p rests on the terminator and the next pass returns
        // null.
        p = *end ? end + 1 : end;
        // Empty statements, as in "a;;b", are skipped without an error.
        if (!statement[0] || executeStatement(statement)) continue;
        // The pointer refers to the shared error text, which the next executeStatement clears, so
        // callers should use or copy it before anything else runs.
        if (gEventCheckOnly) return eventErrorText();
        // While running, an error costs only its own statement: it is printed and the rest of the
        // list still executes.
        eventContext()->printConsole(eventErrorText());
    }
}

} // namespace

int CEventList::runScript(const char* statements) {
    // Set explicitly because the handlers read this program-wide flag through effect(); left at 1,
    // the script would be validated but do nothing.
    gEventCheckOnly = 0;
    runStatements(statements);
    return 1;
}

const char* checkStatements(const char* statements) {
    // Validation runs the same handlers as a real run, with this flag holding back their effects,
    // so a command needs no separate checker.
    gEventCheckOnly = 1;
    const char* error = runStatements(statements);
    // Set back to 0 whether or not an error was found, since runStatements returns here in both
    // cases. The earlier value is not restored, so a check nested in another would end the outer
    // one's check mode.
    gEventCheckOnly = 0;
    return error;
}
