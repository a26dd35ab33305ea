// Fuzzes the effect pools' saved-game block: the reader must refuse with a text or read without
// crashing; what it read is then processed for a frame and drawn (the drawing calls are recorded).
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "engine/fixed/fixed_view.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fire_fixtures.h"
#include "tests/fixtures/raster_scenes.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CFireRecorder* recorder = [] {
        initSinCosTables();
        setReferenceSceneView();
        return new CFireRecorder;
    }();
    recorder->clear();
    CInStreamMemory in(data, static_cast<int>(size));
    std::string error;
    if (!gFire.load(&in, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    gGame.slamDT(1.0f / 30.0f);
    gFire.process();
    gFire.renderDecals(1, 1);
    gFire.render();
    return 0;
}
