/*
 * Runs a ring of twelve slots in which light moves coloured panels, and a standing mirror that can
 * be turned by keys or by an aiming hero. In each step of the ring the panels slide first, then
 * the reflectors move and the open slots trace their beams. The traces come back through
 * getParticleResponse, which adds light to chargeInput; chargeGem then spends that light, clears
 * it and may start a new slide. Placement comes last, so drawing and ray tests see the new
 * positions. The panels array is the shared state behind beams, reflectors, gems and collision,
 * and setup must have run before any of it is placed or measured.
 */
#include "core/puzzle/mansion_puzzle.h"

#include "core/actor/property_io.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/character/hero.h"
#include "core/character/hero_controls.h"
#include "core/fire/fire.h"
#include "core/fire/fire_render.h"
#include "core/items/prop_draw.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/render/renderer.h"
#include "sound/sndmain.h"
#include "wincore/input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

IMPLEMENT_ACTOR_TYPE(CMansionPuzzleCircle, CVantorActor, 3)
IMPLEMENT_ACTOR_TYPE(CMirrorHack, CVantorActor, 1)

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kSlotAngle = kPi / 6.0f;
// Just above 1, so that a hit at the very end of the segment, t = 1, still beats it and stays
// distinct from a miss.
constexpr float kNoHit = 1.01f;
constexpr float kChargeRate = 127.5f; // 255 per 2 s
// Marks the beams traced by updateBeam; getParticleResponse charges gems only from beams that
// carry this value.
constexpr int kLightKind = 2;
const char* const kSlideSound = "manpuz-doorslide.wav";
const char* const kChargeLoops[3] = {"manpuz-chargegemloop-red.wav", "manpuz-chargegemloop-green.wav",
                                     "manpuz-chargegemloop-blue.wav"};

struct SSlotDefault {
    int exists;
    int key[3];
    int beam[3];
};
// Slots 3 and 6 start empty, so their beams are the first to shine. Slot 3 sends red towards gem
// 9, whose key is pure red, yet panel 9 has to wait because slots 8 and 10 are both filled. Slot 6
// sends red towards gem 0, whose key also needs blue, so that light alone can't release it. Beam
// colours belong to the slot and stay put, while keys travel with their panels.
const SSlotDefault kDefaults[kMansionSlots] = {
    {1, {255, 0, 255}, {255, 0, 255}}, {1, {255, 0, 0}, {0, 0, 255}}, {1, {255, 0, 0}, {255, 0, 0}},
    {0, {0, 0, 0}, {255, 0, 0}},       {1, {255, 0, 0}, {0, 0, 255}}, {1, {0, 0, 255}, {255, 0, 0}},
    {0, {0, 0, 0}, {255, 0, 0}},       {1, {255, 0, 0}, {0, 0, 255}}, {1, {0, 0, 255}, {0, 0, 255}},
    {1, {255, 0, 0}, {0, 0, 255}},     {1, {0, 0, 255}, {255, 0, 0}}, {1, {0, 0, 255}, {255, 0, 0}},
};

int nextSlot(int slot) {
    return slot == kMansionSlots - 1 ? 0 : slot + 1;
}
int previousSlot(int slot) {
    return slot == 0 ? kMansionSlots - 1 : slot - 1;
}

float distanceSquared(const CVector& a, const CVector& b) {
    const CVector d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

bool isZero(const CVector& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Moves value toward target by at most step; true when it got there.
bool approach(float& value, float target, float step) {
    // Lands on the target by assignment, not by adding, so the value ends exactly equal to it. The
    // exact comparison of charge and key in chargeGem relies on that.
    if (std::fabs(target - value) <= step) {
        value = target;
        return true;
    }
    value += target > value ? step : -step;
    return false;
}

// Uses the box of the first frame when the model has boxes per frame, otherwise the box of the
// whole model.
CBoundingBox3D modelBox(const CKeyFramedModelInstance& model) {
    const CKeyFramedModel* m = model.getModelPtr();
    return m->frameBoxList ? m->frameBoxList[0] : m->boundingBox;
}

// The segment against a box placed at `origin` turned by `matrix`; the normal comes back in the caller's
// space.
float boxInFrame(const CBoundingBox3D& box, const CVector& origin, const CMatrix& matrix,
                 const CVector& start, const CVector& delta, CVector* normal) {
    // The transposed matrix undoes the rotation, which brings the segment into the box's own axes.
    // Only the start point is shifted by the origin, since delta is a direction. A rotation keeps
    // lengths, so t is the same fraction of the segment in both spaces. On a miss the caller's
    // normal is left untouched.
    CVector n;
    const float t =
        box.intersectRay(matrix.transformTransposed(start - origin), matrix.transformTransposed(delta), &n);
    if (t >= 0.0f && normal) *normal = matrix.transform(n);
    return t;
}

} // namespace

// Gems start already showing their panel's key, so they don't have to fade in; empty slots have a
// zero key and start dark. The two reflectors belong to slots 1 and 11 and have mirrored yaw.
CMansionPuzzleCircle::CMansionPuzzleCircle() {
    panelModel.setModelName("doorpuzz.kfm");
    gemModel.setModelName("puzz-rec.kfm");
    reflectorModel.setModelName("mirrhack.kfm");
    std::strncpy(glowTexture.name, "headlite.raw", sizeof glowTexture.name - 1);
    for (int i = 0; i < kMansionSlots; ++i) {
        const SSlotDefault& d = kDefaults[i];
        panels[i].exists = d.exists;
        panels[i].r = d.key[0];
        panels[i].g = d.key[1];
        panels[i].b = d.key[2];
        for (int c = 0; c < 3; ++c) {
            beamColour[i][c] = d.beam[c];
            gems[i].shown[c] = static_cast<float>(d.key[c]);
        }
        beamStrength[i] = 0.0f;
    }
    reflectors[0].slot = 1;
    reflectors[1].slot = 11;
    reflectors[0].angles = CVector(-0.0805024f, -1.54034f, 0.0f);
    reflectors[1].angles = CVector(-0.0805024f, 1.54034f, 0.0f);
    for (SMansionReflector& r : reflectors)
        r.matrix.fromEulerAngles(r.angles);
}

CMansionPuzzleCircle::~CMansionPuzzleCircle() {
    stopChargeLoops();
}

// Each gem owns up to three looping sounds, one per colour, and a handle of 0 means none. Clearing
// the handle after the kill lets this run again on load and on destruction.
void CMansionPuzzleCircle::stopChargeLoops() {
    for (SMansionGem& gem : gems)
        for (SfxHandle& h : gem.chargeLoop) {
            if (h) killSfx(h);
            h = 0;
        }
}

// The order matters: the panel's box gives the height from which the default emitter position is
// made, and the gem, emitter and ring values must be final before gems and reflectors are laid
// out. Gems are built only here, so a later change to gemPos or gemOrient needs another set-up to
// show.
void CMansionPuzzleCircle::setup() {
    CVantorActor::setup();
    panelModel.preCache();
    gemModel.preCache();
    reflectorModel.preCache();
    ringRadius = kMansionRingRadius;
    const CBoundingBox3D panelBox = modelBox(panelModel);
    panelHeight = panelBox.max.y - panelBox.min.y;
    // The panels form a twelve-sided ring whose flat sides lie at max.z plus the radius. Its
    // corners are 15 degrees off the middle of a side, so dividing by cos(15 degrees) gives the
    // distance out to a corner.
    outerRadius = (panelBox.max.z + kMansionRingRadius) / std::cos(kPi / 12.0f);
    // A position of exactly zero counts as not set and gets the default; any other value, such as
    // a loaded one, is kept.
    if (isZero(emitterPos)) emitterPos = CVector(0.0f, panelHeight + 2.0f, -1.1f);
    if (isZero(gemPos)) gemPos = CVector(0.0f, 3.0f, -0.1f);
    for (int i = 0; i < kMansionSlots; ++i) {
        placePanel(i);
        buildGem(i);
    }
    // The raised spot lies on the line along which the opposite slot's beam runs. That beam
    // crosses the centre and is about three quarters of the way to its gem at half the radius,
    // hence the 0.75 and 0.25 mix of heights. With radius 12.1391, x is about 3.03 and z about
    // 5.26, the direction of slot 1; negating x gives slot 11. Lowered means 4 units further down.
    const float v = ringRadius;
    const float w = 0.75f * gemPos.y + 0.25f * emitterPos.y;
    const float x = 0.5f * v * std::sin(kPi / 6.0f), z = 0.5f * v * std::cos(kPi / 6.0f);
    reflectors[0].lowered = CVector(x, w - 4.0f, z);
    reflectors[0].raised = CVector(x, w, z);
    reflectors[1].lowered = CVector(-x, w - 4.0f, z);
    reflectors[1].raised = CVector(-x, w, z);
    for (int k = 0; k < 2; ++k)
        placeReflector(k);
}

// The slide position is a fraction of a slot added to the index: slot 2 at 0.5 stands at 75
// degrees. This also runs for empty slots, because updateBeam takes its emitter's place and
// direction from their matrix and position.
void CMansionPuzzleCircle::placePanel(int slot) {
    SMansionPanel& p = panels[slot];
    p.angles = CVector(0.0f, (static_cast<float>(slot) + p.slidePosition) * kSlotAngle, 0.0f);
    p.matrix.fromEulerAngles(p.angles);
    p.localPosition = p.matrix.transform(CVector(0.0f, 0.0f, ringRadius));
    p.worldPosition = localToWorld(p.localPosition);
}

// The target for light is a flat quad at the gem's local height 0, spanning the model box's
// footprint and split along the diagonal from a to c.
void CMansionPuzzleCircle::buildGem(int slot) {
    SMansionGem& gem = gems[slot];
    CXForm ring, turn;
    xformFromAngles(ring, gemPos, gemOrient);
    xformFromAngles(turn, CVector(0.0f, 0.0f, 0.0f),
                    CVector(0.0f, static_cast<float>(slot) * kSlotAngle, 0.0f));
    // Out to the ring, turned into the slot (as the panels are), then the gem ring's own place.
    const CXForm own = multiplyXForm(xformTranslation(CVector(0.0f, 0.0f, ringRadius)), turn);
    const CXForm xf = multiplyXForm(own, ring);
    gem.position = getXFormTranslation(xf);
    gem.angles = xformToAngles(xf);
    const CBoundingBox3D box = modelBox(gemModel);
    const CVector a = transformPoint(CVector(box.min.x, 0.0f, box.min.z), xf);
    const CVector b = transformPoint(CVector(box.max.x, 0.0f, box.min.z), xf);
    const CVector c = transformPoint(CVector(box.max.x, 0.0f, box.max.z), xf);
    const CVector d = transformPoint(CVector(box.min.x, 0.0f, box.max.z), xf);
    // Wound so that light arriving from above the receptacle meets the quad.
    gem.triangles[0].setTriangle(a, c, b);
    gem.triangles[1].setTriangle(a, d, c);
}

void CMansionPuzzleCircle::placeReflector(int index) {
    SMansionReflector& r = reflectors[index];
    r.current = r.lowered * (1.0f - r.progress) + r.raised * r.progress;
}

// A slot also counts as taken while the panel of the slot before it is moving, in either
// direction, because a sliding panel covers both. Without this a second panel could be sent into a
// slot that is still being entered or left.
int CMansionPuzzleCircle::panelOccupied(int slot) {
    if (slot < 0 || slot >= kMansionSlots)
        FATAL("CMansionPuzzleCircle::panelOccupied - invalid index: %d", slot);
    if (panels[slot].exists) return 1;
    const SMansionPanel& before = panels[previousSlot(slot)];
    return before.exists && before.slideSpeed != 0.0f ? 1 : 0;
}

// A slide takes 2 seconds, since the position changes by dt / 2. With dt = 0.1 that is 0.05 a
// step. A panel going right stays in its old slot's record until it reaches 1, then the whole
// record, key included, moves to the next slot at rest. A panel going left already sits in its
// target's record and just runs down to 0.
void CMansionPuzzleCircle::processPanel(int slot, float dt) {
    SMansionPanel& p = panels[slot];
    if (!p.exists) {
        p.slidePosition = p.slideSpeed = 0.0f;
        return;
    }
    p.slidePosition += p.slideSpeed * dt / 2.0f;
    if (p.slidePosition < 0.0f) {
        p.slidePosition = p.slideSpeed = 0.0f;
    } else if (p.slidePosition >= 1.0f) {
        SMansionPanel& next = panels[nextSlot(slot)];
        if (next.exists) FATAL("CMansionPuzzleCircle::processPanel - Panel collision!");
        next = p;
        next.slidePosition = next.slideSpeed = 0.0f;
        p.exists = 0;
        p.slidePosition = p.slideSpeed = 0.0f;
    }
}

// The record moves to the target slot at once, with slide position 1 and speed -1. Position 1 of
// the previous slot is the same spot as position 0 of this one, so nothing jumps: slot 0 moves to
// slot 11, and 11 + 1 slots make a full turn. The caller must have checked panelOccupied, as the
// test here covers only a panel recorded in the target.
void CMansionPuzzleCircle::shiftPanelLeft(int slot) {
    const int target = previousSlot(slot);
    SMansionPanel& p = panels[slot];
    if (!p.exists || panels[target].exists || p.slideSpeed != 0.0f)
        FATAL("CMansionPuzzleCircle::shiftPanelLeft - fubared.");
    SMansionPanel& t = panels[target];
    t = p;
    t.slidePosition = 1.0f;
    t.slideSpeed = -1.0f;
    p.exists = 0;
    p.slidePosition = p.slideSpeed = 0.0f;
    // Placed straight away because the record still holds the old slot's values and the sound
    // needs the world position.
    placePanel(target);
    gSound.playSfxAt(this, kSlideSound, t.worldPosition);
}

// Only the speed is set here; the record stays in this slot until processPanel hands it over at
// the end of the slide.
void CMansionPuzzleCircle::shiftPanelRight(int slot) {
    SMansionPanel& p = panels[slot];
    if (!p.exists || panels[nextSlot(slot)].exists || p.slideSpeed != 0.0f)
        FATAL("CMansionPuzzleCircle::shiftPanelRight - fubared.");
    p.slideSpeed = 1.0f;
    gSound.playSfxAt(this, kSlideSound, p.worldPosition);
}

void CMansionPuzzleCircle::updateBeam(int slot, float dt) {
    const SMansionPanel& before = panels[previousSlot(slot)];
    // A panel sliding in from the previous slot shuts the opening as soon as it starts, while one
    // sliding back out opens it at once. This differs from panelOccupied, which treats both as
    // taken.
    const bool open = !panels[slot].exists && (!before.exists || before.slideSpeed <= 0.0f);
    float& s = beamStrength[slot];
    // Strength grows or fades by 1 per second, so a slot that has just closed still shines until
    // it reaches 0.
    s = open ? std::min(s + dt, 1.0f) : s - dt;
    if (s <= 0.0f) {
        s = 0.0f;
        return;
    }
    if (!gSet) return;
    const SMansionPanel& p = panels[slot];
    const CVector start = localToWorld(p.matrix.transform(emitterPos) + p.localPosition);
    // The gem opposite is 2 * ringRadius + emitterPos.z + gemPos.z away across the ring. The
    // vector is four times the way to it, so the gem is met at a quarter of the length and a
    // redirected beam has reach left.
    const CVector direction(0.0f, 4.0f * (gemPos.y - emitterPos.y),
                            -4.0f * (2.0f * ringRadius + emitterPos.z + gemPos.z));
    const CVector vector = localToWorldDir(p.matrix.transform(direction));
    // The beam carries its strength in its colour: a gem sums colour x strength.
    SLaserBeamParams beam;
    beam.width = 0.08f;
    beam.rayParam = kLightKind;
    // At strength 0.25 a component of 255 becomes 63, so a fading beam also lowers the charge its
    // gem can reach.
    beam.red = static_cast<int32_t>(static_cast<float>(beamColour[slot][0]) * s);
    beam.green = static_cast<int32_t>(static_cast<float>(beamColour[slot][1]) * s);
    beam.blue = static_cast<int32_t>(static_cast<float>(beamColour[slot][2]) * s);
    gSet->resetRaytraceState();
    traceLaserBeam(start, vector, beam, 0);
    gSet->resetRaytraceState();
}

void CMansionPuzzleCircle::chargeGem(int slot, float dt) {
    SMansionGem& gem = gems[slot];
    const SMansionPanel& p = panels[slot];
    const float step = kChargeRate * dt;
    bool reached = true;
    const CVector world = localToWorld(gem.position);
    for (int c = 0; c < 3; ++c) {
        // The call stands before the && on purpose: the other way round, one unfinished colour
        // would stop the later ones from moving.
        reached = approach(gem.charge[c], gem.chargeInput[c], step) && reached;
        SfxHandle& h = gem.chargeLoop[c];
        if (gem.charge[c] > 0.0f) {
            // A running loop follows the gem and its charge; one that has ended is started again.
            if (h && isSfxPlaying(h)) {
                setSfxPos(h, world.x, world.y, world.z);
                setSfxVol(h, gem.charge[c] / 255.0f);
            } else {
                pushSfxOptions();
                setNextSfxVol(gem.charge[c] / 255.0f);
                h = gSound.playSfxAt(this, kChargeLoops[c], world);
                popSfxOptions(0);
            }
        } else if (h) {
            killSfx(h);
            h = 0;
        }
        // Input lasts for a single step, so a gem that gets no new light next time starts to
        // discharge.
        gem.chargeInput[c] = 0.0f;
    }
    // A gem shows its key only while a panel rests in its slot; with the slot empty or the panel
    // sliding it fades to dark, and then takes in no light either.
    const bool rest = p.exists && p.slideSpeed == 0.0f && p.slidePosition == 0.0f;
    const int key[3] = {p.r, p.g, p.b};
    for (int c = 0; c < 3; ++c)
        reached = approach(gem.shown[c], rest ? static_cast<float>(key[c]) : 0.0f, step) && reached;
    if (!reached || !rest) return;
    // Every colour has to match the key exactly. A key of (255, 0, 255) under red light alone
    // settles at (255, 0, 0), and the panel stays.
    for (int c = 0; c < 3; ++c)
        if (gem.charge[c] != static_cast<float>(key[c])) return;
    // The left neighbour is tried first. With both sides taken nothing happens, and the test
    // repeats each step for as long as the charge holds.
    if (!panelOccupied(previousSlot(slot)))
        shiftPanelLeft(slot);
    else if (!panelOccupied(nextSlot(slot)))
        shiftPanelRight(slot);
}

// The puzzle stands still while no hero is near. All beams must be traced before the first gem is
// charged, because one gem may gather light from several of them.
void CMansionPuzzleCircle::process(float dt) {
    if (!isHeroNearPoint(position, 30.0f)) return;
    for (int i = 0; i < kMansionSlots; ++i)
        processPanel(i, dt);
    // A reflector needs 2 seconds to rise fully once its slot's record is empty. That is at once
    // for a panel leaving to the left, but only at the end of the slide for one leaving to the
    // right.
    for (SMansionReflector& r : reflectors) {
        r.progress = panels[r.slot].exists ? std::max(r.progress - dt / 2.0f, 0.0f)
                                           : std::min(r.progress + dt / 2.0f, 1.0f);
        r.current = r.lowered * (1.0f - r.progress) + r.raised * r.progress;
    }
    for (int i = 0; i < kMansionSlots; ++i)
        updateBeam(i, dt);
    for (int i = 0; i < kMansionSlots; ++i)
        chargeGem(i, dt);
    for (int i = 0; i < kMansionSlots; ++i)
        placePanel(i);
    for (int k = 0; k < 2; ++k)
        placeReflector(k);
    // The second reflector copies the first one with its yaw negated, so a change to reflector 0's
    // angles turns both and angles set on reflector 1 are overwritten.
    reflectors[1].angles = CVector(reflectors[0].angles.x, -reflectors[0].angles.y, reflectors[0].angles.z);
    for (SMansionReflector& r : reflectors)
        r.matrix.fromEulerAngles(r.angles);
    // Kept on purpose: the developer tweak keys stay bound to reflector 0's angles.
    gGameState->setTweakVector(&reflectors[0].angles, 0.0174533f);
}

int CMansionPuzzleCircle::render() {
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) {
        for (int i = 0; i < kMansionSlots; ++i) {
            const SMansionPanel& p = panels[i];
            if (p.exists) {
                gRenderer->pushTransform(p.angles.x, p.angles.y, p.angles.z, &p.localPosition.x);
                panelModel.draw(0.0f, -1);
                gRenderer->popTransform();
            }
            const SMansionGem& gem = gems[i];
            gRenderer->pushTransform(gem.angles.x, gem.angles.y, gem.angles.z, &gem.position.x);
            // The colour scale is shared by the set, so it goes back to 65536 after the gem. A
            // shown value of 255 gives 65280, just below that.
            if (gSet)
                for (int c = 0; c < 3; ++c)
                    gSet->colorScale[c] = static_cast<int32_t>(gem.shown[c] * 256.0f);
            gemModel.draw(0.0f, -1);
            if (gSet)
                for (int32_t& c : gSet->colorScale)
                    c = 65536;
            const float top = std::max({gem.charge[0], gem.charge[1], gem.charge[2]});
            // The glow grows with the charge and is left out of shadows. The factor 257 stretches
            // 0..255 to 0..65535: 255 * 257 = 65535.
            if (!gRenderer->isShadowMode() && top > 0.01f) {
                const float cx[4] = {-1.4f, 1.4f, 1.4f, -1.4f}, cz[4] = {-1.4f, -1.4f, 1.4f, 1.4f};
                const int32_t u[4] = {8, 248, 248, 8}, v[4] = {248, 248, 8, 8};
                for (int k = 0; k < 4; ++k) {
                    fireObjectPoint(k, cx[k], 0.2f, cz[k]);
                    fireTexel(k, u[k] << 16, v[k] << 16);
                }
                fireVertexColours(0, 4, static_cast<int32_t>(gem.charge[0] * 257.0f),
                                  static_cast<int32_t>(gem.charge[1] * 257.0f),
                                  static_cast<int32_t>(gem.charge[2] * 257.0f), 0xFFFF);
                fireQuadRecord(4);
                gPropDraw.selectTexture(&glowTexture);
                gPropDraw.setAdditive(1);
                gPropDraw.texturedPoly(&gFire.quad.head, 0x163);
                gPropDraw.setAdditive(0);
            }
            gRenderer->popTransform();
        }
        const CKeyFramedModel* m = reflectorModel.getModelPtr();
        for (const SMansionReflector& r : reflectors) {
            if (r.progress <= 0.0f) continue;
            gRenderer->pushTransform(r.angles.x, r.angles.y, r.angles.z, &r.current.x);
            // The progress also picks the animation frame, from the first when lowered to the last
            // when fully raised.
            reflectorModel.draw(static_cast<float>(m->frameCount - 1) * r.progress, -1);
            gRenderer->popTransform();
        }
    }
    // Outside the visibility test, so that the push at the top is undone on both paths.
    popTransform();
    return visible;
}

CBoundingBox3D CMansionPuzzleCircle::getLocalBox() {
    return {{-outerRadius, 0.0f, -outerRadius}, {outerRadius, panelHeight, outerRadius}};
}

// Reflectors are tested first, so a beam stopped there never feeds a gem. Each colour is scaled by
// what the gem shows: full red on a gem showing red 255 adds 255, at half shown about 127, and on
// a gem without red nothing. Input adds up over all beams of the step.
void CMansionPuzzleCircle::getParticleResponse(SLaserBeamParams* beam) {
    CVantorActor::getParticleResponse(beam);
    const CVector& at = beam->localHit;
    for (const SMansionReflector& r : reflectors)
        if (distanceSquared(at, r.current) <= 1.0f) {
            // Stopped: nothing passes on and nothing is reflected.
            beam->passThrough = 0.0f;
            beam->reflection = 0.0f;
            return;
        }
    if (beam->rayParam != kLightKind) return;
    const float strength = 1.0f; // a beam carries its strength in its colour
    const float colour[3] = {static_cast<float>(beam->red), static_cast<float>(beam->green),
                             static_cast<float>(beam->blue)};
    for (SMansionGem& gem : gems) {
        if (distanceSquared(at, gem.position) > 0.25f) continue;
        for (int c = 0; c < 3; ++c)
            gem.chargeInput[c] += colour[c] * strength * gem.shown[c] / 255.0f;
    }
}

// Works in puzzle space and returns a fraction of the segment. Empty slots and fully lowered
// reflectors are skipped, and the normal is written only when a nearer hit is taken.
float CMansionPuzzleCircle::customRayIntersect(const CVector& localStart, const CVector& localDelta,
                                               CVector* outNormal) {
    float best = kNoHit;
    CVector normal;
    const auto consider = [&](float t, const CVector& n) {
        if (t < 0.0f || t > 1.0f || t >= best) return;
        best = t;
        if (outNormal) *outNormal = n;
    };
    const CBoundingBox3D panelBox = modelBox(panelModel);
    for (const SMansionPanel& p : panels) {
        if (!p.exists) continue;
        const float t = boxInFrame(panelBox, p.localPosition, p.matrix, localStart, localDelta, &normal);
        consider(t, normal);
    }
    for (const SMansionGem& gem : gems)
        for (const CVantorTriangle& tri : gem.triangles)
            consider(tri.intersectSegment(localStart, localDelta), tri.normal * -1.0f);
    const CBoundingBox3D reflectorBox = modelBox(reflectorModel);
    for (const SMansionReflector& r : reflectors) {
        if (r.progress <= 0.0f) continue;
        const float t = boxInFrame(reflectorBox, r.current, r.matrix, localStart, localDelta, &normal);
        consider(t, normal);
    }
    return best;
}

// Only panels block a moving cylinder; gems and reflectors don't.
void CMansionPuzzleCircle::customIntersectCylinderXZ(SCylinderSweep* sweep) {
    if (!gSet) return;
    const CBoundingBox3D panelBox = modelBox(panelModel);
    for (const SMansionPanel& p : panels)
        if (p.exists) gSet->sweepCylinderAgainstBox(sweep, panelBox, p.localPosition, p.matrix);
}

// Data below version 2 keeps the current gem and emitter placement, and data below 3 the current
// panels. A new property needs a higher version and a guard of its own.
void CMansionPuzzleCircle::archive() {
    const int version = loadedVersion;
    CVantorActor::archive();
    const bool loading = propertyMode() == ePropLoad;
    if (!loading || version >= 2) {
        propVector(&gemPos, "pGemPos");
        propVector(&gemOrient, "pGemOrient");
        propVector(&emitterPos, "pEmitterPos");
    }
    if (!loading || version >= 3) {
        for (SMansionPanel& p : panels) {
            propInt(&p.exists, "exists");
            propInt(&p.r, "r");
            propInt(&p.g, "g");
            propInt(&p.b, "b");
        }
    }
    // Slides aren't saved, so a moving panel comes back at rest in the slot that held its record:
    // the target for a left slide, the starting slot for a right one. Charges, beams and
    // reflectors start again from zero.
    if (loading) {
        stopChargeLoops();
        for (int i = 0; i < kMansionSlots; ++i) {
            SMansionPanel& p = panels[i];
            p.exists = p.exists ? 1 : 0;
            p.r = std::clamp(p.r, 0, 255);
            p.g = std::clamp(p.g, 0, 255);
            p.b = std::clamp(p.b, 0, 255);
            p.slidePosition = p.slideSpeed = 0.0f;
            const int key[3] = {p.r, p.g, p.b};
            for (int c = 0; c < 3; ++c) {
                gems[i].shown[c] = static_cast<float>(key[c]);
                gems[i].charge[c] = gems[i].chargeInput[c] = 0.0f;
            }
            beamStrength[i] = 0.0f;
        }
        for (SMansionReflector& r : reflectors)
            r.progress = 0.0f;
    }
}

CMirrorHack::CMirrorHack() {
    model.setModelName("mirrhack.kfm");
}

void CMirrorHack::setup() {
    CVantorActor::setup();
    model.preCache();
}

void CMirrorHack::process(float dt) {
    // A full turn takes 30 seconds, or 12 degrees per second; with key 56 held it is a fifth of
    // that, 2.4 degrees per second.
    float speed = dt * 2.0f * kPi / 30.0f;
    if (gKeyState->isDown(56)) speed *= 0.2f;
    // Kept on purpose: these keys turn every mirror of the set, whoever aims it.
    if (gKeyState->isDown(51)) orient.y -= speed;
    if (gKeyState->isDown(52)) orient.y += speed;
    updateOrientation();
}

int CMirrorHack::render() {
    pushTransform();
    // Halo mode is global state and has to be switched off again before anything else draws.
    gGameState->haloMode = 1;
    model.draw(0.0f, -1);
    gGameState->haloMode = 0;
    popTransform();
    return 1;
}

CBoundingBox3D CMirrorHack::getLocalBox() {
    return modelBox(model);
}

void CMirrorHack::getParticleResponse(SLaserBeamParams* beam) {
    CVantorActor::getParticleResponse(beam);
    // A hit at local z = 0 is stopped, while one at z = -0.5 keeps the base class's answer.
    if (beam->localHit.z > -0.01f) {
        beam->passThrough = 0.0f;
        beam->reflection = 0.0f;
    }
}

void CMirrorHack::getManualAimInfo(SManualAimInfo* info) {
    CVantorActor::getManualAimInfo(info);
    info->aimable = 1;
    info->aimOperator = aimOperator;
    info->seatZ = -1.0f;
    info->second = 0.0f;
    const float limits[2] = {2.0f * kPi, -2.0f * kPi};
    // Copies the bytes of each float as they are, with no conversion to the type of values.
    for (int i = 0; i < 2; ++i)
        std::memcpy(&info->values[i], &limits[i], sizeof(float));
}

// One operator at a time: a second hero gets 0 until the first one lets go.
int CMirrorHack::startManualAim(CVantorActor* hero) {
    if (aimOperator) return 0;
    aimOperator = hero;
    return 1;
}

void CMirrorHack::stopManualAim(CVantorActor* hero) {
    if (aimOperator == hero) aimOperator = nullptr;
}

// Fire or draw answers 0 and leaves the mirror as it was. Fire is looked at first, so if both are
// pressed the draw press stays in the record.
int CMirrorHack::updateManualAim(const CVector& orientation, const SPlayerControls* controls) {
    // The hero's own record: a consumed press does nothing else this frame.
    auto* pending = const_cast<SPlayerControls*>(controls);
    if (pending->fire) {
        pending->fire = 0;
        return 0;
    }
    if (pending->draw) {
        pending->draw = 0;
        return 0;
    }
    orient = orientation;
    updateOrientation();
    return 1;
}

void CMirrorHack::archive() {
    CVantorActor::archive();
}
