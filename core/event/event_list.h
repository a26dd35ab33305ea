// The event list: the game's blackboard of events raised for one frame, persistent events, game flags,
// timers, counters, actor variables and remembered sound handles, with its saved-game block and the
// entry points of the statement and condition languages.
#pragma once

#include "core/actor/actor.h"
#include "sound/sfx_handle.h"

class CInStream;
class COutStream;

constexpr int kMaxEvents = 100;
constexpr int kMaxGameFlags = 10;
constexpr int kMaxTimers = 10;
constexpr int kMaxCounters = 10;
constexpr int kMaxActorVars = 25;
constexpr int kMaxSfxHandles = 20;
constexpr int kEventNameSize = 32;
constexpr int kActorVarNameSize = 30;
// Room for a whole actor name (actors hold 31 characters), so a bound name is never cut.
constexpr int kActorVarActorSize = kActorNameSize;
constexpr int kSfxHandleNameSize = 20;
constexpr int kSfxSampleNameSize = 256;
constexpr int kEventListVersion = 5;

struct SEventSfx {
    SfxHandle handle;
    char name[kSfxHandleNameSize];
    char sampleName[kSfxSampleNameSize];
    double position; // seconds; negative once the sound no longer plays
};

// One global instance, gEventList. Main thread only; nothing allocates.
class CEventList {
  public:
    CEventList();

    // Empties every table but the game flags.
    void clear();
    // Empties the game flags, then adds "puzzleModeHard" / "combatModeHard" by the game's difficulty.
    void resetGameFlags();
    // The frame step: the raised events become the current ones; timers run down by gGame.frameTime.
    void process();

    // 1 for "TRUE", a current event, a persistent event, a game flag or a running timer.
    int isEventTrue(const char* name) const;
    int isPersistentEvent(const char* name) const;
    int isGameFlag(const char* name) const;
    // Raises an event for the next frame (fatal "Too many events" beyond 100). The name must already
    // be valid (see the statement language).
    int isRaised(const char* name) const;

    // Flag non-zero adds the name (upper case) unless present; 0 removes it. Fatal when full or when
    // the name has 32 characters or more.
    void setPersistentEvent(const char* name, int flag);
    void setGameFlag(const char* name, int flag);

    // Seconds 0 stop the timer; below 0 is fatal.
    void setTimerEvent(const char* name, float seconds);
    int findTimer(const char* name) const;
    float getTimerRemaining(int index) const; // -1.0 for index -1

    // Value 0 removes the counter. Names of 32 characters or more are fatal.
    void setCounter(const char* name, int value);
    int getCounter(const char* name) const;

    // Binds (actor) or unbinds (null) a variable; the actor's name is stored.
    void setActorVariable(const char* variable, CVantorActor* actor);
    // The first actor of the current set whose name equals the bound name; null when unbound or gone.
    CVantorActor* getActorVariable(const char* variable) const;
    // The stored actor name, or null when unbound.
    const char* getActorVariableName(const char* variable) const;

    void setSfxHandle(const char* name, SfxHandle handle);
    SfxHandle getSfxHandle(const char* name); // 0 when none (refreshes first)
    void refreshSfxHandles();
    void restartSfx();

    void drawDebugInfo();

    // The saved-game block (version 5). Writes 1 when every line was written, else 0.
    int saveState(COutStream* stream) const;
    // Reads a block of version 1 to 5. A block newer than 5 is fatal; a malformed one (a count outside
    // its table, a name longer than its field, a bad or missing line) answers 0 with
    // loadError() telling why, and leaves the list cleared. 1 when read.
    int loadState(CInStream* stream);
    const char* loadError() const { return loadErrorText; }

    // The statement language: runs every statement; errors go to the console. Always 1.
    int runScript(const char* statements);
    // The condition language: 0 for null, empty, "none" or a parse error (printed on the console).
    int testCondition(const char* condition);

    // The tables, in their fixed order.
    int eventCount;
    char events[kMaxEvents][kEventNameSize];
    int currentEventCount;
    char currentEvents[kMaxEvents][kEventNameSize];
    int gameFlagCount;
    char gameFlags[kMaxEvents][kEventNameSize];
    int persistentEventCount;
    char persistentEvents[kMaxEvents][kEventNameSize];
    int timerCount;
    char timerNames[kMaxTimers][kEventNameSize];
    float timerRemaining[kMaxTimers];
    int counterCount;
    char counterNames[kMaxCounters][kEventNameSize];
    int counterValues[kMaxCounters];
    int actorVarCount;
    char actorVarNames[kMaxActorVars][kActorVarNameSize];
    char actorVarActors[kMaxActorVars][kActorVarActorSize];
    int sfxCount;
    SEventSfx sfx[kMaxSfxHandles];

  private:
    int findCounter(const char* name) const;
    int findActorVariable(const char* variable) const;
    int findSfx(const char* name) const;
    void removeSfx(int index);
    int refuseLoad(const char* format, ...) __attribute__((format(printf, 2, 3)));

    char loadErrorText[160];
};

extern CEventList gEventList;

// Validates without changing anything: the first error's text, or null when all is valid.
const char* checkStatements(const char* statements);
const char* checkCondition(const char* condition);
// The statement keyword that begins the text (no case, followed by a character that is not a letter or
// digit), or null.
const char* statementKeyword(const char* text);
// One statement: 1 ok, 0 error (the text is in eventErrorText()).
int executeStatement(const char* statement);
// The text of the last statement or condition error ("" when none).
const char* eventErrorText();
// The program-wide check flag: set while statements and conditions only validate.
extern int gEventCheckOnly;
