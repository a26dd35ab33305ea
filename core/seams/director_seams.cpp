#include "core/seams/director_seams.h"

#include "core/set/set.h"
#include "platform/system.h"

namespace {
void traceOnce(bool* done, const char* line) {
    if (*done) return;
    *done = true;
    platform::debugOutput(line);
}
} // namespace

void seamSetCameraView(CVantorSet* set, int camera) {
    static bool done = false;
    traceOnce(&done, "[seam] CVantorSet::setCameraView\n");
    if (camera != set->currentCamera) set->previousCamera = set->currentCamera;
    set->currentCamera = camera;
    set->recentCameraTimer = 0.5f;
}
