// One frame three ways: the rasteriser's reference scene drawn through the renderer's texturedFace, its
// drawFaceList and as display lists of opcode-41 faces run by the interpreter gives the rasteriser's own
// golden frames bit for bit at 16 and 32 bits; and the opcode sampler (a model with every drawing opcode)
// has golden frames of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/render_scenes.h"
#include "tests/fixtures/ruru_writer.h"
#include "wincore/cpu.h"

namespace {

class RenderGolden : public ::testing::Test {
  protected:
    SFixedView savedView = gFixedView;
    SClipWindow savedWindow = ClipWindow;
    CVantorRenderer savedRenderer = *gRenderer;
    uint32_t savedFog = gFogColor, savedColor = gColor;
    int savedMMX = gHasMMX;
    int32_t savedObjectFog = gObjectFog, savedCurrentColour = gCurrentColour;
    SReferenceScene scene = buildReferenceScene();
    void SetUp() override {
        init3D();
        initSpanKernels();
        gHasMMX = 1; // the interpreter's span choice: span32 / span16, as the scene draws
        // The colours a fresh program starts with: an earlier test's line or flat colour would tint the
        // sampler's plain-colour faces.
        gColor = 0;
        gFogColor = 0;
        gCurrentColour = 0;
    }
    void TearDown() override {
        close3D();
        gFixedView = savedView;
        ClipWindow = savedWindow;
        *gRenderer = savedRenderer;
        gFogColor = savedFog;
        gColor = savedColor;
        gHasMMX = savedMMX;
        gObjectFog = savedObjectFog;
        gCurrentColour = savedCurrentColour;
        gClipNeeded = 0;
        gRenderMode = 0;
        gDepthMode = 0;
        setShadeLevel(0xFFFF);
        gFlatShade = 256;
        setAdditiveBlend(0);
        resetVertexLighting();
        gSpanKernel = SpanKernel::Scalar;
        setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
    }
    // After the frame's target is made (it sets the pixel format of its depth).
    void startFrame() {
        loadReferenceSceneTextures();
        setReferenceSceneView();
    }

  public:
    void perFace() {
        prepareReferenceScene(scene);
        const std::vector<SFaceSlot> faces = referenceSceneFaces(scene, false);
        for (size_t i = 0; i < faces.size(); ++i) {
            CVR::texture(referenceSceneTexture(scene.triangles[i].texture));
            gRenderer->texturedFace(reinterpret_cast<const SFaceRecord*>(&faces[i]), 0xCD);
        }
    }

    void faceLists() {
        prepareReferenceScene(scene);
        drawReferenceSceneFaceLists(scene, referenceSceneFaces(scene, true));
    }

    // Each vertex is a model of its own (a vertex and a normal block) run with the object fog of its
    // depth, as a camera fogs objects; then one model of texture records and opcode-41 faces.
    void displayLists() {
        prepareReferenceScene(scene); // only for the fog each vertex is to carry
        std::vector<int32_t> fog(scene.triangles.size() * 3);
        for (size_t i = 0; i < fog.size(); ++i)
            fog[i] = gRenderVertices[i].fog;
        std::memset(gRenderVertices, 0, sizeof(SRenderVertex) * fog.size());
        const std::vector<std::vector<uint8_t>> vertices = referenceSceneVertexModels(scene);
        for (size_t slot = 0; slot < vertices.size(); ++slot) {
            gObjectFog = fog[slot];
            EXPECT_EQ(runDisplayList(vertices[slot].data()), 0);
        }
        const std::vector<uint8_t> bytes = referenceSceneFaceModel(scene);
        gObjectFog = 1; // fogged faces: 0xCD
        EXPECT_EQ(runDisplayList(bytes.data()), 0);
    }
};

TEST_F(RenderGolden, TheReferenceSceneThroughTheFrontEndAndTheInterpreterMatchesTheRasteriser) {
    struct {
        const char* name;
        void (RenderGolden::*draw)();
    } ways[] = {{"texturedFace", &RenderGolden::perFace},
                {"drawFaceList", &RenderGolden::faceLists},
                {"runDisplayList", &RenderGolden::displayLists}};
    for (int bits : {32, 16})
        for (const auto& way : ways) {
            CRasterTarget target(640, 480, bits);
            startFrame();
            (this->*way.draw)();
            const std::string problem =
                compareGoldenFrame(target.rgbPixels(), 640, 480, "raster_scene" + std::to_string(bits));
            EXPECT_TRUE(problem.empty()) << way.name << " at " << bits << " bits: " << problem;
        }
}

// Every drawing opcode on a quad of its own in a grid of 8 x 6 cells: one model for all but 40 and 53,
// which end a run and come as models of their own.
struct SSamplerModels {
    std::vector<uint8_t> main;
    std::vector<std::vector<uint8_t>> enders;
};

SSamplerModels samplerModels() {
    const int polys[] = {8,  21, 27, 33, 39, 42, 43, 44, 45, 46, 47, 50, 7,  26, 35, 49,
                         57, 60, 55, 5,  54, 25, 15, 48, 6,  36, 37, 63, 58, 59, 40, 53};
    const int faces[] = {14, 24, 30, 62, 41, 34, 52, 17, 51, 56, 65, 66};
    std::vector<int> ops(std::begin(polys), std::end(polys) - 2);
    ops.insert(ops.end(), std::begin(faces), std::end(faces));
    ops.push_back(40);
    ops.push_back(53);
    SSamplerModels models;
    models.main = CRuruWriter().texture("sampler").bytes();
    const std::vector<uint8_t> end = CRuruWriter().end().bytes();
    const double z = 6000;
    for (int cell = 0; cell < static_cast<int>(ops.size()); ++cell) {
        const int op = ops[static_cast<size_t>(cell)];
        const double sx0 = 8 + (cell % 8) * 79.0, sy0 = 8 + (cell / 8) * 78.0, sx1 = sx0 + 72, sy1 = sy0 + 70;
        // Screen (sx, sy) at depth z: x = (sx - 320) z / 319, y = (sy - 240) z / -239.
        const auto wx = [&](double sx) { return static_cast<int32_t>((sx - 320) * z / 319); };
        const auto wy = [&](double sy) { return static_cast<int32_t>((sy - 240) * z / -239); };
        const int32_t first = 4 * cell;
        const int32_t depth = static_cast<int32_t>(z);
        CRuruWriter part;
        part.vertices(first, {wx(sx0), wy(sy0), depth, wx(sx1), wy(sy0 + 6), depth, wx(sx1 - 9), wy(sy1),
                              depth, wx(sx0 + 5), wy(sy1 - 4), depth})
            .normals(first, {0, 0, -65535, 40000, 0, -51000, 0, 45000, -47000, -30000, -30000, -50000})
            .uvs(first, {0, 0, 255 << 16, 0, 255 << 16, 255 << 16, 0, 255 << 16});
        if (cell % 2) part.texture("keyed");
        if (op == 5 || op == 54 || op == 25) part.colour(cell % 4 == 1 ? 0x00C08040 : -90);
        if (cell % 3 == 0) part.opacity(0x9000);
        if (op == 66) // its indices are the record's first four words
            part.face(op, {{first, first + 1, first + 2}, {first + 3, 0, 0}, {0, 0, 0}, {0, 0, 0}});
        else if (std::find(std::begin(faces), std::end(faces), op) != std::end(faces))
            part.face(op, {{first, -20 << 16, -20 << 16},
                           {first + 1, 300 << 16, 0},
                           {first + 2, 300 << 16, 300 << 16},
                           {first + 3, 0, 300 << 16}});
        else
            part.poly(op, {first, first + 1, first + 2, first + 3});
        if (cell % 2) part.texture("sampler");
        const std::vector<uint8_t>& bytes = part.bytes();
        if (op == 40 || op == 53) {
            std::vector<uint8_t>& own = models.enders.emplace_back(bytes);
            own.insert(own.end(), end.begin(), end.end());
        } else {
            models.main.insert(models.main.end(), bytes.begin(), bytes.end());
        }
    }
    models.main.insert(models.main.end(), end.begin(), end.end());
    return models;
}

TEST_F(RenderGolden, TheOpcodeSamplerDrawsItsGoldenFrames) {
    const SSamplerModels models = samplerModels();
    for (int bits : {32, 16}) {
        CRasterTarget target(640, 480, bits);
        startFrame();
        const uint32_t background = 0x406080;
        target.fillColour(bits == 32 ? background : packPixel16(background));
        std::memset(gRenderVertices, 0, sizeof(SRenderVertex) * 4 * 48);
        for (int i = 0; i < 4 * 48; ++i) { // colours for the RGB opcodes
            gRenderVertices[i].green = (i * 0x1111) & 0xFFFF;
            gRenderVertices[i].blue = 0xFFFF - ((i * 0x0D0D) & 0xFFFF);
        }
        gObjectFog = 0x3000;
        setShadeLevel(0xFFFF);
        beginTranslucentList();
        EXPECT_EQ(runDisplayList(models.main.data()), 0);
        flushTranslucentList();
        ASSERT_EQ(models.enders.size(), 2u);
        EXPECT_EQ(runDisplayList(models.enders[0].data()), 40); // each ends its run at its polygon
        EXPECT_EQ(runDisplayList(models.enders[1].data()), 53);
        const std::string problem =
            compareGoldenFrame(target.rgbPixels(), 640, 480, "ruru_sampler" + std::to_string(bits));
        EXPECT_TRUE(problem.empty()) << problem;
    }
}

} // namespace
