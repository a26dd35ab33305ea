/*
 * Moves a swarm of flies along splines and darkens a screen pixel for each. process() follows the
 * actor, adds gathered flies and then advances each fly's t over its four control points; render()
 * turns t and those points into a screen position through a table of weights. The two are tied by
 * visible: render() sets it from the box test, and process() does nothing while it is 0. setup()
 * must come before both, since it brings count within the array and gives the flies their points.
 * The swarm destroys itself when the actor it follows is freed or no longer alive.
 */
#include "core/items/flies.h"

#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/items/emitter.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "engine/2d/buffer_ops.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/rasterizer.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"
#include "wincore/display/frame_buffer.h"

#include <algorithm>
#include <cmath>
#include <vector>

IMPLEMENT_ACTOR_TYPE(CFlies, CVantorActor, 3)

namespace {

constexpr float kMaxStep = 4.0f;
constexpr float kMinStep = 1.0f;
constexpr int32_t kFlyMode = 0x3E7;

// A black one-pixel triangle with the fog as its opacity, through the plug-in.
void drawPluginFly(const SRenderVertex& at, int32_t alpha) {
    static STextureHandle white = [] {
        STextureHandle h;
        std::snprintf(h.name, sizeof h.name, "%s", "BBWHITE.RAW");
        return h;
    }();
    // The face names its vertices by index, so the triangle borrows three scratch slots and
    // overwrites them for each fly.
    constexpr int kSlot = kFirstScratchVertex;
    for (int k = 0; k < 3; ++k) {
        SRenderVertex& v = gRenderVertices[kSlot + k];
        v = at;
        // Screen coordinates are 16.16 fixed point: 0x10000 puts corner 1 one pixel to the right
        // and corner 2 one pixel down.
        v.screenX += k == 1 ? 0x10000 : 0;
        v.screenY += k == 2 ? 0x10000 : 0;
        v.shade = v.green = v.blue = 0;
        v.fog = alpha;
    }
    struct {
        SFaceRecord head;
        SFaceVertex corners[3];
    } face{};
    face.head.count = 3;
    for (int k = 0; k < 3; ++k)
        face.corners[k] = SFaceVertex{kSlot + k, 128 << 16, 128 << 16};
    CVR::texture(&white);
    gRenderer->texturedFace(&face.head, kFlyMode);
}

} // namespace

CFlies::CFlies() {
    for (SFly& f : flies)
        f = SFly{0.0f, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
}

CBoundingBox3D CFlies::getLocalBox() {
    return CBoundingBox3D{{-boxSize.x / 2, 0.0f, -boxSize.z / 2}, {boxSize.x / 2, boxSize.y, boxSize.z / 2}};
}

CVector CFlies::randomPoint(const CVector* previous) {
    const float x = randomFloat(-0.5f * boxSize.x, 0.5f * boxSize.x);
    const float z = randomFloat(-0.5f * boxSize.z, 0.5f * boxSize.z);
    const float a = randomFloat(0.0f, 1.0f);
    // Squaring a crowds the points near the ground: about half fall in the lowest quarter of the
    // height, below 1.25 in a box 5 high.
    const CVector p(x, a * a * boxSize.y, z);
    if (!previous) return p;
    const CVector d = p - *previous;
    const float length = d.length();
    // A far point is pulled back along the line to it: 10 units away gives a factor of 0.4 and a
    // step of 4. A near one is pushed out to 1 unit, which can carry it slightly outside the box.
    // A zero length has no direction to scale, so the point is returned as drawn.
    if (length > kMaxStep) return *previous + d * (kMaxStep / length);
    if (length > 0.0f && length < kMinStep) return *previous + d * (1.0f / length);
    return p;
}

void CFlies::startFly(int index) {
    SFly& f = flies[index];
    f.points[0] = randomPoint(nullptr);
    for (int k = 1; k < 4; ++k)
        f.points[k] = randomPoint(&f.points[k - 1]);
    // A random start along the segment keeps the flies from all changing segments on the same
    // tick.
    f.t = randomFloat(0.0f, 1.0f);
}

void CFlies::setup() {
    CVantorActor::setup();
    // count bounds the loops over flies[], so it is limited before the first startFly().
    if (count < 0 || count > kMaxFlies) {
        gConsole->printf("CFlies::setup - %s: count %d limited to 0..%d\n", name, count, kMaxFlies);
        count = std::clamp(count, 0, kMaxFlies);
    }
    for (int i = 0; i < count; ++i)
        startFly(i);
    visible = 1;
}

void CFlies::process(float dt) {
    if (!visible || createStatus != kActorAlive) return;
    // 1. Following; a followed actor gone (or freed) ends the swarm.
    if (followActor.wasFreed()) {
        createStatus = kActorDestroyed;
        return;
    }
    if (CVantorActor* followed = followActor.get()) {
        if (followed->createStatus != kActorAlive) {
            createStatus = kActorDestroyed;
            return;
        }
        const CVector d = followed->position - position;
        if (d.length() > 0.0f) {
            // The points are relative to the position, so shifting them back by half the move
            // makes the flies lag: if the actor moves 2 units, they advance 1 in the world. This
            // must be worked out before position is overwritten below.
            const CVector trail = worldToLocalDir(d) * -0.5f;
            for (int i = 0; i < count; ++i)
                for (CVector& p : flies[i].points)
                    p += trail;
        }
        position = followed->position;
        setIndex = followed->setIndex;
    }
    // 2. Gathering.
    if (gatherCount > 0) {
        gatherTimer -= dt;
        if (gatherTimer <= 0.0f) {
            if (count < kMaxFlies) {
                // count is the first unused slot, so the fly is started before count grows to take
                // it in. The timer begins at 0, so the first fly joins on the first tick that gets
                // here.
                startFly(count);
                ++count;
                gatherTimer = gatherTime;
                --gatherCount;
            } else {
                // A full swarm drops the flies still to come.
                gatherCount = 0;
            }
        }
    }
    // 3. Flight: two segments a second.
    for (int i = 0; i < count; ++i) {
        SFly& f = flies[i];
        f.t += 2.0f * dt;
        if (f.t >= 1.0f) {
            // Only the fraction of t is kept. Dropping the oldest point starts the next segment
            // where the last one ended, because the curve runs between the two middle points.
            f.t -= std::floor(f.t);
            f.points[0] = f.points[1];
            f.points[1] = f.points[2];
            f.points[2] = f.points[3];
            f.points[3] = randomPoint(&f.points[2]);
        }
    }
}

const SSplineWeights* CFlies::splineTable() {
    static const auto* table = [] {
        auto* t = new SSplineWeights[kFlySplineSteps];
        for (int i = 0; i < kFlySplineSteps; ++i)
            cardinalSplineWeights(t[i], (static_cast<float>(i) + 0.5f) / kFlySplineSteps, 0.0f);
        return t;
    }();
    return table;
}

void CFlies::plotPixel(int x, int y, uint32_t depth) {
    const SFrameBuffer& fb = FrameBuffer;
    // The bounds are tested first because y indexes the row tables on the next line.
    if (x < 0 || y < 0 || x >= fb.width || y >= fb.height || fb.bitsPerPixel != 32) return;
    if (!fb.rows[y] || !fb.zRows[y] || depth <= fb.zRows[y][x]) return;
    uint8_t* pixel = fb.rows[y] + 4 * x;
    // Black blended toward the pixel by the fog: (0 x (255 - f) + pixel x f) / 256.
    const uint32_t f = static_cast<uint32_t>(std::clamp(gObjectFog, 0, 0xFFFF)) / 256;
    for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<uint8_t>(pixel[c] * f / 256);
}

int CFlies::render() {
    if (gRenderer->isShadowMode()) return 0;
    // Cleared before the box test so that a swarm out of view stops being processed. The shadow
    // pass has already returned and leaves the flag as it was.
    visible = 0;
    pushTransform();
    if (!getLocalBox().isVisible(false)) {
        popTransform();
        return 0;
    }
    visible = 1;
    const SSplineWeights* table = splineTable();
    const int32_t alpha = 0xFFFF - std::clamp(gObjectFog, 0, 0xFFFF);
    for (int i = 0; i < count; ++i) {
        const SFly& f = flies[i];
        // A t of 0.5 picks step 32; a t of 1.0 would give 64, one past the table, hence the clamp.
        const int step = std::clamp(static_cast<int>(f.t * kFlySplineSteps), 0, kFlySplineSteps - 1);
        CVector p;
        splineBlendPoints(p, table[step], f.points);
        int32_t fixed[3];
        p.toFixed(fixed);
        SRenderVertex v;
        if (transformObjectPoint(&v, fixed) != 0) continue; // behind the viewer or off the view
        const int x = v.screenX >> 16, y = v.screenY >> 16;
        if (gAccelerated) {
            // The triangle reaches one pixel right and down, so the last column and row are left
            // out.
            if (x < FrameBuffer.width - 1 && y < FrameBuffer.height - 1) drawPluginFly(v, alpha);
        } else {
            // plotPixel() compares reciprocal depths, so v.z has to be converted first.
            setReciprocalDepth(&v, 1);
            plotPixel(x, y, static_cast<uint32_t>(v.z));
        }
    }
    popTransform();
    return 1;
}

CFlies* CFlies::findSwarmFollowing(const CVantorActor* actor) {
    if (!gSet || !actor) return nullptr;
    const SSetActorList& list = gSet->setActors;
    for (int i = 0; i < list.count && i < kMaxSetActors; ++i) {
        CVantorActor* a = list.actors[i];
        if (a && isActorOfTypeHash(a, CFlies::actorType.hash) &&
            static_cast<CFlies*>(a)->followActor == actor)
            return static_cast<CFlies*>(a);
    }
    return nullptr;
}

void CFlies::archive() {
    CVantorActor::archive();
    const int version = loadedVersion;
    propInt(&count, "count");
    // Older files lack the later properties, which then keep their present values. The flies'
    // points are not stored; setup() draws new ones.
    if (version >= 2) {
        propActorRef(&followActor, "followActor");
        propInt(&gatherCount, "gatherCount");
        propFloat(&gatherTime, "gatherTime");
    }
    if (version >= 3) propVector(&boxSize, "boxSize");
}
