/*
 * Only the projection leaves a trace, once per run; it returns 0 without writing the screen
 * position, so callers must not read that after a 0.
 */
#include "core/seams/toolkit_render_seam.h"

#include <cstdio>

namespace {
void trace(bool& said, const char* name) {
    if (said) return;
    said = true;
    std::fprintf(stderr, "[seam] %s\n", name);
}
} // namespace

void seamPushObjectTransform(const int*, const int*) {}
void seamPopMatrix() {}
int seamProjectPointToVertex(int, const int*, int*, int*) {
    static bool said = false;
    trace(said, "projectPointToVertex");
    return 0;
}
void seamDrawLine3D(int, int, int) {}
