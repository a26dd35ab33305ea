// A set made current for a test of its frame and scene: a small 32-bit screen, the view camera at 240
// lines, a scratch data tree, the step recorder, and every global the frame touches put back afterwards.
#pragma once

#include "core/fire/fire.h"
#include "core/game/game.h"
#include "core/gore/gore.h"
#include "core/set/render_trace.h"
#include "core/set/set.h"
#include "core/set/set_lighting.h"
#include "core/set/view_camera.h"
#include "core/set/weather.h"
#include "engine/raster/span.h"
#include "engine/render/renderer.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/core/set/set_fakes.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline std::vector<std::string> gSetSteps;

// An actor that records its calls and draws as told.
class FrameActor : public FakeActor {
  public:
    std::vector<std::string>* log = nullptr;
    int drawResult = 1;
    int rendered = 0, renderedSecond = 0, renderedBackground = 0;
    explicit FrameActor(const char* actorName, const CVector& at = {0, 0, 0})
        : FakeActor(eCollisionNone, at) {
        std::snprintf(name, sizeof name, "%s", actorName);
        drawFirstPass = drawSecondPass = 1;
    }
    void process(float) override {
        if (log) log->push_back(name);
    }
    int render() override {
        ++rendered;
        if (log) log->push_back(std::string("draw ") + name);
        return drawResult;
    }
    int renderSecondPass() override {
        ++renderedSecond;
        return drawResult;
    }
    void renderToBackground(int) override { ++renderedBackground; }
};

class SetFrameTest : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    static void SetUpTestSuite() { installFileHooks(); }
    CTempTree tree;
    CRasterTarget target{320, 240, 32};
    SCameraStateGuard guard;
    std::unique_ptr<CVantorSet> set = std::make_unique<CVantorSet>();
    CVantorSet* savedSet = gSet;
    struct {
        float frameTime = gGame.frameTime;
        int timingMode = gGame.timingMode, shadowFlag = gGame.shadowFlag, headView = gGame.headView;
        int headViewDebug = gGame.headViewDebug, letterboxMode = gGame.letterboxMode;
        int showRenderDebug = gGame.showRenderDebug;
    } savedGame;
    SSetLights savedLights = gSetLights;
    // The view's pose: a set camera shown by a test stays in it and would aim the next test elsewhere.
    struct {
        CVector position = gSetViewCamera.position;
        CMatrix orientation = gSetViewCamera.orientation;
        float orientationExtra = gSetViewCamera.orientationExtra, fieldOfView = gSetViewCamera.fieldOfView;
        int32_t ambient = gSetViewCamera.ambient;
    } savedView;
    // The shade level: a mirror pane drawn by the static draw leaves its opacity as the level.
    int32_t savedOpacity = gGlobalOpacity;
    uint32_t savedTextShade = gTextShadeColour;

    void SetUp() override {
        gSet = set.get();
        gSetSteps.clear();
        gSetRenderTrace = [](const char* step) { gSetSteps.push_back(step); };
        gSetLights = SSetLights();
        gGame.frameTime = 0.05f;
        gGame.timingMode = 0;
        gSetViewCamera.init(240);
        gGore.reset(); // blood left flying by an earlier test would be drawn untextured
        gFire.reset(); // and so would its effects and sight beams, with textures this tree does not have
        gLaserBeamCount = 0;
        tree.write("backdrop/.keep", "");
    }
    void TearDown() override {
        gSetRenderTrace = nullptr;
        gSetLights = savedLights;
        gSetViewCamera.freeBuffers();
        gSetViewCamera.position = savedView.position;
        gSetViewCamera.orientation = savedView.orientation;
        gSetViewCamera.orientationExtra = savedView.orientationExtra;
        gSetViewCamera.fieldOfView = savedView.fieldOfView;
        gSetViewCamera.ambient = savedView.ambient;
        gGore.reset();
        gFire.reset();
        gLaserBeamCount = 0;
        gSet = savedSet;
        gGlobalOpacity = savedOpacity;
        gTextShadeColour = savedTextShade;
        restoreGame();
    }
    void restoreGame() {
        gGame.frameTime = savedGame.frameTime;
        gGame.timingMode = savedGame.timingMode;
        gGame.shadowFlag = savedGame.shadowFlag;
        gGame.headView = savedGame.headView;
        gGame.headViewDebug = savedGame.headViewDebug;
        gGame.letterboxMode = savedGame.letterboxMode;
        gGame.showRenderDebug = savedGame.showRenderDebug;
    }
    void add(CVantorActor* actor) {
        set->setActors.actors[set->setActors.count++] = actor;
        set->renderedActors.actors[set->renderedActors.count++] = actor;
    }
    // One camera looking down +z from (0, 2, -10), named for its backdrop.
    void addCamera(const char* cameraName) {
        C3DSCamera& c = set->cameras[set->cameraCount++];
        std::snprintf(c.name, sizeof c.name, "%s", cameraName);
        c.position = CVector(0, 2, -10);
        c.enabled = 1;
        c.useSetEnvironment = 1;
    }
    // The recorded steps that start with the prefix, in order.
    std::vector<std::string> steps(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& s : gSetSteps)
            if (s.rfind(prefix, 0) == 0) out.push_back(s);
        return out;
    }
    int indexOf(const std::string& step, int from = 0) const {
        for (size_t i = static_cast<size_t>(from); i < gSetSteps.size(); ++i)
            if (gSetSteps[i] == step) return static_cast<int>(i);
        return -1;
    }
};
