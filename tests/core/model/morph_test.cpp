// Morphs: fans and texture slots, pairing with and without fitting the boxes, shades at t 0, 0.5 and
// 1.5, and the limits.
#include "core/model/morph.h"

#include "core/model/keyframed_model.h"
#include "core/set/set_lighting.h"
#include "engine/fixed/clip_window.h"
#include "support/stream/stream.h"
#include "tests/core/model/model_recorder.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/kfm_writer.h"

#include <gtest/gtest.h>

#include <string>

using namespace fixture;

namespace {

std::string readInto(CKeyFramedModel& model, const KfmFile& file) {
    const std::string bytes = writeKfm(file);
    CInStreamMemory in(bytes.data(), static_cast<int>(bytes.size()));
    char error[200] = "";
    return model.read(&in, error, sizeof error) ? "" : error;
}

class Morphs : public ::testing::Test {
  protected:
    // A morph drawn goes through the rasterizer: from the drawing state a program starts with, into a
    // target of its own through a window that fits it (an earlier test's view and window could put the
    // faces over rows that are gone).
    CDrawingAtStart drawingAtStart;
    CRasterTarget target{640, 480, 32};
    CModelRecorder recorder;
    CKeyFramedModel small, large;
    void SetUp() override {
        setClipWindow(0, 0, 639, 479);
        ASSERT_EQ(readInto(small, cubeKfm(1, "skin.raw")), "");
        ASSERT_EQ(readInto(large, cubeKfm(3, "SKIN.RAW")), "");
    }
    void TearDown() override { gMorphFlipWinding = 0; }
};

TEST_F(Morphs, FacesBecomeFansWithSharedTextureSlots) {
    CMorphModel model;
    model.addKeyFramedModel(&small, 0);
    model.addKeyFramedModel(&large, 0);
    EXPECT_EQ(model.partCount, 2);
    EXPECT_EQ(model.pointCount, 16);
    EXPECT_EQ(model.triCount, 24);
    EXPECT_EQ(model.textureCount, 1); // "skin.raw" and "SKIN.RAW" share the slot
    EXPECT_EQ(model.parts[1].firstPoint, 8);
    // The quad (a b c d) of face 0 gives (a b c) and (a c d); the second part's indices are offset by 8.
    const SModelFace& quad = large.faceList[0];
    EXPECT_EQ(model.triList[13].entries[0].index, quad.entries[0].index + 8);
    EXPECT_EQ(model.triList[13].entries[1].index, quad.entries[2].index + 8);
    EXPECT_EQ(model.triList[13].entries[2].index, quad.entries[3].index + 8);
    EXPECT_FLOAT_EQ(model.pointList[8].x, -3.0f);
    // Flipped winding reverses the corners; a pentagon gives three triangles.
    gMorphFlipWinding = 1;
    int32_t points[5][3] = {};
    struct {
        SFaceRecord head;
        SFaceVertex v[5];
    } record{};
    record.head.count = 5;
    for (int k = 0; k < 5; ++k)
        record.v[k].index = k;
    SLongTextureHandle material;
    std::snprintf(material.name, sizeof material.name, "t.raw");
    const int32_t faceMaterial = 0;
    CMorphModel five;
    five.addPart(5, points, 1, &record, static_cast<int>(sizeof record), &material, &faceMaterial);
    EXPECT_EQ(five.triCount, 3);
    EXPECT_EQ(five.triList[2].entries[0].index, 4);
    EXPECT_EQ(five.triList[2].entries[2].index, 0);
    // Limits.
    for (int i = 0; i < 4; ++i)
        five.addPart(0, nullptr, 0, nullptr, 72, nullptr, nullptr);
    EXPECT_EQ(fatalTextOf([&] { five.addPart(0, nullptr, 0, nullptr, 72, nullptr, nullptr); }),
              "CMorphModel::addPart - too many parts!");
    for (int i = 1; i < 20; ++i)
        five.findOrAddTexture(("x" + std::to_string(i)).c_str());
    EXPECT_EQ(fatalTextOf([&] { five.findOrAddTexture("one.raw"); }),
              "CMorphModel::findOrAddTexture - too many textures!");
    EXPECT_EQ(fatalTextOf([&] { five.animate(0, points, 3, 3); }),
              "CMorphModel::animate - invalid vertex range");
    EXPECT_EQ(fatalTextOf([&] { five.animate(7, points, 0, 1); }),
              "CMorphModel::animate - invalid part index");
}

TEST_F(Morphs, PartnersAreTheNearestPointsAfterFittingTheBoxes) {
    CMorph morph;
    morph.setModelFromKeyFramedModel(0, &small, 0);
    morph.setModelFromKeyFramedModel(1, &large, 0);
    morph.getReady();
    // Fitted, each corner of the small cube pairs with the same corner of the large one.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(morph.models[0].pointList[i].partner, i);
        EXPECT_EQ(morph.models[1].pointList[i].partner, i);
    }
    // Unfitted, with the large cube moved 10 along x, every small corner pairs with one of its -x corners.
    CMorph plain;
    plain.fitToBounds = 0;
    plain.setModelFromKeyFramedModel(0, &small, 0);
    plain.setModelFromKeyFramedModel(1, &large, 0);
    for (int i = 0; i < 8; ++i)
        plain.models[1].pointList[i].x += 10;
    plain.getReady();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(plain.models[0].pointList[i].partner & 1, 0) << i; // the large cube's -x corners
    CMorph empty;
    empty.setModelFromKeyFramedModel(0, &small, 0);
    EXPECT_EQ(fatalTextOf([&] { empty.getReady(); }),
              "CMorph::getReady - can't do this unless we have setup both models!");
}

TEST_F(Morphs, ShadesAtTheBlendPoints) {
    EXPECT_EQ(morphShade(1.0f), 65535);
    EXPECT_EQ(morphShade(0.5f), 49151); // three quarters
    CMorph morph;
    morph.setModelFromKeyFramedModel(0, &small, 0);
    morph.setModelFromKeyFramedModel(1, &large, 0);
    morph.getReady();
    static std::vector<std::string> drawnAt;
    drawnAt.clear();
    gModelServiceHook = [](const SModelServiceCall& c) {
        if (c.kind == SModelServiceCall::eRotate) drawnAt.push_back(std::to_string(c.points[0][0]));
    };
    for (float t : {0.0f, 0.5f, 1.5f}) {
        drawnAt.clear();
        morph.render(t);
        // Model 0 alone in its own shape at 0, both halfway at 0.5, model 1 alone at 1.5.
        const std::vector<std::string> expected = t == 0.0f   ? std::vector<std::string>{"-256"}
                                                  : t == 0.5f ? std::vector<std::string>{"-512", "-512"}
                                                              : std::vector<std::string>{"-768"};
        EXPECT_EQ(drawnAt, expected) << t;
    }
    // A partner beyond the other snapshot leaves the point where it is.
    morph.models[0].pointList[0].partner = 99;
    drawnAt.clear();
    morph.models[0].render(0.5f, morph.models[1]);
    EXPECT_EQ(drawnAt, std::vector<std::string>{"-256"});
    gModelServiceHook = nullptr;
}

} // namespace
