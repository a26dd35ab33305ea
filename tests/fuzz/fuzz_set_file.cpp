// Set files: the set file's reader at whatever version the text claims, then the camera and light records'
// view-box test and a few frames of light animation on whatever loaded. Fatal texts (counts past their
// tables, refused camera numbers, panning) become exceptions through the fatal hook.
#include "core/base/console.h"
#include "core/game/game.h"
#include "core/set/set.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    static ScopedFatalThrow fatal;
    gConsole->clear();
    CInStreamMemory in(data, static_cast<int>(size));
    char geometry[32];
    try {
        gSet->readSetFile(&in, "fuzz.set", geometry);
    } catch (const FatalErrorException&) {
        return 0;
    }
    CVantorSet& set = *gSet;
    if (set.cameraCount < 0 || set.cameraCount > kMaxSetCameras || set.lightCount < 0 ||
        set.lightCount > kMaxSetLights || set.roomCount < 0 || set.roomCount > kMaxSetRooms ||
        set.directorBoxCount < 0 || set.directorBoxCount > kMaxDirectorBoxes)
        std::abort();
    for (int i = 0; i < set.cameraCount; ++i) {
        const C3DSCamera& camera = set.cameras[i];
        if (camera.pvsCount < 0 || (camera.pvsCount > 0 && !camera.pvsList)) std::abort();
        camera.isInViewBox(camera.position, 1.0f);
    }
    static CVantorLight light(1, 1);
    gGame.frameTime = 0.1f;
    for (int i = 0; i < set.lightCount; ++i) {
        C3DSLight& record = set.lights[i];
        if (record.filterCount < 0 || record.filterCount > kMaxLightFilters) std::abort();
        for (int frame = 0; frame < 3; ++frame)
            record.process(&light, 1);
        record.advanceFilter(&light);
    }
    for (int i = 0; i < set.roomCount; ++i)
        set.rooms[i].contains(set.rooms[i].centre);
    return 0;
}
