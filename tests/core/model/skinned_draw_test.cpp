// Drawing skinned models: the LOD choice, the runs handed to the facet lists with their textures, caps of
// detached neighbours, opacity kept for per-vertex modes, one skinning for two renders, cylindrical u/v
// and the "LOD is not set" fatals.
#include "core/set/set_lighting.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"
#include "tests/core/model/strip_model.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/raster_scenes.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

struct FacetCall {
    int first; // index in the LOD's triangle list
    int count;
    int32_t mode;
    std::string texture; // the last texture selected before the call, "" for none
};

std::vector<FacetCall> gCalls;
const SPackedTri* gListBase = nullptr;

class SkinnedDraw : public strip::StripTest {
  protected:
    void SetUp() override {
        strip::StripTest::SetUp();
        setReferenceSceneView();
        if (gFixedView.zoom == 0) gFixedView.zoom = 0x10000;
        gCalls.clear();
        gModelServiceHook = [](const SModelServiceCall& c) {
            if (c.kind != SModelServiceCall::eFacets) return;
            gCalls.push_back(
                {static_cast<int>(static_cast<const SPackedTri*>(c.faces) - gListBase), c.count, c.mode,
                 gCapturedTextures.last >= 0 ? gCapturedTextures.textures[gCapturedTextures.last].name : ""});
        };
        gRenderer->beginCapture(0); // texture selections are recorded in gCapturedTextures
    }
    void TearDown() override {
        gRenderer->captureMode = 0;
        gRenderer->shadowMode = 0;
        gModelServiceHook = nullptr;
        gFixedView = savedView;
        ClipWindow = savedWindow;
    }
    // Renders LOD 0 and answers the calls, with the textures selected.
    std::vector<FacetCall> draw(int noTextures, int32_t mode = 0xCD) {
        gCalls.clear();
        gCapturedTextures.last = -1;
        gListBase = mesh.triList[0];
        instance->render(0, mode, 0, noTextures);
        return gCalls;
    }
    SFixedView savedView = gFixedView;
    SClipWindow savedWindow = ClipWindow;
};

bool operator==(const FacetCall& a, const FacetCall& b) {
    return a.first == b.first && a.count == b.count && a.mode == b.mode && a.texture == b.texture;
}

std::ostream& operator<<(std::ostream& out, const FacetCall& c) {
    return out << "{" << c.first << "," << c.count << ",0x" << std::hex << c.mode << std::dec << ",\""
               << c.texture << "\"}";
}

TEST_F(SkinnedDraw, RunsPerPartAndTextureWithCapsOfDetachedNeighbours) {
    instance->partTexture[1] = 1;
    // The body's run splits where its texture changes; the arm draws in its own texture set; no cap shows.
    EXPECT_EQ(draw(0),
              (std::vector<FacetCall>{{0, 2, 0xCD, "s0_a"}, {2, 1, 0xCD, "s0_b"}, {3, 1, 0xCD, "s1_b"}}));
    EXPECT_EQ(gCapturedTextures.last, 2); // one selection per change, none repeated
    // A texture set the model lacks (saved properties are outside data) draws with set 0.
    for (int bad : {2, 7, -1}) {
        instance->partTexture[1] = bad;
        EXPECT_EQ(draw(0).back(), (FacetCall{3, 1, 0xCD, "s0_b"})) << bad;
    }
    instance->partTexture[1] = 1;

    // Without the arm: none of its triangles or caps, and the body's cap towards it (list index 4).
    instance->partStatus[1] = 0;
    EXPECT_EQ(draw(0),
              (std::vector<FacetCall>{{0, 2, 0xCD, "s0_a"}, {2, 1, 0xCD, "s0_b"}, {4, 1, 0xCD, "s0_a"}}));
    // Without the body: the arm and its cap (index 5).
    instance->partStatus[1] = 1;
    instance->partStatus[0] = 0;
    EXPECT_EQ(draw(0), (std::vector<FacetCall>{{3, 1, 0xCD, "s1_b"}, {5, 1, 0xCD, "s1_b"}}));

    // No textures: one call per part, nothing selected.
    instance->partStatus[0] = 1;
    EXPECT_EQ(draw(1), (std::vector<FacetCall>{{0, 3, 0xCD, ""}, {3, 1, 0xCD, ""}}));
    // The shadow pass: the last LOD, one call per part, nothing selected.
    gRenderer->shadowMode = 1;
    gCalls.clear();
    gListBase = mesh.triList[2];
    instance->render(-1, 0xCD, 0, 0);
    EXPECT_EQ(gCalls, (std::vector<FacetCall>{{0, 3, 0xCD, ""}, {3, 1, 0xCD, ""}}));
    EXPECT_EQ(instance->pointsLOD, 2);
}

TEST_F(SkinnedDraw, ShadowLodDrawnInTheNormalPassIsFlatAndUntextured) {
    mesh.lodTable[0].shadowOnly = 1;
    EXPECT_TRUE(draw(0).empty()); // every triangle went to the flat-face drawing instead
    EXPECT_EQ(gCapturedTextures.last, -1);
    mesh.lodTable[0].shadowOnly = 0;
    // A shadow LOD in the shadow pass loses the texture bit of the mode.
    mesh.lodTable[0].shadowOnly = 1;
    gRenderer->shadowMode = 1;
    EXPECT_EQ(draw(0, 0xCD), (std::vector<FacetCall>{{0, 3, 0xCC, ""}, {3, 1, 0xCC, ""}}));
}

TEST_F(SkinnedDraw, LodChoiceFromProjectedHeight) {
    // A box 10 units ahead: its projected height grows with its own height.
    auto boxOfHeight = [](float h) {
        CBoundingBox3D box;
        box.min = {-0.5f, -h / 2, 9.5f};
        box.max = {0.5f, h / 2, 10.5f};
        return box;
    };
    const float perUnit = boxOfHeight(1.0f).screenSize();
    ASSERT_GT(perUnit, 1.0f);
    const struct {
        float pixels;
        int lod;
    } cases[] = {{30.5f, 2}, {39.5f, 2}, {40.5f, 1}, {100.5f, 1}, {119.5f, 1}, {120.5f, 0}, {500.5f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(mesh.selectLOD(boxOfHeight(c.pixels / perUnit)), c.lod) << c.pixels;

    // A shadow-only last LOD: never outside the shadow pass, always in it.
    mesh.lodTable[2].shadowOnly = 1;
    for (float pixels : {1.5f, 30.5f, 100.5f, 500.5f})
        EXPECT_NE(mesh.selectLOD(boxOfHeight(pixels / perUnit)), 2) << pixels;
    EXPECT_EQ(mesh.selectLOD(boxOfHeight(30.5f / perUnit)), 1);
    gRenderer->shadowMode = 1;
    for (float pixels : {1.5f, 500.5f})
        EXPECT_EQ(mesh.selectLOD(boxOfHeight(pixels / perUnit)), 2);
    gRenderer->shadowMode = 0;
    mesh.lodCount = 1;
    EXPECT_EQ(mesh.selectLOD(boxOfHeight(1.0f)), 0);
    mesh.lodCount = 3;
}

TEST_F(SkinnedDraw, PerVertexOpacityKeptAndOneSkinningForTwoRenders) {
    gObjectFog = 5;
    for (int i = 0; i < 8; ++i)
        gRenderVertices[i].fog = 77;
    draw(0, 0x163);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gRenderVertices[i].fog, 77) << i;
    draw(0, 0xCD);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gRenderVertices[i].fog, 5) << i;
    draw(0, -1); // a negative mode fogs too
    EXPECT_EQ(gRenderVertices[0].fog, 5);

    // Vertex 1 sits at (1,0,0): 256 in fixed point. A second render keeps the points it skinned.
    EXPECT_EQ(instance->points[1][0], 256);
    instance->points[1][0] = 12345;
    draw(0);
    EXPECT_EQ(instance->points[1][0], 12345);
    instance->buildBoneMatrices(); // new matrices: skinned again
    draw(0);
    EXPECT_EQ(instance->points[1][0], 256);
    gObjectFog = 0;
}

TEST_F(SkinnedDraw, CylindricalUvs) {
    instance->generatePoints(0);
    // (x, y, z) in 1/256 units; u = offset + atan2(x, z) x 2^24 / 2 pi; v = offset + (y - low) 2^24 / range.
    const int32_t points[8][3] = {{256, 0, 0}, {0, 512, 256}, {-256, 256, 0}, {0, 128, -256},
                                  {0, 512, 0}, {256, 0, 256}, {0, 0, 0},      {0, 0, 0}};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k)
            instance->points[i][k] = points[i][k];
    instance->computeCylindricalUVs(1000, 2000);
    const int32_t expectedU[8] = {1000 + 4194304, 1000,           1000 - 4194304, 1000 + 8388608,
                                  1000,           1000 + 2097152, 1000,           1000};
    const int32_t expectedV[8] = {
        2000, 2000 + 16777216, 2000 + 8388608, 2000 + 4194304, 2000 + 16777216, 2000, 2000, 2000};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(gRenderVertices[i].u, expectedU[i], 1) << i;
        EXPECT_EQ(gRenderVertices[i].v, expectedV[i]) << i;
    }
    // All at one height: the range is taken as 1.
    for (int i = 0; i < 8; ++i)
        instance->points[i][1] = 7;
    instance->computeCylindricalUVs(0, 0);
    EXPECT_EQ(gRenderVertices[3].v, 0);
}

TEST_F(SkinnedDraw, FatalsWithoutSkinnedPoints) {
    ScopedFatalThrow fatal;
    instance->pointsLOD = -1;
    const struct {
        void (*call)(CDeformableModelInstance*);
        const char* text;
    } cases[] = {
        {[](CDeformableModelInstance* i) { i->renderPolygons(0xCD, 0); },
         "CDeformableModelInstance::renderPolygons called but LOD is not set!"},
        {[](CDeformableModelInstance* i) { i->outlinePolygons(); },
         "CDeformableModelInstance::outlinePolygons called but LOD is not set!"},
        {[](CDeformableModelInstance* i) { i->computeCylindricalUVs(0, 0); },
         "CDeformableModelInstance::computeCylindricalUVs - points not generated"},
    };
    for (const auto& c : cases) {
        try {
            c.call(instance.get());
            ADD_FAILURE() << c.text;
        } catch (const FatalErrorException& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
}

} // namespace
