#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/2d/buffer_ops.h"
#include "engine/2d/display_list.h"
#include "engine/2d/palette.h"
#include "engine/mini3d/mini3d.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/span.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/fatal_catch.h"
#include "wincore/cpu.h"
#include "wincore/display/frame_buffer.h"

namespace {

using ::testing::HasSubstr;

// A 32 x 16 software target at 32 bits with a depth buffer and the span tables; every global the
// layer writes is put back afterwards.
class Mini3D : public ::testing::Test {
  protected:
    void SetUp() override {
        savedMMX_ = gHasMMX;
        gHasMMX = 1;
        setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
        CMini3D::init();
        CMini3D::setOpacity(1.0f);
        CMini3D::setColor(0xFFFFFF);
    }
    void TearDown() override {
        CMini3D::disableBlending();
        CMini3D::disableUserClip();
        CMini3D::setRenderMode(0xC0);
        CMini3D::shutdown();
        gHasMMX = savedMMX_;
        gRenderMode = 0;
        gBlendMode = 0;
        gGlobalOpacity = 255;
    }
    uint32_t pixel(int x, int y) const { return target_.pixel(x, y) & 0xFFFFFF; }
    // The covered pixels as rows of '#' and '.'.
    std::vector<std::string> picture(int width, int height) const {
        std::vector<std::string> rows;
        for (int y = 0; y < height; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x)
                row += pixel(x, y) ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    int covered() const {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                n += pixel(x, y) != 0;
        return n;
    }
    void wipe() { target_.fillColour(0); }
    // A camera at the origin looking along +z with the identity rotation and field of view 1 over the
    // whole target: world (x, y, z) lands at screen (14.5 x / z + 15.5, -13 y / z + 7.5).
    static void lookAlongZ() {
        CMini3D::setViewport(0, 0, 31, 15);
        CMini3D::setProjection(1.0f);
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        CMini3D::setCameraMatrix(identity);
    }

    CRasterTarget target_{32, 16, 32};

  private:
    int savedMMX_ = 0;
};

// The white texel shaded by a colour channel c gives (16 x 255 x ((c x 257 >> 1) >> 3)) >> 16: 255
// comes out 254, 0x20 comes out 0x1F.
TEST_F(Mini3D, FillRectCoversItsInclusiveCornersExactly) {
    CMini3D::fillRect(10, 10, 10, 10);
    EXPECT_EQ(covered(), 1);
    EXPECT_EQ(pixel(10, 10), 0xFEFEFEu);
    wipe();
    CMini3D::setColor(0x20C040);
    CMini3D::fillRect(1, 1, 3, 2);
    EXPECT_EQ(picture(5, 4), (std::vector<std::string>{".....", ".###.", ".###.", "....."}));
    EXPECT_EQ(pixel(2, 2), 0x1FBF3Fu);
}

TEST_F(Mini3D, VerticalLinesAreTwoColumnsWide) {
    CMini3D::drawVLine(10, 0, 5);
    EXPECT_EQ(covered(), 12);
    for (int y = 0; y <= 5; ++y) {
        EXPECT_NE(pixel(10, y), 0u) << y;
        EXPECT_NE(pixel(11, y), 0u) << y;
    }
    wipe();
    CMini3D::drawHLine(2, 3, 6);
    EXPECT_EQ(covered(), 5);
    wipe();
    CMini3D::drawRect(0, 0, 4, 3);
    EXPECT_EQ(picture(6, 4), (std::vector<std::string>{"######", "##..##", "##..##", "######"}));
}

TEST_F(Mini3D, ViewportCutsAndHides) {
    CMini3D::setViewport(4, 2, 8, 6);
    CMini3D::fillRect(0, 0, 2, 2); // wholly left of the viewport
    EXPECT_EQ(covered(), 0);
    CMini3D::fillRect(0, 0, 20, 3); // sticks out: cut at the inclusive edges
    EXPECT_EQ(covered(), 5 * 2);
    EXPECT_NE(pixel(4, 2), 0u);
    EXPECT_NE(pixel(8, 3), 0u);
    EXPECT_EQ(pixel(9, 3), 0u);
    // The whole target's corners are reached too.
    CMini3D::setViewport(0, 0, 31, 15);
    wipe();
    CMini3D::fillRect(-5, -5, 40, 40);
    EXPECT_EQ(covered(), 32 * 16);
}

TEST_F(Mini3D, ColourCarriesTheOpacityAndBlendingMixes) {
    CMini3D::setOpacity(0.5f);
    EXPECT_EQ(gGlobalOpacity, 127);
    CMini3D::setColor(0xFF0000);
    EXPECT_EQ(CMini3D::getColor(), 0x7FFF0000u);
    CMini3D::setColorARGB(0x40102030);
    EXPECT_FLOAT_EQ(CMini3D::getOpacity(), 0x40 / 255.0f);
    CMini3D::setOpacity(1.0f);
    CMini3D::setColor(0x0000FF);
    CMini3D::fillRect(5, 5, 5, 5); // blue 254
    CMini3D::setOpacity(0.5f);
    CMini3D::setColor(0xFF0000);
    CMini3D::enableBlending();
    CMini3D::fillRect(5, 5, 5, 5);
    CMini3D::disableBlending();
    // Alpha 127 x 257 rounds to the even 32638, a = 255 x 32638 >> 16 = 126: red (254 x 126) >> 8 = 125,
    // blue (254 x 129) >> 8 = 127.
    EXPECT_EQ(pixel(5, 5), 0x7D007Fu);
    // Additive blending keeps the destination whole.
    CMini3D::setBlendMode(1);
    CMini3D::enableBlending();
    CMini3D::fillRect(5, 5, 5, 5);
    CMini3D::setBlendMode(0);
    EXPECT_EQ(pixel(5, 5), 0xFA007Fu); // 125 + 125 red
}

TEST_F(Mini3D, DepthStepsNearerAndStopsAtTheNearValue) {
    CMini3D::flip();
    EXPECT_FLOAT_EQ(CMini3D::next2DDepth(), 2.99f);
    for (int i = 0; i < 250; ++i)
        CMini3D::next2DDepth();
    EXPECT_FLOAT_EQ(CMini3D::next2DDepth(), 1.0f);
    CMini3D::flip();
    EXPECT_FLOAT_EQ(CMini3D::next2DDepth(), 2.99f);
}

TEST_F(Mini3D, StateValuesAndTheirLimits) {
    CMini3D::setFieldOfView(36);
    EXPECT_FLOAT_EQ(CMini3D::getFieldOfView(), 2.0f / 18);
    // Nine pushes stand on the base; the tenth and a pop below the base are fatal.
    EXPECT_EQ(fatalTextOf([] {
                  for (int i = 0; i < 9; ++i)
                      CMini3D::pushCopy();
                  for (int i = 0; i < 9; ++i)
                      CMini3D::popTransform();
              }),
              "");
    EXPECT_THAT(fatalTextOf([] {
                    for (int i = 0; i < 10; ++i)
                        CMini3D::pushCopy();
                }),
                HasSubstr("Matrix unbalance"));
    while (fatalTextOf([] { CMini3D::popTransform(); }).empty()) {
    }
    EXPECT_THAT(fatalTextOf([] { CMini3D::popTransform(); }), HasSubstr("Matrix unbalance2"));
    // Mirror faces: 3000 triangles come back reversed, 3001 are fatal.
    std::vector<uint16_t> triples(3 * 3001);
    for (size_t i = 0; i < triples.size(); ++i)
        triples[i] = static_cast<uint16_t>(i);
    const uint16_t* mirrored = CMini3D::mirrorFaces(triples.data(), 3000);
    EXPECT_EQ(mirrored[0], 2);
    EXPECT_EQ(mirrored[2], 0);
    EXPECT_EQ(mirrored[3 * 2999], 3 * 2999 + 2);
    EXPECT_THAT(fatalTextOf([&] { CMini3D::mirrorFaces(triples.data(), 3001); }),
                HasSubstr("CMini3D::mirrorFaces - Too many of them!!!"));
    // Over 10000 vertices a software list is fatal.
    std::vector<SMini3DScreenVertex> many(10001);
    const uint16_t one[3] = {0, 1, 2};
    EXPECT_THAT(fatalTextOf([&] { CMini3D::polyList(many.data(), 10001, one, 1); }),
                HasSubstr("CMini3D::polyList - Too many verticies : 10001"));
    EXPECT_THAT(fatalTextOf([] { CMini3D::free32(nullptr); }),
                HasSubstr("CMini3D::free32 - NULL pointer being freed"));
    // The aligned block: a multiple of 32 strictly above the block start.
    void* block = CMini3D::allocVertexBuffer(3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
    const uint8_t distance = static_cast<uint8_t*>(block)[-1];
    EXPECT_TRUE(distance >= 1 && distance <= 32);
    CMini3D::free32(block);
}

// World triangles: the software road draws those wound clockwise on screen only, and a mask marks the
// same pixels the colour road covers.
TEST_F(Mini3D, WorldTrianglesAreCulledByWindingAndMaskTheirCoverage) {
    lookAlongZ();
    const SMini3DLitVertex vertices[3] = {{-1, -0.5f, 2, 0, 0xFF00FF00u, 0, 0, 0},
                                          {1, -0.5f, 2, 0, 0xFF00FF00u, 0, 0, 0},
                                          {0, 0.5f, 2, 0, 0xFF00FF00u, 0, 0, 0}};
    const uint16_t backward[3] = {0, 1, 2}, forward[3] = {0, 2, 1};
    CMini3D::polyList(vertices, 3, backward, 1);
    EXPECT_EQ(covered(), 0);
    CMini3D::polyList(vertices, 3, forward, 1);
    const int drawn = covered();
    EXPECT_GT(drawn, 40);
    EXPECT_EQ(pixel(15, 7), 0x00FE00u);
    std::vector<uint32_t> mask(32 * 16, 0);
    CMini3D::beginMask(32, 16, mask.data(), 0);
    CMini3D::polyList(vertices, 3, forward, 1);
    CMini3D::endMask();
    int marked = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint32_t m = mask[static_cast<size_t>(y) * 32 + x];
            EXPECT_TRUE(m == 0 || m == 0x80000000u);
            marked += m != 0;
            EXPECT_EQ(m != 0, pixel(x, y) != 0) << x << "," << y;
        }
    EXPECT_EQ(marked, drawn);
}

TEST_F(Mini3D, ClippingAndTheUserPlaneKeepTheInside) {
    lookAlongZ();
    // A triangle reaching far past the left edge is clipped at it; one wholly beyond it is dropped.
    const SMini3DLitVertex wide[6] = {
        {-20, -3, 2, 0, 0xFFFFFFFFu, 0, 0, 0},  {-20, 3, 2, 0, 0xFFFFFFFFu, 0, 0, 0},
        {1, 0, 2, 0, 0xFFFFFFFFu, 0, 0, 0},     {-9, 0, 2, 0, 0xFFFFFFFFu, 0, 0, 0},
        {-9, 0.1f, 2, 0, 0xFFFFFFFFu, 0, 0, 0}, {-8, 0, 2, 0, 0xFFFFFFFFu, 0, 0, 0}};
    const uint16_t both[6] = {0, 1, 2, 3, 4, 5};
    CMini3D::polyList(wide, 6, both, 2);
    EXPECT_GT(covered(), 20);
    EXPECT_NE(pixel(1, 7), 0u);
    EXPECT_EQ(pixel(0, 7), 0u); // the frustum's side stops a pixel inside the viewport
    // The user plane x > 0 keeps the right half of a centred quad.
    wipe();
    const SMini3DLitVertex quad[4] = {{-1, -0.5f, 2, 0, 0xFFFFFFFFu, 0, 0, 0},
                                      {-1, 0.5f, 2, 0, 0xFFFFFFFFu, 0, 0, 0},
                                      {1, 0.5f, 2, 0, 0xFFFFFFFFu, 0, 0, 0},
                                      {1, -0.5f, 2, 0, 0xFFFFFFFFu, 0, 0, 0}};
    const uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
    CMini3D::setUserClipPlane(1, 0, 0, 0);
    CMini3D::enableUserClip();
    CMini3D::polyList(quad, 4, faces, 2);
    CMini3D::disableUserClip();
    int left = 0, right = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            (x < 16 ? left : right) += pixel(x, y) != 0;
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 20);
}

// A full list of 10000 screen vertices that needs clipping draws whole: the batch has room of its own.
TEST_F(Mini3D, AFullListThatNeedsClippingDrawsWhole) {
    std::vector<SMini3DScreenVertex> vertices(10000,
                                              SMini3DScreenVertex{20, 3, 2, 0.5f, 0xFFFFFFFFu, 0, 0, 0});
    std::vector<uint16_t> triples;
    // 3332 small triangles at the right, then one reaching past the left edge.
    for (int t = 0; t < 3332; ++t) {
        vertices[3 * t] = {18, 1, 2, 0.5f, 0xFFFFFFFFu, 0, 0, 0};
        vertices[3 * t + 1] = {24, 1, 2, 0.5f, 0xFFFFFFFFu, 0, 0, 0};
        vertices[3 * t + 2] = {24, 6, 2, 0.5f, 0xFFFFFFFFu, 0, 0, 0};
        for (int k = 0; k < 3; ++k)
            triples.push_back(static_cast<uint16_t>(3 * t + k));
    }
    vertices[9996] = {-30, 8, 2, 0.5f, 0xFFFFFFFFu, 0, 0, 0};
    vertices[9997] = {8, 8, 2, 0.5f, 0xFFFFFFFFu, 0, 0, 0};
    vertices[9998] = {8, 12, 2, 0.5f, 0xFFFFFFFFu, 0, 0, 0};
    for (int k : {9996, 9997, 9998})
        triples.push_back(static_cast<uint16_t>(k));
    CMini3D::polyList(vertices.data(), 10000, triples.data(), 3333);
    EXPECT_NE(pixel(23, 4), 0u);
    EXPECT_NE(pixel(0, 9), 0u);
    EXPECT_NE(pixel(7, 10), 0u);
}

} // namespace
