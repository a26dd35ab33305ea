// Fuzzes the event list's readers and languages. The first byte picks what the rest is: a saved-game
// block (load, save, load again: the second save must equal the first), a statement list run or
// checked, or a condition tested or checked, against a recording context with a few actors. Fatal
// errors of the list (full tables, a newer block, spot lights without their engine light) are outcomes.
#include "core/event/event_list.h"
#include "support/stream/stream.h"
#include "tests/fixtures/event_context.h"
#include "tests/fixtures/fatal_catch.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

CRecordingContext* makeContext() {
    auto* context = new CRecordingContext;
    context->addHero("Doc");
    context->addActor("Guard", {"CNPC", "CCharacter"});
    context->addActor("Gate", {"CDoor"});
    context->addActor("Lever1", {"CLever"});
    context->addActor("Pane", {"CGlass"});
    context->addActor("Crate", {"CBoxActor"}, false);
    context->answers = {{"entry task1", 2},     {"entry map1", 5},       {"light Lamp", 1},
                        {"light Dead", 0},      {"filters Lamp", 3},     {"puzzle safe", 1},
                        {"camera cam1", 1},     {"channelEnabled 1", 1}, {"file art\\a.raw", 6},
                        {"state Guard run", 1}, {"motion Guard wave", 1}};
    gEventList.setActorVariable("guard", context->findMissionActor("Guard"));
    return context;
}

std::string saveText() {
    COutStreamMemory out;
    gEventList.saveState(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

void roundTrip(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, static_cast<int>(size));
    if (!gEventList.loadState(&in)) return;
    std::string first = saveText();
    CInStreamMemory again(first.data(), static_cast<int>(first.size()));
    if (!gEventList.loadState(&again) || saveText() != first) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CRecordingContext* context = makeContext();
    if (size < 1) return 0;
    ScopedFatalThrow hook;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    gEventList.clear();
    gEventList.gameFlagCount = 0;
    gEventList.setActorVariable("guard", context->findMissionActor("Guard"));
    context->log.clear();
    context->console.clear();
    context->sounds.clear();
    context->samples.clear();
    context->randomDraws = 0;
    try {
        switch (data[0] % 5) {
        case 0:
            roundTrip(data + 1, size - 1);
            break;
        case 1:
            gEventList.runScript(text.c_str());
            break;
        case 2:
            checkStatements(text.c_str());
            break;
        case 3:
            gEventList.testCondition(text.c_str());
            break;
        default:
            checkCondition(text.c_str());
            break;
        }
    } catch (const FatalErrorException&) {
    }
    return 0;
}
