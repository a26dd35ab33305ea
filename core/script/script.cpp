// The interpreter: reset, the per-frame pass, one step, the wait primitive, labels and statement skipping,
// speech, the initialisation section and the cinematic skip.
#include "core/script/script.h"

#include "core/base/fatal.h"
#include "core/event/event_context.h"
#include "core/game/game.h"
#include "core/math/crc32.h"
#include "core/script/script_context.h"
#include "core/script/script_local.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Runs the mission script line by line within the frame's time budget. process() calls step()
// until the budget is spent, a command has to wait, or the script stops. step() moves nextCmd
// ahead first and puts it back when a command answers 0, so a waiting line runs again from its
// start on the next frame. cmdTimer and dialogWavTime carry the wait between those runs, and a
// negative value means that the line has not begun to wait. runInitSection() and skipCinematic()
// drive the same step() in loops of their own, with a step limit.
CScript gScript;
// The characters see the script's speech from here on.
[[maybe_unused]] static const bool gScriptSpeechLent = (gScriptSpeech = &gScript, true);

namespace {

// The cast is needed because isspace is undefined for a negative char.
bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

void showError(const char* format, int lineNumber, const char* text, const char* error) {
    char message[kScriptLineSize + kScriptErrorSize + 100];
    std::snprintf(message, sizeof message, format, lineNumber, text, error);
    scriptContext()->errorBox(message);
}

constexpr const char* kErrorBoxFormat = "Error processing script.\nLine: %d\nText: %s\nWhat's wrong: %s\n";

} // namespace

// Answers -1 so that a command can return the call itself. The arguments must not point into
// errorText_, which is written while they are read.
int CScript::scriptError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(errorText_, sizeof errorText_, format, args);
    va_end(args);
    return -1;
}

void CScript::reset() {
    CEventContext* context = eventContext();
    nextCmd = 0;
    currentMessage[0] = 0;
    cmdTimer = -1.0f;
    dialogWavTime = -1.0f;
    halted = 0;
    whoIsSpeaking = nullptr;
    monsterVisionActor = nullptr;
    focusActor = context->localHero();
    focusChanged = 1;
    focusActorLocked = 0;
    gGame.allowDamageFlag = 1;
    gGame.allowEnemyAttackFlag = 1;
    gGame.letterboxMode = 0;
    letterBoxBlackT = 0.0f;
    sayTimeOverride = -1.0f;
    skipLabel = -1;
    callStackCount = 0;
    infiniteLoopWarned = 0;
    if (const char* set = context->currentSetFileName()) {
        const char* start = set;
        for (const char* p = set; *p; ++p)
            if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
        const char* dot = std::strrchr(start, '.');
        int length = dot ? static_cast<int>(dot - start) : static_cast<int>(std::strlen(start));
        char sound[300];
        // The cut at 250 characters leaves room for .wav and for the suffix appended below.
        std::snprintf(sound, sizeof sound, "%.*s.wav", length > 250 ? 250 : length, start);
        if (strcasecmp(sound, "smill.wav") == 0 || strcasecmp(sound, "town.wav") == 0)
            std::strcat(sound, "@0.85");
        scriptContext()->setAmbientSound(sound);
    }
    runState = 0;
}

void CScript::process() {
    if (lines.empty()) return;
    // A requested cinematic skip also lifts a stop left by an error or a breakpoint.
    if (gGame.skipCinematic) runState = 0;
    float budget = gGame.frameTime;
    clearControlsRequest = 0;
    int count = 0;
    while (budget > 0.0f && runState != 2 && !halted) {
        // step() moves nextCmd, so the index is kept for the error texts.
        int index = nextCmd;
        int result = step(budget);
        if (result == 0) break;
        if (result < 0) {
            showError(kErrorBoxFormat, lines[static_cast<size_t>(index)].lineNumber,
                      lines[static_cast<size_t>(index)].text.c_str(), errorText_);
            runState = 2;
        } else if (runState == 1) {
            runState = 2;
        }
        // A waiting line has left the loop before this count. The 201st command ends the pass, but
        // the script goes on from there next frame, and the box is shown once until reset().
        if (++count >= kScriptMaxCommandsPerPass) {
            if (!infiniteLoopWarned) {
                infiniteLoopWarned = 1;
                char text[100];
                std::snprintf(text, sizeof text, "!WARNING!  Infinite loop detected in script at line %d",
                              lines[static_cast<size_t>(index)].lineNumber);
                scriptContext()->errorBox(text);
            }
            break;
        }
    }
    // Left to the end so that several requests in one pass cause one clear.
    if (clearControlsRequest) {
        scriptContext()->clearPlayerControls();
        clearControlsRequest = 0;
    }
    if (whoIsSpeaking && eventContext()->deathState(whoIsSpeaking) > 0) eventContext()->stopSfx(speechHandle);
}

int CScript::step(float& budget) {
    if (nextCmd < 0 || nextCmd >= lineCount())
        FATAL("CScript::step - Invalid instruction pointer!\n(This is an internal script processing "
              "error,\nand doesn't mean there's anything wrong with the\nscript file.)");
    std::snprintf(errorText_, sizeof errorText_, "(no error message provided)");
    int index = nextCmd++;
    yieldToNextLine = 0;
    const char* text = lines[static_cast<size_t>(index)].text.c_str();
    int result = 1;
    if (text[0] != ':' && text[0] != '{' && text[0] != '}') result = executeScriptLine(*this, index, budget);
    if (result > 0) {
        // A finished line sets both timers negative, which the next command reads as its first
        // run.
        cmdTimer = -1.0f;
        dialogWavTime = -1.0f;
        if (nextCmd >= lineCount()) {
            nextCmd = index; // stay on a line that exists
            return scriptError("Overrun past the end of the script.");
        }
    } else if (result == 0 && !yieldToNextLine) {
        nextCmd = index;
    }
    return result;
}

// Starts the timer on the first call and pays for it from the budget. A wait of 1.0 with a budget
// of 0.25 leaves 0.75, empties the budget and answers 0. With 0.1 left and a budget of 0.25 it
// answers 1, and 0.15 remains for the next commands. Once the timer runs, seconds no longer
// changes it.
int CScript::processTimer(float seconds, float& budget) {
    if (seconds < 0.0f) FATAL("CScript::processTimer - invalidTimeToWait");
    if (cmdTimer < 0.0f) cmdTimer = seconds;
    if (cmdTimer > budget) {
        cmdTimer -= budget;
        budget = 0.0f;
        return 0;
    }
    budget -= cmdTimer;
    cmdTimer = 0.0f;
    return 1;
}

int CScript::findLabel(const char* name) const {
    for (size_t i = 0; i < lines.size(); ++i) {
        const char* text = lines[i].text.c_str();
        if (text[0] != ':') continue;
        ++text;
        while (isSpace(*text))
            ++text;
        if (strcasecmp(text, name) == 0) return static_cast<int>(i);
    }
    return -1;
}

// Walks on from index until the statement there is complete; depth counts open braces and first
// marks the opening line. For the lines "{", "a", "}", "b" it meets b at depth 0 and answers 3. A
// plain last line answers lineCount(), but a block that closes on the last line answers -1,
// because the walk needs a line after it.
int CScript::skipStatement(int index, bool elseFlag) const {
    int depth = 0;
    bool first = true;
    int a = index;
    while (a >= 0 && a < lineCount()) {
        int b = a + 1;
        const char* text = lines[static_cast<size_t>(a)].text.c_str();
        if (text[0] == '{') {
            ++depth;
        } else if (text[0] == '}') {
            if (depth == 0) return first ? b : a;
            --depth;
        } else if ((strncasecmp(text, "if", 2) == 0 && (depth > 0 || first)) ||
                   (strncasecmp(text, "else", 4) == 0 && (depth > 0 || elseFlag))) {
            b = skipStatement(b, true);
        } else if (depth == 0) {
            return first ? b : a;
        }
        first = false;
        if (b == -1) return -1;
        a = b;
    }
    return -1;
}

float CScript::startSpeech(const char* speaker, const char* sound, const char* text) {
    float length;
    bool play = false;
    char* end = nullptr;
    double number = std::strtod(sound, &end);
    // An override wins and no sound is played. A sound written as 2.5 means 2.5 silent seconds.
    // Otherwise the sound's own length counts, and if that is negative the text gives an estimate:
    // 20 characters make 20 * 0.03 + 0.4 = 1.0 second.
    if (sayTimeOverride >= 0.0f) {
        length = sayTimeOverride;
    } else if (sound[0] && end && !*end && number >= 0.0 && number < 1e6) {
        length = static_cast<float>(number);
    } else {
        play = true;
        length = static_cast<float>(scriptContext()->sfxLength(sound));
        if (length < 0.0f) length = static_cast<float>(std::strlen(text)) * 0.03f + 0.4f;
    }
    CVantorActor* character = nullptr;
    // Resolved before any state changes. A silently skipped actor gives length 0, so the speech
    // ends at once.
    int resolved = resolveScriptActor(*this, speaker, kScriptCharacter, &character);
    if (resolved < 0) return -1.0f;
    if (resolved == 0) return 0.0f;
    whoIsSpeaking = character;
    if (!focusActorLocked && character != focusActor) {
        focusActor = character;
        focusChanged = 1;
    }
    std::snprintf(currentMessage, sizeof currentMessage, "%s", text);
    scriptContext()->setTalkTimer(character, length);
    if (play) speechHandle = scriptContext()->playSpeech(sound);
    return length;
}

void CScript::forgetSpeaker(CVantorActor* actor) {
    if (actor != whoIsSpeaking) return;
    whoIsSpeaking = nullptr;
    currentMessage[0] = 0;
}

void CScript::stopSpeech() {
    forgetSpeaker(whoIsSpeaking);
    // Zero and not -1, so that a waiting command ends on its next run instead of starting over.
    cmdTimer = 0.0f;
    dialogWavTime = 0.0f;
}

void CScript::runInitSection() {
    if (lines.empty()) return;
    int start = findLabel("initSection");
    if (start < 0) return;
    int finish = findLabel("initSectionEnd");
    if (finish < 0) FATAL("Script has \"initSection\" label, but no \"initSectionEnd\" label.");
    int saved = nextCmd;
    clearControlsRequest = 0;
    nextCmd = start;
    for (int steps = 0;;) {
        int index = nextCmd;
        // Each step gets a fresh quarter second, so wait(1) passes in four steps without real time
        // going by.
        float budget = 0.25f;
        if (step(budget) < 0)
            FATAL("Error processing script.\nLine: %d\nText: %s\nWhat's wrong: %s\n",
                  lines[static_cast<size_t>(index)].lineNumber,
                  lines[static_cast<size_t>(index)].text.c_str(), errorText_);
        if (nextCmd == finish) break;
        if (++steps > 10000) FATAL("Infinite loop detected in initSection.\n");
    }
    if (clearControlsRequest) {
        scriptContext()->clearPlayerControls();
        clearControlsRequest = 0;
    }
    nextCmd = saved;
}

// Jumps to the skip label and runs on until a letterbox command sets the mode to 0 or the script
// halts. An error shows its box and the loop goes on.
int CScript::skipCinematic() {
    if (skipLabel == -1) return 0;
    stopSpeech();
    nextCmd = skipLabel;
    int steps = 0;
    while (gGame.letterboxMode != 0 && !halted) {
        int index = nextCmd;
        float budget = 0.25f;
        if (step(budget) < 0)
            showError("Error processing script to skip cinematic.\nLine: %d\nText: %s\nWhat's wrong: %s\n",
                      lines[static_cast<size_t>(index)].lineNumber,
                      lines[static_cast<size_t>(index)].text.c_str(), errorText_);
        if (++steps > 300)
            FATAL("Infinite loop detected trying to skip cinematic, at script line %d",
                  lines[static_cast<size_t>(nextCmd)].lineNumber);
    }
    return 1;
}

uint32_t CScript::checksum() const {
    uint32_t crc = 0;
    for (const SScriptLine& entry : lines)
        crc32AddString(crc, entry.text.c_str());
    return crc;
}
