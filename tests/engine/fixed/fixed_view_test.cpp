/*
 * Checks the fixed-point camera code from the sine table up to the projected vertex. Camera angles
 * and position fill gFixedView, the push calls stack object transforms, translations and windows
 * on top of it, and the projection turns camera coordinates into 16.16 screen positions through
 * ClipWindow's centre and scale. Expected values are worked out by hand with the same truncation
 * as the integer code, so most must match to the last bit. A full turn is 65536 angle units and
 * 65536 also stands for 1.0. The tests share these globals and depend on the fixture to set and
 * restore them.
 */
#include "engine/2d/buffer_ops.h"
#include "engine/fixed/fixed_view.h"
#include "engine/2d/display_list.h"
#include "wincore/display/frame_buffer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Saves and restores gFixedView, ClipWindow and the frame buffer size around each test.
// gRenderVertices is not restored, so a test has to fill a slot before it reads it.
class FixedView : public ::testing::Test {
  protected:
    void SetUp() override {
        initSinCosTables();
        saved = gFixedView;
        savedClip = ClipWindow;
        savedWidth = FrameBuffer.width, savedHeight = FrameBuffer.height;
        FrameBuffer.width = 640, FrameBuffer.height = 480; // the game's display mode
        // The edges are inclusive. 0 to 639 gives centre 320 and scale 319, and 0 to 479 gives
        // centre 240 and scale 239; the expected values below rest on these four numbers.
        setClipWindow(0, 0, 639, 479);
    }
    void TearDown() override {
        gFixedView = saved;
        ClipWindow = savedClip;
        FrameBuffer.width = savedWidth, FrameBuffer.height = savedHeight;
    }
    SFixedView saved;
    SClipWindow savedClip;
    int32_t savedWidth = 0, savedHeight = 0;
};

TEST_F(FixedView, SineCosineTable) {
    struct Case {
        int angle;
        int32_t sin, cos;
    } cases[] = {
        {0, 0, 65536},       {0x4000, 65536, 0}, {0x8000, 0, -65536}, {0xC000, -65536, 0},
        {0x10000, 0, 65536}, {0x80, 804, 65526}, // half way between entries 0 (0, 65536) and 1 (1608, 65516)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixedSin(c.angle), c.sin) << c.angle;
        EXPECT_EQ(fixedCos(c.angle), c.cos) << c.angle;
    }
    // The table has an entry every 256 units. A step of 97 is odd, so the samples fall at many
    // different fractions between two entries and test the interpolation, not just the entries.
    for (int a = 0; a < 65536; a += 97)
        EXPECT_NEAR(fixedSin(a) / 65536.0, std::sin(a * M_PI / 32768), 1e-4);
}

// The top bit marks a clipped vertex. Bit 0 is x > z, bit 1 x < -z, bit 2 y > z, bit 3 y < -z and
// bit 4 z <= 0. (300, -300, 200) breaks the first and fourth tests and gives 0x80000009, while a
// point exactly on a side, such as x = z = 200, still counts as inside.
TEST_F(FixedView, ProjectionClipWords) {
    struct Case {
        int32_t x, y, z;
        uint32_t word;
    } cases[] = {
        {0, 0, 0, 0x80000010u},        {0, 0, -5, 0x80000010u},    {300, 0, 200, 0x80000001u},
        {-300, 0, 200, 0x80000002u},   {0, 300, 200, 0x80000004u}, {0, -300, 200, 0x80000008u},
        {300, -300, 200, 0x80000009u}, {200, 200, 200, 0u},        {-200, -200, 200, 0u},
    };
    for (const Case& c : cases) {
        SRenderVertex v{};
        v.x = c.x, v.y = c.y, v.z = c.z;
        EXPECT_EQ(projectCameraVertex(v), c.word) << c.x << "," << c.y << "," << c.z;
        // A clipped vertex carries its clip word in screenX, so that field is a screen position
        // only when the word is 0.
        if (c.word) {
            EXPECT_EQ((uint32_t)v.screenX, c.word);
        }
    }
    SRenderVertex v{};
    v.x = 100, v.y = -50, v.z = 200;
    ASSERT_EQ(projectCameraVertex(v), 0u);
    EXPECT_EQ(v.inverseZ, 0x7FFFFFFF / 200);
    // x is 320 + 100 * 319 / 200 = 479.5. The y scale is negative because screen rows grow
    // downwards, so y = -50 lands below the centre at 240 + 50 * 239 / 200 = 299.75.
    EXPECT_EQ(v.screenX, (int32_t)((int64_t)100 * (319 << 16) / 200 + (320 << 16)));
    EXPECT_EQ(v.screenY, (int32_t)((int64_t)-50 * (-239 * 65536) / 200 + (240 << 16)));
}

TEST_F(FixedView, ViewMatrixAspectAndInverse) {
    setCameraAngles(0, 0, 0);
    // x scaled by the projection's aspect (65536 * 239 / 319 = 49100); x and y by the window's sides
    // 639 / 479 against 3 / 4 (g = 3 * 639 * 65536 / 479 / 4 = 65570): 49100 * 65570 / 65536 = 49125.
    const int32_t expected[9] = {49125, 0, 0, 0, 65570, 0, 0, 0, 65536};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(gFixedView.v[i], expected[i]) << i;
        EXPECT_EQ(gFixedView.savedV[i], expected[i]);
    }
    EXPECT_EQ(gFixedView.inverseV[0], 87429); // 65536 * 65536 / 49125
    EXPECT_EQ(gFixedView.inverseV[4], 65502); // 65536 * 65536 / 65570
    int32_t angles[3];
    getCameraAngles(angles);
    EXPECT_EQ(angles[0], 0);

    // A zoom of 2 halves columns 0 and 1: cos 45 degrees (46340) * 65570 / (2 * 65536) = 23182.
    gFixedView.zoom = 2 * 65536;
    // The middle angle turns columns 0 and 1 into each other, so v[4] takes the cosine while v[8]
    // stays at 1.0. The zoom leaves the depth row alone as well.
    setCameraAngles(0, 0x2000, 0);
    EXPECT_EQ(gFixedView.v[4], 23182);
    EXPECT_EQ(gFixedView.v[8], 65536);
}

TEST_F(FixedView, ObjectTransformPlacesTheObject) {
    setCameraPosition(100, 200, 300);
    int32_t pos[3];
    getCameraPosition(pos);
    EXPECT_EQ(pos[2], 300);
    // Written after setCameraPosition, so the transforms below work from this translation and not
    // from (100, 200, 300).
    gFixedView.t[0] = 1000, gFixedView.t[1] = -500, gFixedView.t[2] = 2000;
    setCameraAngles(0x1234, 0x3000, 0x0400);

    const int32_t p[3] = {5000, 700, -3000};
    int32_t before[3], after[3];
    worldToCamera(p, before);
    // After the push, worldToCamera takes object coordinates. The object's origin must therefore
    // land exactly where the world point p did before it.
    pushObjectTransform(0, 0, 0, p[0], p[1], p[2]);
    const int32_t origin[3] = {0, 0, 0};
    worldToCamera(origin, after);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after[i], before[i]);
    popMatrix();

    // A turned object: a point q of the object reaches the camera as V^T (R q + P - T).
    const int a = 0x0800, b = 0x5000, c = 0x1800;
    int32_t r[9];
    fixedRotation(a, b, c, r);
    const int32_t q[3] = {2560, -1280, 768};
    int32_t world[3];
    for (int i = 0; i < 3; ++i)
        world[i] = fm(r[i * 3], q[0]) + fm(r[i * 3 + 1], q[1]) + fm(r[i * 3 + 2], q[2]) + p[i];
    worldToCamera(world, before);
    pushObjectTransform(a, b, c, p[0], p[1], p[2]);
    worldToCamera(q, after);
    // The two routes round at different places: one shifts after turning q into the world and
    // again on the way to the camera, the other uses a matrix already multiplied together. A few
    // units of difference are expected.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(after[i], before[i], 4) << i;
    EXPECT_EQ(cameraDepth(q), after[2]);
    EXPECT_EQ(gFixedView.objectAngles[1], b);
    popMatrix();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(gFixedView.v[i], gFixedView.savedV[i]);

    // The offset is subtracted from the camera's translation, 1000 - 10 = 990. Since points have T
    // taken away from them, this moves what is drawn by +10.
    pushTranslation(10, 20, 30);
    EXPECT_EQ(gFixedView.t[0], 990);
    popTranslation();
    EXPECT_EQ(gFixedView.t[0], 1000);
    EXPECT_EQ(gFixedView.matrixDepth, 0);
}

// Compares scales and centres as well as edges, since a pop that brought back only the rectangle
// would still project wrongly.
bool sameClipWindow(const SClipWindow& a, const SClipWindow& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
           a.width == b.width && a.height == b.height && a.xScale == b.xScale && a.yScale == b.yScale &&
           a.xCentre == b.xCentre && a.yCentre == b.yCentre;
}

TEST_F(FixedView, WindowsNestAndRestoreTheClipWindow) {
    const SClipWindow full = ClipWindow;
    push3DWindow(100, 50, 200, 100);
    // The clip window (100, 50) to (300, 150): 201 x 101 pixels, halves 100 and 50.
    EXPECT_EQ(ClipWindow.left, 100);
    EXPECT_EQ(ClipWindow.right, 300);
    EXPECT_EQ(ClipWindow.bottom, 150);
    // Half of 201 is 100, so the centre is 100 + 100 = 200 and the scale one less, 99. Vertically
    // half of 101 is 50, giving centre 50 + 50 = 100 and scale -49.
    EXPECT_EQ(ClipWindow.xCentre, 200 << 16);
    EXPECT_EQ(ClipWindow.yCentre, 100 << 16);
    EXPECT_EQ(ClipWindow.xScale, 99 << 16);
    EXPECT_EQ(ClipWindow.yScale, -49 * 65536);
    const SClipWindow first = ClipWindow;
    gFixedView.zoom = 12345;
    setCameraPosition(1, 2, 3);
    // The inner window is placed in screen coordinates, not relative to the outer one: its right
    // edge is 64, not 164. Zoom starts again at 1.0, and the pop has to bring back the outer zoom
    // and camera position.
    push3DWindow(0, 0, 64, 64);
    EXPECT_EQ(gFixedView.zoom, 65536);
    EXPECT_EQ(ClipWindow.right, 64);
    setCameraPosition(7, 8, 9);
    pop3DWindow();
    EXPECT_EQ(gFixedView.zoom, 12345);
    EXPECT_TRUE(sameClipWindow(ClipWindow, first));
    int32_t pos[3];
    getCameraPosition(pos);
    EXPECT_EQ(pos[2], 3);
    pop3DWindow();
    EXPECT_TRUE(sameClipWindow(ClipWindow, full));
    EXPECT_EQ(gFixedView.windowDepth, 0);
}

// One projection: the fixed-point layer and the point transforms land every point on the same pixel,
// on an 800x600 window and after a 3D window was pushed and popped over it.
TEST_F(FixedView, OneProjectionForBothLayers) {
    FrameBuffer.width = 800, FrameBuffer.height = 600;
    setClipWindow(0, 0, 799, 599);
    const SClipWindow full = ClipWindow;
    push3DWindow(40, 30, 320, 200);
    pop3DWindow();
    EXPECT_TRUE(sameClipWindow(ClipWindow, full));
    // Indices 0, 4 and 8 are the diagonal, so this is the identity matrix. With a zero
    // translation, camera coordinates equal the point itself and all three routes start from the
    // same numbers.
    for (int i = 0; i < 9; ++i)
        gFixedView.v[i] = (i % 4 == 0) ? 65536 : 0;
    gFixedView.t[0] = gFixedView.t[1] = gFixedView.t[2] = 0;

    // The last y ends in B334 rather than B333 because the negative quotient is truncated toward
    // zero before the centre is added: -299 * 65536 * 700 / 1000 = -13716684.8 becomes -13716684,
    // and 300 * 65536 - 13716684 = 0x5AB334.
    struct Case {
        int32_t x, y, z;
        int32_t screenX, screenY; // 16.16
    } cases[] = {
        {0, 0, 512, 400 << 16, 300 << 16},
        {256, 0, 512, (599 << 16) + 32768, 300 << 16},  // 400 + 399 / 2
        {0, -256, 512, 400 << 16, (449 << 16) + 32768}, // 300 + 299 / 2
        {-1000, 700, 1000, 1 << 16, 0x5AB334},          // 400 - 399, 300 - 299 * 0.7 = 90.7
    };
    for (const Case& c : cases) {
        const int32_t p[3] = {c.x, c.y, c.z};
        SRenderVertex camera{};
        camera.x = c.x, camera.y = c.y, camera.z = c.z;
        ASSERT_EQ(projectCameraVertex(camera), 0u) << c.x;
        SRenderVertex transformed{};
        ASSERT_EQ(transformObjectPoint(&transformed, p), 0u);
        ASSERT_EQ(projectPointToVertex(7, p), 0u);
        for (const SRenderVertex* v : {&camera, &transformed, &gRenderVertices[7]}) {
            EXPECT_EQ(v->screenX, c.screenX) << c.x << "," << c.y;
            EXPECT_EQ(v->screenY, c.screenY) << c.x << "," << c.y;
            EXPECT_EQ(v->inverseZ, 0x7FFFFFFF / c.z);
        }
    }
}

// projectPointToVertex is the object-point transform: the three products are summed before the
// shift, so halves add up to a whole.
TEST_F(FixedView, PointToVertexRoundsAsTheObjectTransform) {
    for (int i = 0; i < 9; ++i)
        gFixedView.v[i] = (i % 4 == 0) ? 65536 : 0;
    // Camera x is summed down column 0, from elements 0, 3 and 6. Shifting each product by itself
    // would give 0 + 0 instead of 1.
    gFixedView.v[0] = gFixedView.v[3] = 0x8000;
    gFixedView.t[0] = gFixedView.t[1] = gFixedView.t[2] = 0;
    const int32_t p[3] = {1, 1, 1000};
    EXPECT_EQ(projectPointToVertex(3, p), 0u);
    EXPECT_EQ(gRenderVertices[3].x, 1); // (0x8000 + 0x8000) >> 16
    SRenderVertex v{};
    transformObjectPoint(&v, p);
    EXPECT_EQ(v.x, 1);
    // A clipped point answers its clip word: behind the eye, (0, 0, -5) is also past all four sides.
    const int32_t behind[3] = {0, 0, -5};
    // projectCameraVertex answers only 0x80000010 for the same point, so the two words agree on
    // being clipped but not on the side bits.
    EXPECT_EQ(projectPointToVertex(3, behind), 0x8000001Fu);
}

TEST_F(FixedView, StackFatals) {
    // Each death test runs in a child process, so the exit and the pushes made there leave this
    // process's stacks alone.
    EXPECT_EXIT(popMatrix(), ::testing::ExitedWithCode(1), "Matrix unbalance2");
    EXPECT_EXIT(popTranslation(), ::testing::ExitedWithCode(1), "Matrix unbalance4");
    EXPECT_EXIT(pop3DWindow(), ::testing::ExitedWithCode(1), "3D Window unbalance");
    const auto nest = [](auto push) {
        for (int i = 0; i < 9; ++i)
            push();
        // Printed only after nine pushes have returned, so finding it ahead of the fatal text
        // proves that the tenth push is the one refused.
        std::fprintf(stderr, "nine nested\n.*");
        push();
    };
    // The newline after the message keeps it from matching "Matrix unbalance2" or "Matrix
    // unbalance3".
    EXPECT_EXIT(nest([] { pushMatrix(); }), ::testing::ExitedWithCode(1),
                "nine nested\n.*Matrix unbalance\n");
    EXPECT_EXIT(nest([] { pushObjectTransform(1, 2, 3, 4, 5, 6); }), ::testing::ExitedWithCode(1),
                "nine nested\n.*Matrix unbalance\n");
    EXPECT_EXIT(nest([] { pushTranslation(1, 2, 3); }), ::testing::ExitedWithCode(1),
                "nine nested\n.*Matrix unbalance3");
    EXPECT_EXIT(nest([] { push3DWindow(0, 0, 100, 100); }), ::testing::ExitedWithCode(1),
                "nine nested\n.*Too many 3D windows");
}

// The six-step Newton routine the exact root replaced: right wherever its steps converge.
int64_t newtonIntSqrt(int64_t n) {
    // The + 2 keeps the first divisor above zero for small n. For 100 the steps go 2, 26, 14, 10
    // and stay there; for 100000000 six steps only get down to 11674, far from 10000.
    int64_t r = n / 200 + 2;
    for (int i = 0; i < 6; ++i)
        r = (n / r + r) / 2;
    return r;
}

TEST_F(FixedView, IntSqrtIsExact) {
    struct Case {
        int64_t n, root;
    } cases[] = {{1, 1},
                 {2, 1},
                 {3, 1},
                 {4, 2},
                 {99, 9},
                 {100, 10},
                 {100000000, 10000},
                 {2147483647, 46340},
                 {9223372036854775807LL, 3037000499LL}};
    for (const Case& c : cases)
        EXPECT_EQ(intSqrt(c.n), c.root) << c.n;
    for (int64_t n = 1; n < 200000; ++n) {
        const int64_t newton = newtonIntSqrt(n);
        // Compares only where the Newton result is the true floor. For n = 3 it swings between 1
        // and 2 and ends on 2, whose square is too large, so that n is skipped here.
        if (newton * newton <= n && (newton + 1) * (newton + 1) > n) {
            ASSERT_EQ(intSqrt(n), newton) << n;
        }
    }
    EXPECT_EXIT(intSqrt(0), ::testing::ExitedWithCode(1), "sqrt out of domain!");
    EXPECT_EXIT(intSqrt(-7), ::testing::ExitedWithCode(1), "sqrt out of domain!");
}

TEST_F(FixedView, NormalisingLengthsAndProjectedSize) {
    int32_t v[3] = {3000, 0, 4000};
    normalizeFixedVector(v);
    // Dividing before doubling loses the lowest bit: 3000 * 32767 / 5000 = 19660, doubled 39320,
    // where the FP variant gives 39321 for the same direction. A unit vector here has length
    // 65534, not 65536.
    EXPECT_EQ(v[0], 3000 * 0x7FFF / 5000 * 2);
    EXPECT_EQ(v[2], 4000 * 0x7FFF / 5000 * 2);
    int32_t big[3] = {65536, 0, 0}; // squares beyond 32 bits
    normalizeFixedVector(big);
    EXPECT_EQ(big[0], 65534);
    int32_t fp[3] = {3, 0, -4};
    normalizeFixedVectorFP(fp);
    EXPECT_EQ(fp[0], 39321);
    EXPECT_EQ(fp[2], -52428);
    int32_t zero[3] = {0, 0, 0};
    // A zero vector has to come back unchanged, although intSqrt itself exits on 0.
    normalizeFixedVectorFP(zero);
    EXPECT_EQ(zero[0], 0);

    const int32_t a[3] = {1, 2, 3}, b[3] = {4, 6, 3};
    EXPECT_EQ(fixedDistance(a, b), 5);
    const int32_t l[3] = {1, 1, 1};
    EXPECT_EQ(fixedLength(l), 1); // sqrt 3 truncated

    gFixedView.t[2] = -2560;           // the origin ten units in front
    EXPECT_EQ(projectedSize(256), 23); // 239 * 256 / 2560
    gFixedView.t[2] = 2560;
    EXPECT_EQ(projectedSize(256), -1);
}

TEST_F(FixedView, VertexSlots) {
    const int32_t p[3] = {0, 0, 2560};
    EXPECT_EQ(projectPointToVertex(5, p), 0u);
    EXPECT_EQ(gRenderVertices[5].screenX, 320 << 16);
    gRenderVertices[6] = gRenderVertices[5];
    gRenderVertices[6].x = 5000;
    EXPECT_EQ(projectVertex(6), 0x80000001u);
    // projectVertex has just left a clip word in screenX, which is negative as a signed number. A
    // value right of the centre shows that it was replaced by a real position.
    projectVertexUnclipped(6);
    EXPECT_GT(gRenderVertices[6].screenX, 320 << 16);
    EXPECT_EQ(projectPointToVertex(-1, p), 0x80000010u); // outside the table: ignored
    EXPECT_EQ(projectVertex(GLOBAL_VERTEX_COUNT), 0x80000010u);
}

} // namespace
