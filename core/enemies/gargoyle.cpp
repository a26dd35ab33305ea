/*
 * Switches a gargoyle between stone and life, depending on whether its victim is looking at it. In
 * the moving states and in stone, process() looks for the hero and asks aliveTest(), which also
 * sets returningHome for the code right after it. A false answer leads to turnToStone(); a true
 * one lets it chase, strike, walk home or count down to waking. fadeColour() follows the resulting
 * state at the end of the frame. takeHit() ignores damage while it is stone and otherwise passes
 * it through limbs() before taking it off the hit points.
 */
#include "core/enemies/gargoyle.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/enemies/monster_kit.h"
#include "core/fire/fire.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"
#include "core/sound/sound.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_ACTOR_TYPE(CGargoyle, CEnemy, 2)

namespace kit = monster_kit;

int CGargoyle::bones[CGargoyle::kBones] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {
constexpr float kDegree = 3.14159265f / 180.0f;
// In radians, 18 degrees to either side of the victim's line of sight.
constexpr float kFacedAngle = 0.3141593f;
// The order has to match the part constants, by which getTargetPoints() and limbs() read the found
// numbers.
const char* const kPartNames[CGargoyle::kParts] = {"larm01",   "l4arm01", "rarm01",   "r4arm01",
                                                   "rthigh01", "rshin01", "lthigh01", "lshin01",
                                                   "ass01",    "torso01", "head01",   "tail01"};
const char* const kBoneNames[CGargoyle::kBones] = {"Bip01 Head",       "Bip01 L Hand",    "Bip01 R Hand",
                                                   "Bip01 L ForeArm",  "Bip01 R ForeArm", "Bip01 L UpperArm",
                                                   "Bip01 R UpperArm", "Bip01 L Foot",    "Bip01 R Foot",
                                                   "Bip01 Spine",      "Bip01 Spine1",    "Bip01 Spine2"};

float distance3(const CVector& a, const CVector& b) {
    const CVector d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A stone colour outside 0..255 is brought into it, with a console line.
void clampStone(int& value, const char* what, const char* name) {
    const int clamped = std::clamp(value, 0, 255);
    if (clamped == value) return;
    if (gConsole) gConsole->printf("%s: %s %d clamped to %d\n", name, what, value, clamped);
    value = clamped;
}
} // namespace

CGargoyle::CGargoyle() {
    modelInstance.setModelName("gargoyle.dfm");
    floorProbe = 0.6f;
    radius = 0.6f;
    bloodKind = 2;
    hitPoints = 30.0f;
    // It begins in full colour; one that starts as stone fades to its stone colour over its first
    // frames.
    colorScale[0] = colorScale[1] = colorScale[2] = 0xFFFF;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

CGargoyle::~CGargoyle() {
    kit::stopSound(hurtSound);
    kit::stopSound(stoneSound);
}

void CGargoyle::setup() {
    CEnemy::setup();
    if (hasModel()) {
        modelInstance.preCache();
        for (int i = 0; i < kBones; ++i)
            bones[i] = modelInstance.getSkeleton()->findBone(kBoneNames[i], 1);
        for (int i = 0; i < kParts; ++i)
            parts[i] = modelInstance.getModelPtr()->findPart(kPartNames[i], 1);
    }
    // Runs after loading, so fadeColour() can rely on the range: 255 times 256 is 65280, still
    // below the full colour of 0xFFFF.
    clampStone(stoneRed, "stoneRed", name);
    clampStone(stoneGreen, "stoneGreen", name);
    clampStone(stoneBlue, "stoneBlue", name);
    hurtSound = stoneSound = 0;
}

void CGargoyle::archive() {
    CEnemy::archive();
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    propBodyMotionState(&modelInstance, "motion state");
    if (loadedVersion >= 2) {
        propInt(&stoneRed, "stoneRed");
        propInt(&stoneGreen, "stoneGreen");
        propInt(&stoneBlue, "stoneBlue");
        propActorRef(&homeBase, "homeBase");
    }
}

// The head is counted without a test and the others only while their part is still on, so the
// caller gets one to five points.
int CGargoyle::getTargetPoints(CVector* out) {
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    int count = 0;
    out[count++] = modelInstance.getBonePosition(bones[bHead]);
    if (partOn(eLArm)) out[count++] = modelInstance.getBonePosition(bones[bLUpperArm]);
    if (partOn(eRArm)) out[count++] = modelInstance.getBonePosition(bones[bRUpperArm]);
    if (partOn(eAss)) out[count++] = modelInstance.getBonePosition(bones[bSpine]);
    if (partOn(eTorso)) out[count++] = modelInstance.getBonePosition(bones[bSpine2]);
    return count;
}

bool CGargoyle::aliveTest() {
    returningHome = 0;
    CVantorActor* target = victim.get();
    if (target && distance3(target->position, position) < guardDistance) {
        // The heading from the victim to the gargoyle is compared with the victim's own. With the
        // victim at the origin and the gargoyle at (0, 0, 5), that heading is 0: a victim turned
        // to 0 sees it and the answer is false, one turned to 0.5 radians does not and it may
        // move.
        const CVector d = position - target->position;
        const float toward = std::atan2(d.x, d.z);
        return std::fabs(wrapAngle(target->orient.y - toward)) > kFacedAngle;
    }
    CVantorActor* home = homeBase.get();
    // Reached only with no victim in guard range. With a victim farther off it walks home until it
    // is within 1 unit; without a victim or a home it turns to stone where it stands.
    if (target && home && distance3(home->position, position) >= 1.0f) {
        returningHome = 1;
        return true;
    }
    return false;
}

void CGargoyle::turnToStone() {
    // Up to a second of unwatched time must pass before it wakes, so gargoyles turned to stone
    // together do not all wake at once.
    stoneTimer = randomFloat(0.0f, 1.0f);
    kit::wantState(this, kStoneState);
    if (!stoneSound || !gSound.isSfxPlaying(stoneSound)) stoneSound = playSfx("gargoyle-stone.wav");
}

void CGargoyle::fadeColour(float dt) {
    const int stone[3] = {stoneRed, stoneGreen, stoneBlue};
    const bool isStone = kit::currentState(this) == kStoneState;
    // The full range takes about one second. Stone 128 gives a target of 32768; from 65535 with dt
    // 0.05 the step is 3276, so the fade needs about half a second. min and max stop it exactly at
    // the target.
    const int step = static_cast<int>(dt * 65536.0f);
    for (int c = 0; c < 3; ++c) {
        targetColour[c] = isStone ? stone[c] * 256 : 0xFFFF;
        if (colorScale[c] < targetColour[c])
            colorScale[c] = std::min(colorScale[c] + step, targetColour[c]);
        else if (colorScale[c] > targetColour[c])
            colorScale[c] = std::max(colorScale[c] - step, targetColour[c]);
    }
}

void CGargoyle::process(float dt) {
    // The state is read before updateCommon(), which may change it. A false result ends the frame
    // only for a stone or shattered gargoyle; in other states it goes on.
    const int before = kit::currentState(this);
    if (!updateCommon(dt) && (before == kStoneState || before == kShatteredState)) return;
    pendingMove = CVector(0, 0, 0);
    kit::advanceMotion(this, dt, [this](int signal) { handleMotionEvent(signal); });
    // The walk's step is the motion's own forward travel this frame, which walkToPoint replaces by its step
    // (a step of 0 left the gargoyle walking on the spot).
    CCharacter::moveStep = std::max(modelInstance.rootMotion.z, 0.0f);
    const int walkMode = kit::scriptedWalk(this, dt);
    if (walkMode >= 0) {
        kit::wantState(this, walkMode == 1 || walkMode == 2 ? 1 : 0);
    } else {
        const int state = kit::currentState(this);
        switch (state) {
        case 0:
        case 1:
        case 2: {
            lookForHero(dt);
            // Has to follow lookForHero(), since the test uses the victim found there.
            if (!aliveTest()) {
                turnToStone();
                break;
            }
            if (returningHome) {
                // A standing gargoyle first asks for the walk and takes its first step on a later
                // frame. homeBase is not tested for null, because returningHome is set only when
                // aliveTest() has just found it.
                if (state == 0) {
                    kit::wantState(this, 1);
                } else {
                    CVantorActor* home = homeBase.get();
                    walkToPoint(home->position, home->getPathMap(), CVector(0, 0, 0), 0.5f, 10.0f * kDegree);
                }
                break;
            }
            CVantorActor* target = victim.get();
            if (!target) break;
            const float d = distance3(target->position, position);
            const CVector local = worldToLocal(target->position);
            // Within 30 degrees of straight ahead, measured in the gargoyle's own space.
            const bool ahead = std::fabs(std::atan2(local.x, local.z)) <= 30.0f * kDegree;
            if (state == 0) {
                // Close and ahead it strikes, and nearer than 10 it walks. Beyond that it takes
                // state 4 one time in ten and state 2 otherwise: at 12 units with a guard distance
                // of 20, the choice is between 4 and 2.
                if (d < 3.0f && ahead)
                    kit::wantState(this, 3);
                else if (d < guardDistance)
                    kit::wantState(this, d < 10.0f ? 1 : (randomFloat(0.0f, 1.0f) < 0.1f ? 4 : 2));
                break;
            }
            const int r = walkToPoint(target->position, target->getPathMap(), CVector(0, 0, 3.0f), 0.5f,
                                      10.0f * kDegree);
            if (r == -1) break;
            if (kit::groundDistance(target->position, position) > 10.0f) {
                kit::wantState(this, randomFloat(0.0f, 1.0f) < 0.1f ? 4 : 2);
            } else if (d < 3.0f && attackDelay <= 0.0f && ahead) {
                kit::wantState(this, 3);
                attackDelay = 1.0f;
            } else if (d > guardDistance) {
                kit::wantState(this, 0);
            }
            break;
        }
        case 3:
            kit::strikeAtBone(this, bones[bRHand], CVector(0, 0, 0), 0.4f, randomFloat(3.0f, 5.0f));
            break;
        case kStoneState:
            lookForHero(dt);
            // The timer runs only while it is unwatched, and a glance pauses it without resetting
            // it. With 0.6 s to wait, 0.4 s unseen, a look and a little over 0.2 s more unseen
            // will wake it.
            if (aliveTest()) {
                stoneTimer -= dt;
                if (stoneTimer < 0.0f) {
                    stoneTimer = 0.0f;
                    kit::wantState(this, 0);
                    if (!stoneSound || !gSound.isSfxPlaying(stoneSound))
                        stoneSound = playSfx("gargoyle-alive?.wav");
                }
            }
            break;
        default:
            break;
        }
    }
    kit::countAttackDelay(this, dt);
    kit::moveWithGravity(this, dt, nullptr);
    applyPendingTurn();
    kit::poseAndAnimate(this, dt);
    // Comes last, so the colour heads for the state chosen in this frame.
    fadeColour(dt);
}

// The shared limb filter with the gargoyle's table: stone bleeds nothing, so no gore check stops a cut, and
// a cut makes no sound.
void CGargoyle::limbs(SDamageInfo* damage) {
    // Built on each call because the part numbers belong to this gargoyle's model. The row count
    // given to limbLoss() has to be kept in step with the table.
    const kit::SLimb table[] = {
        {parts[eLArm], 1.0f, {parts[eL4Arm], -1}, {-1, -1, -1, -1, -1}},
        {parts[eL4Arm], 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}},
        {parts[eRArm], 1.0f, {parts[eR4Arm], -1}, {-1, -1, -1, -1, -1}},
        {parts[eR4Arm], 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}},
        {parts[eHead], 0.05f, {-1, -1}, {-1, -1, -1, -1, -1}},
        {parts[eTorso],
         0.02f,
         {-1, -1},
         {parts[eRArm], parts[eR4Arm], parts[eLArm], parts[eL4Arm], parts[eHead]}},
    };
    // bloodFlag belongs to the whole game and soundCooldown is live state, so both are put back
    // right after the call. A return added in between would leave them changed.
    const int savedBlood = gGameState->bloodFlag;
    const float savedCooldown = soundCooldown;
    gGameState->bloodFlag = 1;
    soundCooldown = 1.0f; // holds the limb sound back
    kit::limbLoss(this, damage, table, 6, parts[eHead]);
    gGameState->bloodFlag = savedBlood;
    soundCooldown = savedCooldown;
    const int part = damage->source;
    // A head hit counts two and a half times, the torso, eAss and hits on no part count in full,
    // and the remaining parts half. A hit of 10 becomes 25, 10 or 5.
    if (part == parts[eHead])
        damage->amount *= 2.5f;
    else if (part >= 0 && part != parts[eAss] && part != parts[eTorso])
        damage->amount *= 0.5f;
}

int CGargoyle::takeHit(SDamageInfo* damage) {
    const CVector at = localToWorld(damage->hitPoint);
    for (int i = 0; i < 3; ++i)
        spawnSpark(at, nullptr, 0x10000, 0x8000, 0, 0xFFFF);
    const int state = kit::currentState(this);
    if (state == kStoneState) {
        // Stone takes no damage, but the hit still goes to the base class with an amount of 0, and
        // the sparks above have already been thrown.
        damage->amount = 0.0f;
        return CEnemy::takeHit(damage);
    }
    // Has to come before the subtraction, because it scales the amount by the part that was hit.
    if (hasModel()) limbs(damage);
    hitPoints -= damage->amount;
    if (hitPoints > 0.0f) {
        if (!hurtSound || !gSound.isSfxPlaying(hurtSound)) hurtSound = playSfx("gargoyle-hurt?.wav");
    } else {
        kit::stopSound(hurtSound);
        hitPoints = 0.0f;
        // The break, its sound and the flying parts happen once; later hits on the shattered
        // gargoyle only hold its hit points at 0.
        if (state != kShatteredState) {
            kit::wantState(this, kShatteredState);
            playSfx("gargoyle-shatter.wav");
            explodeIntoParts(nullptr, -1.0f, 1);
        }
    }
    return CEnemy::takeHit(damage);
}
