#include "core/seams/toolkit_render_seam.h"

#include <cstdio>

namespace {
void trace(bool& said, const char* name) {
    if (said) return;
    said = true;
    std::fprintf(stderr, "[seam] %s\n", name);
}
} // namespace

void seamMini3DSetColor(uint32_t) {}
void seamMini3DFillRect(int, int, int, int) {
    static bool said = false;
    trace(said, "CMini3D drawing");
}
void seamMini3DDrawRect(int, int, int, int) {}
void seamMini3DDrawHLine(int, int, int) {}
void seamMini3DDrawVLine(int, int, int) {}
void seamMini3DDrawPixel(int, int) {}
void seamMini3DSetViewport(const float*) {}
void seamMini3DGetViewport(float viewport[4]) {
    viewport[0] = viewport[1] = viewport[2] = viewport[3] = 0.0f;
}
void seamMini3DSetOpacity(float) {}

void seamPushObjectTransform(const int*, const int*) {}
void seamPopMatrix() {}
int seamProjectPointToVertex(int, const int*, int*, int*) {
    static bool said = false;
    trace(said, "projectPointToVertex");
    return 0;
}
void seamDrawLine3D(int, int, int) {}
