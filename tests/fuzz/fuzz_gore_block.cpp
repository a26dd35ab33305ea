// Fuzzes the gore block reader, then runs what loaded through a frame of ageing, both decal passes (drawn
// into nothing), the blood search at each pool and splat, and a save.
#include "core/fire/fire_render.h"
#include "core/game/game.h"
#include "core/gore/gore.h"
#include "support/stream/stream.h"

#include <cstdint>
#include <string>

namespace {
void noTexture(STextureHandle*) {}
int noSubmit(int, const SPolyRecord*) {
    return 0;
}
void noShade(int32_t) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        gFireRender.selectTexture = noTexture;
        gFireRender.submit = noSubmit;
        gFireRender.setShade = noShade;
        gGame.slamDT(1.0f / 30.0f);
        ready = true;
    }
    CInStreamMemory in(data, static_cast<int>(size));
    std::string error;
    if (!gGore.load(&in, &error)) return 0;
    gGore.process();
    gGore.renderDecals(0, 1);
    gGore.renderDecals(1, 0);
    int kind = 0;
    for (int i = 0; i < gBloodPools.count; ++i)
        gGore.findBloodAt(gBloodPools.records[i].position, &kind);
    for (int i = 0; i < gBloodSplats.count; ++i)
        gGore.findBloodAt(gBloodSplats.records[i].position, &kind);
    COutStreamMemory out;
    gGore.save(&out);
    return 0;
}
