/*
 * Controls a ghoul that patrols, hunts, grabs and bites, flees to a dark point when badly hurt,
 * feeds on a dead hero and can rise again after its own death. process() first plays the motion,
 * whose signals reach handleSignal(), then lets a scripted walk or think() choose the next motion
 * state, and finally moves and draws the pose. think() passes walking to chase() and lying dead to
 * lieDead(). takeHit() feeds back into this by choosing death or pain motions and by setting the
 * timers, livesLeft and berserk that those methods read.
 */
#include "core/enemies/ghoul.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/character/hero.h"
#include "core/character/waypoint.h"
#include "core/enemies/monster_kit.h"
#include "core/gore/gore.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"
#include "core/path/path_map.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/file/wildcard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

IMPLEMENT_ACTOR_TYPE(CGhoul, CEnemy, 7)

namespace kit = monster_kit;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;
// Timers kept as int count 1/65536 s, so 10 s is 655360 and a 32-bit int holds a little over nine
// hours. The float timers count seconds; the two must not be mixed without ticksOf().
constexpr int kTicksPerSecond = 65536;

// setup() stores the number found for name i in parts[i], so this order must match the part
// indices such as eRHighArm.
const char* const kGhoulPartNames[kGhoulParts] = {
    "r high arm01", "r lo arm01", "l high arm01", "l lo arm01",   "r thigh01", "r shin01",
    "l thigh01",    "l shin01",   "lo torso01",   "high torso01", "head01"};

int ticksOf(float seconds) {
    return static_cast<int>(std::lround(seconds * kTicksPerSecond));
}

int randomTicks(float lo, float hi) {
    return ticksOf(randomFloat(lo, hi));
}

int roundCount(float value) {
    return static_cast<int>(std::lround(value));
}

} // namespace

int CGhoul::bones[monster_kit::kBipedBones] = {};
const CVector CGhoul::leftHandOffset(-0.6f, 0.0f, 0.0f);
const CVector CGhoul::rightHandOffset(0.6f, 0.0f, 0.0f);

// livesLeft counts the deaths still to come: 3 lets it rise twice, and 1 makes the first death
// final.
CGhoul::CGhoul()
    : burpTimer(randomTicks(20.0f, 35.0f)), spasmTimer(randomTicks(4.0f, 10.0f)), livesLeft(randomInt(1, 3)) {
    modelInstance.setModelName("guul.dfm");
    radius = 1.5f;
    floorProbe = 0.75f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    turnRate = kPi / 2.0f;
}

void CGhoul::setup() {
    if (hasModel()) {
        modelInstance.preCache();
        // bones is static, so every ghoul shares this table and each setup() with a model fills it
        // again; their skeletons must number these bones alike.
        kit::findBipedBones(this, bones);
        for (int i = 0; i < kGhoulParts; ++i)
            parts[i] = modelInstance.getModelPtr()->findPart(kGhoulPartNames[i], 1);
    }
    CEnemy::setup();
    idleTimer = 0.0f;
    darkPoint = ActorRef();
    hideTimer = 0.0f;
    berserk = 0;
    stuckTimer = 0.0f;
    alertSound = madSound = dieSound = 0;
    walkSound = 0;
    lastPosition = position;
}

void CGhoul::archive() {
    // The version decides which properties are present, so each test must stay as it is for older
    // data to load. Version 5, for example, has the model, guardDistance, livesLeft and the motion
    // state, but neither speed nor the part status.
    CEnemy::archive();
    const int version = loadedVersion;
    if (version < 4) propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    if (version >= 2 && version <= 6) propFloat(&guardDistance, "guardDistance");
    if (version > 2) propInt(&livesLeft, "livesLeft");
    if (version > 4) propBodyMotionState(&modelInstance, "motion state");
    if (version >= 6) {
        propPartStatus(&modelInstance, "partStatus");
        propInt(&spasmCount, "spasmCount");
        propInt(&livesLeft, "livesLeft");
        propInt(&ariseTimer, "ariseTimer");
    }
}

void CGhoul::renderToBackground(int flag) {
    // A corpse goes into the background only once it has no spasms and no lives left, because
    // until then it can still move.
    if (spasmCount == 0 && livesLeft <= 0) CEnemy::renderToBackground(flag);
}

// Writes the spine first, then whichever of two arm points, head and chest are still attached, so
// out needs room for five points.
int CGhoul::getTargetPoints(CVector* out) {
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    const CVector spine = modelInstance.getBonePosition(bones[bSpine]);
    int count = 0;
    out[count++] = spine;
    // The starting point varies with listIndex, so neighbouring ghouls offer their points in a
    // different order. Adding 4 keeps a negative index in range: -1 gives 3, which starts with the
    // chest, and 6 gives 2, the head.
    const int start = ((listIndex % 4) + 4) % 4;
    for (int k = 0; k < 4; ++k) {
        switch ((start + k) % 4) {
        case 0:
        case 1: {
            const bool left = (start + k) % 4 == 0;
            if (!partOn(left ? eRHighArm : eLHighArm)) break;
            const CVector a = modelInstance.getBonePosition(bones[left ? bLUpperArm : bRUpperArm]);
            out[count++] = CVector(0.5f * (a.x + spine.x), 0.7f * a.y + 0.3f * spine.y, a.z);
            break;
        }
        case 2:
            if (partOn(eHead)) out[count++] = modelInstance.getBonePosition(bones[bHead]);
            break;
        default:
            if (partOn(eHighTorso)) out[count++] = modelInstance.getBonePosition(bones[bSpine2]);
            break;
        }
    }
    return count;
}

CVector CGhoul::getEyePoint() {
    if (!hasModel()) return CEnemy::getEyePoint();
    // The point is found on the head bone in world space and returned in the ghoul's own space.
    return worldToLocal(boneWorld(bHead, CVector(0, 0.7f, 0.3f)));
}

// Gives the middle between both hands and forearms, and only while the grab, state 11, has some
// weight in the pose.
int CGhoul::getPushTarget(CVector* outPoint) {
    if (!hasModel() || !modelInstance.getMotionList() || !(modelInstance.getStateWeight(11) > 0.0f)) return 0;
    const CVector left = (boneWorld(bLHand) + boneWorld(bLForeArm)) * 0.5f;
    const CVector right = (boneWorld(bRHand) + boneWorld(bRForeArm)) * 0.5f;
    *outPoint = (left + right) * 0.5f;
    return 1;
}

void CGhoul::process(float dt) {
    if (!updateCommon(dt)) return;
    pendingMove = CVector(0, 0, 0);
    kit::advanceMotion(this, dt, [this](int signal) { handleSignal(signal); });
    const int state = kit::currentState(this);

    const float walkWeight =
        hasModel() && modelInstance.getMotionList() ? modelInstance.getStateWeight(1) : 0.0f;
    // The step follows the weight of the walking motion, so the ghoul gains speed as that blends
    // in: at speed 1 up to 3 units a second. State 17 replaces this with 8 units a second and
    // turns four times as fast.
    CCharacter::moveStep = walkWeight * 3.0f * dt * speed;
    setTurnRate(dt * speed);
    if (state == 17) {
        turnStep *= 4.0f;
        CCharacter::moveStep = 8.0f * dt * speed;
    }

    // A scripted walk gives a mode of 0 or more and takes the place of think() for this step; a
    // negative value leaves the ghoul to itself.
    const int walkMode = kit::scriptedWalk(this, dt);
    if (walkMode >= 0) {
        kit::wantState(this, walkMode == 1 ? 1 : walkMode == 2 ? 17 : 0);
    } else {
        const float approach = think(state, dt);
        CCharacter* target = asCharacter(victim.get());
        if (approach >= 0.0f && !(flinchWeight > 0.0f) && target) {
            const CVector root =
                target->hasModel() ? target->boneToWorld(0, CVector(0, 0, 0)) : target->position;
            // During an attack, keep the victim at the distance think() returned. If he is not
            // there, the attack gives way to walking. The limits of 3.0 and 30 degrees are wider
            // than the 1.0 and 10 degrees in chase(), so a small shift of the victim does not
            // break it off.
            if (walkToPoint(root, target->getPathMap(), CVector(0, 0, approach), 3.0f, 30.0f * kDegree) !=
                1) {
                kit::wantState(this, 1);
                pendingTurn = 0.0f;
            }
        }
    }

    kit::countAttackDelay(this, dt);
    // Turn and root motion are noted before they are applied, since the walking sound below
    // depends on what this step asked for.
    const float turn = std::fabs(pendingTurn);
    const float displacement = modelInstance.rootMotion.length();
    applyPendingTurn();
    CCharacter* held = asCharacter(victim.get());
    kit::moveWithGravity(this, dt, held && held->getGrabber() == this ? held : nullptr);

    if (hasModel() && modelInstance.getMotionList()) {
        modelInstance.applyMotion();
        // The flinch is laid over the pose from the spine bone and fades in 0.7 s. As w falls from
        // 1 to 0 the marker runs from 0 to 1, while the cubic keeps the weight high at first: w =
        // 0.5 still gives 0.875.
        if (flinchWeight > 0.0f) {
            const float w = flinchWeight;
            const float frame = modelInstance.getFrameAtMarker(flinchMotion, 1.0f - w);
            const float weight = 1.0f - (1.0f - w) * (1.0f - w) * (1.0f - w);
            modelInstance.blendMotionFrame(flinchMotion, frame, weight, bones[bSpine], constantBoneWeight);
            flinchWeight = std::max(0.0f, flinchWeight - dt / 0.7f);
        }
    }
    animate(dt);

    if (turn > 0.01f || displacement > 0.01f) {
        if (!gSound.isSfxPlaying(walkSound)) {
            char sfx[64];
            std::snprintf(sfx, sizeof sfx, "ghoul-walk-?.wav *%f", static_cast<double>(speed));
            walkSound = playSfxFollow(sfx);
        }
    } else {
        kit::stopSound(walkSound);
    }

    if (!poolMe && hasModel()) {
        // Part and bone names count the sides from opposite views: part eRHighArm hangs on bone
        // bLUpperArm. The same crossing appears in getTargetPoints() and in the strikes in
        // think(). A forearm is handled only while its upper arm is attached, and without the
        // chest neither arms nor head are.
        if (partOn(eHighTorso)) {
            bleedAtBone(parts[eRHighArm], bones[bLUpperArm], 0.2f);
            if (partOn(eRHighArm)) bleedAtBone(parts[eRLoArm], bones[bLForeArm], 0.2f);
            bleedAtBone(parts[eLHighArm], bones[bRUpperArm], 0.2f);
            if (partOn(eLHighArm)) bleedAtBone(parts[eLLoArm], bones[bRForeArm], 0.2f);
            spurtBloodAtBone(parts[eHead], bones[bHead], 0.7f);
        } else {
            spurtBloodAtBone(parts[eHighTorso], bones[bSpine2], 0.5f);
        }
        bleedFromStakes();
    }

    if (darkPoint.get() && kit::currentState(this) == 17) {
        // Running for the dark point must cover at least 0.5 units a second, so 0.05 in a step of
        // 0.1 s. When the second in stuckTimer runs out without that, the point is given up and no
        // other is sought for 30 s of searching time.
        if (kit::groundDistance(position, lastPosition) >= 0.5f * dt) {
            stuckTimer = 1.0f;
        } else {
            stuckTimer -= dt;
            if (stuckTimer < 0.0f) {
                hideTimer = 30.0f;
                darkPoint = ActorRef();
                berserk = 0;
            }
        }
    }
    lastPosition = position;
}

// Acts on the numbered signals in the motions: 5 closes the grab, 10 is a bite, and 11, 12, 13 and
// 16 spray blood and play a feeding sound. Signals 14, 17 and 18 are swallowed, and the rest go on
// to handleMotionEvent().
void CGhoul::handleSignal(int signal) {
    CCharacter* target = asCharacter(victim.get());
    switch (signal) {
    case 5: {
        if (!target || target->getDeathState() != 0 || target->getGrabber() || !target->canBeGrabbed(this))
            return;
        const CVector grab = localToWorld(CVector(0, 0, 2.5f));
        // The victim must be within 1 unit on the ground and 4 in height of a point 2.5 units
        // ahead. startGettingGrabbed() stands last so that it is tried only when he is in reach; a
        // failure at any of the three sends the ghoul back to walking.
        if (kit::groundDistance(target->position, grab) > 1.0f ||
            std::fabs(target->position.y - grab.y) > 4.0f || !target->startGettingGrabbed(this, 0))
            kit::wantState(this, 1);
        return;
    }
    case 10: {
        if (!target || kit::isHeldByOther(target, this)) {
            kit::wantState(this, 1);
            return;
        }
        if (target->getGrabber() != this) return;
        if (target->getDeathState() != 0) {
            target->stopGettingGrabbed();
            kit::wantState(this, 1);
            return;
        }
        SDamageInfo damage;
        damage.amount = randomFloat(15.0f, 25.0f);
        damage.attacker = this;
        const CBoundingBox3D box = target->getLocalBox();
        damage.hitPoint = CVector(0, 0.7f * (box.max.y - box.min.y), 0);
        // The amount of blood follows the damage: 16 points give 16 * 2.5 * 0.25 = 10.
        gGore.sprayBlood(target->localToWorld(damage.hitPoint), nullptr,
                         roundCount(damage.amount * 2.5f * 0.25f), target->bloodKind);
        target->takeHit(&damage);
        // Looked at after takeHit(), so a victim killed by this very bite is let go at once.
        if (target->hitPoints <= 0.0f) {
            target->stopGettingGrabbed();
            kit::wantState(this, 1);
        }
        playSfx("ghoul-eat-?.wav");
        return;
    }
    case 11:
    case 12:
    case 13:
    case 16: {
        const int bone = signal == 11 ? bLHand : signal == 12 ? bRHand : bHead;
        if (hasModel())
            gGore.sprayBlood(boneWorld(bone), nullptr, roundCount(randomFloat(8.0f, 12.0f) * 0.25f), 0);
        const bool dig = signal == 11 || signal == 12 || (signal == 16 && randomChance(0.5f));
        playSfx(dig ? "ghoul-dig-?.wav @1.3" : "ghoul-eat-?.wav @1.3");
        return;
    }
    case 14:
    case 17:
    case 18:
        return;
    default:
        handleMotionEvent(signal);
        return;
    }
}

// Runs the behaviour for the current state and returns the distance to keep from the victim while
// attacking, or -1 when process() should not walk toward him.
float CGhoul::think(int state, float dt) {
    float approach = -1.0f;
    CCharacter* target = asCharacter(victim.get());
    switch (state) {
    case 0:
        if (idleTimer > 0.0f) {
            idleTimer -= dt;
        } else if (!darkPoint.get()) {
            if (patrol(dt)) {
                kit::wantState(this, 1);
            } else {
                lookForHero(dt);
                if (victim.get()) {
                    kit::wantState(this, 1);
                    if (!(gSound.isSfxPlaying(alertSound) && gSound.isSfxPlaying(madSound)))
                        alertSound = playSfx("ghoul-alert-?.wav");
                }
            }
        } else if ((darkPoint->position - position).length() <= 4.0f) {
            // Hiding heals one point a second up to 100. chase() sets hideTimer to between 10 and
            // 30 s on arrival, so an undisturbed stay restores about as many points.
            hitPoints = std::min(100.0f, hitPoints + dt);
            hideTimer -= dt;
            if (hideTimer < 0.0f) darkPoint = ActorRef();
        }
        break;
    case 1:
    case 17:
        chase(state, dt);
        break;
    case 2:
    case 12: {
        if (!target || target->getGrabber()) {
            kit::wantState(this, 1);
            break;
        }
        // Drawn again on each step of the swing, so the pause before the next attack starts only
        // when the swing ends.
        attackDelay = randomFloat(0.2f, 0.5f);
        const bool left = state == 2;
        const float marker = modelInstance.getMarkerPosition();
        // The strike is tried on each step with the marker between 1 and 2, and only if that
        // forearm is still attached. The distances 3.4 and 2.5 are the ones at which pickAttack()
        // favours these swings.
        if (partOn(left ? eLLoArm : eRLoArm) && marker >= 1.0f && marker <= 2.0f) {
            approach = left ? 3.4f : 2.5f;
            const float amount = randomFloat(7.0f, 15.0f) * (berserk ? 2.0f : 1.0f);
            if (kit::strikeAtBone(this, bones[left ? bRHand : bLHand],
                                  left ? rightHandOffset : leftHandOffset, left ? 0.2f : 0.4f, amount))
                playSfx("gh-hits?.wav");
        }
        break;
    }
    case 11:
        if (!target || kit::isHeldByOther(target, this))
            kit::wantState(this, 1);
        else if (!target->getGrabber())
            approach = 2.5f;
        break;
    case 13:
    case 14:
        burpTimer -= ticksOf(dt);
        if (burpTimer <= 0) {
            playSfx("burp[1,2].wav");
            burpTimer = randomTicks(15.0f, 30.0f);
        }
        lookForHero(dt);
        if (victim.get()) kit::wantState(this, 0);
        break;
    case 10:
        lieDead(dt);
        break;
    default:
        break;
    }
    return approach;
}

// Handles walking and running. A living hero is hunted, or avoided by way of a dark point when the
// ghoul is weak; a dead one is approached for feeding. Going berserk turns walking into running.
void CGhoul::chase(int state, float dt) {
    if (berserk && state == 1) kit::wantState(this, 17);
    if (idleTimer > 0.0f) {
        idleTimer -= dt;
        kit::wantState(this, 0);
        return;
    }
    const int arms = (partOn(eRLoArm) ? 1 : 0) + (partOn(eLLoArm) ? 1 : 0);
    CHero* hero = localHero();
    if (!hero) return;
    if (hero->getDeathState() == 0) {
        lookForHero(dt);
        CCharacter* target = asCharacter(victim.get());
        if (!target) {
            if (!patrol(dt)) kit::wantState(this, 0);
            return;
        }
        // Flight needs fewer than 25 hit points and at least one forearm; a ghoul without arms
        // keeps following but does not attack.
        if (hitPoints < 25.0f && arms > 0 && !darkPoint.get()) findDarkWayPoint(dt);
        if (!darkPoint.get()) {
            const int r = walkToPoint(target->position, target->getPathMap(), CVector(0, 0, 2.5f), 1.0f,
                                      10.0f * kDegree);
            if (r == -1) {
                // walkToPoint() is read here as 1 for in place and -1 for no way there. An attack
                // needs the first, and also a forearm, no remaining delay, no flinch and a victim
                // nobody holds.
                kit::wantState(this, 0);
            } else if (r == 1 && arms > 0 && attackDelay <= 0.0f && !target->getGrabber() &&
                       !(flinchWeight > 0.0f)) {
                pickAttack();
            }
            return;
        }
        const int r = walkToPoint(darkPoint->position, darkPoint->getPathMap(), CVector(0, 0, 0), 3.0f, 0.0f);
        if (r == 1) {
            kit::wantState(this, 0);
            hideTimer = randomFloat(10.0f, 30.0f);
        } else if (r == -1) {
            hideTimer = 30.0f;
            darkPoint = ActorRef();
        } else if (state == 1) {
            kit::wantState(this, 17);
        }
        return;
    }
    // The feeding motion is chosen once and kept: 0 without arms, which means standing by, 14 with
    // one arm, and 13 or 14 with equal chance with two.
    if (feedMotion == -1) {
        feedMotion = arms == 0 ? 0 : arms == 1 ? 14 : (randomChance(0.5f) ? 13 : 14);
        if (feedMotion) gGameState->monsterFeeding = 1;
    }
    if (feedMotion == 0) {
        kit::wantState(this, 0);
        return;
    }
    const CVector root = hero->hasModel() ? hero->boneToWorld(0, CVector(0, 0, 0)) : hero->position;
    const float standOff = feedMotion == 13 ? 2.0f : 5.5f;
    // The ghoul may walk up while the hero is still dying, but feeding waits for death state 2.
    // Comparing desiredState keeps the request and its scream from being repeated.
    if (walkToPoint(root, hero->getPathMap(), CVector(0, 0, standOff), 0.5f, 5.0f * kDegree) == 1 &&
        hero->getDeathState() == 2 && modelInstance.desiredState != feedMotion) {
        kit::wantState(this, feedMotion);
        if (feedMotion == 13) playSfxDelayed("ghoul-scream-!-?.wav", randomFloat(0.5f, 1.2f));
    }
}

// Draws among the two swings and the grab with weights that peak at their best distance and drop
// to zero at twice that distance. At 2.5 units they are about 0.22, 0.4 and 0.3, so the right
// swing has some 43 percent. The caller must have made sure of a victim.
void CGhoul::pickAttack() {
    CCharacter* target = asCharacter(victim.get());
    const float d = kit::groundDistance(target->position, position);
    const float swipeLeft =
        partOn(eLLoArm) ? std::max(0.0f, (1.0f - std::fabs(d - 3.4f) / 3.4f) * 0.3f) : 0.0f;
    const float swipeRight =
        partOn(eRLoArm) ? std::max(0.0f, (1.0f - std::fabs(d - 2.5f) / 2.5f) * 0.4f) : 0.0f;
    const float grab =
        target->canBeGrabbed(this) ? std::max(0.0f, (1.0f - std::fabs(d - 2.5f) / 2.5f) * 0.3f) : 0.0f;
    const float total = swipeLeft + swipeRight + grab;
    if (!(total > 0.0f)) return;
    const float r = randomFloat(0.0f, total);
    kit::wantState(this, r < swipeLeft ? 2 : r < swipeLeft + swipeRight ? 12 : 11);
    attackDelay = 0.7f;
}

// Keeps a fallen ghoul twitching and decides when it rises. ariseTimer above zero is a fixed wait;
// below zero it climbs back to zero, and during that time a victim within 8 units wakes the ghoul
// early.
void CGhoul::lieDead(float dt) {
    const int ticks = ticksOf(dt);
    if (livesLeft < 1) kit::poolOnce(this, bloodKind);
    berserk = 0;
    if (spasmCount > 0 || livesLeft > 0) {
        spasmTimer -= ticks;
        if (spasmTimer <= 1) {
            // Spasms are used up only after the final death; with lives left the body goes on
            // twitching without limit.
            if (livesLeft <= 0) --spasmCount;
            if (spasmCount > 0 || livesLeft > 0) {
                spasmTimer = randomTicks(1.0f, 12.0f);
                kit::wantState(this, 15);
            }
        }
    }
    if (livesLeft <= 0) return;
    if (ariseTimer > 0) {
        ariseTimer -= ticks;
        // The fixed wait ends in a random one of up to 30 s, stored as a negative number. When
        // that reaches zero, the ghoul rises even with nobody near.
        if (ariseTimer <= 0) ariseTimer = -randomTicks(0.0f, 30.0f);
        return;
    }
    if (ariseTimer < 0) ariseTimer = std::min(0, ariseTimer + ticks);
    if (ariseTimer < 0) {
        lookForHero(dt);
        if (!victim.get() || (victim->position - position).length() > 8.0f) return;
    }
    rise();
}

void CGhoul::rise() {
    bool blocked = false;
    if (gSet) {
        const float r = radius * sizeScale;
        const float bottom = position.y + cylinderBottomOffset();
        // A lying body can be very flat, so the tested cylinder is at least half of sizeScale
        // high.
        const float top =
            position.y + std::max(cylinderTopOffset(), cylinderBottomOffset() + 0.5f * sizeScale);
        static const float kSteps[4][2] = {{0, 0.05f}, {0.05f, 0}, {0, -0.05f}, {-0.05f, 0}};
        // Four short sweeps of 0.05, one each way along x and z, find out whether something
        // touches the body. The ghoul itself has to be ignored anew after each reset, and the last
        // reset leaves no such exception behind for other users of the set.
        for (const auto& step : kSteps) {
            gSet->resetRaytraceState();
            gSet->ignore(this);
            if (gSet->sweepCylinder(position.x, position.z, step[0], step[1], r, bottom, top) < 1.0f)
                blocked = true;
        }
        gSet->resetRaytraceState();
    }
    if (blocked) {
        // Three ticks are over almost at once, after which lieDead() draws a new random wait, so a
        // blocked ghoul tries again later or when a victim comes near.
        ariseTimer = 3;
        victim = ActorRef();
        return;
    }
    // The upper limit shrinks with the lives left: with 2 it rises with 10 to 30 points, with 1
    // with 10 to 20.
    hitPoints = static_cast<float>(randomInt(10, 10 * (livesLeft + 1)));
    kit::wantState(this, 16);
}

void CGhoul::findDarkWayPoint(float dt) {
    if (berserk || !gSet) return;
    hideTimer -= dt;
    if (hideTimer > 0.0f) return;
    // hideTimer spaces the searches here, one or two seconds apart, and measures the stay once a
    // dark point is reached. The 30 s set after a failed flight therefore delay the next search.
    hideTimer += randomFloat(1.0f, 2.0f);
    const SSetActorList& actors = gSet->setActors;
    for (int i = 0; i < actors.count; ++i) {
        auto* point = static_cast<CWayPoint*>(asActorOfType(actors.actors[i], CWayPoint::actorType.hash));
        if (!point || !wildcardMatch("darkPoint*", point->name, 0)) continue;
        bool taken = false;
        for (int e = 0; e < gSet->enemies.count && !taken; ++e) {
            auto* other =
                static_cast<CGhoul*>(asActorOfType(gSet->enemies.actors[e], CGhoul::actorType.hash));
            // A point another ghoul has chosen is left to that one, so no two share a hiding
            // place.
            taken = other && other != this && other->darkPoint == point;
        }
        if (taken) continue;
        CPathMap* map = point->getPathMap();
        if (!map) map = getGoalPathMap(point->position);
        if (!map) FATAL("CGhoul::findDarkWayPoint - Can't get temp path map");
        CVector heading;
        // Only a point with a way to it from here is taken. The loop goes on, so the last suitable
        // one in the list wins.
        if (map->findDirection(position, &heading, setIndex) == 1) darkPoint = point;
    }
}

int CGhoul::takeHit(SDamageInfo* damage) {
    kit::stopSound(alertSound);
    // A hit while standing with a dark point chosen ends the hiding and makes the ghoul berserk:
    // it runs, its swings do double damage and findDarkWayPoint() refuses to search until that
    // ends.
    if (darkPoint.get() && kit::currentState(this) == 0) {
        hideTimer = 30.0f;
        darkPoint = ActorRef();
        berserk = 1;
        stuckTimer = 1.0f;
        lastPosition = position;
        if (gConsole) gConsole->printf("go berzerk\n");
    }
    // For these 4 s chase() holds the ghoul in state 0, where think() counts the time down.
    if (damage->kind == 108) idleTimer = 4.0f;

    if (hasModel()) {
        const kit::SLimb limbs[] = {
            {parts[eRHighArm], 1.0f, {parts[eRLoArm], -1}, {-1, -1, -1, -1, -1}},
            {parts[eRLoArm], 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}},
            {parts[eLHighArm], 1.0f, {parts[eLLoArm], -1}, {-1, -1, -1, -1, -1}},
            {parts[eLLoArm], 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}},
            {parts[eHead], 0.05f, {-1, -1}, {-1, -1, -1, -1, -1}},
            {parts[eHighTorso],
             0.02f,
             {-1, -1},
             {parts[eRHighArm], parts[eRLoArm], parts[eLHighArm], parts[eLLoArm], parts[eHead]}},
        };
        kit::limbLoss(this, damage, limbs, 6, parts[eHead]);
        const int part = damage->source;
        // The head takes 2.5 times the damage, arms and legs half, and the torso parts the plain
        // amount: a hit of 20 costs 50, 10 or 20. The amount is changed in place, so
        // CEnemy::takeHit() receives the scaled value.
        if (part == parts[eHead])
            damage->amount *= 2.5f;
        else if (part >= 0 && part != parts[eHighTorso] && part != parts[eLoTorso])
            damage->amount *= 0.5f;
    }
    // Read after limbLoss(), so a head lost to this hit counts. Without a head the ghoul dies
    // whatever points remain, and for good.
    const bool headless = hasModel() && !partOn(eHead);

    CCharacter* held = asCharacter(victim.get());
    // Any hit makes it let go of a victim it holds, even one that does little damage.
    if (held && held->getGrabber() == this) stopGrabbing();
    hitPoints -= damage->amount;
    if (headless) hitPoints = 0.0f;

    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        // With spareInt2 set the body shatters, and the lives, death motions and rising below are
        // passed over.
        if (spareInt2) {
            shatter();
            return CEnemy::takeHit(damage);
        }
        const int state = kit::currentState(this);
        // A body in state 9 or 10 is already down, so further hits must not cost another life or
        // restart the timers.
        if (state != 9 && state != 10) {
            livesLeft = headless ? 0 : livesLeft - 1;
            int death = 6;
            bool staked = false, upperStake = false;
            for (int i = 0; i < stakeCount; ++i) {
                staked = true;
                if (hasModel() && stakes[i].part == parts[eHighTorso]) upperStake = true;
            }
            // A stake in the chest gives death motion 8 and one elsewhere 6; without stakes it is
            // 6 or 7 with equal chance.
            if (upperStake)
                death = 8;
            else if (!staked)
                death = randomChance(0.5f) ? 7 : 6;
            kit::wantState(this, death);
            kit::playUnlessPlaying(this, dieSound, "ghoul-die-!-?.wav @1.6");
            ariseTimer = 10 * kTicksPerSecond;
            spasmTimer = randomTicks(4.0f, 10.0f);
            getFlies(50, 25.0f);
        }
    } else {
        const int state = kit::currentState(this);
        // Standing or attacking, it is always thrown into a full pain motion, 3 or 4, which
        // interrupts the attack. In other states that happens one time in four; otherwise a flinch
        // is blended over the running motion, so it keeps coming.
        if (state == 0 || state == 2 || state == 11 || state == 12 || randomChance(0.25f)) {
            kit::wantState(this, randomChance(0.5f) ? 3 : 4);
        } else if (hasModel()) {
            char motion[32];
            std::snprintf(motion, sizeof motion, "guul flinch%d", randomInt(1, 2));
            const int found = modelInstance.getSkeleton()->findMotion(motion, 0);
            if (found >= 0) {
                flinchMotion = found;
                flinchWeight = 1.0f;
            }
        }
        kit::playUnlessPlaying(this, madSound, "ghoul-mad-!-?.wav");
    }
    return CEnemy::takeHit(damage);
}
