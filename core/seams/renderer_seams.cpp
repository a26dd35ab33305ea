/*
 * Counts rotation pushes and pops, ignoring a pop at depth 0.
 */
#include "core/seams/renderer_seams.h"

namespace {
int gDepth = 0;
}

void rendererSetObjectPosition(const CVector&) {}
void rendererPushRotation(const CVector&) {
    ++gDepth;
}
void rendererPopRotation() {
    if (gDepth > 0) --gDepth;
}
int rendererRotationDepth() {
    return gDepth;
}
