// The script's command table: flow control, speech and text, the cinematic presentation, game rules,
// characters, heroes and inventories, enemies, props and particle systems.
#include "core/actor/actor.h"
#include "core/event/event_context.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/math/vector.h"
#include "core/script/script.h"
#include "core/script/script_context.h"
#include "core/script/script_local.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>

namespace {

// The cast keeps bytes above 127 valid as arguments of isspace, which is undefined for negative
// values.
bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A variable argument: "@" and letters, digits or "_", at most 29 characters in all. 1 valid, -1 error.
int checkVariableName(CScript& script, const char* text) {
    if (std::strlen(text) > 29) return script.scriptError("Actor variable name \"%s\" is too long", text);
    // A lone "@" fails here, and so does an empty text; the loop below then reads nothing, since
    // valid is tested before *p.
    bool valid = text[0] == '@' && text[1];
    for (const char* p = text + 1; valid && *p; ++p)
        valid = std::isalnum(static_cast<unsigned char>(*p)) || *p == '_';
    if (!valid) return script.scriptError("Actor variable name \"%s\" is not valid", text);
    return 1;
}

// One run of a command on one line. The command moves p past what it has read, because
// executeScriptLine refuses anything left over. It answers 1 when done, 0 to stay on the line and
// -1 after scriptError(). A command that answers 0 is run again from the start of its line, so it
// has to tell a later run from the first by a cmdTimer or dialogWavTime that is no longer
// negative.
struct SCall {
    CScript& s;
    const char* line; // the whole line
    const char* p;    // what the command has not read yet
    float& budget;
    int fileLine;
    CScriptContext* sc;
    CEventContext* ec;
};

using Command = int (*)(SCall&);

// The terminator is included, so an argument has at most 255 characters.
constexpr int kArgSize = 256;
constexpr int kMaxArgs = 8;

// Entries from count onwards are not initialised, so a command with optional arguments has to test
// count before it reads them.
struct SArgs {
    int count = 0;
    char v[kMaxArgs][kArgSize];
};

// kArgsNoClose is kept apart from kArgsBad so that a command can give a missing parenthesis its
// own message.
enum ArgResult { kArgsOk, kArgsNoClose, kArgsBad };

// "(" a, b, ... ")": texts split at commas outside parentheses, trimmed. An empty list has no arguments.
ArgResult readArgs(SCall& c, SArgs& a, int minimum, int maximum) {
    const char* p = c.p;
    while (isSpace(*p))
        ++p;
    if (*p != '(') return kArgsBad;
    ++p;
    a.count = 0;
    for (;;) {
        while (isSpace(*p))
            ++p;
        const char* start = p;
        int depth = 0;
        // Commas and closing parentheses inside nested parentheses belong to the argument:
        // "(a(b,c), d)" gives "a(b,c)" and "d".
        while (*p && (depth > 0 || (*p != ',' && *p != ')'))) {
            if (*p == '(') ++depth;
            if (*p == ')') --depth;
            ++p;
        }
        if (!*p) return kArgsNoClose;
        const char* end = p;
        while (end > start && isSpace(end[-1]))
            --end;
        bool empty = end == start;
        // "()" has no arguments, but an empty place next to a comma counts as one: "(a,)" gives
        // "a" and an empty text. Commands that need a value have to refuse the empty text
        // themselves.
        if (!(empty && *p == ')' && a.count == 0)) {
            // Tested before the copy, so neither the list nor an entry can overflow.
            if (a.count >= kMaxArgs || end - start >= kArgSize) return kArgsBad;
            std::memcpy(a.v[a.count], start, static_cast<size_t>(end - start));
            a.v[a.count][end - start] = 0;
            ++a.count;
        }
        if (*p++ == ')') break;
    }
    // The position moves on even when the count turns out wrong, which does no harm because the
    // caller then reports an error.
    c.p = p;
    return a.count >= minimum && a.count <= maximum ? kArgsOk : kArgsBad;
}

// The free-text rule: "(" text with nested parentheses ")", trimmed, at most room characters.
int freeText(SCall& c, char* out, int room) {
    const char* p = c.p;
    while (isSpace(*p))
        ++p;
    if (*p != '(') return c.s.scriptError("No opening parenthesis");
    const char* start = ++p;
    int depth = 0;
    for (;; ++p) {
        if (!*p) return c.s.scriptError("Can't find closing parenthesis");
        if (*p == '(') ++depth;
        // The depth goes down at each closing parenthesis, and the one met at depth 0 ends the
        // text. In "(a(b)c)" the inner pair raises and lowers the depth, and the last character
        // ends the walk with "a(b)c".
        if (*p == ')' && depth-- == 0) break;
    }
    const char* end = p;
    while (start < end && isSpace(*start))
        ++start;
    while (end > start && isSpace(end[-1]))
        --end;
    // room does not include the terminator, so the caller's buffer has to hold room + 1
    // characters.
    if (end - start > room) return c.s.scriptError("Argument too long");
    std::memcpy(out, start, static_cast<size_t>(end - start));
    out[end - start] = 0;
    ++p;
    while (isSpace(*p))
        ++p;
    c.p = p;
    return 1;
}

// The whole text has to be one finite number: an empty text, "2x" and "inf" are refused. A refused
// text that is not empty may still have changed *value, so callers use it only after true.
bool toFloat(const char* text, float* value) {
    if (!text[0]) return false;
    char* end = nullptr;
    *value = std::strtof(text, &end);
    return !*end && std::isfinite(*value);
}

// With base 0 the prefix decides, so "0x10" reads as 16; the default base 10 refuses it.
bool toInt(const char* text, int* value, int base = 10) {
    if (!text[0]) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an older error would otherwise make
    // a good number fail.
    errno = 0;
    long number = std::strtol(text, &end, base);
    // long can be wider than int, so the int range is tested separately.
    if (*end || errno || number < INT_MIN || number > INT_MAX) return false;
    *value = static_cast<int>(number);
    return true;
}

// Bare words read nothing: anything left on the line is refused before the command acts.
bool bare(SCall& c) {
    const char* p = c.p;
    while (isSpace(*p))
        ++p;
    return !*p;
}

// Used by the bare commands before they act and by executeScriptLine for what a command has left
// unread.
int extraCharacters(SCall& c) {
    const char* p = c.p;
    while (isSpace(*p))
        ++p;
    return c.s.scriptError("Extra characters \"%s\" on line %d", p, c.fileLine);
}

// Resolves one argument; 1 resolved, 0 skip silently, -1 error.
int actorArg(SCall& c, const char* text, SScriptClass required, CVantorActor** actor) {
    // Answer 0 means that there is no actor to work on, such as an unset variable. The commands
    // turn it into 1, so the script goes on without an error and without the effect.
    return resolveScriptActor(c.s, text, required, actor);
}

// The answer is the word's place in the table, and callers pass it on as the mode or number.
// Reordering or inserting words therefore changes what a script word means. Case is ignored.
int wordValue(const char* const* words, int count, const char* word) {
    for (int i = 0; i < count; ++i)
        if (strcasecmp(words[i], word) == 0) return i;
    return -1;
}

// "false" has to stay first: the place is stored as the letterbox mode, and 0 there means no
// letterbox and free controls.
constexpr const char* kLetterboxWords[] = {"false", "true", "bottom"};
constexpr const char* kHealthBarWords[] = {"false", "true", "always"};
constexpr const char* kTaskWords[] = {"stand", "follow", "kill", "guard", "suspend"};
// The place of a word is the button number given to setHeroButton.
constexpr const char* kButtonWords[] = {"walk",  "backup", "run",  "fire", "useItem",
                                        "light", "draw",   "jump", "drop"};

// A name from a script that becomes a file name stays in its folder.
bool plainFileName(const char* name) {
    // Refuses an empty name, a colon and a leading slash of either kind, so the name can't start
    // from a drive or a root.
    if (!name[0] || std::strchr(name, ':') || name[0] == '\\' || name[0] == '/') return false;
    const char* p = name;
    while (*p) {
        const char* end = p;
        while (*end && *end != '\\' && *end != '/')
            ++end;
        // Compares whole path parts: "a/../b" is refused while "a..b" is a plain name.
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

// As plainFileName, but without subfolders either.
bool plainName(const char* name) {
    return plainFileName(name) && !std::strchr(name, '\\') && !std::strchr(name, '/');
}

// ---- Flow control

int cmdEnd(SCall& c) {
    if (!bare(c)) return extraCharacters(c);
    c.s.halted = 1;
    return 0;
}

int cmdIdle(SCall& c) {
    if (!bare(c)) return extraCharacters(c);
    // Without this flag step() would put nextCmd back because of the 0, and idle would run again
    // every frame. With it the pass ends and the next frame starts on the following line.
    c.s.yieldToNextLine = 1;
    return 0;
}

int cmdIf(SCall& c) {
    char condition[101];
    if (freeText(c, condition, 100) < 0) return -1;
    if (gEventList.testCondition(condition)) return 1;
    int next = c.s.skipStatement(c.s.nextCmd, false);
    if (next < 0) return c.s.scriptError("Can't skip next command after if statement on line %d", c.fileLine);
    // The skip can answer lineCount() after a plain last line, so the range is tested before the
    // line is read.
    if (next < c.s.lineCount() && strncasecmp(c.s.line(next).text.c_str(), "else", 4) == 0) ++next;
    c.s.nextCmd = next;
    return 1;
}

// Reached by running on from the if's own statement, which means that the condition held and the
// else branch has to be passed over.
int cmdElse(SCall& c) {
    if (!bare(c)) return extraCharacters(c);
    int next = c.s.skipStatement(c.s.nextCmd, true);
    if (next < 0)
        return c.s.scriptError("Can't skip next command after else statement on line %d", c.fileLine);
    c.s.nextCmd = next;
    return 1;
}

// The label name of goto and gosub: the rest of the line.
const char* labelName(SCall& c) {
    const char* p = c.p;
    while (isSpace(*p))
        ++p;
    // Taking everything to the end leaves nothing for the leftover check. Trailing spaces, if the
    // line has them, become part of the name.
    c.p = p + std::strlen(p);
    return p;
}

int cmdGoto(SCall& c) {
    const char* name = labelName(c);
    int target = c.s.findLabel(name);
    if (target < 0)
        return c.s.scriptError("Undefined label %s used in goto statement on line %d", name, c.fileLine);
    // The target is the label line itself. step() passes over it because it begins with a colon.
    c.s.nextCmd = target;
    return 1;
}

int cmdGosub(SCall& c) {
    const char* name = labelName(c);
    int target = c.s.findLabel(name);
    if (target < 0)
        return c.s.scriptError("Undefined label %s used in gosub statement on line %d", name, c.fileLine);
    // Tested before the push, as callStack has eight places; a ninth nested gosub is an error and
    // leaves the stack as it was.
    if (c.s.callStackCount >= kScriptCallDepth)
        return c.s.scriptError("Call stack overflow detected on script line %d.", c.fileLine);
    // nextCmd already points behind the gosub, so it is the place to return to.
    c.s.callStack[c.s.callStackCount++] = c.s.nextCmd;
    c.s.nextCmd = target;
    return 1;
}

int cmdReturn(SCall& c) {
    if (!bare(c)) return extraCharacters(c);
    if (c.s.callStackCount <= 0)
        return c.s.scriptError("Return without gosub detected on script line %d.", c.fileLine);
    c.s.nextCmd = c.s.callStack[--c.s.callStackCount];
    return 1;
}

// The argument is read again on each frame of the wait, but processTimer takes it over on the
// first run only. A negative time is fatal there, not a script error.
int cmdWait(SCall& c) {
    SArgs a;
    float seconds = 0.0f;
    if (readArgs(c, a, 1, 1) != kArgsOk || !toFloat(a.v[0], &seconds))
        return c.s.scriptError("Error parsing time value on wait statament");
    return c.s.processTimer(seconds, c.budget);
}

// The condition is tested afresh on each run. A false one ends the pass for this frame; a true one
// lets the script go on without using any budget.
int cmdWaitFor(SCall& c) {
    char condition[101];
    if (freeText(c, condition, 100) < 0) return -1;
    return gEventList.testCondition(condition) ? 1 : 0;
}

int cmdRaise(SCall& c) {
    char text[101];
    if (freeText(c, text, 100) < 0) return -1;
    // The whole text is checked first, so a mistake in a later statement stops the command before
    // an earlier one has run.
    if (const char* error = checkStatements(text))
        return c.s.scriptError("Error parsing event expression on raise statament: %s", error);
    gEventList.runScript(text);
    return 1;
}

// The label is looked up now and kept as a line index. A letterbox command clears it again, so a
// script has to set it after the letterbox command that opens the cinematic.
int cmdSetSkipLabel(SCall& c) {
    char name[101];
    if (freeText(c, name, 100) < 0) return -1;
    int target = c.s.findLabel(name);
    if (target < 0) return c.s.scriptError("Undefined label '%s'", name);
    c.s.skipLabel = target;
    return 1;
}

int cmdBreakPoint(SCall& c) {
    if (!bare(c)) return extraCharacters(c);
    char text[100];
    std::snprintf(text, sizeof text, "Script breakpoint reached at line %d", c.fileLine);
    c.sc->screenMessage(text, 5.0f);
    // The answer is still 1, so nextCmd moves past this line, and a resumed script does not hit
    // the same breakpoint again.
    c.s.runState = 2;
    return 1;
}

int cmdDebug(SCall& c) {
    char text[301];
    if (freeText(c, text, 300) < 0) return -1;
    char message[400];
    std::snprintf(message, sizeof message, "Script debug message at line %d:\n%s", c.fileLine, text);
    c.sc->messageBox(message);
    return 1;
}

// Reports the text and stops the script for good in the same way as end: halted is set, and the 0
// leaves nextCmd on this line.
int cmdGtfo(SCall& c) {
    char text[301];
    if (freeText(c, text, 300) < 0) return -1;
    char message[400];
    std::snprintf(message, sizeof message, "Script GTFO at line %d:\n%s\nTerminating mission.", c.fileLine,
                  text);
    c.sc->errorBox(message);
    c.s.halted = 1;
    return 0;
}

int cmdChainToMission(SCall& c) {
    char name[201];
    if (freeText(c, name, 200) < 0) return -1;
    // The name may not contain a folder; one that does gets the same message as a missing mission.
    if (!plainName(name)) return c.s.scriptError("Mission %s doesn't exist", name);
    c.sc->chainToMission(name);
    // The script has nothing more to do once the change of mission has been asked for, so the
    // lines after this one do not run.
    c.s.halted = 1;
    return 0;
}

// Serves finishedAct with 1 and rollCredits with 2; the number picks the error text and is what
// showStatistics receives. The empty parentheses are required, unlike with end and idle.
template <int Statistics> int cmdFinish(SCall& c) {
    SArgs a;
    if (readArgs(c, a, 0, 0) != kArgsOk)
        return c.s.scriptError(Statistics == 1 ? "Error parsing finishedAct command"
                                               : "Error parsing rollCredits command");
    c.s.halted = 1;
    gGame.showStatistics = Statistics;
    return 0;
}

// Keeps a key to letters, digits and underscores, so it can't contain a separator such as "=" or a
// line break.
bool validIniKey(const char* key) {
    if (!key[0]) return false;
    for (const char* p = key; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_') return false;
    return true;
}

// The second argument names an event counter. Its present value goes along with the key, and
// whatever comes back replaces it. The name has to be shorter than kEventNameSize, counted with
// its terminator.
int cmdGetIniInt(SCall& c) {
    SArgs a;
    if (readArgs(c, a, 2, 2) != kArgsOk || !validIniKey(a.v[0]) || !a.v[1][0] ||
        std::strlen(a.v[1]) >= kEventNameSize)
        return c.s.scriptError("Error parsing getIniInt command parms");
    int value = c.sc->getIniInt(a.v[0], gEventList.getCounter(a.v[1]));
    gEventList.setCounter(a.v[1], value);
    return 1;
}

int cmdSetIniInt(SCall& c) {
    SArgs a;
    int value = 0;
    if (readArgs(c, a, 2, 2) != kArgsOk || !validIniKey(a.v[0]) || !toInt(a.v[1], &value))
        return c.s.scriptError("Error parsing setIniInt command parms");
    c.sc->setIniInt(a.v[0], value);
    return 1;
}

// Accepts a keyword that has no effect here, so that scripts containing it still run.
int cmdNothing(SCall& c) {
    if (!bare(c)) return extraCharacters(c);
    return 1;
}

// ---- Speech, text and focus

// The waiting end of a speech: waits its length, then forgets the speaker.
int waitSpeech(SCall& c) {
    // dialogWavTime is taken as the length on the first run, after which cmdTimer does the
    // counting. Forgetting the speaker at the end also clears the subtitle.
    int result = c.s.processTimer(c.s.dialogWavTime, c.budget);
    if (result == 1) c.s.forgetSpeaker(c.s.whoIsSpeaking);
    return result;
}

int beginSpeech(SCall& c, const char* speaker, const char* sound, const char* text) {
    float length = c.s.startSpeech(speaker, sound, text);
    if (length < 0.0f) return -1;
    // From here on dialogWavTime is not negative, which is how the waiting say commands know on
    // the next frame that the speech has begun. For the commands that don't wait, step() clears it
    // as soon as they answer 1.
    c.s.dialogWavTime = length;
    return 1;
}

template <bool Wait> int cmdSay(SCall& c) {
    // A waiting say comes here again every frame. Without this test it would start the sound from
    // the beginning each time.
    if (!Wait || c.s.dialogWavTime < 0.0f) {
        char text[501];
        if (freeText(c, text, 500) < 0) return c.s.scriptError("Error parsing speaker and wav arguments");
        // The first two commas split the text and later ones belong to what is said: say(Bob,
        // hi.wav, Well, yes) speaks "Well, yes".
        char* comma1 = std::strchr(text, ',');
        char* comma2 = comma1 ? std::strchr(comma1 + 1, ',') : nullptr;
        if (!comma2) return c.s.scriptError("Error parsing speaker and wav arguments");
        *comma1 = *comma2 = 0;
        // Each buffer can take the whole text, so no part needs a length test of its own.
        char speaker[501], sound[501], said[501];
        auto trimmed = [](const char* from, char* out) {
            while (isSpace(*from))
                ++from;
            size_t length = std::strlen(from);
            while (length && isSpace(from[length - 1]))
                --length;
            std::memcpy(out, from, length);
            out[length] = 0;
        };
        trimmed(text, speaker);
        trimmed(comma1 + 1, sound);
        trimmed(comma2 + 1, said);
        if (beginSpeech(c, speaker, sound, said) < 0) return -1;
    } else {
        // The arguments are not read on later runs, so p is moved to the end, or executeScriptLine
        // would report them as extra characters.
        c.p += std::strlen(c.p);
    }
    return Wait ? waitSpeech(c) : 1;
}

// The record of a key, or the stand-in for a missing one.
void dialogFields(CScript& s, const char* key, const char** speaker, const char** sound, const char** text,
                  char* missing, int size) {
    // The three texts point into the dialogue database or into the caller's missing buffer, so
    // they last only as long as those do. startSpeech copies the subtitle.
    int index = s.dbFind(key);
    if (index >= 0) {
        const SDialogRecord& record = s.dialog[static_cast<size_t>(index)];
        *speaker = record.speaker;
        *sound = record.soundFile;
        *text = record.text;
        return;
    }
    // A missing key does not stop the script: the local hero "says" the notice, with the key
    // itself used as the sound. In multi-player "$" is refused, so a missing key becomes an error
    // there.
    std::snprintf(missing, static_cast<size_t>(size), "[Can't find %s in database]", key);
    *speaker = "$";
    *sound = key;
    *text = missing;
}

// Works like cmdSay, but the speaker, sound and text come from the database record, so commas in
// the text need no care.
template <bool Wait> int cmdDbSay(SCall& c) {
    if (!Wait || c.s.dialogWavTime < 0.0f) {
        SArgs a;
        if (readArgs(c, a, 1, 1) != kArgsOk) return c.s.scriptError("Error parsing dbSay arguments");
        const char *speaker, *sound, *text;
        char missing[kArgSize + 40];
        dialogFields(c.s, a.v[0], &speaker, &sound, &text, missing, sizeof missing);
        if (beginSpeech(c, speaker, sound, text) < 0) return -1;
    } else {
        c.p += std::strlen(c.p);
    }
    return Wait ? waitSpeech(c) : 1;
}

// Shows a text, waits, clears it.
int timedText(SCall& c, const char* text, float seconds) {
    // A negative cmdTimer marks the first run. Later runs leave the message alone, and the run
    // that finishes the wait clears it.
    if (c.s.cmdTimer < 0.0f) std::snprintf(c.s.currentMessage, sizeof c.s.currentMessage, "%s", text);
    int result = c.s.processTimer(seconds, c.budget);
    if (result == 1) c.s.currentMessage[0] = 0;
    return result;
}

// Uses only the text of the record; no one speaks and no sound is played. The record is looked up
// again on each frame of the wait.
int cmdDbTimedDisplay(SCall& c) {
    SArgs a;
    float seconds = 0.0f;
    if (readArgs(c, a, 2, 2) != kArgsOk || !toFloat(a.v[1], &seconds))
        return c.s.scriptError("Error parsing dbTimedDisplay arguments");
    const char *speaker, *sound, *text;
    char missing[kArgSize + 40];
    dialogFields(c.s, a.v[0], &speaker, &sound, &text, missing, sizeof missing);
    return timedText(c, text, seconds);
}

int cmdDisplay(SCall& c) {
    char text[kScriptMessageSize];
    if (freeText(c, text, kScriptMessageSize - 1) < 0) {
        char error[kScriptErrorSize];
        // scriptError writes into the same buffer that errorText() points to, so the old text has
        // to be copied before it can be part of the new one.
        std::snprintf(error, sizeof error, "%s", c.s.errorText());
        return c.s.scriptError("Error parsing message text on display statament: %s", error);
    }
    // Both buffers have kScriptMessageSize characters, so the whole array can be copied. The
    // message stays until a later command changes it or the speaker is forgotten.
    std::memcpy(c.s.currentMessage, text, sizeof text);
    return 1;
}

int cmdTimedDisplay(SCall& c) {
    char text[301];
    if (freeText(c, text, 300) < 0) return c.s.scriptError("Error parsing time value");
    // The time comes before the first comma and everything after it is shown, further commas
    // included.
    char* comma = std::strchr(text, ',');
    if (!comma) return c.s.scriptError("Error parsing time value");
    *comma = 0;
    char* end = comma;
    while (end > text && isSpace(end[-1]))
        *--end = 0;
    float seconds = 0.0f;
    if (!toFloat(text, &seconds)) return c.s.scriptError("Error parsing time value");
    const char* said = comma + 1;
    while (isSpace(*said))
        ++said;
    return timedText(c, said, seconds);
}

void setFocus(CScript& s, CVantorActor* actor) {
    // The flag is raised only for a real change, so naming the same actor again does not look like
    // a new focus.
    if (actor != s.focusActor) s.focusChanged = 1;
    s.focusActor = actor;
}

int cmdSetSpeaker(SCall& c) {
    char name[101];
    if (freeText(c, name, 100) < 0) return -1;
    CVantorActor* actor = nullptr;
    // An empty name, setSpeaker(), is allowed and clears the speaker, and also the focus unless it
    // is locked. A named actor that can't be resolved silently leaves both as they were.
    if (name[0]) {
        int resolved = actorArg(c, name, kScriptCharacter, &actor);
        if (resolved <= 0) return resolved < 0 ? -1 : 1;
    }
    c.s.whoIsSpeaking = actor;
    if (!c.s.focusActorLocked) setFocus(c.s, actor);
    return 1;
}

// Without an argument the override is removed. A negative argument has the same effect, because
// startSpeech uses the override only from 0 upwards.
int cmdSetSayTimeOverride(SCall& c) {
    SArgs a;
    float seconds = -1.0f;
    if (readArgs(c, a, 0, 1) != kArgsOk || (a.count == 1 && !toFloat(a.v[0], &seconds)))
        return c.s.scriptError("Error parsing setSayTimeOverride parameters.");
    c.s.sayTimeOverride = a.count == 1 ? seconds : -1.0f;
    return 1;
}

int cmdSetFocusActor(SCall& c) {
    char name[101];
    if (freeText(c, name, 100) < 0) return -1;
    CVantorActor* actor = nullptr;
    int resolved = actorArg(c, name, kScriptAnyActor, &actor);
    if (resolved <= 0) return resolved < 0 ? -1 : 1;
    // Sets the focus even while it is locked. The lock holds back startSpeech and setSpeaker, so a
    // script can lock the focus and still move it by hand.
    setFocus(c.s, actor);
    return 1;
}

// Takes the whole text between the parentheses as one event condition, so it can contain commas
// and nested parentheses.
int conditionArg(SCall& c, int* value) {
    char condition[101];
    if (freeText(c, condition, 100) < 0) return -1;
    *value = gEventList.testCondition(condition);
    return 1;
}

int cmdLockFocusActor(SCall& c) {
    int value = 0;
    if (conditionArg(c, &value) < 0) return -1;
    c.s.focusActorLocked = value;
    return 1;
}

// ---- Cinematic presentation and the world

int cmdLetterbox(SCall& c) {
    char word[101];
    if (freeText(c, word, 100) < 0) return -1;
    int mode = wordValue(kLetterboxWords, 3, word);
    if (mode < 0) return c.s.scriptError("Invalid letterBox mode: %s", word);
    gGame.letterboxMode = mode;
    gGame.allowDamageFlag = gGame.allowEnemyAttackFlag = mode == 0 ? 1 : 0;
    gGame.controlsDisabled = mode;
    if (mode) c.ec->setFieldNotesOpen(0);
    // The clear waits for the end of the pass, or for the first button command, whichever comes
    // first.
    c.s.clearControlsRequest = 1;
    // Cleared for each mode, so a label can't carry over from one cinematic to the next.
    c.s.skipLabel = -1;
    if (gGame.headView && mode) c.sc->setHeadView(0);
    return 1;
}

int cmdFadeIn(SCall& c) {
    if (!bare(c)) return extraCharacters(c);
    // cmdTimer serves as a started mark here: 0 means that the fade has begun, and step() makes it
    // negative again once the command is done. Without it each frame would begin the fade anew.
    if (c.s.cmdTimer < 0.0f) {
        c.s.cmdTimer = 0.0f;
        c.sc->beginFadeIn();
    }
    if (!c.sc->isTransitionDone()) return 0;
    // Undoes the damage lock that fadeOut sets, and does so only once the picture is back.
    gGame.allowDamageFlag = 1;
    return 1;
}

int cmdFadeOut(SCall& c) {
    if (!bare(c)) return extraCharacters(c);
    // Damage is off from the first frame of the fade and stays off after it, until a command such
    // as fadeIn or letterbox(false) allows it again.
    gGame.allowDamageFlag = 0;
    if (c.s.cmdTimer < 0.0f) {
        c.s.cmdTimer = 0.0f;
        c.sc->beginFadeOut();
    }
    return c.sc->isTransitionDone() ? 1 : 0;
}

// Begins a fade without waiting for it. Unlike fadeIn and fadeOut it leaves the damage flag alone.
template <bool In> int cmdBeginFade(SCall& c) {
    if (!bare(c)) return extraCharacters(c);
    if (In)
        c.sc->beginFadeIn();
    else
        c.sc->beginFadeOut();
    return 1;
}

int cmdSetAlphaFade(SCall& c) {
    SArgs a;
    float f[6];
    bool ok = readArgs(c, a, 6, 6) == kArgsOk;
    // All six numbers are read before gGame changes, so a bad one leaves the old fade settings
    // whole. The order is from, to, duration and three colour parts.
    for (int i = 0; ok && i < 6; ++i)
        ok = toFloat(a.v[i], &f[i]);
    if (!ok) return c.s.scriptError("Error parsing setAlphaFade parms");
    gGame.fadeFrom = f[0];
    gGame.fadeTo = f[1];
    gGame.fadeDuration = f[2];
    for (int i = 0; i < 3; ++i)
        gGame.fadeColour[i] = f[3 + i];
    gGame.fadeTexture = 0;
    return 1;
}

template <bool Start> int cmdAlphaFade(SCall& c) {
    SArgs a;
    if (readArgs(c, a, 0, 0) != kArgsOk)
        return c.s.scriptError(Start ? "Error parsing startAlphaFade parms"
                                     : "Error parsing stopAlphFade parms");
    if (Start)
        c.sc->startAlphaFade();
    else
        c.sc->stopAlphaFade();
    return 1;
}

// Takes a camera name and an optional hold time. Without the time the hold is 1e10 seconds, in
// practice without end; a time that is given has to lie between 0 and 99999.
int cmdSwitchCamera(SCall& c) {
    char text[301];
    if (freeText(c, text, 300) < 0) return -1;
    float seconds = 1e10f;
    char* comma = std::strchr(text, ',');
    if (comma) {
        *comma = 0;
        const char* hold = comma + 1;
        while (isSpace(*hold))
            ++hold;
        if (!toFloat(hold, &seconds) || seconds < 0.0f || seconds > 99999.0f)
            return c.s.scriptError("Invalid hold time value");
    }
    // Done after the comma has been cut off, so that "cam , 5" gives the name "cam" without its
    // space.
    char* end = text + std::strlen(text);
    while (end > text && isSpace(end[-1]))
        *--end = 0;
    if (!text[0]) return c.s.scriptError("Error parsing out camera name");
    c.ec->switchCamera(text, seconds);
    return 1;
}

int cmdCancelCameraHold(SCall& c) {
    if (!bare(c)) return extraCharacters(c);
    c.sc->cancelCameraHold();
    return 1;
}

// "(" first "," condition ")": the condition runs to the closing parenthesis.
int nameAndCondition(SCall& c, char* first, int* value, const char* parseError) {
    char text[kArgSize + 101];
    if (freeText(c, text, kArgSize + 100) < 0) return c.s.scriptError("%s", parseError);
    char* comma = std::strchr(text, ',');
    if (!comma) return c.s.scriptError("%s", parseError);
    *comma = 0;
    char* end = comma;
    while (end > text && isSpace(end[-1]))
        *--end = 0;
    const char* condition = comma + 1;
    while (isSpace(*condition))
        ++condition;
    // first has to hold kArgSize characters, which this length test ensures is enough for the
    // copy. The limit of 100 for the condition matches that of the commands that take one alone.
    if (!text[0] || std::strlen(text) >= kArgSize || std::strlen(condition) > 100 || !condition[0])
        return c.s.scriptError("%s", parseError);
    std::strcpy(first, text);
    *value = gEventList.testCondition(condition);
    return 1;
}

int cmdEnableCamera(SCall& c) {
    char camera[kArgSize + 101];
    int value = 0;
    if (nameAndCondition(c, camera, &value, "Error parsing enableCamera parms") < 0) return -1;
    // The camera is checked after the parse but before the change, so a misspelt name stops the
    // script with a message.
    if (!c.ec->cameraExists(camera)) return c.s.scriptError("Camera \"%s\" does not exist.", camera);
    c.sc->enableCamera(camera, value);
    return 1;
}

int cmdEnableCameraGroup(SCall& c) {
    char text[kArgSize + 101];
    int value = 0, group = 0;
    if (nameAndCondition(c, text, &value, "Error parsing enableCameraGroup parms") < 0) return -1;
    // The shared reader yields the group as text, so it still has to be read as a number; a name
    // gives the same parse error.
    if (!toInt(text, &group)) return c.s.scriptError("Error parsing enableCameraGroup parms");
    c.sc->enableCameraGroup(group, value);
    return 1;
}

int cmdSetCameraGroup(SCall& c) {
    SArgs a;
    int group = 0;
    if (readArgs(c, a, 2, 2) != kArgsOk || !toInt(a.v[1], &group))
        return c.s.scriptError("Error parsing setCameragroup parms");
    // An answer of 0 is reported as a name that matches no camera.
    if (c.sc->setCameraGroup(a.v[0], group) == 0)
        return c.s.scriptError("No cameras found matching \"%s\"", a.v[0]);
    return 1;
}

int cmdChangeSetFilename(SCall& c) {
    SArgs a;
    int index = 0;
    if (readArgs(c, a, 2, 2) != kArgsOk || !toInt(a.v[0], &index))
        return c.s.scriptError("Error parsing changeSetFilename command parms");
    if (index < 0 || index >= c.sc->missionSetCount()) return c.s.scriptError("Invalid set index");
    // The eight extra characters leave room for ".set" after the longest argument.
    char name[kArgSize + 8];
    std::snprintf(name, sizeof name, "%s", a.v[1]);
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    // Only the last path part is searched for a dot: "a.b/town" becomes "a.b/town.set", while
    // "town.set" stays as it is.
    if (!std::strchr(base, '.')) std::strcat(name, ".set");
    // The file has to exist under models now, so a wrong name shows up at this line and not when
    // the set is needed.
    if (!plainFileName(name) || c.ec->fileSize("models", name) < 0)
        return c.s.scriptError("File models\\%s doesn't exist", name);
    c.sc->changeSetName(index, name);
    return 1;
}

int cmdSetSwitchmap(SCall& c) {
    char name[201];
    if (freeText(c, name, 200) < 0) return -1;
    c.sc->setEndPicture(name);
    return 1;
}

int cmdSetTimeFactor(SCall& c) {
    char text[101];
    if (freeText(c, text, 100) < 0) return -1;
    float factor = 0.0f;
    // Zero is refused along with negative factors; the highest allowed is 4.
    if (!toFloat(text, &factor) || factor <= 0.0f || factor > 4.0f)
        return c.s.scriptError("Invalid time factor %s", text);
    gGame.timeFactor = factor;
    return 1;
}

int cmdMonsterVision(SCall& c) {
    SArgs a;
    float number = 0.0f;
    if (readArgs(c, a, 2, 2) != kArgsOk || !toFloat(a.v[1], &number))
        return c.s.scriptError("Error parsing monsterVision command parms");
    CVantorActor* actor = nullptr;
    int resolved = actorArg(c, a.v[0], kScriptCharacter, &actor);
    if (resolved <= 0) return resolved < 0 ? -1 : 1;
    c.s.monsterVisionActor = actor;
    c.sc->setHeadView2(!gGame.monsterVision);
    return 1;
}

int cmdAddLightFilter(SCall& c) {
    SArgs a;
    float value = 0.0f;
    if (readArgs(c, a, 3, 3) != kArgsOk || !toFloat(a.v[2], &value))
        return c.s.scriptError("Error parsing addLightFilter command parms");
    int filters = 0;
    // The light and the filter file are both checked before the game is touched, so an error
    // leaves the light unchanged.
    if (c.ec->spotLight(a.v[0], &filters) < 0) return c.s.scriptError("Light \"%s\" does not exist", a.v[0]);
    if (!plainFileName(a.v[1]) || c.ec->fileSize("art", a.v[1]) < 0)
        return c.s.scriptError("Can't open filter \"%s\"", a.v[1]);
    c.sc->addLightFilter(a.v[0], a.v[1], value);
    return 1;
}

int cmdSetAmbientSound(SCall& c) {
    char sound[101];
    if (freeText(c, sound, 100) < 0) return -1;
    c.sc->setAmbientSound(sound);
    return 1;
}

// ---- Game rules and journal

template <int Which> int cmdAllow(SCall& c) {
    // Which selects the flag: 0 enemy attacks, 1 damage to heroes, 2 the controls.
    int value = 0;
    if (conditionArg(c, &value) < 0) return -1;
    if (Which == 0) gGame.allowEnemyAttackFlag = value;
    if (Which == 1) gGame.allowDamageFlag = value;
    if (Which == 2) {
        // The flag has the opposite sense of the command. Taking the controls away also asks for
        // them to be cleared, while giving them back does not.
        gGame.controlsDisabled = !value;
        if (!value) c.s.clearControlsRequest = 1;
    }
    return 1;
}

// Reads "(" actor, ... ")" and resolves the first argument; 1 go on, 0 skip silently, -1 error.
int actorCommand(SCall& c, SArgs& a, int minimum, int maximum, SScriptClass required, CVantorActor** actor,
                 const char* parseError) {
    // Both kinds of parse failure give the same message here. Commands that report a missing
    // parenthesis separately call readArgs themselves.
    if (readArgs(c, a, minimum, maximum) != kArgsOk) return c.s.scriptError("%s", parseError);
    return actorArg(c, a.v[0], required, actor);
}

// Declares a and actor in the command and returns from it unless the actor was resolved, so it can
// be used once per function and the code after it can rely on actor. Arguments beyond the first
// are still raw text. They are read after the actor, so a command on an unset variable is skipped
// before a bad number in it is noticed.
#define ACTOR_COMMAND(minimum, maximum, required, parseError)                                                \
    SArgs a;                                                                                                 \
    CVantorActor* actor = nullptr;                                                                           \
    if (int resolved = actorCommand(c, a, minimum, maximum, required, &actor, parseError); resolved <= 0)    \
        return resolved < 0 ? -1 : 1;

// The place of the word in the table is the mode, so "always" arrives as 2.
int cmdEnableHealthBar(SCall& c) {
    ACTOR_COMMAND(2, 2, kScriptCharacter, "Error parsing enableHealthBar parms")
    int mode = wordValue(kHealthBarWords, 3, a.v[1]);
    if (mode < 0) return c.s.scriptError("Invalid health bar mode '%s'", a.v[1]);
    c.sc->setHealthBarMode(actor, mode);
    return 1;
}

int cmdSetCharacterHealth(SCall& c) {
    float fraction = 0.0f;
    ACTOR_COMMAND(2, 2, kScriptCharacter, "Error parsing setCharacterHealth parms")
    if (!toFloat(a.v[1], &fraction)) return c.s.scriptError("Error parsing setCharacterHealth parms");
    c.sc->setHealthFraction(actor, fraction);
    return 1;
}

int cmdLoadFieldNotes(SCall& c) {
    char name[261];
    if (freeText(c, name, 260) < 0) return -1;
    // A name that leaves the folder and a failed load give the same message.
    if (!plainFileName(name) || !c.sc->loadFieldNotes(name))
        return c.s.scriptError("Can't load field notes file %s", name);
    return 1;
}

int cmdSetFieldNotesImageSuffix(SCall& c) {
    char suffix[257];
    if (freeText(c, suffix, 256) < 0) return -1;
    c.sc->setFieldNotesImageSuffix(suffix);
    return 1;
}

// ---- Characters

// The numbers of arguments first..count-1; false when one does not read.
bool numbers(const SArgs& a, int first, float* out) {
    // out needs a place for each argument from first on, so the caller's maximum has to match its
    // array. Places without an argument keep what the caller put there, which is how walkTo gets
    // its defaults.
    for (int i = first; i < a.count; ++i)
        if (!toFloat(a.v[i], &out[i - first])) return false;
    return true;
}

int cmdWalkTo(SCall& c) {
    SArgs a;
    ArgResult read = readArgs(c, a, 2, 4);
    if (read == kArgsNoClose) return c.s.scriptError("Missing closing parenthesis on walkTo parms");
    // Defaults for the two optional numbers: walkTo(a, b) passes 0 and 1e10, and walkTo(a, b, 2)
    // passes 2 and 1e10.
    float n[2] = {0.0f, 1e10f};
    if (read != kArgsOk || !numbers(a, 2, n)) return c.s.scriptError("Error parsing walkTo command parms");
    CVantorActor *actor = nullptr, *target = nullptr;
    int r = actorArg(c, a.v[0], kScriptCharacter, &actor);
    // The target is resolved only if the actor was, so r holds the first failure and one test
    // covers both.
    if (r > 0) r = actorArg(c, a.v[1], kScriptAnyActor, &target);
    if (r <= 0) return r < 0 ? -1 : 1;
    c.sc->walkTo(actor, target, n[0], n[1]);
    return 1;
}

int cmdCancelWalkTo(SCall& c) {
    char name[201];
    if (freeText(c, name, 200) < 0) return -1;
    // Tested before the name is resolved, so an actor called "all" can't be addressed by this
    // command. The null actor stands for everyone, and a null target cancels.
    if (strcasecmp(name, "all") == 0) {
        c.sc->walkTo(nullptr, nullptr, 0.0f, 0.0f);
        return 1;
    }
    CVantorActor* actor = nullptr;
    int r = actorArg(c, name, kScriptCharacter, &actor);
    if (r <= 0) return r < 0 ? -1 : 1;
    c.sc->walkTo(actor, nullptr, 0.0f, 0.0f);
    return 1;
}

int cmdSetWalkTimeout(SCall& c) {
    float seconds = 0.0f;
    ACTOR_COMMAND(2, 2, kScriptCharacter, "Error parsing setWalkTimeout parms")
    if (!toFloat(a.v[1], &seconds)) return c.s.scriptError("Error parsing setWalkTimeout parms");
    c.sc->setWalkTimeout(actor, seconds);
    return 1;
}

// turnToFace hands a character over to the game to turn, while snapToFace sets the heading of any
// actor on the spot.
template <bool Snap> int cmdFace(SCall& c) {
    const char* error =
        Snap ? "Error snaping turnToFace command parms" : "Error parsing turnToFace command parms";
    ACTOR_COMMAND(2, 2, Snap ? kScriptAnyActor : kScriptCharacter, error)
    CVantorActor* target = nullptr;
    int r = actorArg(c, a.v[1], kScriptAnyActor, &target);
    if (r <= 0) return r < 0 ? -1 : 1;
    if (!Snap) {
        c.sc->turnToFace(actor, target);
        return 1;
    }
    // The heading is measured from +z towards +x: a target straight ahead on z gives 0, and one on
    // +x gives atan2(1, 0), about 1.57. Height plays no part.
    float dx = target->position.x - actor->position.x, dz = target->position.z - actor->position.z;
    // Two actors at the same x and z have no direction between them, so the old heading is kept.
    if (dx != 0.0f || dz != 0.0f) actor->orient.y = std::atan2(dx, dz);
    actor->updateOrientation();
    return 1;
}

int cmdLookAt(SCall& c) {
    SArgs a;
    ArgResult read = readArgs(c, a, 1, 2);
    if (read == kArgsNoClose) return c.s.scriptError("Missing closing ')' in lookAt command");
    if (read != kArgsOk) return c.s.scriptError("Error parsing lookAt command parms");
    CVantorActor *actor = nullptr, *target = nullptr;
    int r = actorArg(c, a.v[0], kScriptCharacter, &actor);
    // With one argument the target stays null, and it is passed on like that.
    if (r > 0 && a.count == 2) r = actorArg(c, a.v[1], kScriptAnyActor, &target);
    if (r <= 0) return r < 0 ? -1 : 1;
    c.sc->lookAt(actor, target);
    return 1;
}

int cmdGesture(SCall& c) {
    ACTOR_COMMAND(2, 2, kScriptCharacter, "Error parsing gesture command parms")
    if (!c.sc->setGesture(actor, a.v[1])) {
        // The model can be missing, and a null must not reach the format.
        const char* model = c.ec->modelName(actor);
        return c.s.scriptError("Gesture name %s is not valid for actor %s, model %s", a.v[1], a.v[0],
                               model ? model : "(none)");
    }
    return 1;
}

int cmdSetEyes(SCall& c) {
    int left = 0, right = 0;
    float seconds = 0.0f;
    ACTOR_COMMAND(4, 4, kScriptCharacter, "Error parsing setEyes parms")
    if (!toInt(a.v[1], &left) || !toInt(a.v[2], &right) || !toFloat(a.v[3], &seconds))
        return c.s.scriptError("Error parsing setEyes parms");
    c.sc->setEyes(actor, left, right, seconds);
    return 1;
}

int cmdSetMouth(SCall& c) {
    int frame = 0;
    float seconds = 0.0f;
    ACTOR_COMMAND(3, 3, kScriptCharacter, "Error parsing setMouth parms")
    if (!toInt(a.v[1], &frame) || !toFloat(a.v[2], &seconds))
        return c.s.scriptError("Error parsing setMouth parms");
    c.sc->setMouth(actor, frame, seconds);
    return 1;
}

int cmdSetPhantomEyes(SCall& c) {
    // Seven places for the eight arguments without the actor. All are read as floats, and the
    // first is then cut to an int, so 2.7 becomes 2.
    float n[7];
    ACTOR_COMMAND(8, 8, kScriptCharacter, "Error parsing setPhantomEyes parms")
    if (!numbers(a, 1, n)) return c.s.scriptError("Error parsing setPhantomEyes parms");
    c.sc->setPhantomEyes(actor, static_cast<int>(n[0]), n[1], n[2], n[3], n[4], n[5], n[6]);
    return 1;
}

int cmdSetCharacterModel(SCall& c) {
    ACTOR_COMMAND(3, 3, kScriptCharacter, "Error parsing setCharacterModel parms")
    c.sc->setCharacterModel(actor, a.v[1], a.v[2]);
    return 1;
}

int cmdDismember(SCall& c) {
    SArgs a;
    // readArgs can only test a range, so the counts 3 to 5 are refused separately. The command
    // takes a velocity and a spread together, or neither.
    if (readArgs(c, a, 2, 6) != kArgsOk || (a.count != 2 && a.count != 6))
        return c.s.scriptError("Error parsing dismember command parms");
    float n[4] = {};
    // With two arguments there is nothing to read and this can't fail, so the message does not
    // touch an argument that was not given.
    if (!numbers(a, 2, n)) return c.s.scriptError("Error parsing dismember command parms near '%s'", a.v[2]);
    CVantorActor* actor = nullptr;
    int r = actorArg(c, a.v[0], kScriptCharacter, &actor);
    if (r <= 0) return r < 0 ? -1 : 1;
    // The second argument lists part names separated by spaces or tabs, and each sets the bit of
    // its index: parts 0 and 3 give 1 + 8 = 9.
    unsigned mask = 0;
    char parts[kArgSize];
    // strtok cuts its text into pieces, so it works on a copy.
    std::strcpy(parts, a.v[1]);
    for (char* part = std::strtok(parts, " \t"); part; part = std::strtok(nullptr, " \t")) {
        int index = c.sc->modelPartIndex(actor, part);
        // Also keeps the shift below within the width of an unsigned.
        if (index < 0 || index >= 30) {
            const char* model = c.ec->modelName(actor);
            return c.s.scriptError("Character %s model %s does not have a part '%s'", a.v[0],
                                   model ? model : "(none)", part);
        }
        mask |= 1u << index;
    }
    if (a.count == 2) {
        // A null velocity tells this case apart from a given velocity of zero.
        c.sc->dismember(actor, mask, nullptr);
        return 1;
    }
    CVector velocity(n[0], n[1], n[2]);
    // The fourth number is a spread in degrees. Each of the two angles is drawn separately: a
    // spread of 10 and a random value of 0.75 give (1.5 - 1) * 10 = 5 degrees.
    if (n[3] > 0.0f) {
        constexpr float kDegrees = 3.14159265f / 180.0f;
        float pitch = (c.ec->randomUnit() * 2.0f - 1.0f) * n[3] * kDegrees;
        float heading = (c.ec->randomUnit() * 2.0f - 1.0f) * n[3] * kDegrees;
        // Tilts the velocity in the y-z plane first, then turns the result in the x-z plane. Both
        // are rotations, so the speed stays the same.
        float y = velocity.y * std::cos(pitch) - velocity.z * std::sin(pitch);
        float z = velocity.y * std::sin(pitch) + velocity.z * std::cos(pitch);
        // x has to be worked out before the next line overwrites z, since both need the tilted z.
        float x = velocity.x * std::cos(heading) + z * std::sin(heading);
        z = -velocity.x * std::sin(heading) + z * std::cos(heading);
        velocity = CVector(x, y, z);
    }
    c.sc->dismember(actor, mask, &velocity);
    return 1;
}

int cmdOpenDoor(SCall& c) {
    SArgs a;
    if (readArgs(c, a, 2, 2) != kArgsOk) return c.s.scriptError("Error parsing openDoor command parms");
    CVantorActor *actor = nullptr, *door = nullptr;
    int r = actorArg(c, a.v[0], kScriptCharacter, &actor);
    if (r > 0) r = actorArg(c, a.v[1], kScriptDoor, &door);
    if (r <= 0) return r < 0 ? -1 : 1;
    // As with the fades, cmdTimer marks that the order has been given. Later frames only ask
    // whether the actor is done with the door.
    if (c.s.cmdTimer < 0.0f) {
        c.s.cmdTimer = 0.0f;
        c.sc->setDoorToOpen(actor, door);
    }
    return c.sc->isDoorDone(actor) ? 1 : 0;
}

int variableArg(SCall& c, const char* text) {
    return checkVariableName(c.s, text);
}

int cmdSetActorVariable(SCall& c) {
    SArgs a;
    if (readArgs(c, a, 2, 2) != kArgsOk)
        return c.s.scriptError("Error parsing setActorVariable command parms");
    if (variableArg(c, a.v[0]) < 0) return -1;
    CVantorActor* actor = nullptr;
    // A reference to another variable or to the hero is resolved by the usual rules, but an unset
    // one is not skipped: actor stays null and the variable is emptied.
    if (a.v[1][0] == '@' || std::strcmp(a.v[1], "$") == 0) {
        if (resolveScriptActor(c.s, a.v[1], kScriptAnyActor, &actor) < 0) return -1;
    } else if (a.v[1][0]) {
        // An unknown name is no error here, unlike in other commands. The variable becomes empty,
        // and commands that use it are then skipped silently.
        actor = c.ec->findMissionActor(a.v[1]);
    }
    // The event list keeps the name without its "@".
    gEventList.setActorVariable(a.v[0] + 1, actor);
    return 1;
}

int cmdGetTriggerActor(SCall& c) {
    SArgs a;
    if (readArgs(c, a, 2, 2) != kArgsOk)
        return c.s.scriptError("Error parsing getTriggerActor command parms");
    if (variableArg(c, a.v[0]) < 0) return -1;
    CVantorActor* trigger = nullptr;
    // The trigger has to be resolved first; if it is silently skipped, the variable keeps its old
    // value.
    int r = actorArg(c, a.v[1], kScriptTrigger, &trigger);
    if (r <= 0) return r < 0 ? -1 : 1;
    gEventList.setActorVariable(a.v[0] + 1, c.sc->triggerActor(trigger));
    return 1;
}

// ---- Hero and inventory

int cmdAddItemToInventory(SCall& c) {
    ACTOR_COMMAND(2, 2, kScriptHero, "Error parsing addItemToInventory command parms")
    CVantorActor* item = nullptr;
    int r = actorArg(c, a.v[1], kScriptAnyActor, &item);
    if (r <= 0) return r < 0 ? -1 : 1;
    c.sc->addItemToInventory(actor, item);
    return 1;
}

int cmdRemoveItemFromInventory(SCall& c) {
    ACTOR_COMMAND(2, 3, kScriptHero, "Error parsing removeItemFromInventory command parms")
    int deleteIt = a.count == 3 ? gEventList.testCondition(a.v[2]) : 1;
    // A hero who does not carry the item is no error, so a script can use this without testing
    // first.
    if (CVantorActor* item = c.sc->findInventoryItem(actor, a.v[1]))
        c.sc->removeInventoryItem(actor, item, deleteIt);
    return 1;
}

int cmdRemoveAllItems(SCall& c) {
    ACTOR_COMMAND(1, 1, kScriptHero, "Error parsing removeAllItemsFromInventory command parms")
    c.sc->removeAllItems(actor);
    return 1;
}

int cmdRemoveKeys(SCall& c) {
    SArgs a;
    int mask = 0;
    // Base 0 lets a script write the mask in hexadecimal: 0x3 and 3 are the same keys.
    if (readArgs(c, a, 1, 1) != kArgsOk || !toInt(a.v[0], &mask, 0))
        return c.s.scriptError("Error parsing removeKeys() command parms");
    if (c.ec->isNetworkGame()) return c.s.scriptError("Can't use removeKeys command in multi-player");
    c.sc->removeKeys(mask);
    return 1;
}

int cmdSelectWeapon(SCall& c) {
    ACTOR_COMMAND(2, 2, kScriptHero, "Error parsing selectWeapon parameters.")
    int count = c.sc->weaponCount(actor);
    for (int i = 0; i <= count; ++i) {
        CVantorActor* weapon = c.sc->currentWeapon(actor);
        if (!weapon) break;
        // The second argument is a class expression and not an actor name, so one line can accept
        // several kinds of weapon.
        if (evalActorClassExpression(weapon->getActorType(), a.v[1])) return 1;
        if (i < count) c.sc->nextWeapon(actor);
    }
    char text[600];
    // No match is reported on the console and the script goes on.
    std::snprintf(text, sizeof text, "%s can't selectWeapon(%s)", a.v[0], a.v[1]);
    c.ec->printConsole(text);
    return 1;
}

int cmdSelectItem(SCall& c) {
    ACTOR_COMMAND(2, 2, kScriptHero, "ERror parsing selectItem parms")
    if (!c.sc->findInventoryItem(actor, a.v[1])) return 1;
    int count = c.sc->itemCount(actor);
    // The count limits the loop in case the item never comes up as the current one.
    for (int i = 0; i < count; ++i) {
        CVantorActor* item = c.sc->currentItem(actor);
        if (item && strcasecmp(item->name, a.v[1]) == 0) break;
        c.sc->nextItem(actor);
    }
    return 1;
}

int cmdSetInventoryIndex(SCall& c) {
    SArgs a;
    int index = 0;
    if (readArgs(c, a, 1, 1) != kArgsOk || !toInt(a.v[0], &index))
        return c.s.scriptError("Error parsing setInventoryIndex parms");
    c.sc->setInventoryIndex(index);
    return 1;
}

// Reads its own arguments from the first opening to the last closing parenthesis, so a condition
// with parentheses stays whole. holsterWeapon($) holsters, and holsterWeapon($, cond) holsters if
// cond holds and draws otherwise.
int cmdHolsterWeapon(SCall& c) {
    const char* open = std::strchr(c.p, '(');
    const char* close = std::strrchr(c.p, ')');
    if (open && !close) return c.s.scriptError("Missing closing ')' in holsterWeapon command");
    if (!open || close < open) return c.s.scriptError("Error parsing holsterWeapon command parms");
    // Anything but spaces before the parenthesis is refused, since the search above would have
    // jumped over it.
    for (const char* p = c.p; p < open; ++p)
        if (!isSpace(*p)) return c.s.scriptError("Error parsing holsterWeapon command parms");
    char text[kScriptLineSize];
    std::snprintf(text, sizeof text, "%.*s", static_cast<int>(close - open - 1), open + 1);
    c.p = close + 1;
    char* comma = std::strchr(text, ',');
    if (comma) *comma = 0;
    char name[kScriptLineSize];
    const char* from = text;
    while (isSpace(*from))
        ++from;
    std::snprintf(name, sizeof name, "%s", from);
    for (char* end = name + std::strlen(name); end > name && isSpace(end[-1]);)
        *--end = 0;
    if (!name[0]) return c.s.scriptError("Error parsing holsterWeapon command parms");
    CVantorActor* actor = nullptr;
    int r = actorArg(c, name, kScriptHero, &actor);
    if (r <= 0) return r < 0 ? -1 : 1;
    int holster = comma ? gEventList.testCondition(comma + 1) : 1;
    // The call expects whether the weapon is drawn, so the value is turned round.
    c.sc->setWeaponDrawn(actor, !holster);
    return 1;
}

template <int Value> int cmdButton(SCall& c) {
    ACTOR_COMMAND(2, 2, kScriptHero,
                  Value ? "Error parsing pressButton() command parms"
                        : "Error parsing releaseButton() command parms")
    int button = wordValue(kButtonWords, static_cast<int>(std::size(kButtonWords)), a.v[1]);
    if (button < 0) return c.s.scriptError("Invalid button name: %s", a.v[1]);
    // A clear that is still pending has to happen now. Left to the end of the pass, it would wipe
    // out the button set below, for example in letterbox(true) followed by pressButton.
    if (c.s.clearControlsRequest) {
        c.sc->clearPlayerControls();
        c.s.clearControlsRequest = 0;
    }
    c.sc->setHeroButton(actor, button, Value);
    return 1;
}

int cmdSetHeroTask(SCall& c) {
    ACTOR_COMMAND(2, 2, kScriptHero, "Error parsing setHeroTask parameters.")
    int task = wordValue(kTaskWords, 5, a.v[1]);
    if (task < 0) return c.s.scriptError("Invalid Task: %s", a.v[1]);
    c.sc->setHeroTask(actor, task);
    return 1;
}

// ---- Enemies

int cmdSetVictim(SCall& c) {
    SArgs a;
    ArgResult read = readArgs(c, a, 1, 2);
    if (read == kArgsNoClose) return c.s.scriptError("Missing closing ')' in setVictim command");
    if (read != kArgsOk) return c.s.scriptError("Error parsing setVictim command parms");
    CVantorActor *actor = nullptr, *victim = nullptr;
    int r = actorArg(c, a.v[0], kScriptEnemy, &actor);
    // The word is recognised before any actor lookup, so an enemy can't be given a victim called
    // "disable". With the word, or with a single argument, victim stays null, and the flag tells
    // the two apart.
    bool disable = a.count == 2 && strcasecmp(a.v[1], "disable") == 0;
    if (r > 0 && a.count == 2 && !disable) r = actorArg(c, a.v[1], kScriptCharacter, &victim);
    if (r <= 0) return r < 0 ? -1 : 1;
    c.sc->setVictim(actor, victim, disable);
    return 1;
}

// One body for setAnimation and setAIState. Both take the state as text and pass it on unchecked.
template <bool Animation> int cmdEnemyState(SCall& c) {
    ACTOR_COMMAND(2, 2, kScriptBasicEnemy,
                  Animation ? "Error parsing setAnimation parms" : "Error parsing setAIState parms")
    if (Animation)
        c.sc->setAnimation(actor, a.v[1]);
    else
        c.sc->setAIState(actor, a.v[1]);
    return 1;
}

int cmdResetInitialPos(SCall& c) {
    ACTOR_COMMAND(1, 1, kScriptBasicEnemy, "Error parsing resetInitialPos parms")
    c.sc->resetInitialPos(actor);
    return 1;
}

int cmdSetFade(SCall& c) {
    // Three places, matching the four arguments without the actor.
    float n[3];
    ACTOR_COMMAND(4, 4, kScriptBasicEnemy, "Error parsing setFade parms")
    if (!numbers(a, 1, n)) return c.s.scriptError("Error parsing setFade parms");
    c.sc->setEnemyFade(actor, n[0], n[1], n[2]);
    return 1;
}

int cmdStartFade(SCall& c) {
    ACTOR_COMMAND(1, 1, kScriptBasicEnemy, "Error parsing startFade parms")
    c.sc->startEnemyFade(actor);
    return 1;
}

// ---- Props and particle systems

int cmdAttachToPlatform(SCall& c) {
    ACTOR_COMMAND(2, 2, kScriptAnyActor, "Error parsing attachActorToPlatform command parms")
    CVantorActor* platform = nullptr;
    int r = actorArg(c, a.v[1], kScriptPlatform, &platform);
    if (r <= 0) return r < 0 ? -1 : 1;
    c.sc->attachToPlatform(actor, platform);
    return 1;
}

int cmdMovePlatform(SCall& c) {
    float n[2];
    ACTOR_COMMAND(3, 3, kScriptPlatform, "Error parsing movePlatform command parms")
    if (!numbers(a, 1, n)) return c.s.scriptError("Error parsing movePlatform command parms");
    // Both ends of the range are allowed, whereas the rate below has to be above zero.
    if (n[0] < 0.0f || n[0] > 1.0f) return c.s.scriptError("Paramater must be in range 0.0 .. 1.0");
    if (n[1] <= 0.0f) return c.s.scriptError("Invalid movement rate %f", static_cast<double>(n[1]));
    c.sc->movePlatform(actor, n[0], n[1]);
    return 1;
}

// The particle system index and one more integer; false when they do not read.
bool particleArgs(const SArgs& a, int* index, int* value) {
    // The index is range-tested before the last number is read: a system has to be 0 to 4. Base 0
    // accepts hexadecimal for both.
    return toInt(a.v[1], index, 0) && *index >= 0 && *index < 5 && toInt(a.v[2], value, 0);
}

int cmdStartPS(SCall& c) {
    int index = 0, restart = 0;
    ACTOR_COMMAND(3, 3, kScriptAnyActor, "Error parsing startPS")
    if (!particleArgs(a, &index, &restart)) return c.s.scriptError("Error parsing startPS");
    c.sc->startParticles(actor, index, restart);
    return 1;
}

int cmdStopPS(SCall& c) {
    int index = 0, fade = 0;
    ACTOR_COMMAND(3, 3, kScriptAnyActor, "Error parsing stopPS")
    if (!particleArgs(a, &index, &fade)) return c.s.scriptError("Error parsing stopPS");
    c.sc->stopParticles(actor, index, fade);
    return 1;
}

int cmdSetPSFade(SCall& c) {
    int index = 0;
    float n[3];
    // The numbers after the index are floats here, so particleArgs does not fit and the same index
    // test is repeated.
    ACTOR_COMMAND(5, 5, kScriptAnyActor, "Error parsing setPSFade")
    if (!toInt(a.v[1], &index, 0) || index < 0 || index >= 5 || !numbers(a, 2, n))
        return c.s.scriptError("Error parsing setPSFade");
    c.sc->setParticleFade(actor, index, n[0], n[1], n[2]);
    return 1;
}

struct SCommand {
    const char* keyword;
    Command command;
};

// Maps script words to commands. executeScriptLine compares whole words without regard to case, so
// the order does not matter and "fadeIn" can't be taken for another entry. Words that share a body
// differ in the template argument, which has to match the word: true or 1 for the one that waits,
// starts or presses. An entry whose word is also an event statement is not reached, except
// switchCamera.
constexpr SCommand kCommands[] = {
    {"end", cmdEnd},
    {"idle", cmdIdle},
    {"if", cmdIf},
    {"else", cmdElse},
    {"goto", cmdGoto},
    {"gosub", cmdGosub},
    {"return", cmdReturn},
    {"wait", cmdWait},
    {"waitFor", cmdWaitFor},
    {"raise", cmdRaise},
    {"setSkipLabel", cmdSetSkipLabel},
    {"breakPoint", cmdBreakPoint},
    {"debug", cmdDebug},
    {"gtfo", cmdGtfo},
    {"chainToMission", cmdChainToMission},
    {"finishedAct", cmdFinish<1>},
    {"rollCredits", cmdFinish<2>},
    {"getIniInt", cmdGetIniInt},
    {"setIniInt", cmdSetIniInt},
    {"syntaxCheckOn", cmdNothing},
    {"syntaxCheckOff", cmdNothing},
    {"say", cmdSay<true>},
    {"startSay", cmdSay<false>},
    {"dbSay", cmdDbSay<true>},
    {"dbStartSay", cmdDbSay<false>},
    {"dbTimedDisplay", cmdDbTimedDisplay},
    {"display", cmdDisplay},
    {"timedDisplay", cmdTimedDisplay},
    {"setSpeaker", cmdSetSpeaker},
    {"setSayTimeOverride", cmdSetSayTimeOverride},
    {"setFocusActor", cmdSetFocusActor},
    {"lockFocusActor", cmdLockFocusActor},
    {"letterbox", cmdLetterbox},
    {"fadeIn", cmdFadeIn},
    {"fadeOut", cmdFadeOut},
    {"beginFadeIn", cmdBeginFade<true>},
    {"beginFadeOut", cmdBeginFade<false>},
    {"setAlphaFade", cmdSetAlphaFade},
    {"startAlphaFade", cmdAlphaFade<true>},
    {"stopAlphaFade", cmdAlphaFade<false>},
    {"switchCamera", cmdSwitchCamera},
    {"cancelCameraHold", cmdCancelCameraHold},
    {"enableCamera", cmdEnableCamera},
    {"enableCameraGroup", cmdEnableCameraGroup},
    {"setCameraGroup", cmdSetCameraGroup},
    {"changeSetFilename", cmdChangeSetFilename},
    {"setSwitchmap", cmdSetSwitchmap},
    {"setTimeFactor", cmdSetTimeFactor},
    {"monsterVision", cmdMonsterVision},
    {"addLightFilter", cmdAddLightFilter},
    {"setAmbientSound", cmdSetAmbientSound},
    {"allowEnemyAttack", cmdAllow<0>},
    {"allowHeroDamage", cmdAllow<1>},
    {"allowHeroControls", cmdAllow<2>},
    {"enableHealthBar", cmdEnableHealthBar},
    {"setCharacterHealth", cmdSetCharacterHealth},
    {"loadFieldNotes", cmdLoadFieldNotes},
    {"setFieldNotesImageSuffix", cmdSetFieldNotesImageSuffix},
    {"walkTo", cmdWalkTo},
    {"cancelWalkTo", cmdCancelWalkTo},
    {"setWalkTimeout", cmdSetWalkTimeout},
    {"turnToFace", cmdFace<false>},
    {"snapToFace", cmdFace<true>},
    {"lookAt", cmdLookAt},
    {"gesture", cmdGesture},
    {"setEyes", cmdSetEyes},
    {"setMouth", cmdSetMouth},
    {"setPhantomEyes", cmdSetPhantomEyes},
    {"setCharacterModel", cmdSetCharacterModel},
    {"dismember", cmdDismember},
    {"openDoor", cmdOpenDoor},
    {"setActorVariable", cmdSetActorVariable},
    {"getTriggerActor", cmdGetTriggerActor},
    {"addItemToInventory", cmdAddItemToInventory},
    {"removeItemFromInventory", cmdRemoveItemFromInventory},
    {"removeAllItemsFromInventory", cmdRemoveAllItems},
    {"removeKeys", cmdRemoveKeys},
    {"selectWeapon", cmdSelectWeapon},
    {"selectItem", cmdSelectItem},
    {"setInventoryIndex", cmdSetInventoryIndex},
    {"holsterWeapon", cmdHolsterWeapon},
    {"pressButton", cmdButton<1>},
    {"releaseButton", cmdButton<0>},
    {"setHeroTask", cmdSetHeroTask},
    {"setVictim", cmdSetVictim},
    {"setAIState", cmdEnemyState<false>},
    {"setAnimation", cmdEnemyState<true>},
    {"resetInitialPos", cmdResetInitialPos},
    {"setFade", cmdSetFade},
    {"startFade", cmdStartFade},
    {"attachActorToPlatform", cmdAttachToPlatform},
    {"movePlatform", cmdMovePlatform},
    {"startPS", cmdStartPS},
    {"stopPS", cmdStopPS},
    {"setPSFade", cmdSetPSFade},
};

} // namespace

// Turns a script's actor text into an actor: "@name" reads an actor variable, "$" is the local
// hero, and anything else is a mission actor's name. An unset variable or a missing hero answers
// 0, so the command is skipped, whereas an unknown name is an error. *actor is null unless the
// answer is 1.
int resolveScriptActor(CScript& script, const char* text, SScriptClass required, CVantorActor** actor) {
    *actor = nullptr;
    CEventContext* context = eventContext();
    if (!text[0]) return script.scriptError("Must specify actor name");
    CVantorActor* found = nullptr;
    if (text[0] == '@') {
        if (checkVariableName(script, text) < 0) return -1;
        found = gEventList.getActorVariable(text + 1);
        if (!found) return 0;
    } else if (std::strcmp(text, "$") == 0) {
        if (context->isNetworkGame())
            return script.scriptError("Can't use '$' actor specifier in multi-player");
        found = context->localHero();
        if (!found) return 0;
    } else {
        found = context->findMissionActor(text);
        if (!found) return script.scriptError("Actor \"%s\" does not exist.", text);
    }
    // A hash of 0 accepts any actor. The type test applies to variables and "$" too, so a variable
    // holding the wrong kind of actor is an error and not a silent skip.
    if (required.hash && !isActorOfTypeHash(found, required.hash)) {
        const SActorType* type = found->getActorType();
        return script.scriptError("Actor \"%s\" is of type %s, this command requires an actor of type %s.",
                                  text, type ? type->name : "?", required.name);
    }
    *actor = found;
    return 1;
}

// Runs one line and gives its answer to step(). Event statements go straight to the event list and
// count as done; the rest is looked up in kCommands.
int executeScriptLine(CScript& script, int index, float& budget) {
    const SScriptLine& entry = script.line(index);
    const char* text = entry.text.c_str();
    // switchCamera is held back from the event list so that the script's own command, with its
    // hold time, handles it.
    if (statementKeyword(text) && strncasecmp(text, "switchCamera", 12) != 0) {
        gEventList.runScript(text);
        return 1;
    }
    for (const SCommand& command : kCommands) {
        size_t length = std::strlen(command.keyword);
        // The second test makes the match a whole word: "say(" is say, but "sayTime" is not. It
        // can read text[length] because the first test has shown that the line is at least that
        // long.
        if (strncasecmp(text, command.keyword, length) != 0 ||
            std::isalnum(static_cast<unsigned char>(text[length])))
            continue;
        SCall call{script, text, text + length, budget, entry.lineNumber, scriptContext(), eventContext()};
        int result = command.command(call);
        if (result < 0) return -1;
        // Checked after the command has run, so its effect may already have taken place when
        // leftover text turns the line into an error. This holds for waiting commands as well,
        // which is why they must move p on every run.
        const char* p = call.p;
        while (isSpace(*p))
            ++p;
        if (*p) return extraCharacters(call);
        return result;
    }
    return script.scriptError("Unknown command on line %d: %s", entry.lineNumber, text);
}
