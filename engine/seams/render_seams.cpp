/*
 * Gives the renderer's switches and polygon drawing empty bodies, and answers its queries with
 * constants that do not depend on the arguments.
 */
#include "engine/seams/render_seams.h"


void rendererSetClipping(bool) {}
void rendererSetPlaneCulling(bool) {}
void rendererSetScreenSpaceCulling(bool) {}
void rendererObjectOrigin(int32_t out[3]) {
    out[0] = out[1] = out[2] = 0;
}
bool facePlaneVisible(const SFacePlane&) {
    return true;
}
void rendererTexturedPoly(int, const int*, const SFacePlane&, int) {}
int rendererLightRectLit(int, int, int, int) {
    return -1;
}
