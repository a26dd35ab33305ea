// The drawing-time members of CBoundingBox3D (core/math/bounding_box.h): visibility against the view,
// the camera's fog and the shadow-map light, projected size and the debug drawing.
#include "core/math/bounding_box.h"

#include "core/camera/camera.h"
#include "core/camera/fog.h"
#include "core/camera/light_buffer.h"
#include "core/set/set.h"
#include "engine/2d/display_list.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Face order -x, +x, -y, +y, -z, +z with their corners.
constexpr int kFaceCorners[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                    {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};

float axis(const CVector& v, int a) {
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

// Outward unit normal times 65536 and the plane's distance (n . p for points on it) in 1/256 units.
SPolyPrefix facePlane(const CBoundingBox3D& box, int face) {
    SPolyPrefix plane{0, 0, {0, 0, 0}, 0};
    // Faces come in axis pairs with the odd one on the maximum side: face 3 is +y, so its normal
    // is (0, 65536, 0), and a max.y of 2.5 gives distance 640.
    const int a = face / 2;
    const bool positive = face & 1;
    plane.normal[a] = positive ? 65536 : -65536;
    // On a minimum face the normal points down the axis, so n . p is minus the coordinate: min.y =
    // -1 gives +1, stored as 256.
    const double d = positive ? axis(box.max, a) : -(double)axis(box.min, a);
    plane.distance = (int32_t)std::lrint(d * 256.0);
    return plane;
}

void cornersFixed(const CBoundingBox3D& box, int32_t out[8][3]) {
    for (int i = 0; i < 8; ++i)
        box.getCorner(i).toFixed(out[i]);
}

} // namespace

// Projects the corners into vertex slots 0 to 7, overwriting them, rejects a box beyond one side
// of the view, then looks for a camera-facing face that can be seen. What survives is tested
// against the masked light in shadow mode, and against fog otherwise.
bool CBoundingBox3D::isVisible(bool skipLightTest) const {
    SRenderVertex* table = gRenderVertices;
    int32_t corners[8][3];
    cornersFixed(*this, corners);
    bool allOutside = true, anyOutside = false;
    uint32_t sharedBits = 0xFF;
    for (int i = 0; i < 8; ++i) {
        projectPointToVertex(i, corners[i]);
        const uint32_t word = (uint32_t)table[i].screenX;
        const bool outside = word & kClipOutside;
        allOutside &= outside;
        anyOutside |= outside;
        sharedBits &= word;
    }
    // Corners that are all outside but on different sides may still span the view, so rejection
    // also needs a bit that all eight words share.
    if (allOutside && (sharedBits & 0xFF)) return false;

    gRenderer->setClipping(anyOutside);
    gRenderer->setPlaneCulling(0);
    bool visible = true; // when no face faces the camera
    for (int face = 0; face < 6; ++face) {
        const SPolyPrefix plane = facePlane(*this, face);
        if (!facePlaneVisible(&plane)) continue;
        if (isQuadVisible(kFaceCorners[face])) {
            visible = true;
            break;
        }
        // A facing face that fails turns the default into false, but a later face can still turn
        // it back: one visible face is enough.
        visible = false;
    }
    gRenderer->setClipping(1);
    gRenderer->setPlaneCulling(1);
    if (!visible) return false;

    if (gShadowMode) {
        if (skipLightTest) return true;
        // The screen rectangle of the corners, from an inverted start; a corner off the side of the
        // view widens it to the projection edge on that side.
        const int64_t cx = ClipWindow.xCentre, cy = ClipWindow.yCentre, sx = ClipWindow.xScale,
                      sy = ClipWindow.yScale;
        int64_t left = cx + std::abs(sx), right = cx - std::abs(sx);
        int64_t top = cy + std::abs(sy), bottom = cy - std::abs(sy);
        const auto growX = [&](int64_t x) { left = std::min(left, x), right = std::max(right, x); };
        const auto growY = [&](int64_t y) { top = std::min(top, y), bottom = std::max(bottom, y); };
        for (int i = 0; i < 8; ++i) {
            const SRenderVertex& v = table[i];
            if (!isOutside(v)) {
                growX(v.screenX), growY(v.screenY);
                continue;
            }
            const int64_t x = v.x, y = v.y, z = v.z;
            // This holds only for z > 0, so the division cannot hit zero. A corner behind the
            // camera can take both branches below: z = -5 and x = 0 satisfy x >= z and x <= -z,
            // which widens the rectangle to both edges.
            if (-z < x && x < z) {
                growX(x * sx / z + cx);
            } else {
                if (x >= z) growX(cx + sx);
                if (x <= -z) growX(cx - sx);
            }
            if (-z < y && y < z) {
                growY(y * sy / z + cy);
            } else {
                if (y >= z) growY(cy + sy);
                if (y <= -z) growY(cy - sy);
            }
        }
        // Screen values carry 16 fraction bits, dropped here for whole pixels; without a masked
        // light the box counts as lit.
        return !gMaskedLight || gMaskedLight->isRectLit((int)(left >> 16), (int)(right >> 16),
                                                        (int)(top >> 16), (int)(bottom >> 16));
    }

    if (gCurrentCamera && gFogGrid.densityScale != 0) {
        const CVector centre = (min + max) * 0.5f;
        int32_t origin[3];
        std::memcpy(origin, gObjectPosition, sizeof origin);
        // The object position is in 1/256 units and the box centre in whole ones: 512 and 1.5 add
        // up to 3.5.
        const CVector world(origin[0] / 256.0f + centre.x, origin[1] / 256.0f + centre.y,
                            origin[2] / 256.0f + centre.z);
        gCurrentCamera->setObjectFog(&world, 0);
        if (gObjectFog > 65000) return false;
    } else {
        // Clears the fog value an earlier object may have left behind.
        gObjectFog = 0;
    }
    return true;
}

float CBoundingBox3D::screenSize() const {
    constexpr int kScratchSlot = 19999;
    int32_t c[3];
    ((min + max) * 0.5f).toFixed(c);
    projectPointToVertex(kScratchSlot, c);
    // z is in 1/256 units: a box 2 high at z = 2560 is 10 units away, giving 0.2 before the view
    // scale. A centre at or behind the camera, or a zoom of 0, answers 99999 without reaching the
    // division.
    const int32_t z = gRenderVertices[kScratchSlot].z;
    if (z <= 0) return 99999.0f;
    if (gFixedView.zoom == 0) return 99999.0f;
    return std::fabs((max.y - min.y) / (z / 256.0f) * (float)ClipWindow.yScale / (float)gFixedView.zoom);
}

void CBoundingBox3D::draw() const {
    static constexpr int32_t kCornerColours[8][3] = {
        {0x7FFF, 0, 0},      {0, 0x7FFF, 0},      {0, 0, 0x7FFF},           {0x7FFF, 0x7FFF, 0},
        {0, 0x7FFF, 0x7FFF}, {0x7FFF, 0, 0x7FFF}, {0x7FFF, 0x7FFF, 0x7FFF}, {0, 0, 0},
    };
    int32_t corners[8][3];
    cornersFixed(*this, corners);
    gSet->rotateVerticies(8, corners);
    SRenderVertex* table = gRenderVertices;
    if (!gShadowMode) {
        for (int i = 0; i < 8; ++i) {
            table[i].shade = kCornerColours[i][0];
            table[i].green = kCornerColours[i][1];
            table[i].blue = kCornerColours[i][2];
        }
    }
    gRenderer->setScreenSpaceCulling(0);
    for (int face = 0; face < 6; ++face) {
        const SPolyPrefix plane = facePlane(*this, face);
        // The drawing call takes the plane as four plain words, normal first and distance last.
        const int32_t words[4] = {plane.normal[0], plane.normal[1], plane.normal[2], plane.distance};
        drawTexturedSlots(4, kFaceCorners[face], words, 708);
    }
}
