#include "core/seams/weather_effects_seam.h"

#include "platform/system.h"

namespace {
// Rain splashes come by the dozen each second: the trace is written the first time only.
void traceOnce(bool* done, const char* line) {
    if (*done) return;
    *done = true;
    platform::debugOutput(line);
}
} // namespace

void seamSpawnRainDrop(const CVector&) {
    static bool done = false;
    traceOnce(&done, "[seam] spawnRainDrop\n");
}

void seamSpawnLightningBolt(const CVector&, float) {
    static bool done = false;
    traceOnce(&done, "[seam] spawnLightningBolt\n");
}
