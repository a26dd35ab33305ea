// The renderer calls of the flames and glass panes, through one table so tests can record what is drawn
// (the polygon or face with the vertex slots it names, the texture, the mode, additive blending and the
// shade); the defaults go to gRenderer and the texture cache. Main thread only.
#pragma once

#include "engine/2d/display_list.h"

#include <cstdint>

struct SPropDrawHooks {
    void (*selectTexture)(STextureHandle* texture);
    int (*alphaPoly)(const SPolyRecord* poly);
    int (*texturedPoly)(const SPolyRecord* poly, int32_t mode);
    int (*translucentFace)(const SFaceRecord* face);
    int (*texturedFace)(const SFaceRecord* face, int32_t mode);
    int (*cutoutFace)(const SFaceRecord* face);
    void (*setAdditive)(int on);
    void (*setShade)(int32_t level);
};

extern SPropDrawHooks gPropDraw;
const SPropDrawHooks& defaultPropDrawHooks();
