/*
 * Holds the named state that event scripts work with: short-lived events, persistent events, game
 * flags, timers, counters, actor variables and sound handles. Each kind lives in a dense table of
 * fixed capacity with its own count, searched from the start without regard to case. Removal
 * closes the gap, so an index holds only until the next removal. process moves raised events into
 * the current list, where isEventTrue sees them until the next call, and runs the timers down.
 * saveState and loadState pass all but the sound handles through line-based text, whose sections
 * must keep the same order in both.
 */
#include "core/event/event_list.h"

#include "core/actor/actor_hooks.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/event/event_context.h"
#include "engine/2d/font2d.h"
#include "support/stream/stream.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

CEventList gEventList;

namespace {

bool isEmpty(const char* name) {
    return !name || !name[0];
}

int findName(const char (*names)[kEventNameSize], int count, const char* name) {
    for (int i = 0; i < count; ++i)
        if (strcasecmp(names[i], name) == 0) return i;
    return -1;
}

// Removes entry index of a dense table of `count` rows of `rowSize` bytes.
void removeRow(void* table, int rowSize, int count, int index) {
    auto* bytes = static_cast<char*>(table);
    // Closes the gap by moving the later rows down: with 5 rows and index 1, rows 2 to 4 move to 1
    // to 3. The ranges overlap, hence memmove. The caller must lower its own count afterwards, and
    // call this for each parallel array of the table.
    std::memmove(bytes + index * rowSize, bytes + (index + 1) * rowSize,
                 static_cast<size_t>((count - index - 1) * rowSize));
}

// Writes without a bound, so the caller checks the length first. The cast is needed because
// toupper is undefined for negative char values other than EOF.
void copyUpper(char* to, const char* from) {
    for (; *from; ++from, ++to)
        *to = static_cast<char>(std::toupper(static_cast<unsigned char>(*from)));
    *to = 0;
}

// Adds (flag non-zero) or removes a name of a persistent-event style table.
void setNamed(char (*names)[kEventNameSize], int* count, int capacity, const char* name, int flag,
              const char* fullText) {
    if (isEmpty(name)) return;
    int index = findName(names, *count, name);
    // Adding a name already present or removing an absent one changes nothing, so this never adds
    // a duplicate, and a full table still accepts a repeated add.
    if (flag ? index >= 0 : index < 0) return;
    if (!flag) {
        removeRow(names, kEventNameSize, *count, index);
        --*count;
        return;
    }
    if (*count >= capacity) FATAL("%s", fullText);
    if (std::strlen(name) >= kEventNameSize) FATAL("Event name %s too long!", name);
    copyUpper(names[*count], name);
    ++*count;
}

void runEventScript(const char* statements) {
    gEventList.runScript(statements);
}

// The actor base runs its scripts (a hero's wet feet) through this list.
[[maybe_unused]] const bool gEventScriptsLent = (gActorHooks.runScript = &runEventScript, true);

} // namespace

CEventList::CEventList() {
    // Static storage: gGame's fields read as zero when it is built later, which is its default too.
    gameFlagCount = 0;
    loadErrorText[0] = 0;
    clear();
    resetGameFlags();
}

// Resetting the counts is enough, since the loops stop at them. Game flags are not touched: they
// outlive a clear and have resetGameFlags for that.
void CEventList::clear() {
    eventCount = currentEventCount = persistentEventCount = 0;
    timerCount = counterCount = actorVarCount = sfxCount = 0;
}

// The wipe also drops the two difficulty flags, so they are derived again from the game state.
// Only mode 1 sets a flag; other values leave it absent.
void CEventList::resetGameFlags() {
    gameFlagCount = 0;
    if (gGameState->puzzleDifficultyMode == 1) setGameFlag("puzzleModeHard", 1);
    if (gGameState->combatDifficultyMode == 1) setGameFlag("combatModeHard", 1);
}

void CEventList::process() {
    // Events raised since the last call become the current ones, and the raised list starts empty
    // again. An event raised after this call is therefore seen as current from the next call until
    // the one after that, unless it is raised again.
    currentEventCount = eventCount;
    std::memcpy(currentEvents, events, sizeof events);
    eventCount = 0;
    // The index stays put after a removal, since the next timer has moved into this row. With a
    // frameTime of 0.02, a timer of 0.05 goes to 0.03, to 0.01 and then below zero, so the third
    // call removes it.
    for (int i = 0; i < timerCount;) {
        timerRemaining[i] -= gGameState->frameTime;
        if (timerRemaining[i] <= 0.0f) {
            removeRow(timerNames, kEventNameSize, timerCount, i);
            removeRow(timerRemaining, sizeof(float), timerCount, i);
            --timerCount;
        } else {
            ++i;
        }
    }
}

// Events raised but not yet moved by process do not count here; isRaised finds those. A timer's
// name is true while the timer runs and turns false once its row is removed, unless another table
// holds the name too.
int CEventList::isEventTrue(const char* name) const {
    if (isEmpty(name)) return 0;
    if (strcasecmp(name, "TRUE") == 0) return 1;
    if (findName(currentEvents, currentEventCount, name) >= 0) return 1;
    if (isPersistentEvent(name) || isGameFlag(name)) return 1;
    return findTimer(name) >= 0;
}

int CEventList::isPersistentEvent(const char* name) const {
    return findName(persistentEvents, persistentEventCount, name) >= 0;
}

int CEventList::isGameFlag(const char* name) const {
    return findName(gameFlags, gameFlagCount, name) >= 0;
}

int CEventList::isRaised(const char* name) const {
    return findName(events, eventCount, name) >= 0;
}

void CEventList::setPersistentEvent(const char* name, int flag) {
    setNamed(persistentEvents, &persistentEventCount, kMaxEvents, name, flag, "Too many persistent events!");
}

void CEventList::setGameFlag(const char* name, int flag) {
    setNamed(gameFlags, &gameFlagCount, kMaxGameFlags, name, flag, "Too many game flags!");
}

// Zero seconds cancels a timer. A new duration replaces what is left and is not added to it: with
// "Door" at 4.0, setting "door" to 2.0 leaves one row, still spelt "Door", with 2.0 to go.
void CEventList::setTimerEvent(const char* name, float seconds) {
    if (!name) name = "";
    if (seconds < 0.0f) FATAL("CEventList::setTimerEvent - invalid duration for %s: %f", name, seconds);
    int index = findTimer(name);
    if (index >= 0) {
        if (seconds == 0.0f) {
            removeRow(timerNames, kEventNameSize, timerCount, index);
            removeRow(timerRemaining, sizeof(float), timerCount, index);
            --timerCount;
        } else {
            timerRemaining[index] = seconds;
        }
        return;
    }
    if (seconds == 0.0f) return;
    if (timerCount >= kMaxTimers) FATAL("CEventList::setTimerEvent - too many timers!");
    if (std::strlen(name) >= kEventNameSize) FATAL("Event name %s too long!", name);
    std::strcpy(timerNames[timerCount], name);
    timerRemaining[timerCount] = seconds;
    ++timerCount;
}

int CEventList::findTimer(const char* name) const {
    return name ? findName(timerNames, timerCount, name) : -1;
}

// An index outside the table gives -1, so the -1 that findTimer returns for an unknown name can be
// passed straight in.
float CEventList::getTimerRemaining(int index) const {
    if (index < 0 || index >= timerCount) return -1.0f;
    return timerRemaining[index];
}

int CEventList::findCounter(const char* name) const {
    return name ? findName(counterNames, counterCount, name) : -1;
}

// Zero is not stored: setting it removes the row and frees the slot, and getCounter answers 0 for
// a missing name anyway. A counter set to 2, 0 and then 1 loses its row at 0 and gets a new one at
// the end of the table.
void CEventList::setCounter(const char* name, int value) {
    if (!name) name = "";
    int index = findCounter(name);
    if (index >= 0) {
        if (value == 0) {
            removeRow(counterNames, kEventNameSize, counterCount, index);
            removeRow(counterValues, sizeof(int), counterCount, index);
            --counterCount;
        } else {
            counterValues[index] = value;
        }
        return;
    }
    if (value == 0) return;
    if (counterCount >= kMaxCounters) FATAL("CEventList::setCounter - too many counters!");
    if (std::strlen(name) >= kEventNameSize) FATAL("Event name %s too long!", name);
    std::strcpy(counterNames[counterCount], name);
    counterValues[counterCount] = value;
    ++counterCount;
}

int CEventList::getCounter(const char* name) const {
    int index = findCounter(name);
    return index >= 0 ? counterValues[index] : 0;
}

int CEventList::findActorVariable(const char* variable) const {
    if (!variable) return -1;
    for (int i = 0; i < actorVarCount; ++i)
        if (strcasecmp(actorVarNames[i], variable) == 0) return i;
    return -1;
}

// Binds the variable to the actor's name and not to its pointer, so the table holds no pointer
// that could outlive the actor, and the binding can be saved as text. A null actor unbinds the
// variable.
void CEventList::setActorVariable(const char* variable, CVantorActor* actor) {
    if (!variable) variable = "";
    // The name is all that is stored, so an actor without one could not be found again.
    if (actor && !actor->name[0]) {
        const SActorType* type = actor->getActorType();
        FATAL("Tried to assign actor var %s an actor of type %s with no name", variable,
              type ? type->name : "?");
    }
    int index = findActorVariable(variable);
    if (index >= 0) {
        if (actor) {
            std::strcpy(actorVarNames[index], variable);
            std::snprintf(actorVarActors[index], kActorVarActorSize, "%s", actor->name);
        } else {
            removeRow(actorVarNames, kActorVarNameSize, actorVarCount, index);
            removeRow(actorVarActors, kActorVarActorSize, actorVarCount, index);
            --actorVarCount;
        }
        return;
    }
    if (!actor) return;
    if (actorVarCount >= kMaxActorVars)
        FATAL("CEventList::setActorVariable - already too many actor variables.  Max is %d.", kMaxActorVars);
    if (std::strlen(variable) >= kActorVarNameSize)
        FATAL("CEventList::setActorVariable - variable name %s is too long - max %d characters", variable,
              kActorVarNameSize - 1);
    std::strcpy(actorVarNames[actorVarCount], variable);
    std::snprintf(actorVarActors[actorVarCount], kActorVarActorSize, "%s", actor->name);
    ++actorVarCount;
}

const char* CEventList::getActorVariableName(const char* variable) const {
    int index = findActorVariable(variable);
    return index >= 0 ? actorVarActors[index] : nullptr;
}

// The actor is looked up by name on each call, and only in the current set, so the answer can
// change while the binding stays the same.
CVantorActor* CEventList::getActorVariable(const char* variable) const {
    const char* actorName = getActorVariableName(variable);
    return actorName ? eventContext()->findCurrentSetActor(actorName) : nullptr;
}

int CEventList::findSfx(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < sfxCount; ++i)
        if (strcasecmp(sfx[i].name, name) == 0) return i;
    return -1;
}

void CEventList::removeSfx(int index) {
    removeRow(sfx, sizeof(SEventSfx), sfxCount, index);
    --sfxCount;
}

void CEventList::setSfxHandle(const char* name, SfxHandle handle) {
    if (!name) name = "";
    // Dropping ended sounds first frees their slots before the capacity test below.
    refreshSfxHandles();
    int index = findSfx(name);
    if (index < 0) {
        if (sfxCount >= kMaxSfxHandles) FATAL("CEventList::setSfxHandle - too many sfx!");
        index = sfxCount;
        if (std::strlen(name) >= kSfxHandleNameSize)
            FATAL("CEventList::setSfxHandle - sfx handle name %s is too long - max %d characters", name,
                  kSfxHandleNameSize - 1);
        ++sfxCount;
        sfx[index].sampleName[0] = 0;
        sfx[index].position = 0.0;
    }
    std::strcpy(sfx[index].name, name);
    sfx[index].handle = handle;
    // Fills in the sample name and position for the handle just stored, or removes the row at once
    // if that handle is not playing.
    refreshSfxHandles();
}

// Refreshing first means that a sound that has ended gives 0, just like an unknown name.
SfxHandle CEventList::getSfxHandle(const char* name) {
    refreshSfxHandles();
    int index = findSfx(name);
    return index >= 0 ? sfx[index].handle : 0;
}

void CEventList::refreshSfxHandles() {
    CEventContext* context = eventContext();
    for (int i = 0; i < sfxCount;) {
        double position = context->sfxPosition(sfx[i].handle);
        sfx[i].position = position;
        char sample[kSfxSampleNameSize];
        // A row stays only while its sound has both a position and a sample name, the two things
        // restartSfx needs. After a removal the same index holds the next row, so it is not
        // advanced.
        if (position < 0.0 || !context->sfxSampleName(sfx[i].handle, sample, sizeof sample)) {
            removeSfx(i);
            continue;
        }
        std::snprintf(sfx[i].sampleName, sizeof sfx[i].sampleName, "%s", sample);
        ++i;
    }
}

void CEventList::restartSfx() {
    CEventContext* context = eventContext();
    // No refresh may come before this loop: it would drop rows whose old handles no longer play,
    // and with them the sample names and positions used here. The refresh afterwards drops the
    // sounds that did not restart.
    for (int i = 0; i < sfxCount; ++i)
        sfx[i].handle = context->restartSample(sfx[i].sampleName, sfx[i].position);
    refreshSfxHandles();
}

void CEventList::drawDebugInfo() {
    // Each line adds 11 to the shared y, so the third line is drawn at 66 and the lists follow
    // each other without gaps.
    int y = 44;
    auto line = [&y](const char* format, auto... args) {
        printString2D(0, y, format, args...);
        y += 11;
    };
    for (int i = 0; i < gameFlagCount; ++i)
        line("Game Flag: %s", gameFlags[i]);
    for (int i = 0; i < persistentEventCount; ++i)
        line("Persistent: %s", persistentEvents[i]);
    for (int i = 0; i < timerCount; ++i)
        line("Timer: %5.2f %s", static_cast<double>(timerRemaining[i]), timerNames[i]);
    for (int i = 0; i < currentEventCount; ++i)
        line("%s", currentEvents[i]);
    for (int i = 0; i < counterCount; ++i)
        line("%s=%d", counterNames[i], counterValues[i]);
    for (int i = 0; i < actorVarCount; ++i)
        line("%s=%s", actorVarNames[i], actorVarActors[i]);
    refreshSfxHandles();
    for (int i = 0; i < sfxCount; ++i)
        line("%s=%s %.1f", sfx[i].name, sfx[i].sampleName, sfx[i].position);
}

// The saved-game block.

int CEventList::saveState(COutStream* stream) const {
    // A failed write only lowers ok; the later lines are still attempted, and the failure shows in
    // the result at the end.
    bool ok = true;
    auto out = [&ok, stream](const char* format, auto... args) {
        if (printStream(stream, format, args...) < 0) ok = false;
    };
    auto names = [&out](const char* comment, int count, const char(*list)[kEventNameSize]) {
        out("%s\n%d\n", comment, count);
        for (int i = 0; i < count; ++i)
            out("%s\n", list[i]);
    };
    // The version comes first because loadState uses it to decide which sections to expect. A new
    // section belongs after the existing ones, under a higher version, or older saves would be
    // read out of step.
    out("// CEventList version\n%d\n", kEventListVersion);
    names("// eventCount, list", eventCount, events);
    names("// currentEventCount, list", currentEventCount, currentEvents);
    names("// persistentEventCount, list", persistentEventCount, persistentEvents);
    out("// timerCount, list(duration, name)\n%d\n", timerCount);
    // The number goes first so that the comma after it marks where the name begins, and the name
    // may hold commas itself. A timer "Door" with 2.5 seconds left gives the line "2.500000,
    // Door".
    for (int i = 0; i < timerCount; ++i)
        out("%f, %s\n", static_cast<double>(timerRemaining[i]), timerNames[i]);
    out("// counterCount, list(value, name)\n%d\n", counterCount);
    for (int i = 0; i < counterCount; ++i)
        out("%d, %s\n", counterValues[i], counterNames[i]);
    out("// actorVarCount, list(varName, actorName)\n%d\n", actorVarCount);
    for (int i = 0; i < actorVarCount; ++i)
        out("\"%s\", \"%s\"\n", actorVarNames[i], actorVarActors[i]);
    names("// gameFlagCount, list", gameFlagCount, gameFlags);
    return ok ? 1 : 0;
}

namespace {

constexpr int kLineSize = 512;

// Reads one line without its end; 0 at the end of the stream or on an error. Sets *tooLong when the
// line did not fit (the rest of it is skipped) or holds a zero byte, which no name can carry.
int readLine(CInStream* stream, char* line, int size, bool* tooLong) {
    *tooLong = false;
    int stored = 0;
    bool any = false;
    for (;;) {
        int c = stream->get();
        // This code gives up even when part of a line has been read, while -1 after some
        // characters still delivers them, so a last line without a newline counts.
        if (c == -2) return 0;
        if (c == -1) {
            if (!any) return 0;
            break;
        }
        any = true;
        if (c == '\n') break;
        if (c == 0) *tooLong = true;
        // Reading goes on once the buffer is full, which leaves the stream at the start of the
        // next line.
        if (stored < size - 1)
            line[stored++] = static_cast<char>(c);
        else
            *tooLong = true;
    }
    while (stored > 0 && line[stored - 1] == '\r')
        --stored;
    line[stored] = 0;
    return 1;
}

// A whole line that holds one integer and nothing else but white space.
bool parseInt(const char* text, long* value) {
    // Cleared because strtol sets errno on overflow but never resets it. "12 " passes, while "12x"
    // and an empty line do not.
    errno = 0;
    char* end = nullptr;
    *value = std::strtol(text, &end, 10);
    if (end == text || errno) return false;
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    return *end == 0;
}

const char* skipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// A double-quoted text at *p (after blanks); advances past the closing quote.
bool parseQuoted(const char** p, char* out, int size) {
    const char* s = skipBlanks(*p);
    if (*s != '"') return false;
    // The first quote after the opening one ends the text, as there are no escapes. The caller's
    // pointer moves only on success.
    const char* end = std::strchr(s + 1, '"');
    if (!end || end - (s + 1) >= size) return false;
    std::memcpy(out, s + 1, static_cast<size_t>(end - (s + 1)));
    out[end - (s + 1)] = 0;
    *p = end + 1;
    return true;
}

} // namespace

// Clears whatever was read before the failure, so a refused load leaves empty tables and not
// half-filled ones; the state from before the load is gone as well, except for the game flags. The
// 0 lets loadState and its helpers return the refusal directly.
int CEventList::refuseLoad(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(loadErrorText, sizeof loadErrorText, format, args);
    va_end(args);
    clear();
    return 0;
}

int CEventList::loadState(CInStream* stream) {
    clear();
    loadErrorText[0] = 0;
    char line[kLineSize];
    bool tooLong = false;
    // Names the part being read for the error texts. The helpers below capture it by reference, so
    // it must be set before they are called for a new section.
    const char* section = "version";
    auto next = [&]() -> bool { return stream && readLine(stream, line, sizeof line, &tooLong); };
    // A comment line, then a count within 0..capacity.
    auto readCount = [&](int capacity, int* count) -> int {
        // The comment line must be present, but its wording is not compared and it may even be too
        // long.
        if (!next()) return refuseLoad("CEventList::loadState - missing %s comment line", section);
        long value = 0;
        if (!next() || tooLong || !parseInt(line, &value))
            return refuseLoad("CEventList::loadState - bad %s count", section);
        if (value < 0 || value > capacity)
            return refuseLoad("CEventList::loadState - %s count %ld is outside 0..%d", section, value,
                              capacity);
        *count = static_cast<int>(value);
        return 1;
    };
    auto readNames = [&](int capacity, char(*names)[kEventNameSize], int* count) -> int {
        int wanted = 0;
        if (!readCount(capacity, &wanted)) return 0;
        for (int i = 0; i < wanted; ++i) {
            if (!next()) return refuseLoad("CEventList::loadState - missing %s name line", section);
            if (tooLong || std::strlen(line) >= kEventNameSize)
                return refuseLoad("CEventList::loadState - %s name is longer than %d characters or holds a "
                                  "zero byte",
                                  section, kEventNameSize - 1);
            std::strcpy(names[i], line);
            *count = i + 1;
        }
        return 1;
    };

    if (!next()) return refuseLoad("CEventList::loadState - missing version comment line");
    long version = 0;
    if (!next() || tooLong || !parseInt(line, &version))
        return refuseLoad("CEventList::loadState - bad version line");
    // A version above the known one is fatal, while malformed text is refused through the return
    // value and loadErrorText.
    if (version > kEventListVersion)
        FATAL("CEventList::loadState - file version %ld is newer than .EXE, which can only handle up to "
              "version %d",
              version, kEventListVersion);
    if (version < 1) return refuseLoad("CEventList::loadState - bad version %ld", version);

    section = "event";
    if (!readNames(kMaxEvents, events, &eventCount)) return 0;
    section = "current event";
    if (!readNames(kMaxEvents, currentEvents, &currentEventCount)) return 0;
    section = "persistent event";
    if (!readNames(kMaxEvents, persistentEvents, &persistentEventCount)) return 0;

    // Each version from 2 on adds one section: 2 timers, 3 counters, 4 actor variables, 5 game
    // flags. A version 3 save ends after its counters, which leaves the actor variables empty from
    // clear and the game flags as they were.
    if (version >= 2) {
        section = "timer";
        int wanted = 0;
        if (!readCount(kMaxTimers, &wanted)) return 0;
        for (int i = 0; i < wanted; ++i) {
            char* end = nullptr;
            if (!next() || tooLong) return refuseLoad("CEventList::loadState - missing or bad timer line");
            float seconds = std::strtof(line, &end);
            // The isfinite test turns away "inf" and "nan", which the countdown in process would
            // never bring to zero, and numbers too large for a float.
            if (end == line || !std::isfinite(seconds) || *end != ',')
                return refuseLoad("CEventList::loadState - bad timer line \"%.40s\"", line);
            const char* name = skipBlanks(end + 1);
            if (std::strlen(name) >= kEventNameSize)
                return refuseLoad("CEventList::loadState - timer name is longer than %d characters",
                                  kEventNameSize - 1);
            std::strcpy(timerNames[i], name);
            timerRemaining[i] = seconds;
            timerCount = i + 1;
        }
    }
    if (version >= 3) {
        section = "counter";
        int wanted = 0;
        if (!readCount(kMaxCounters, &wanted)) return 0;
        for (int i = 0; i < wanted; ++i) {
            char* end = nullptr;
            if (!next() || tooLong) return refuseLoad("CEventList::loadState - missing or bad counter line");
            errno = 0;
            long value = std::strtol(line, &end, 10);
            // A long can be wider than an int, so the range is tested before the cast.
            if (end == line || errno || value < INT32_MIN || value > INT32_MAX || *end != ',')
                return refuseLoad("CEventList::loadState - bad counter line \"%.40s\"", line);
            const char* name = skipBlanks(end + 1);
            if (std::strlen(name) >= kEventNameSize)
                return refuseLoad("CEventList::loadState - counter name is longer than %d characters",
                                  kEventNameSize - 1);
            std::strcpy(counterNames[i], name);
            counterValues[i] = static_cast<int>(value);
            counterCount = i + 1;
        }
    }
    if (version >= 4) {
        section = "actor variable";
        int wanted = 0;
        if (!readCount(kMaxActorVars, &wanted)) return 0;
        for (int i = 0; i < wanted; ++i) {
            if (!next() || tooLong)
                return refuseLoad("CEventList::loadState - missing or bad actor variable line");
            const char* p = line;
            // The tests must run in this order, as each starts where the one before stopped. For
            // the line "Target", "Door7" with both texts quoted, p ends up behind the first
            // closing quote, then on the comma, and the increment steps over it to the second
            // text.
            if (!parseQuoted(&p, actorVarNames[i], kActorVarNameSize) || *(p = skipBlanks(p)) != ',' ||
                !parseQuoted(&++p, actorVarActors[i], kActorVarActorSize))
                return refuseLoad("CEventList::loadState - bad actor variable line \"%.40s\"", line);
            actorVarCount = i + 1;
        }
    }
    if (version >= 5) {
        section = "game flag";
        char flags[kMaxEvents][kEventNameSize];
        int count = 0;
        if (!readNames(kMaxGameFlags, flags, &count)) return 0;
        std::memcpy(gameFlags, flags, sizeof flags);
        gameFlagCount = count;
    }
    return 1;
}
