#include "core/seams/weather_effects_seam.h"

#include "platform/system.h"

namespace {
// Bolts may come often in a storm: the trace is written the first time only.
void traceOnce(bool* done, const char* line) {
    if (*done) return;
    *done = true;
    platform::debugOutput(line);
}
} // namespace

void seamSpawnLightningBolt(const CVector&, float) {
    static bool done = false;
    traceOnce(&done, "[seam] spawnLightningBolt\n");
}
