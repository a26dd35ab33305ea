/*
 * Runs small hand-built display lists through the interpreter and checks what they leave in the
 * renderer's globals (render and depth mode, colour, opacity, texture coordinates, polygon count)
 * and the value the run returns. The fixture writes five screen-space vertices straight into the
 * vertex table, and the records refer to them by slot, so the lists need no vertex records. It
 * also saves the globals it changes and restores them after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/ruru_writer.h"

namespace {

// Fills a slot as if it were already projected: screen positions are 16.16 fixed point, so x = 40
// is stored as 0x280000. The inverse depth grows as the vertex comes nearer, 2147483 at z = 1000
// and 2386092 at z = 900; z must not be zero. Fields not set here are cleared, so nothing carries
// over from an earlier test.
void putVertex(int slot, int x, int y, int32_t z) {
    SRenderVertex& v = gRenderVertices[slot];
    v = {};
    v.z = z;
    v.inverseZ = 0x7FFFFFFF / z;
    v.screenX = x << 16;
    v.screenY = y << 16;
    v.shade = 256 + 2048;
}

class Interpreter : public ::testing::Test {
  protected:
    // Member initialisers run before SetUp, so the target exists and the globals are copied before
    // init3D and setCullMode touch them.
    CRasterTarget target{64, 48, 32};
    int32_t savedCull = gCullMode;
    int32_t savedOpacity = gGlobalOpacity;
    int32_t savedColour = gCurrentColour;
    uint32_t savedColor = gColor;
    void SetUp() override {
        init3D();
        selectWhiteTexture();
        setCullMode(1); // plane tests pass: the vertices are placed by hand
        putVertex(0, 4, 4, 1000);
        putVertex(1, 40, 6, 1200);
        putVertex(2, 20, 40, 1400);
        putVertex(3, 2, 30, 900);
        putVertex(4, 50, 30, 900);
    }
    void TearDown() override {
        close3D();
        setCullMode(savedCull);
        gGlobalOpacity = savedOpacity;
        gCurrentColour = savedColour;
        gColor = savedColor;
        gAccelerated = 0;
    }
    // Appends a zero word, the end record at which a run stops and returns 0. Without it the
    // interpreter would read on past the vector.
    static std::vector<uint8_t> list(const CRuruWriter& w) {
        std::vector<uint8_t> bytes = w.bytes();
        const uint8_t end[4] = {};
        bytes.insert(bytes.end(), end, end + 4);
        return bytes;
    }
};

TEST_F(Interpreter, DrawingOpcodesSetTheirModes) {
    const std::vector<SFaceCorner> corners = {{0, 0, 0}, {1, 0x10000, 0}, {2, 0x10000, 0x10000}};
    struct {
        int opcode;
        bool face;
        RenderMode mode;
        int32_t depth;
    } cases[] = {
        {8, false, 0x05, 4},   {21, false, 0x01, 2},  {27, false, 0xC4, 1},  {42, false, 0xC5, 1},
        {26, false, 0xD9, 1},  {35, false, 0xD1, 3},  {5, false, 0x10, 0},   {25, false, 0xD0, 1},
        {15, false, 0x03, 0},  {36, false, 0x20D, 0}, {37, false, 0x20D, 5}, {63, false, 0x267, 1},
        {14, true, 0x01, 2},   {24, true, 0xD9, 1},   {41, true, 0xC5, 1},   {34, true, 0xD1, 3},
        {52, true, 0xC1, 1},   {51, true, 0xC3, 1},   {65, true, 0x1E7, 1},  {58, false, 0x20D, 0},
        {59, false, 0x20D, 5},
    };
    for (const auto& c : cases) {
        // Neither value is expected by a case in the table, so a record that fails to set its
        // modes cannot pass on what the previous case left.
        gRenderMode = 0;
        gDepthMode = -1;
        const auto bytes = c.face ? list(CRuruWriter().face(c.opcode, corners))
                                  : list(CRuruWriter().poly(c.opcode, {0, 1, 2}));
        EXPECT_EQ(runDisplayList(bytes.data()), 0) << c.opcode;
        EXPECT_EQ(gRenderMode, c.mode) << c.opcode;
        EXPECT_EQ(gDepthMode, c.depth) << c.opcode;
    }
    // Translucent kinds add 0x20 below full opacity.
    setShadeLevel(0x8000);
    // 0x8000 is about half opacity, so opcode 62 gives 0x33, which is 0x13 with the 0x20 added.
    const auto bytes = list(CRuruWriter().face(62, corners));
    runDisplayList(bytes.data());
    EXPECT_EQ(gRenderMode, 0x33u);
    setShadeLevel(0xFFFF);
}

TEST_F(Interpreter, Opcode17ClampsUToTheTextureInSoftwareAndAccelerated) {
    // The three u values are 300, 0 and 0 in 16.16. In software 300 comes down to just under 255
    // and 0 goes up to 1.0; accelerated, the upper limit is one texel lower.
    const auto bytes = list(CRuruWriter().face(17, {{0, 300 << 16, 0}, {1, 0, 0}, {2, 0, 0}}));
    runDisplayList(bytes.data());
    EXPECT_EQ(gRenderVertices[0].u, 0xFEFFFF); // 254.99
    EXPECT_EQ(gRenderVertices[1].u, 0x10000);
    gAccelerated = 1;
    executeRecord(bytes.data(), nullptr);
    gAccelerated = 0;
    EXPECT_EQ(gRenderVertices[0].u, 0xFDFFFF); // 253.99
}

TEST_F(Interpreter, PolylineColoursComeFromThePaletteTableOrTheNegatedColour) {
    // A negative colour is used with its sign removed, so -200 gives 200, while 3, 15 and 0 become
    // 4, 253 and 255.
    const struct {
        int32_t colour;
        uint32_t expected;
    } cases[] = {{3, 4}, {-200, 200}, {15, 253}, {0, 255}, {40, 40}};
    for (const auto& c : cases) {
        const auto bytes = list(CRuruWriter().colour(c.colour).polyline({0, 1}));
        runDisplayList(bytes.data());
        EXPECT_EQ(gColor, c.expected) << c.colour;
    }
}

TEST_F(Interpreter, Opcode40EndsTheRunAndUnknownOpcodesStopIt) {
    // The polygon of opcode 40 is still drawn, which the render mode shows, but the run then
    // returns 40 instead of going on to the next record.
    const auto ended = list(CRuruWriter().poly(40, {0, 1, 2}).opacity(0x4000));
    setShadeLevel(0xFFFF);
    EXPECT_EQ(runDisplayList(ended.data()), 40);
    EXPECT_EQ(gRenderMode, 0x01u);
    EXPECT_EQ(gGlobalOpacity, 255); // the opacity record after it did not run
    // The first opacity record takes effect, 0x4000 / 256 = 64; the one after the unknown word 70
    // would have made it 0.
    const auto stopped = list(CRuruWriter().opacity(0x4000).word(70).opacity(0));
    EXPECT_EQ(runDisplayList(stopped.data()), 70);
    EXPECT_EQ(gGlobalOpacity, 64);
    int stop = 0;
    // An opacity record is two words, so byte 8 is where word 70 starts. Run singly, it gives no
    // next record and reports its opcode through the stop pointer.
    EXPECT_EQ(executeRecord(stopped.data() + 8, &stop), nullptr);
    EXPECT_EQ(stop, 70);
    setShadeLevel(0xFFFF);
}

TEST_F(Interpreter, ARecordOfMoreVerticesThanTheIndexListDrawsNothing) {
    // 25 indices are too many. The record is passed over without setting a mode, so the marker
    // value stays, and the run still reaches the end word and returns 0.
    std::vector<int32_t> many(25, 0);
    const auto bytes = list(CRuruWriter().poly(27, many));
    gRenderMode = 0x5A5A;
    EXPECT_EQ(runDisplayList(bytes.data()), 0);
    EXPECT_EQ(gRenderMode, 0x5A5Au);
}

TEST_F(Interpreter, TranslucentFacesWaitAndDrawFarToNear) {
    beginTranslucentList();
    const auto near = list(CRuruWriter().face(65, {{3, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
    const auto far = list(CRuruWriter().face(65, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {4, 0, 0}}));
    const auto five = list(CRuruWriter().face(65, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {4, 0, 0}, {3, 0, 0}}));
    // The count rises when polygons are drawn, so an unchanged count shows that the three- and
    // four-vertex faces are being held.
    const int32_t before = gPolygonCount;
    runDisplayList(near.data());
    runDisplayList(far.data());
    EXPECT_EQ(gPolygonCount, before); // held for the flush
    runDisplayList(five.data());
    EXPECT_GT(gPolygonCount, before); // five vertices: drawn at once
    flushTranslucentList();
    EXPECT_EQ(gBlendMode, 0);
}

TEST_F(Interpreter, FatalOpcodesAndTheFaceListsUnknownPrimitive) {
    // While this is in scope a fatal error arrives as an exception, so reaching ADD_FAILURE means
    // that the interpreter accepted the record. The texts are compared exactly, which keeps "Old
    // func" and "old func" apart.
    ScopedFatalThrow fatal;
    const struct {
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {list(CRuruWriter().word(19)), "Bad RURU struct"},
        {list(CRuruWriter().word(9)), "Old func"},
        {list(CRuruWriter().marker()), "old func"},
        {list(CRuruWriter().word(16)), "Old func : 16"},
        {list(CRuruWriter().word(38)), "modelStruct not supported"},
    };
    for (const auto& c : cases) {
        try {
            runDisplayList(c.bytes.data());
            ADD_FAILURE() << c.text;
        } catch (const FatalErrorException& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    // Opcode 5 draws in a display list, but the face list does not take it and stops with its
    // number.
    const auto faces = list(CRuruWriter().poly(5, {0, 1, 2}));
    try {
        renderFaceList(faces.data());
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "Unknown primitive : 5");
    }
}

} // namespace
