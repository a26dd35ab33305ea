// Fuzzes the mission script's readers. The first byte picks what the rest is: a script (prepared, loaded
// from memory, its init section run and a few frames played, then a cinematic skip), a dialogue database
// (loaded, then every key looked up and said), or a saved-game block (read into a prepared script, then
// saved and read again: the second save must equal the first). Fatal errors are outcomes.
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/script/script.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/script_context.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

CScriptRecordingContext* makeContext() {
    auto* context = new CScriptRecordingContext;
    context->addHero("Doc");
    context->addActor("Ann", {"CNPC", "CCharacter"});
    context->addActor("Ghoul", {"CBasicEnemy", "CEnemy", "CCharacter"});
    context->addActor("Door1", {"CDoor"});
    context->addActor("Lift", {"CPlatform"});
    context->answers = {{"camera cam1", 1}, {"light Lamp", 1}, {"file sound\\a.wav", 10}};
    context->lengths = {{"a.wav", 0.5}};
    context->parts = {{"head", 1}};
    return context;
}

const char kStateScript[] = "letterbox(true)\ngosub a\nend\n:a\nsay(Ann, 2, Hi)\nreturn\n";

std::string saveText() {
    COutStreamMemory out;
    gScript.saveState(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

void runScript(const std::string& text) {
    if (!gScript.loadText("fuzz.scr", text.data(), static_cast<int>(text.size()))) return;
    gScript.runInitSection();
    for (int frame = 0; frame < 4; ++frame) {
        gGame.frameTime = 0.1f;
        gScript.process();
    }
    gScript.skipCinematic();
}

void dialogue(const std::string& text) {
    gScript.dbLoadText("fuzz.txt", text.data(), static_cast<int>(text.size()));
    std::string script;
    for (const SDialogRecord& record : gScript.dialog)
        script += std::string("dbStartSay(") + record.key + ")\n";
    script += "end\n";
    if (!gScript.loadText("fuzz.scr", script.data(), static_cast<int>(script.size()))) return;
    gGame.frameTime = 0.1f;
    gScript.process();
}

void roundTrip(const std::string& text) {
    gScript.loadText("fuzz.scr", kStateScript, sizeof kStateScript - 1);
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    if (!gScript.loadState(&in)) return;
    std::string first = saveText();
    CInStreamMemory again(first.data(), static_cast<int>(first.size()));
    if (!gScript.loadState(&again) || saveText() != first) std::abort();
    gGame.frameTime = 0.1f;
    gScript.process();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CScriptRecordingContext* context = makeContext();
    if (size < 1) return 0;
    ScopedFatalThrow hook;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    gEventList.clear();
    gEventList.gameFlagCount = 0;
    gScript.clear();
    gScript.dialog.clear();
    gScript.whoIsSpeaking = gScript.focusActor = gScript.monsterVisionActor = nullptr;
    gScript.letterBoxBlackT = 0.0f;
    gGame.skipCinematic = 0;
    gGame.monsterVision = gGame.headView = 0;
    context->log.clear();
    context->console.clear();
    context->boxes.clear();
    context->sounds.clear();
    try {
        switch (data[0] % 3) {
        case 0:
            runScript(text);
            break;
        case 1:
            dialogue(text);
            break;
        default:
            roundTrip(text);
            break;
        }
    } catch (const FatalErrorException&) {
    }
    return 0;
}
