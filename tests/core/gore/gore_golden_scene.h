// The blood and particle golden frames' scene: the effect scene drawing for real, with the effect and
// gore art loaded, a camera placed and pitched, and a cleared frame.
#pragma once

#include "tests/core/fire/fire_scene.h"
#include "tests/fixtures/gore_art.h"

#include <memory>

class GoreGoldenScene : public FireScene {
  protected:
    int32_t savedCameraPosition[3] = {}, savedCameraAngles[3] = {};
    void SetUp() override {
        // look() moves the renderer's camera: put back after, for the tests that draw after these.
        gRenderer->getCameraPositionFixed(savedCameraPosition);
        gRenderer->getCameraAnglesFixed(savedCameraAngles);
        FireScene::SetUp();
        tree = std::make_unique<CTempTree>();
        ASSERT_TRUE(writeFireArt(tree->root()));
        ASSERT_TRUE(writeGoreArt(tree->root()));
        initTexture();
        gFireRender = defaultFireRenderHooks(); // draw for real
    }
    void TearDown() override {
        FireScene::TearDown();
        gRenderer->setCameraPositionFixed(savedCameraPosition[0], savedCameraPosition[1],
                                          savedCameraPosition[2]);
        gRenderer->setCameraAnglesFixed(savedCameraAngles[0], savedCameraAngles[1], savedCameraAngles[2]);
    }
    // The camera at the point (world units), turned by the pitch (radians, positive looks down).
    void look(const CVector& from, float pitch) {
        gRenderer->setCameraPosition(from);
        gRenderer->setCameraOrientation(CVector(pitch, 0, 0));
        camera.eye[0] = static_cast<int32_t>(from.x * 256);
        camera.eye[1] = static_cast<int32_t>(from.y * 256);
        camera.eye[2] = static_cast<int32_t>(from.z * 256);
    }
    // A clean frame of the colour (the packed pixel of the target's depth) with an empty depth buffer.
    static void clear(CRasterTarget& t, uint32_t colour) {
        gRenderer->setShade(0xFFFF);
        gRenderer->setAdditive(0);
        t.fillColour(colour);
        t.fillDepth(0);
    }
};
