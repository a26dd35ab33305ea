/*
 * Draws the sky as a dome of textured quads around the world grid and, separately, steers an orbit
 * camera from the keyboard. drawSky first has setSkyBounds derive gSkyCentre and gSkyRadius, which
 * skyVertexPoint then reads, so the bounds must be set before a vertex is built. Vertices go into
 * the shared gRenderVertices slots and drawFace refers to them by slot number. For the camera,
 * handleKeys changes the values and limits them, and apply computes the view from the target,
 * angles, pan and distance.
 */
#include "core/camera/sky.h"

#include <cmath>
#include <cstring>

#include "core/base/game_state.h"
#include "core/camera/camera.h"
#include "core/math/matrix.h"
#include "core/path/world_grid.h"
#include "engine/2d/buffer_ops.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/renderer.h"
#include "wincore/input.h"

SSky gSky;
CVector gSkyCentre{0.0f, 0.0f, 0.0f};
float gSkyRadius = 5.0f;
SOrbitCamera gOrbitCamera;

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kSkyMode = 0x2C5;

void shadeVertex(int slot, int32_t shade) {
    SRenderVertex& v = gRenderVertices[slot];
    v.shade = v.green = v.blue = shade;
    v.fog = 0;
}

// The record is six header words followed by slot, u and v for each corner, so corner 2 fills
// words 12, 13 and 14. The slots must hold transformed vertices before the call.
int drawFace(const int (&slots)[4], const int32_t (&u)[4], const int32_t (&v)[4]) {
    int32_t words[6 + 12] = {0, 4};
    for (int i = 0; i < 4; ++i) {
        words[6 + 3 * i] = slots[i];
        words[7 + 3 * i] = u[i];
        words[8 + 3 * i] = v[i];
    }
    return gRenderer->texturedFace(reinterpret_cast<const SFaceRecord*>(words), kSkyMode);
}
} // namespace

STextureHandle SSky::makeTexture(const char* name) {
    STextureHandle h;
    std::strncpy(h.name, name, sizeof h.name - 1);
    return h;
}

// The centre lies on the floor of the box, so the height counts in full while width and depth
// count by half. A box 100 wide, 20 high and 60 deep gives extents 50, 20 and 30 and a radius of
// 70.7.
void setSkyBounds(const CVector& lo, const CVector& hi) {
    gSkyCentre = {(lo.x + hi.x) * 0.5f, lo.y, (lo.z + hi.z) * 0.5f};
    float r = 0.0f;
    for (float extent : {(hi.x - lo.x) * 0.5f, hi.y - lo.y, (hi.z - lo.z) * 0.5f})
        if (extent > r) r = extent;
    gSkyRadius = 1.414f * r;
}

void skyVertexPoint(const SSky& sky, int ring, int step, int32_t out[3]) {
    const double azimuth = ring * kPi / 8.0 + sky.rotation;
    // Step 0 sits at 1.125 degrees, just above the level of the centre; the later steps are 22.5
    // degrees apart, up to 67.5 at step 3.
    const double elevation = step == 0 ? kPi / 160.0 : step * kPi / 8.0;
    const double r = 256.0 * gSkyRadius;
    out[0] = static_cast<int32_t>(r * std::sin(azimuth) * std::cos(elevation));
    out[1] = static_cast<int32_t>(r * std::sin(elevation));
    out[2] = static_cast<int32_t>(r * std::cos(azimuth) * std::cos(elevation));
}

void skyVertex(const SSky& sky, int ring, int step, int slot) {
    int32_t p[3];
    skyVertexPoint(sky, ring, step, p);
    transformObjectPoint(&gRenderVertices[slot], p);
    shadeVertex(slot, sky.shade);
}

void drawSky(SSky* sky, const char* name, int32_t shade) {
    // strncpy writes no terminator when the name fills the field, so the last byte is set by hand;
    // a longer name is cut.
    std::strncpy(sky->texture.name, name, sizeof sky->texture.name - 1);
    sky->texture.name[sizeof sky->texture.name - 1] = 0;
    sky->shade = shade;
    setSkyBounds(gWorldGrid.getMinCorner(), gWorldGrid.getMaxCorner());
    gRenderer->setObjectPosition(gSkyCentre.x, gSkyCentre.y, gSkyCentre.z);
    // Dome points are relative to the centre: the eye in that frame is the camera's position minus it.
    pushMatrix();
    for (int i = 0; i < 3; ++i)
        gFixedView.t[i] = gFixedView.cameraPos[i] - gObjectPosition[i];
    CVR::texture(&sky->texture);
    // The cap is a flat square at the full height of the dome. Its half side is about 0.556 of the
    // radius against 0.383 for the top ring, so it overlaps the hole left there. A radius of 5
    // gives a = 711 and t = 1280.
    const int32_t a = static_cast<int32_t>(256.0 * std::sin(3.0 * kPi / 16.0) * gSkyRadius);
    const int32_t t = static_cast<int32_t>(256.0 * gSkyRadius);
    const int32_t cap[4][3] = {{a, t, a}, {-a, t, a}, {-a, t, -a}, {a, t, -a}};
    for (int i = 0; i < 4; ++i) {
        transformObjectPoint(&gRenderVertices[i], cap[i]);
        shadeVertex(i, shade);
    }
    const int32_t eight = 8 << 16;
    // The cap borrows slots 0 to 3, so its face has to be drawn before the loop below refills
    // them. Its corners share texel (8, 8), which gives it one flat colour.
    drawFace({0, 1, 2, 3}, {eight, eight, eight, eight}, {eight, eight, eight, eight});
    // Ring 16 repeats the place of ring 0, so the last column can use base + 4 like the others
    // without wrapping its index.
    for (int j = 0; j <= 16; ++j)
        for (int k = 0; k < 4; ++k)
            skyVertex(*sky, j, k, 4 * j + k);
    for (int j = 0; j < 16; ++j)
        for (int k = 0; k < 3; ++k) {
            const int base = 4 * j + k;
            // u advances 64 texels a column and starts over every four: column 3 runs from 192 to
            // 256, column 4 from 0. v falls from just under 256 at the horizon to just under 64 at
            // the top row.
            const int32_t u0 = ((j * 64) % 256) << 16, u1 = u0 + (64 << 16);
            const int32_t v0 = 0xFFFFFF - k * 0x400000, v1 = 0xFFFFFF - (k + 1) * 0x400000;
            drawFace({base, base + 1, base + 5, base + 4}, {u0, u0, u1, u1}, {v0, v1, v1, v0});
        }
    popMatrix();
}

void SOrbitCamera::reset(int flags) {
    if (flags & 1) pitch = homePitch;
    if (flags & 2) yaw = homeYaw;
    if (flags & 4) distance = homeDistance;
    if (flags & 8) panX = homePanX, panY = homePanY;
    if (flags & 16) zoom = homeZoom;
}

// Yaw is brought back by one turn per call, so 3.2 becomes about -3.083. Pitch stops at straight
// up or down, and distance stays positive so that the eye cannot pass through the target.
void SOrbitCamera::limit() {
    const float pi = static_cast<float>(kPi);
    if (yaw < -pi) yaw += 2.0f * pi;
    if (yaw > pi) yaw -= 2.0f * pi;
    if (pitch < -pi / 2) pitch = -pi / 2;
    if (pitch > pi / 2) pitch = pi / 2;
    if (distance < 0.1f) distance = 0.1f;
    if (distance > 10000.0f) distance = 10000.0f;
    if (zoom < 0.01f) zoom = 0.01f;
    if (zoom > 100.0f) zoom = 100.0f;
}

void SOrbitCamera::handleKeys(int flags) {
    CKeyState& keys = *gKeyState;
    const float a = keys.isDown(0x38) ? 0.05f : keys.isDown(0x2A) ? 4.0f : 1.0f;
    const float s = a * gGameState->frameTime;
    const float angleStep = static_cast<float>(kPi) * s;
    // Steps grow with the distance: at 12 the eye closes in by 18 units per unit of frameTime. The
    // floor of 1 keeps the keys effective close to the target.
    const float distanceStep = s * std::fmax(1.0f, 1.5f * distance);
    const float panStep = s * std::fmax(1.0f, distance);
    const float zoomFactor = 1.1f * a;
    if (flags & 2) {
        if (keys.isDown(0x52) || keys.isDown(0x35)) yaw += angleStep;
        if (keys.isDown(0x53) || keys.isDown(0x37)) yaw -= angleStep;
    }
    if (flags & 1) {
        if (keys.isDown(0x4A)) pitch += angleStep;
        if (keys.isDown(0x4E)) pitch -= angleStep;
    }
    if (flags & 8) {
        if (keys.isDown(0x4B)) panX -= panStep;
        if (keys.isDown(0x4D)) panX += panStep;
        if (keys.isDown(0x10)) panY += panStep;
        if (keys.isDown(0x1E)) panY -= panStep;
    }
    if (flags & 4) {
        if (keys.isDown(0x48)) distance -= distanceStep;
        if (keys.isDown(0x50)) distance += distanceStep;
    }
    if (flags & 16) {
        if (keys.wasPressed(0x0D)) zoom /= zoomFactor;
        if (keys.wasPressed(0x0C)) zoom *= zoomFactor;
    }
    if (keys.wasPressed(0x4C)) reset(flags);
    limit();
}

void SOrbitCamera::apply() {
    gRenderer->setFieldOfView(28.0f);
    CMatrix m;
    const CVector angles(pitch, yaw, 0.0f);
    m.fromEulerAngles(angles);
    // The offset is turned by the same angles as the view, so pan slides the eye sideways or up
    // without changing where it faces.
    const CVector eye = target + m.transform(CVector(panX, panY, -distance));
    setRendererCameraPosition(eye);
    setRendererCameraOrientation(angles);
}
