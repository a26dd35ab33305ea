/*
 * Writes demo models and textures into a temporary tree, loads two models by name and runs them as
 * display lists into a 64 by 48 target, judging each by how many pixels it leaves in the depth
 * buffer. The texture list is then read from the same tree. The view, clip window and animation
 * clock are globals, so they are copied before the setup changes them and put back at the end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/2d/draw2d.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"
#include "engine/render/ruru_model.h"
#include "engine/render/texture_list.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/art_texture_writer.h"
#include "tests/fixtures/demo_models.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/temp_tree.h"

namespace {

// The demo tree's models load through the whole-file check and draw; its texture list reads.
TEST(DemoModels, LoadCheckAndDraw) {
    CTempTree tree;
    installFileHooks();
    ASSERT_TRUE(writeDemoModels(tree.root()));
    ASSERT_TRUE(writeDemoTextures(tree.root()));
    const SFixedView savedView = gFixedView;
    const SClipWindow savedWindow = ClipWindow;
    const int32_t savedClock = gAnimationClock;
    CRasterTarget target(64, 48, 32);
    init3D();
    setClipWindow(0, 0, 63, 47);
    const int32_t identity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
    std::memcpy(gFixedView.v, identity, sizeof identity);
    gFixedView.t[0] = gFixedView.t[1] = 0;
    gFixedView.t[2] = -1200; // the models' centres almost five units in front of the eye
    setCullMode(0);
    // The target has 64 * 48 = 3072 pixels, so lit.rur must cover about a third of it and wave.rur
    // about a fifteenth.
    struct {
        const char* name;
        int pixels; // at least this many drawn
    } models[] = {{"lit.rur", 1000}, {"wave.rur", 200}};
    for (const auto& m : models) {
        target.fillColour(0);
        // Depth starts at zero for each model, so a non-zero value after the run marks a covered
        // pixel, whatever its colour.
        target.fillDepth(0);
        uint8_t* model = fetchModel(m.name);
        ASSERT_NE(model, nullptr) << m.name;
        int covered = 0;
        EXPECT_EQ(runDisplayList(model), 0) << m.name;
        for (uint32_t z : target.depthValues())
            covered += z != 0;
        EXPECT_GE(covered, m.pixels) << m.name;
        freeModel(model);
    }
    gTextureList.load("demo.tex");
    EXPECT_EQ(gTextureList.count, 3);
    EXPECT_STREQ(gTextureList.entries[2].name, "SKY.RAW");
    close3D();
    gFixedView = savedView;
    ClipWindow = savedWindow;
    gAnimationClock = savedClock;
    gClipNeeded = 1;
}

} // namespace
