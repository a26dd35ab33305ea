// The script's block in saved games: where the script stands and the cinematic state around it.
#include "core/actor/actor.h"
#include "core/base/fatal.h"
#include "core/event/event_context.h"
#include "core/game/game.h"
#include "core/script/script.h"
#include "core/script/script_context.h"
#include "core/script/script_local.h"
#include "support/stream/stream.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* nameOf(const CVantorActor* actor) {
    return actor ? actor->name : "(none)";
}

// Reads the comment line and the value line after it; false at the end or on an error.
bool valueLine(CInStream* stream, char* value, int size) {
    char comment[256];
    // The comment line is read and thrown away unchecked, so only the order of the values ties
    // loadState to saveState.
    return readStreamLine(stream, comment, sizeof comment) >= 0 && readStreamLine(stream, value, size) >= 0;
}

// The whole line must be one number: an empty line or "12x" fails, and out is then left as it was.
bool readInt(CInStream* stream, int* out) {
    char text[64];
    if (!valueLine(stream, text, sizeof text) || !text[0]) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would otherwise fail a
    // good value. The int limits below matter where long is wider than int.
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (*end || errno || value < INT_MIN || value > INT_MAX) return false;
    *out = static_cast<int>(value);
    return true;
}

// Refuses an empty line, trailing text, infinity and NaN. Unlike readInt it may write out before
// failing, so callers should pass a local.
bool readFloat(CInStream* stream, float* out) {
    char text[64];
    if (!valueLine(stream, text, sizeof text) || !text[0]) return false;
    char* end = nullptr;
    *out = std::strtof(text, &end);
    return !*end && std::isfinite(*out);
}

// The text between the first and the last double quote of the line, so a quoted subtitle survives.
bool readQuoted(CInStream* stream, char* out, int size) {
    char text[kScriptMessageSize + 8];
    if (!valueLine(stream, text, sizeof text)) return false;
    char* first = std::strchr(text, '"');
    char* last = std::strrchr(text, '"');
    // Fails with no quote or just one. Two quotes side by side are a valid empty text, and "He
    // said "no"" keeps its inner pair.
    if (!first || last == first) return false;
    int length = static_cast<int>(last - first - 1);
    if (length >= size) return false;
    std::memcpy(out, first + 1, static_cast<size_t>(length));
    out[length] = 0;
    return true;
}

// Null stands for three cases: the name "(none)", an actor the mission does not find, and one of
// the wrong type. A hash of 0 skips the type test.
CVantorActor* actorNamed(const char* name, SScriptClass required) {
    if (std::strcmp(name, "(none)") == 0) return nullptr;
    CVantorActor* actor = eventContext()->findMissionActor(name);
    if (actor && required.hash && !isActorOfTypeHash(actor, required.hash)) return nullptr;
    return actor;
}

} // namespace

// The order written here is the format, and loadState must read in the same order. A new value
// needs a higher kScriptStateVersion and a version test there. After a failed write the rest is
// still attempted, and the result is 0.
int CScript::saveState(COutStream* stream) const {
    bool ok = printStream(stream, "// CScript version\n%d\n", kScriptStateVersion) >= 0;
    ok &= printStream(stream, "// gGame->letterboxMode\n%d\n", gGame.letterboxMode) >= 0;
    ok &= printStream(stream, "// gGame->allowDamageFlag\n%d\n", gGame.allowDamageFlag) >= 0;
    ok &= printStream(stream, "// gGame->allowEnemyAttackFlag\n%d\n", gGame.allowEnemyAttackFlag) >= 0;
    ok &= printStream(stream, "// letterBoxBlackT\n%g\n", static_cast<double>(letterBoxBlackT)) >= 0;
    ok &= printStream(stream, "// nextCmd\n%d\n", nextCmd) >= 0;
    ok &= printStream(stream, "// currentMessage\n\"%s\"\n", currentMessage) >= 0;
    ok &= printStream(stream, "// cmdTimer\n%g\n", static_cast<double>(cmdTimer)) >= 0;
    ok &= printStream(stream, "// dialogWavTime\n%g\n", static_cast<double>(dialogWavTime)) >= 0;
    ok &= printStream(stream, "// whoIsSpeaking\n\"%s\"\n", nameOf(whoIsSpeaking)) >= 0;
    ok &= printStream(stream, "// focusActor\n\"%s\"\n", nameOf(focusActor)) >= 0;
    ok &= printStream(stream, "// focusActorLocked\n%d\n", focusActorLocked) >= 0;
    ok &= printStream(stream, "// callStack count, list\n%d\n", callStackCount) >= 0;
    // These entries have no comment line of their own, so loadState reads them with readStreamLine
    // and not with readInt.
    for (int i = 0; i < callStackCount; ++i)
        ok &= printStream(stream, "%d\n", callStack[i]) >= 0;
    ok &= printStream(stream, "// CRC\n%u\n", checksum()) >= 0;
    return ok ? 1 : 0;
}

int CScript::loadState(CInStream* stream) {
    int version = 0;
    if (!readInt(stream, &version) || version < 1) return 0;
    if (version > kScriptStateVersion) FATAL("CScript::loadState - file version is newer than .EXE");
    // Everything is read into locals first, so a return of 0 leaves the game and the script
    // unchanged. Values that older versions lack start from the present ones: a version 1 save
    // keeps the current allowDamageFlag, allowEnemyAttackFlag, focus lock and call stack.
    int letterbox = 0, damage = gGame.allowDamageFlag, attack = gGame.allowEnemyAttackFlag;
    float blackT = 0.0f, timer = 0.0f, wavTime = 0.0f;
    int next = 0, locked = focusActorLocked, count = callStackCount;
    int stack[kScriptCallDepth];
    std::memcpy(stack, callStack, sizeof stack);
    char message[kScriptMessageSize], speaker[kScriptMessageSize], focus[kScriptMessageSize];
    if (!readInt(stream, &letterbox)) return 0;
    if (version >= 2 && !readInt(stream, &damage)) return 0;
    if (version >= 3 && !readInt(stream, &attack)) return 0;
    if (!readFloat(stream, &blackT) || !readInt(stream, &next) ||
        !readQuoted(stream, message, sizeof message) || !readFloat(stream, &timer) ||
        !readFloat(stream, &wavTime) || !readQuoted(stream, speaker, sizeof speaker) ||
        !readQuoted(stream, focus, sizeof focus))
        return 0;
    if (version >= 5 && !readInt(stream, &locked)) return 0;
    if (version >= 4) {
        // The count must be checked before the loop, because stack has room for just
        // kScriptCallDepth entries.
        if (!readInt(stream, &count) || count < 0 || count > kScriptCallDepth) return 0;
        for (int i = 0; i < count; ++i) {
            char text[64];
            char* end = nullptr;
            if (readStreamLine(stream, text, sizeof text) < 0 || !text[0]) return 0;
            long value = std::strtol(text, &end, 10);
            if (*end || value < INT_MIN || value > INT_MAX) return 0;
            stack[i] = static_cast<int>(value);
        }
    }
    unsigned stored = 0;
    bool haveCrc = false;
    if (version >= 6) {
        char text[64];
        char* end = nullptr;
        if (!valueLine(stream, text, sizeof text) || !text[0]) return 0;
        unsigned long value = std::strtoul(text, &end, 10);
        // strtoul takes "-1" and wraps it to a large number, so a minus sign is refused by hand.
        // The upper limit matters where unsigned long has 64 bits.
        if (*end || text[0] == '-' || value > 0xFFFFFFFFul) return 0;
        stored = static_cast<unsigned>(value);
        haveCrc = true;
    }

    gGame.letterboxMode = letterbox;
    gGame.allowDamageFlag = damage;
    gGame.allowEnemyAttackFlag = attack;
    // Limited to the range drawLetterbox keeps, where 0 is no bar and 1 a full one.
    letterBoxBlackT = blackT < 0.0f ? 0.0f : blackT > 1.0f ? 1.0f : blackT;
    std::memcpy(currentMessage, message, sizeof currentMessage);
    cmdTimer = timer;
    dialogWavTime = wavTime;
    // Actors are saved by name and looked up again here, so the mission's actors must be there to
    // find before this runs. A speaker that is no longer a character becomes null.
    whoIsSpeaking = actorNamed(speaker, kScriptCharacter);
    focusActor = actorNamed(focus, kScriptAnyActor);
    focusActorLocked = locked;
    callStackCount = count;
    std::memcpy(callStack, stack, sizeof callStack);
    nextCmd = next;

    // A different script only brings a warning, since its lines may still fit; the position test
    // below decides whether it can go on. Saves before version 6 hold no checksum and give no
    // warning.
    if (haveCrc && stored != checksum())
        scriptContext()->warningBox(
            "The script you were using when this game was\nsaved is different from the "
            "script currently\nin use.  There may be problems running the script.");
    // The saved position and each return position must be a line of the present script: with 40
    // lines, 0 to 39. With no script loaded, only position 0 and an empty call stack pass.
    bool inside = lines.empty() ? next == 0 : next >= 0 && next < lineCount();
    for (int i = 0; i < count; ++i)
        inside = inside && stack[i] >= 0 && stack[i] < lineCount();
    if (!inside) {
        char text[300];
        std::snprintf(text, sizeof text,
                      "Error processing script.\nThe saved game's script position (line index %d) is outside "
                      "the script\ncurrently in use (%d lines).  The script is stopped.",
                      next, lineCount());
        scriptContext()->errorBox(text);
        // Stops the script instead of failing the load: the result is still 1, and the letterbox,
        // flags, message and actors set above stay restored.
        nextCmd = 0;
        callStackCount = 0;
        runState = 2;
    }
    return 1;
}
