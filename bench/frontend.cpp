// The front end and the journal: one title-menu pass at 640 x 480 (the backdrop advanced and drawn, the
// four entries, the version text; goal under 2 ms) and paginating a full journal of 6 sections of 100
// entries with markup (goal under 16 ms). Run headless (MORVALE_HEADLESS=1).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/font/font_set.h"
#include "core/frontend/backdrop.h"
#include "core/frontend/frontend.h"
#include "core/journal/field_notes.h"
#include "core/journal/pages.h"
#include "support/stream/stream.h"
#include "tests/fixtures/frontend_art.h"
#include "tests/fixtures/toolkit_screen.h"

namespace {

// Points both fonts at the screen's own for the run and puts the old ones back at the end, since
// that font dies with the local screen. The library may call this function several times while it
// settles the iteration count, so each call has to undo what it set.
void titleMenuPass(benchmark::State& state) {
    CToolkitScreen screen(32);
    writeFrontEndArt(screen.root());
    CBitFont* saved[2] = {gThemeFont, gDebugFont};
    gThemeFont = gDebugFont = &screen.font;
    // The backdrop's frames are loaded once, outside the timed loop, and only after the art has
    // been written.
    gMoon.loadFrames();
    const char* const items[4] = {"S T A R T", "O P T I O N S", "L O A D", "Q U I T"};
    int selected = 0;
    for (auto _ : state) {
        menuPassPrologue();
        benchmark::DoNotOptimize(processMenuList(items, 4, selected, 310, nullptr));
    }
    gMoon.freeFrames();
    gThemeFont = saved[0];
    gDebugFont = saved[1];
}
BENCHMARK(titleMenuPass)->Unit(benchmark::kMicrosecond);

// Builds 6 x 100 = 600 entries. The section number is part of each entry's name, e0_0 to e5_99, so
// no name repeats, though the titles do.
std::string fullJournal() {
    std::string text;
    for (int s = 0; s < 6; ++s) {
        text += "\\section s" + std::to_string(s) + "\n\\title Section " + std::to_string(s) + "\n";
        for (int e = 0; e < 100; ++e) {
            text += "\\entry e" + std::to_string(s) + "_" + std::to_string(e) + "\n\\title Entry " +
                    std::to_string(e) + "\n";
            text += "The night was <ul>cold</ul> and the road long; I kept to the hedges where the frost "
                    "had not reached.<br>\n";
            text += "By the third milestone the lantern failed, and I walked on by the moon alone.\n";
        }
    }
    return text;
}

void paginateFullJournal(benchmark::State& state) {
    CToolkitScreen screen(32);
    CBitFont* saved = gHandFont;
    gHandFont = &screen.font;
    const std::string text = fullJournal();
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    std::string error;
    gFieldNotes.reset();
    // On a parse error the run is reported as failed with the parser's message, and the timed loop
    // does not iterate.
    if (!gFieldNotes.parse(&in, "bench.txt", error)) state.SkipWithError(error.c_str());
    gFieldNotes.showAll = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(gFieldNotes.paginate());
    // Read before the reset below, while the pages of the last pass are still there.
    state.counters["pages"] = gFieldNotes.view->pageCount;
    gFieldNotes.reset();
    gHandFont = saved;
}
BENCHMARK(paginateFullJournal)->Unit(benchmark::kMillisecond);

} // namespace
