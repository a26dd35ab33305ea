// The renderer front end's texture door: CVR::texture selects a texture for drawing and, while faces
// are being captured, records it so the sorted replay can select it again. Main thread only.
#pragma once

#include <cstdint>

#include "engine/2d/display_list.h"

constexpr int kMaxCapturedFaces = 5000;
constexpr int kMaxCapturedTextures = 100;

struct SCapturedFace {
    int32_t texture; // index into gCapturedTextures, -1 for none
    int32_t mode;    // RenderMode
    int32_t nearest; // smallest z of the three vertices
    SPackedTri tri;
};

struct SCapturedFaces {
    int32_t count = 0;
    SCapturedFace faces[kMaxCapturedFaces];
};

struct SCapturedTextures {
    int32_t last = -1; // index of the last captured texture
    SLongTextureHandle textures[kMaxCapturedTextures];
};

extern SCapturedFaces gCapturedFaces;
extern SCapturedTextures gCapturedTextures;

class CVR {
  public:
    // Selects the texture (loading it into the cache when missing); while capturing also stores its hint
    // and name as the next captured texture (fatal past 100 in one capture).
    static void texture(STextureHandle* handle);
    static void texture(SLongTextureHandle* handle);

    static int32_t captureMode; // 0 off, 1 replay far to near, 2 near to far
};
