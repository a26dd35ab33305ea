/*
 * Builds a flat mesh in actor space once at set-up and afterwards moves the actor's height, not
 * the mesh. Each frame the mission events steer a small state machine whose param, 0 to 1, sets
 * that height, while a separate clock steps the texture. Drawing and the laser test both read the
 * same vertices and faces, so setup must have run before either. A later change of size, patchSize
 * or roundFlag shows in the mesh after another setup.
 */
#include "core/items/water_actor.h"

#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/event/event_list.h"
#include "core/path/triangle.h"
#include "core/set/set.h"
#include "core/set/water.h"
#include "engine/render/renderer.h"

#include <cmath>

IMPLEMENT_ACTOR_TYPE(CWaterActor, CVantorActor, 6)

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int32_t kTranslucentMode = 0x267;
constexpr int32_t kOpaqueLimit = 0xFDE9;

int32_t texels(float t) {
    return static_cast<int32_t>(t * 65536);
}

} // namespace

CWaterActor::CWaterActor() {
    drawFirstPass = 0;
    drawSecondPass = 1;
}

void CWaterActor::setup() {
    CVantorActor::setup();
    // The placed height belongs to the current param, so the base is worked back from it: y 12,
    // heightDelta 4 and param 0.5 give base 10, and process puts the water back at 12.
    baseHeight = position.y - heightDelta * param;
    if (roundFlag)
        buildRound();
    else
        buildGrid();
    for (int i = 0; i < vertexCount; ++i)
        vertices[i].world = localToWorld(vertices[i].local);
    frame = 0;
    frameClock = 0;
}

void CWaterActor::buildRound() {
    for (int k = 0; k < kWaterRimVertices; ++k) {
        const float a = 2 * kPi * static_cast<float>(k) / kWaterRimVertices;
        SWaterVertex& w = vertices[k];
        w.local = CVector(0.707f * size.x * std::cos(a), 0, 0.707f * size.z * std::sin(a));
        w.u = texels(128 + 128 * (w.local.x / size.x));
        w.v = texels(128 + 128 * (w.local.z / size.z));
    }
    vertices[kWaterRimVertices] = SWaterVertex{CVector(0, 0, 0), CVector(0, 0, 0), 0, 0};
    vertexCount = kWaterRimVertices + 1;
    faceCount = kWaterRimVertices;
    for (int k = 0; k < kWaterRimVertices; ++k) {
        SWaterFace& f = faces[k];
        f = SWaterFace{};
        f.prefix.opcode = 41;
        f.prefix.count = 3;
        // The centre is vertex 32, after the rim, and the remainder closes the fan: the last face
        // joins rim vertex 31 to 0.
        const int corner[3] = {kWaterRimVertices, k, (k + 1) % kWaterRimVertices};
        for (int c = 0; c < 3; ++c)
            f.corners[c] = {corner[c], vertices[corner[c]].u, vertices[corner[c]].v};
    }
}

void CWaterActor::buildGrid() {
    if (!(patchSize > 0.0f)) {
        if (gConsole) gConsole->printf("%s: patchSize %f is not positive: using 1.0\n", name, patchSize);
        patchSize = 1.0f;
    }
    // Whole cells that fit, at least 1. The cap of 1000000 keeps the conversion to int in range,
    // and the vertex count below is multiplied in 64 bits.
    auto cells = [](float extent, float step) {
        const float n = std::trunc(extent / step);
        return n >= 1.0f ? (n < 1e6f ? static_cast<int>(n) : 1000000) : 1;
    };
    int n = cells(size.x, patchSize), m = cells(size.z, patchSize);
    // Coarsens until the vertices fit: 100 by 100 with patch 1 needs 10201, patch 2 needs 2601,
    // patch 4 needs 676. The faces, two a cell, then number under 2000 too. The changed patchSize
    // is what archive saves.
    while (static_cast<int64_t>(n + 1) * (m + 1) > kMaxWaterVertices) {
        patchSize *= 2;
        n = cells(size.x, patchSize);
        m = cells(size.z, patchSize);
    }
    if (size.x / patchSize < 1.0f || size.z / patchSize < 1.0f)
        if (gConsole) gConsole->printf("%s: patch smaller than one cell: one cell used\n", name);
    vertexCount = 0;
    for (int r = 0; r <= m; ++r) {
        for (int q = 0; q <= n; ++q) {
            SWaterVertex& w = vertices[vertexCount++];
            // Spacing comes from the cell count, not patchSize, so the grid spans the whole size:
            // 5 wide with patch 2 makes two cells of 2.5.
            w.local = CVector(-size.x / 2 + size.x / static_cast<float>(n) * static_cast<float>(q), 0,
                              -size.z / 2 + size.z / static_cast<float>(m) * static_cast<float>(r));
            w.u = w.v = 0;
        }
    }
    faceCount = 0;
    for (int r = 0; r < m; ++r) {
        for (int q = 0; q < n; ++q) {
            const int g = q + r * (n + 1);
            const int32_t u0 = (64 * (q % 4)) << 16, v0 = (64 * (r % 4)) << 16;
            // The far edge is counted from the near one, so a fourth cell runs from 192 to 256 and
            // does not wrap to 0. The vertex it shares with the next cell needs 256 in one and 0
            // in the other, hence texels per face corner.
            const int32_t u1 = u0 + (64 << 16), v1 = v0 + (64 << 16);
            // (vertex, u, v) of the cell's corners: g is (u0, v0), g + 1 (u1, v0), g + n + 1 (u0, v1).
            const SFaceVertex a[3] = {{g + n + 2, u1, v1}, {g + 1, u1, v0}, {g, u0, v0}};
            const SFaceVertex b[3] = {{g + n + 1, u0, v1}, {g + n + 2, u1, v1}, {g, u0, v0}};
            for (const SFaceVertex* corners : {a, b}) {
                SWaterFace& f = faces[faceCount++];
                f = SWaterFace{};
                f.prefix.opcode = 41;
                f.prefix.count = 3;
                for (int c = 0; c < 3; ++c)
                    f.corners[c] = corners[c];
            }
        }
    }
}

void CWaterActor::process(float dt) {
    // Eight texture frames a second in 16.16: steps of 0.05 s add 26214 each, so the third passes
    // 65536 and the rest is carried. One call moves on one frame at most, and a longer step leaves
    // the surplus for later calls.
    frameClock += static_cast<int32_t>(dt * 65536 * 8);
    if (frameClock > 0x10000) {
        frameClock -= 0x10000;
        frame = (frame + 1) % kWaterTextureCount;
    }
    if (gEventList.testCondition(moveUpEvent)) state = eWaterRising;
    // Tested second, so falling wins when both conditions hold. A change of direction starts from
    // the current param, without a jump.
    if (gEventList.testCondition(moveDownEvent)) state = eWaterFalling;
    switch (state) {
    case eWaterRising:
        param += dt / timeToMoveUp;
        if (param > 1.0f) {
            param = 1.0f;
            state = eWaterUp;
        }
        break;
    case eWaterUp:
        param = 1.0f;
        break;
    case eWaterFalling:
        param -= dt / timeToMoveDown;
        if (param < 0.0f) {
            param = 0.0f;
            state = eWaterDown;
        }
        break;
    case eWaterDown:
        param = 0.0f;
        break;
    default:
        FATAL("CWaterActor::process - Bad state");
    }
    // Computed afresh from param instead of added up, so rounding does not drift; a height set
    // elsewhere is overwritten here.
    position.y = heightDelta * param + baseHeight;
}

int CWaterActor::renderSecondPass() {
    if (gRenderer->isShadowMode()) return 0;
    pushTransform();
    if (!getLocalBox().isVisible(false)) {
        popTransform();
        return 0;
    }
    gRenderer->setShade(opacity);
    gRenderer->setAdditive(0);
    CVR::texture(waterPatchTexture(frame));
    int32_t points[kMaxWaterVertices][3];
    for (int i = 0; i < vertexCount; ++i) {
        points[i][0] = static_cast<int32_t>(vertices[i].local.x * 256);
        points[i][1] = static_cast<int32_t>(vertices[i].local.y * 256);
        points[i][2] = static_cast<int32_t>(vertices[i].local.z * 256);
    }
    gSet->rotateVerticies(vertexCount, points);
    for (int i = 0; i < vertexCount; ++i) {
        // Uses the present transform, since the world points stored at set-up do not follow the
        // water's height.
        gSet->omniTint(localToWorld(vertices[i].local), CVector(0, 0, 0), i);
        SRenderVertex& v = gRenderVertices[i];
        v.shade = static_cast<int32_t>(static_cast<int64_t>(v.shade) * colR / 256);
        v.green = static_cast<int32_t>(static_cast<int64_t>(v.green) * colG / 256);
        v.blue = static_cast<int32_t>(static_cast<int64_t>(v.blue) * colB / 256);
    }
    if (opacity < kOpaqueLimit) {
        for (int i = 0; i < faceCount; ++i)
            gRenderer->texturedFace(reinterpret_cast<const SFaceRecord*>(&faces[i]), kTranslucentMode);
    } else {
        gSet->drawFaceList(reinterpret_cast<const SFaceRecord*>(faces), faceCount, kStandardRenderMode);
    }
    gRenderer->setScreenSpaceCulling(0);
    popTransform();
    return 1;
}

CBoundingBox3D CWaterActor::getLocalBox() {
    CBoundingBox3D box;
    // The mesh is flat at height 0, so the 0.1 margins give the box a thickness even with size.y
    // 0.
    box.min = CVector(-0.5f * size.x, -0.1f, -0.5f * size.z);
    box.max = CVector(0.5f * size.x, size.y + 0.1f, 0.5f * size.z);
    return box;
}

CollisionType CWaterActor::getCollisionInfo(SCollisionInfo* info) {
    return info && info->rayType == eRayLaser ? eCollisionCustom : eCollisionNone;
}

void CWaterActor::getParticleResponse(SLaserBeamParams* beam) {
    CVantorActor::getParticleResponse(beam);
    beam->reflection = 0.8f;
    beam->passThrough = 0.3f;
}

float CWaterActor::customRayIntersect(const CVector& localStart, const CVector& localDelta,
                                      CVector* outNormal) {
    const float boxHit = getLocalBox().intersectRay(localStart, localDelta);
    // Answers are fractions of localDelta, and 2 means no hit. The box test spares a ray that
    // misses it the loop over the faces.
    if (boxHit < 0.0f || boxHit > 1.0f) return 2.0f;
    float best = 2.0f;
    CVector bestNormal(0, 0, 0);
    for (int i = 0; i < faceCount; ++i) {
        const SFaceVertex* c = faces[i].corners;
        CVantorTriangle triangle;
        triangle.setTriangle(vertices[c[0].index].local, vertices[c[1].index].local,
                             vertices[c[2].index].local);
        const float t = triangle.intersectSegment(localStart, localDelta);
        if (t >= 0.0f && t <= 1.0f && t < best) {
            best = t;
            bestNormal = CVector(-triangle.normal.x, -triangle.normal.y, -triangle.normal.z);
        }
    }
    if (best < 1.0f && outNormal) *outNormal = bestNormal;
    return best;
}

void CWaterActor::archive() {
    CVantorActor::archive();
    propVector(&size, "size");
    propInt(&opacity, "opacity");
    // Version 2 had one move, read into the up fields; the down event and time keep their
    // defaults.
    if (loadedVersion == 2) {
        propFloat(&heightDelta, "heightDelta");
        propFloat(&timeToMoveUp, "timeToMove");
        propString(moveUpSound, sizeof moveUpSound, "moveSound");
        propString(moveUpEvent, sizeof moveUpEvent, "moveEvent");
        propFloat(&param, "param");
    }
    if (loadedVersion >= 3) {
        propFloat(&heightDelta, "heightDelta");
        propFloat(&timeToMoveUp, "timeToMoveUp");
        propFloat(&timeToMoveDown, "timeToMoveDown");
        propString(moveUpSound, sizeof moveUpSound, "moveUpSound");
        propString(moveDownSound, sizeof moveDownSound, "moveDownSound");
        propString(moveUpEvent, sizeof moveUpEvent, "moveUpEvent");
        propString(moveDownEvent, sizeof moveDownEvent, "moveDownEvent");
        propFloat(&param, "param");
        propInt(&state, "state");
    }
    if (loadedVersion >= 4) propFloat(&patchSize, "patchSize");
    if (loadedVersion >= 5) propInt(&roundFlag, "roundFlag");
    if (loadedVersion >= 6) {
        propInt(&colR, "colR");
        propInt(&colG, "colG");
        propInt(&colB, "colB");
    }
}
