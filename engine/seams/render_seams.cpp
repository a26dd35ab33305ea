#include "engine/seams/render_seams.h"

#include "engine/2d/display_list.h"

SRenderVertex* renderVertexTable() {
    return gRenderVertices; // the one vertex array of the display-list records
}
bool rendererShadingFlag() {
    return false;
}
void rendererSetClipping(bool) {}
void rendererSetPlaneCulling(bool) {}
void rendererSetScreenSpaceCulling(bool) {}
bool rendererIsShadowMode() {
    return false;
}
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
