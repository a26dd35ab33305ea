/*
 * Forwards each drawing hook to the renderer or texture selection, looking up gRenderer at call
 * time.
 */
#include "core/items/prop_draw.h"

#include "engine/render/renderer.h"

namespace {
void selectTexture(STextureHandle* texture) {
    CVR::texture(texture);
}
int alphaPoly(const SPolyRecord* poly) {
    return gRenderer->alphaPoly(poly);
}
int texturedPoly(const SPolyRecord* poly, int32_t mode) {
    return gRenderer->texturedPoly(poly, mode);
}
int translucentFace(const SFaceRecord* face) {
    return gRenderer->translucentFace(face);
}
int texturedFace(const SFaceRecord* face, int32_t mode) {
    return gRenderer->texturedFace(face, mode);
}
int cutoutFace(const SFaceRecord* face) {
    return gRenderer->cutoutFace(face);
}
void setAdditive(int on) {
    gRenderer->setAdditive(on);
}
void setShade(int32_t level) {
    gRenderer->setShade(level);
}
// Entries are matched by position with SPropDrawHooks. Two hooks of the same type, such as
// translucentFace and cutoutFace, could be swapped without a compile error.
const SPropDrawHooks kDefault = {selectTexture, alphaPoly,  texturedPoly, translucentFace,
                                 texturedFace,  cutoutFace, setAdditive,  setShade};
} // namespace

// A changeable copy; kDefault stays constant so the defaults can be put back.
SPropDrawHooks gPropDraw = kDefault;

const SPropDrawHooks& defaultPropDrawHooks() {
    return kDefault;
}
