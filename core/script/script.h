// The mission script interpreter, gScript: the script's prepared lines and dialogue database, the
// per-frame pass within the frame's time budget, speech and subtitles, the letterbox bars, the debugger
// display and the script's block in saved games. It reaches the game only through eventContext() and
// scriptContext().
#pragma once

#include "core/actor/script_speech.h"
#include "core/set/actor_ref.h"
#include "engine/toolkit/strlist.h"
#include "sound/sfx_handle.h"

#include <cstdint>
#include <string>
#include <vector>

class CVantorActor;
class CInStream;
class COutStream;

constexpr int kScriptLineSize = 512; // a line holds at most 511 characters
constexpr int kScriptCallDepth = 8;
constexpr int kScriptMessageSize = 1024;
constexpr int kScriptErrorSize = 1024;
constexpr int kScriptStateVersion = 6;
constexpr int kScriptMaxCommandsPerPass = 201;
constexpr float kLetterboxSlideSeconds = 0.35f;

// One record of the dialogue database. The sound file has room for a whole key and ".wav".
struct SDialogRecord {
    char key[60];
    char soundFile[64];
    char speaker[30];
    char text[400];
};

struct SScriptLine {
    int lineNumber; // in the file, from 1
    std::string text;
};

// One global instance. Main thread only.
class CScript : public CScriptSpeech {
  public:
    CScript() = default;
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Loads world\<fileName> and its dialogue database world\<base>.txt, then resets. A missing or empty
    // file answers 1 (no script); a file that is not text, or has a line over 511 characters, shows its
    // error box, leaves the script empty and answers 0.
    int load(const char* fileName);
    // The same over text in memory; the database is loaded separately (dbLoadText).
    int loadText(const char* fileName, const char* data, int size);
    void clear();
    void reset();
    void runInitSection();
    void process();
    // One line: 1 done, 0 wait, -1 error (errorText()).
    int step(float& budget);
    int processTimer(float seconds, float& budget);
    void forgetSpeaker(CVantorActor* actor) override;
    void stopSpeech();
    int skipCinematic();
    void drawLetterbox();
    void drawDebugger(int left, int top, int right, int bottom);

    // The dialogue database: world\<fileName> through the file layer, or text in memory. Parse errors are
    // fatal.
    void dbLoad(const char* fileName);
    void dbLoadText(const char* fileName, const char* data, int size);
    int dbFind(const char* key) const;

    // The saved-game block (version 6). saveState answers 1 when every line was written.
    int saveState(COutStream* stream) const;
    // Reads a block of version 1 to 6 (newer is fatal). A malformed block or a call stack outside 0..8
    // answers 0 and changes nothing; a position outside the loaded script stops the script with its error
    // box. 1 when read.
    int loadState(CInStream* stream);
    // The CRC-32 from 0 over every prepared line's text, in order.
    uint32_t checksum() const;

    int lineCount() const { return static_cast<int>(lines.size()); }
    const SScriptLine& line(int index) const { return lines[static_cast<size_t>(index)]; }
    int findLabel(const char* name) const;             // line index or -1
    int skipStatement(int index, bool elseFlag) const; // index after the statement, or -1
    float startSpeech(const char* speaker, const char* sound, const char* text);
    const char* errorText() const { return errorText_; }
    int scriptError(const char* format, ...) __attribute__((format(printf, 2, 3))); // answers -1

    int halted = 0;
    ActorRef focusActor;
    int focusChanged = 0;
    int focusActorLocked = 0;
    ActorRef monsterVisionActor;
    int runState = 0; // 0 running, 1 one more command, 2 stopped
    std::vector<SDialogRecord> dialog;
    SfxHandle speechHandle = 0;
    std::vector<SScriptLine> lines;
    CStrList rawLines; // the file's lines, comments included, for the debugger display
    int nextCmd = 0;
    float cmdTimer = -1.0f;
    float dialogWavTime = -1.0f;
    char currentMessage[kScriptMessageSize] = {};
    float sayTimeOverride = -1.0f;
    int skipLabel = -1;
    int callStackCount = 0;
    int callStack[kScriptCallDepth] = {};

    // Interpreter state kept beside the object.
    float letterBoxBlackT = 0.0f;
    int lastLetterboxMode = 0;
    int clearControlsRequest = 0;
    int infiniteLoopWarned = 0;
    int yieldToNextLine = 0; // set by idle: the line after it runs next frame

  private:
    int prepare(const char* fileName);
    char errorText_[kScriptErrorSize] = {};
};

extern CScript gScript;

// The current height of one letterbox bar in pixels.
int getLetterboxHeight();
