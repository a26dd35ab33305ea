// What the effect and particle benchmarks draw into: the program folder with the effects' art, a
// 640 x 480 x 32 software target, a camera looking down +z and the fire room, and the points they spread
// their effects over.
#pragma once

#include "core/camera/camera.h"
#include "core/game/game.h"
#include "core/math/vector.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/fire_fixtures.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/temp_tree.h"

struct SEffectsBenchWorld {
    CTempTree tree;
    CRasterTarget target{640, 480, 32};
    CVantorCamera camera;
    SEffectsBenchWorld() {
        writeFireArt(tree.root());
        initSinCosTables();
        initTexture();
        initSpanKernels(); // the span kernel the processor allows, as init3D picks it in the game
        setReferenceSceneView();
        gFixedView.zoom = 0x10000;
        for (int i = 0; i < 9; ++i)
            camera.view[i] = i % 4 == 0 ? 0x10000 : 0;
        gCurrentCamera = &camera;
        loadFireRoom();
        gGame.slamDT(1.0f / 30.0f);
    }
};

// Point i of count, spread over a band 10 to 40 units ahead, inside the view.
inline CVector benchPointAhead(int i, int count) {
    const float depth = 10.0f + 30.0f * static_cast<float>(i) / static_cast<float>(count);
    const float across = (static_cast<float>((i * 37) % 101) / 101.0f - 0.5f) * depth * 0.6f;
    const float up = (static_cast<float>((i * 53) % 97) / 97.0f) * depth * 0.3f + 1.0f;
    return {across, up, depth};
}
