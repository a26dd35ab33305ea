// Golden frames of the flames, panes, mirrors, background windows, shards and a burning can drawn by the
// software renderer into a 640 x 480 x 32 frame after fixed 1/30 s steps from fixed seeds. A mismatch
// writes <name>-actual.png into the build folder; MORVALE_UPDATE_GOLDEN=1 rewrites the golden pictures.
#include "core/base/crt_rand.h"
#include "core/items/flame_can.h"
#include "core/items/glass.h"
#include "core/items/prop_draw.h"
#include "core/model/keyframed_manager.h"
#include "tests/core/items/fire_props_world.h"
#include "tests/fixtures/golden_target.h"
#include "tests/fixtures/switch_models.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

namespace {

class FirePropsGolden : public FirePropsWorld {
  protected:
    void SetUp() override {
        FirePropsWorld::SetUp();
        loadArt();
        ASSERT_TRUE(writeFirePropArt(tree->root()));
        tree->write("models/question.kfm", fixture::writeKfm(fixture::framedBoxesKfm(
                                               {{{{-0.5f, 0, -0.5f}, {0.5f, 1.5f, 0.5f}}}}, "fxstone.raw")));
        gPropDraw = defaultPropDrawHooks(); // draw for real
        gFireRender = defaultFireRenderHooks();
        gRenderer->setCameraPosition(CVector(0, 2, -2));
        camera.eye[0] = 0, camera.eye[1] = 512, camera.eye[2] = -512;
        setRandomSeed(4242);
        crtSrand(7);
        // The set lights everything evenly, a little below full. Uniform lighting gives a vertex its colour
        // but not its fog word, so the models take the fog words an earlier test's sprites left in the vertex
        // table: every test starts from the table as a process does.
        std::fill(std::begin(gRenderVertices), std::end(gRenderVertices), SRenderVertex{});
        gSet->uniformLightingOn = 1;
        for (int32_t& c : gSet->uniformColor)
            c = 0xE000;
        clear();
    }
    void TearDown() override {
        gSet->refreshRequested = 0;
        gSet->uniformLightingOn = 0;
        for (int32_t& c : gSet->uniformColor)
            c = 0;
        FirePropsWorld::TearDown();
    }
    void clear() {
        gRenderer->setShade(0xFFFF);
        gRenderer->setAdditive(0);
        target.fillColour(0x203040);
        target.fillDepth(0);
    }
    CGlass* pane(const char* name, const CVector& at, int opacity, const char* texture = "pane.raw") {
        CGlass* g = add<CHeardProp<CGlass>>(name, at);
        g->glassSize = CVector(2.5f, 2.5f, 0.1f);
        g->opacity = opacity;
        std::strcpy(g->glassTexture.name, texture);
        return g;
    }
};

TEST_F(FirePropsGolden, FlamesOfKindsZeroOneAndFour) {
    const int kinds[] = {0, 1, 4};
    std::vector<CFlame*> flames;
    for (int i = 0; i < 3; ++i) {
        CFlame* f = add<CHeardProp<CFlame>>("Torch", CVector(-3.0f + 3.0f * i, 0.0f, 9.0f));
        f->flameSize = CVector(1.5f, 3.0f, 1.5f);
        f->whichFlame = kinds[i];
        f->setup();
        f->mirrored = i == 1;
        f->phase = 2.0f * i;
        flames.push_back(f);
    }
    for (int frame = 0; frame < 5; ++frame)
        for (CFlame* f : flames)
            f->process(1.0f / 30.0f);
    for (CFlame* f : flames)
        f->renderSecondPass();
    expectGoldenTarget(target, "fire_props_flames32");
}

TEST_F(FirePropsGolden, PanesHalfAndFullyOpaque) {
    CGlass* half = pane("Half", {-1.6f, 0, 8}, 0x8000);
    CGlass* full = pane("Full", {1.6f, 0, 8}, 0xFFFF);
    half->setup();
    full->setup();
    full->render();
    half->renderSecondPass();
    expectGoldenTarget(target, "fire_props_panes32");
}

TEST_F(FirePropsGolden, MirrorWholeAndBroken) {
    CGlass* whole = pane("Whole", {-1.6f, 0, 8}, 0x8000);
    CGlass* broken = pane("Broken", {1.6f, 0, 8}, 0x8000);
    for (CGlass* g : {whole, broken}) {
        g->mirrorFlag = 1;
        g->setup();
    }
    broken->shatter(broken->position);
    gFire.reset(); // the shards are another picture's
    whole->renderSecondPass();
    broken->renderToBackground(1);
    expectGoldenTarget(target, "fire_props_mirror32");
}

// A whole window is part of the backdrop: drawn when the view's background is drawn again (flag 1), not
// by the per-frame pass (flag 0) until it breaks.
TEST_F(FirePropsGolden, BackgroundWindowWhole) {
    CGlass* window = pane("Window", {0, 0, 8}, 0xFFFF, "dockwin.raw");
    window->backgroundFlag = 1;
    window->setup();
    const auto drawn = [&] {
        int count = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                count += (target.pixel(x, y) & 0xFFFFFF) != 0x203040;
        return count;
    };
    window->renderToBackground(0);
    EXPECT_EQ(drawn(), 0);
    window->renderToBackground(1);
    EXPECT_GT(drawn(), 4000) << "the window's 2.5 x 2.5 picture";
    expectGoldenTarget(target, "fire_props_window_whole32");
}

TEST_F(FirePropsGolden, BackgroundWindowAfterBreaking) {
    CGlass* window = pane("Window", {0, 0, 8}, 0xFFFF, "dockwin.raw");
    window->backgroundFlag = 1;
    window->setup();
    window->shatter(window->position);
    gFire.reset();
    window->renderToBackground(0);
    expectGoldenTarget(target, "fire_props_window_after32");
}

TEST_F(FirePropsGolden, ShardsOfAPane) {
    CGlass* g = pane("Pane", {0, 0, 9}, 0xC000);
    g->setup();
    g->shatter(g->position);
    for (int frame = 0; frame < 4; ++frame)
        gFire.process();
    gFire.render();
    expectGoldenTarget(target, "fire_props_shards32");
}

TEST_F(FirePropsGolden, BurningCan) {
    CFlameCan* can = add<CFlameCan>("Can", {0, 0, 7});
    can->setup();
    can->ignite();
    for (int frame = 0; frame < 6; ++frame) {
        can->process(1.0f / 30.0f);
        gFire.process();
    }
    can->render();
    can->renderSecondPass();
    gFire.render();
    expectGoldenTarget(target, "fire_props_can32");
}

} // namespace
