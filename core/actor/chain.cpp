/*
 * Simulates a string of points by integrating each free point and then correcting the links, and
 * turns the resulting motion into sound and drawing. setup has to run first, because it fixes the
 * point count and link spacing that process, constrain and linkLengthSum rely on. Each process
 * call pins the ends, moves the points between them and sweeps over the links to undo stretching.
 * renderSecondPass leaves in visible whether the chain was on screen, and process reads that flag
 * before it lets motion start a sound. Sound calls go through a replaceable table of functions.
 */
#include "core/actor/chain.h"

#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/math/approx.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/2d/buffer_ops.h"
#include "engine/render/renderer.h"

#include <cmath>
#include <cstdio>

namespace {

SfxHandle playFollow(CVantorActor* owner, const char* name, const CVector* position) {
    return gSound.playSfxFollow(owner, name, position);
}
void kill(SfxHandle handle) {
    gSound.killSfx(handle);
}
int isPlaying(SfxHandle handle) {
    return gSound.isSfxPlaying(handle);
}
const SChainSounds kDefaultSounds = {playFollow, kill, isPlaying};

// Answers 0 for whatever bone is asked, which makes getTargetPoint fall back to the target's own
// origin.
int noBone(CVantorActor*, int, CVector*) {
    return 0;
}

float dot(const CVector& a, const CVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

// This is a copy, so its entries can be replaced while defaultChainSounds still hands out the
// original set.
SChainSounds gChainSounds = kDefaultSounds;
ActorBonePositionFunction gActorBonePosition = noBone;

const SChainSounds& defaultChainSounds() {
    return kDefaultSounds;
}

IMPLEMENT_ACTOR_TYPE(CChain, CVantorActor, 4)

CChain::CChain() {
    texture.opcode = 13;
    std::snprintf(texture.name, sizeof texture.name, "CHAINLINK.RAW");
}

void CChain::stopSound() {
    if (sound) gChainSounds.kill(sound);
    // With the handle cleared, neither process nor the destructor kills the same sound a second
    // time.
    sound = 0;
    soundTimer = 0;
}

// Deleting a chain stops its sound.
CChain::~CChain() {
    if (sound) gChainSounds.kill(sound);
}

bool CChain::getTargetPoint(CVector* out) {
    CVantorActor* actor = target.get();
    if (!actor) return false;
    CVector local(0, 0, 0);
    // The bone function may have written to local before answering 0, so the origin is set again.
    if (!gActorBonePosition(actor, targetBone, &local)) local = CVector(0, 0, 0);
    *out = actor->localToWorld(local);
    return true;
}

void CChain::setup() {
    CVantorActor::setup();
    // Two points are the fewest that form a link, and the divisions by vertexCount - 1 below
    // depend on that. The upper limit is the size of the points array.
    if (vertexCount < 2 || vertexCount > kMaxChainVertices) {
        const int clamped = vertexCount < 2 ? 2 : kMaxChainVertices;
        if (gConsole) gConsole->printf("%s: vertexCount %d clamped to %d\n", name, vertexCount, clamped);
        vertexCount = clamped;
    }
    // With the defaults, a length of 5.0 over 10 points gives 9 links of about 0.556 each.
    segmentLength = chainLength / static_cast<float>(vertexCount - 1);
    CVector end;
    // Without a target the chain hangs straight down from the actor at its rest spacing.
    const CVector step = getTargetPoint(&end)
                             ? (end - position) * (1.0f / static_cast<float>(vertexCount - 1))
                             : CVector(0, -segmentLength, 0);
    for (int i = 0; i < vertexCount; ++i) {
        points[i].position = position + step * static_cast<float>(i);
        points[i].velocity = CVector(0, 0, 0);
        points[i].prevPosition = points[i].position;
    }
    sound = 0;
    soundTimer = 0;
    visible = 0;
    // A value below -9900 means the floor is not known yet, so the next process call looks it up.
    floorHeight = -9999.9f;
}

void CChain::constrain(SChainVertex& p, SChainVertex& q) {
    // Only p is lifted to the floor here; q is checked when a call passes it as the first point.
    if (groundCollideFlag && p.position.y < floorHeight) {
        p.velocity = CVector(0, 0, 0);
        p.position.y = floorHeight;
    }
    const CVector d = p.position - q.position;
    const float length = approxSqrt(dot(d, d));
    // Links resist stretching only, so a slack link is left alone. Written as a negated test, it
    // also returns when the length is NaN.
    if (!(length > segmentLength)) return;
    // c is the excess along the link. With a spacing of 1.0 and a length of 1.2, d is scaled by
    // 0.2 / 1.2, which leaves a vector 0.2 long.
    const CVector c = d * ((length - segmentLength) / length);
    p.position -= c;
    // The velocity takes the same shift divided by the frame time; without it the old speed would
    // stretch the link again in the next frame.
    p.velocity -= c * invTimeStep;
    q.position += c;
    q.velocity += c * invTimeStep;
}

float CChain::linkLengthSum() const {
    float sum = 0;
    for (int i = 0; i + 1 < vertexCount; ++i)
        sum += (points[i].position - points[i + 1].position).length();
    return sum;
}

// constrain moves both points it is given, pinned or not, so process calls this around each
// correction pass to put the ends back.
void CChain::pinEnds(bool hasTarget, const CVector& end) {
    if (hasTarget) {
        points[vertexCount - 1].position = end;
        points[vertexCount - 1].velocity = CVector(0, 0, 0);
    }
    points[0].position = position;
    points[0].velocity = CVector(0, 0, 0);
}

void CChain::process(float dt) {
    if (floorHeight < -9900) floorHeight = findFloor(0.1f, nullptr);
    const float before = visible ? linkLengthSum() : 0;
    invTimeStep = 1.0f / dt;
    const int last = vertexCount - 1;
    // Has to be read before pinEnds overwrites the far end, or the movement test below would miss
    // the target's motion.
    const CVector oldEnd = points[last].position;
    CVector end;
    const bool hasTarget = getTargetPoint(&end);
    // Without a target the far end is one more free point that hangs from its neighbour.
    const int lastFree = hasTarget ? last - 1 : last;
    pinEnds(hasTarget, end);
    for (int i = 1; i <= lastFree; ++i) {
        SChainVertex& p = points[i];
        // Damping acts per call and not per second: a dampen of 0.9 keeps 90 percent of the
        // velocity each frame.
        p.velocity = p.velocity * dampen;
        p.velocity += CVector(0, -32.0f * dt, 0);
        p.position += p.velocity * dt;
        constrain(p, points[i - 1]);
        if (i < last) constrain(p, points[i + 1]);
    }
    // Correcting one link can stretch its neighbours, so the sweep is repeated to spread the error
    // along the chain.
    for (int pass = 0; pass < 3; ++pass) {
        pinEnds(hasTarget, end);
        for (int i = 1; i <= lastFree; ++i) {
            constrain(points[i], points[i - 1]);
            if (i < last) constrain(points[i], points[i + 1]);
        }
        pinEnds(hasTarget, end);
    }
    for (int i = 0; i < vertexCount; ++i)
        points[i].prevPosition = points[i].position;
    bool moved = false;
    if (visible) {
        const float now = linkLengthSum();
        // Holds only in a frame where the length crosses 90 percent of chainLength, 4.5 for the
        // default 5.0, so a chain that stays taut does not restart the sound.
        const bool pulled = before < 0.9f * chainLength && now > 0.9f * chainLength;
        // The limit scales with dt, which makes it a speed of 0.1 units per second at any frame
        // rate.
        moved = (points[last].position - oldEnd).length() > 0.1f * dt;
        if (pulled && pullWavName[0]) {
            if (sound) gChainSounds.kill(sound);
            sound = gChainSounds.playFollow(this, pullWavName, &points[last].position);
        }
    }
    soundTimer -= dt;
    if (!moved) {
        if (soundTimer < 0) {
            soundTimer = 0;
            if (sound) gChainSounds.kill(sound); // a zero handle names no sound
        }
    } else {
        if (!gChainSounds.isPlaying(sound))
            sound = gChainSounds.playFollow(this, moveWavName, &points[last].position);
        // Each moving frame renews the half second, so a shorter pause does not cut the sound off.
        soundTimer = 0.5f;
    }
}

CBoundingBox3D CChain::getLocalBox() {
    CVector lo(9999, 9999, 9999), hi(-9999, -9999, -9999);
    for (int i = 0; i < vertexCount; ++i) {
        const CVector& p = points[i].position;
        lo = CVector(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi = CVector(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    return {worldToLocal(lo), worldToLocal(hi)};
}

int CChain::renderSecondPass() {
    if (gRenderer->isShadowMode() || !isDrawablePosition(position)) return 0;
    pushTransform();
    visible = getLocalBox().isVisible(false) ? 1 : 0;
    popTransform();
    if (!visible) return 0;
    CVR::texture(&texture);
    gRenderer->setScreenSpaceCulling(0);
    gRenderer->setShade(0xFFFF);
    gRenderer->setAdditive(0);
    struct {
        SPolyRecord head;
        int32_t index[4];
    } poly{};
    poly.head.count = 4;
    for (int k = 0; k < 4; ++k)
        poly.index[k] = k;
    static const int32_t kOffset[4] = {-64, 64, 64, -64};
    static const int32_t kU[4] = {8, 8, 248, 248}, kV[4] = {8, 248, 248, 8};
    for (int i = 0; i + 1 < vertexCount; ++i) {
        // The first round widens the strip along y and the second along x, which gives the two
        // crossed strips.
        for (int across = 0; across < 2; ++across) {
            for (int k = 0; k < 4; ++k) {
                // Corners 0 and 1 lie at point i, corners 2 and 3 at point i + 1, so one quad
                // spans one link.
                const CVector& p = points[k < 2 ? i : i + 1].position;
                int32_t fixed[3];
                p.toFixed(fixed);
                SRenderVertex& v = gRenderVertices[k];
                transformWorldPoint(&v, fixed);
                (across ? v.x : v.y) += kOffset[k];
                v.screenX = static_cast<int32_t>(0x80000000u);
                v.u = kU[k] << 16;
                v.v = kV[k] << 16;
            }
            int32_t a[3], b[3];
            points[i].position.toFixed(a);
            points[i + 1].position.toFixed(b);
            gSet->lightVertexColorRun(a, nullptr, 0, 2);
            gSet->lightVertexColorRun(b, nullptr, 2, 2);
            gRenderer->translucentPoly(&poly.head);
        }
    }
    return 1;
}

void CChain::archive() {
    CVantorActor::archive();
    propInt(&vertexCount, "vertexCount");
    propFloat(&chainLength, "chainLength");
    propActorRef(&target, "target");
    propInt(&targetBone, "targetBone");
    propFloat(&weight, "weight");
    propFloat(&dampen, "dampen");
    propFloat(&friction, "friction");
    propFloat(&gravity, "gravity");
    // Properties are read by position, so their order is the file format. Files of older versions
    // lack the lines below, and the fields then keep the values they had before loading.
    if (loadedVersion > 1) propString(texture.name, sizeof texture.name, "textureName");
    if (loadedVersion > 2) {
        propString(pullWavName, sizeof pullWavName, "pullWavName");
        propString(moveWavName, sizeof moveWavName, "moveWavName");
    }
    if (loadedVersion > 3) propInt(&groundCollideFlag, "groundCollideFlag");
}
