// The mission script: one pass of 201 instant commands (the per-frame cap), and loading a 10,000-line
// script with a 2,000-record dialogue database through the file layer. Goals: 0.5 ms and 50 ms.
#include "core/script/script.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/script_context.h"
#include "tests/fixtures/script_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The final goto jumps back to the label, so the script never runs out and each process call goes
// on until the cap on commands stops it.
void scriptPassOf201Commands(benchmark::State& state) {
    CScriptRecordingContext context;
    context.addHero("Doc");
    context.addActor("Ann", {"CNPC", "CCharacter"});
    std::string text =
        scriptText({":top", "display(Hello there)", "incCounter(n)", "if(TRUE & !FALSE)",
                    "setSayTimeOverride(1.5)", "setFocusActor(Ann)", "allowHeroDamage(TRUE)", "goto top"});
    gScript.loadText("bench.scr", text.data(), static_cast<int>(text.size()));
    gGame.frameTime = 0.05f;
    for (auto _ : state) {
        gScript.process();
        // Emptied on each pass, since the recorded calls would otherwise pile up with the
        // iterations; this small cost is inside the timed loop.
        context.log.clear();
    }
    gScript.clear();
    // The context and its actors die on return while gScript lives on, so its actor pointers must
    // be dropped here.
    gScript.whoIsSpeaking = gScript.focusActor = nullptr;
    gEventList.clear();
}
BENCHMARK(scriptPassOf201Commands)->Unit(benchmark::kMicrosecond);

void loadTenThousandLines(benchmark::State& state) {
    CTempTree tree;
    installFileHooks();
    CScriptRecordingContext context;
    context.addHero("Doc");
    std::vector<std::string> lines;
    // Every tenth line is only a comment: 20 gives "scene 2", while 2021 gives dbSay(line21). That
    // makes 9,000 commands, which name 1,800 of the 2,000 records five times each.
    for (int i = 0; i < 10000; ++i)
        lines.push_back(i % 10 == 0 ? "  // scene " + std::to_string(i / 10)
                                    : "dbSay(line" + std::to_string(i % 2000) + ")   // spoken");
    std::vector<SDialogLine> records;
    for (int i = 0; i < 2000; ++i)
        records.push_back(
            {"line" + std::to_string(i), "Doc", "Text of line " + std::to_string(i) + ", with a comma."});
    writeScriptFiles(tree.root(), "BENCH", scriptText(lines), dialogText(records));
    for (auto _ : state) {
        // There is no clear between iterations, so each load after the first starts with the
        // previous script still in place.
        gScript.load("bench.scr");
        benchmark::DoNotOptimize(gScript.lineCount());
    }
    // Both counters are read before clear(), while the last loaded script is still there.
    state.counters["lines"] = gScript.lineCount();
    state.counters["records"] = static_cast<double>(gScript.dialog.size());
    gScript.clear();
    gScript.whoIsSpeaking = gScript.focusActor = nullptr;
}
BENCHMARK(loadTenThousandLines)->Unit(benchmark::kMillisecond);

} // namespace
