// The routines both main heroes share.
#include "core/heroes/main_hero_common.h"

#include "core/actor/inventory.h"
#include "core/actor/mission_actors.h"
#include "core/actor/weapon.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/fire/fire.h"
#include "core/items/box_actor.h"
#include "core/items/dynamite.h"
#include "core/items/lever.h"
#include "core/math/quaternion.h"
#include "core/set/set.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <strings.h>

// Holds the set-up, aiming, posing and carrying steps that the two main heroes run with their own
// tables. mainHeroFindBones() fills the bone table that the later routines index, so it has to
// come first. Most state belongs to the caller and is passed by reference: mainHeroAutoAimArm()
// writes an SArmAim that mainHeroPoseArmAim() and mainHeroThrowVector() read, and
// mainHeroUpdateTurnStep() picks the motion and blend that mainHeroPoseBodyAndTurnStep() is given.
// Routines that trace rays share gSet's ray state and reset it before and after use.
void mainHeroAddLayerActions(CCharacter& hero, const SMainHeroClass& heroClass) {
    for (int i = 0; i < heroClass.layerActionCount; ++i) {
        const SMainHeroLayerAction& action = heroClass.layerActions[i];
        hero.addLayerAction(action.from, action.to, action.motion, action.oneWay);
    }
}

// Looks up the bones and turn motions by name and stores them in the table the hero class points
// to, so the class being const doesn't protect that table. It also measures where the right hand
// and upper arm are at frame 22 of the pick-up motion.
void mainHeroFindBones(CCharacter& hero, const SMainHeroClass& heroClass, CVector& pickupHandPos,
                       CVector& pickupArmPos) {
    CSkeleton* skeleton = hero.modelInstance.getSkeleton();
    SRookBones& b = *heroClass.bones;
    const struct {
        int* bone;
        const char* name;
    } bones[] = {{&b.head, "Bip01 head"},
                 {&b.lClavicle, "Bip01 L Clavicle"},
                 {&b.rClavicle, "Bip01 R Clavicle"},
                 {&b.lUpperArm, "Bip01 L UpperArm"},
                 {&b.rUpperArm, "Bip01 R UpperArm"},
                 {&b.lForeArm, "Bip01 L ForeArm"},
                 {&b.rForeArm, "Bip01 R ForeArm"},
                 {&b.lFoot, "Bip01 L Foot"},
                 {&b.rFoot, "Bip01 R Foot"},
                 {&b.lThigh, "Bip01 L Thigh"},
                 {&b.rThigh, "Bip01 R Thigh"},
                 {&b.lCalf, "Bip01 L Calf"},
                 {&b.rCalf, "Bip01 R Calf"},
                 {&b.lHand, "Bip01 L Hand"},
                 {&b.rHand, "Bip01 R Hand"},
                 {&b.neck, "Bip01 Neck"},
                 {&b.spine2, "Bip01 Spine2"},
                 {&b.spine1, "Bip01 Spine1"},
                 {&b.spine, "Bip01 Spine"},
                 {&b.pelvis, "Bip01 Pelvis"}};
    for (const auto& entry : bones)
        *entry.bone = skeleton->findBone(entry.name, 1);
    CMotionList* motions = hero.modelInstance.getMotionList();
    b.turnLeftMotion = motions->findMotion("turnlstart", 1);
    b.turnRightMotion = motions->findMotion("turnrstart", 1);
    hero.hands[0].bone = b.lHand;
    hero.hands[1].bone = b.rHand;

    // The model is put into the pick-up pose only to be measured. Saving and restoring around it
    // keeps the hero's present pose.
    SPose saved;
    hero.modelInstance.savePose(saved);
    hero.modelInstance.setPoseToFrame(motions->findMotion("pickup", 1), 22.0f);
    hero.modelInstance.buildBoneMatrices();
    pickupHandPos = hero.modelInstance.getBonePosition(b.rHand);
    pickupArmPos = hero.modelInstance.getBonePosition(b.rUpperArm);
    hero.modelInstance.restorePose(saved);
}

// Spreads a move and a turn evenly over the time left. With 0.2 seconds left and steps of 0.05,
// the first call takes a quarter and leaves three quarters; the next takes a third of those, which
// is again a quarter of the whole. The turn is set rather than added, since it is worked out anew
// from the heading still missing.
void mainHeroLadderGlide(CCharacter& hero, float dt, float& snapTime, CVector& snapMove, float snapHeading) {
    if (snapTime <= 0.0f) return;
    float f;
    if (dt >= snapTime) {
        // The last step takes the whole remainder, so he arrives exactly however long the frame
        // is.
        f = 1.0f;
        snapTime = 0.0f;
    } else {
        f = dt / snapTime;
        snapTime -= dt;
    }
    hero.position += snapMove * f;
    snapMove = snapMove * (1.0f - f);
    hero.pendingTurn = wrapAngle(snapHeading - hero.orient.y) * f;
}

// Forgets the worn weapon when the hand being emptied holds it, so the hero isn't left with a
// drawn weapon he no longer has. The hand number is checked before it is used as an index.
void mainHeroReleaseHand(CHero& hero, ActorRef& weapon, int hand, const CVector* releaseVector) {
    if (hand >= 0 && hand < kCharacterHands && weapon.get() && hero.hands[hand].actor == weapon.get()) {
        weapon = nullptr;
        hero.setWeaponDrawn(0);
    }
    // Named with its class so the base version runs directly; a plain call could come back here
    // through the hero's override.
    hero.CCharacter::releaseHand(hand, releaseVector);
}

void mainHeroDropHeldActor(CHero& hero, ActorRef& weapon, CVantorActor* actor) {
    if (actor && weapon == actor) {
        weapon = nullptr;
        hero.setWeaponDrawn(0);
    }
    hero.CCharacter::dropHeldActor(actor);
}

// Runs the base reset first and then clears what the main heroes add to it. The motion is reset
// only when a motion list is loaded, so this may be called before the model is there.
void mainHeroResetForMission(CHero& hero, ActorRef& ladderToDescend, ActorRef& weapon, int& actionPending) {
    hero.CHero::resetForMission();
    ladderToDescend = nullptr;
    weapon = nullptr;
    actionPending = kPendingNone;
    hero.layerActionIndex = 0;
    hero.layerBlend = 0.0f;
    if (hero.modelInstance.getMotionList()) {
        hero.modelInstance.setMotionByName("stand", 0.0f);
        hero.modelInstance.setDesiredState(kRookStand, 1);
    }
}

float mainHeroStateWeight(const CCharacter& hero, int state) {
    if (!hero.modelInstance.getMotionList()) return 0.0f;
    return hero.modelInstance.getStateWeight(state);
}

// Returns -1 when no motions are loaded.
int mainHeroCurrentState(const CCharacter& hero) {
    if (!hero.modelInstance.getMotionList()) return -1;
    return hero.modelInstance.getCurrentMotion()->state;
}

// Looks at the state asked for, not the one playing, so it is already true before the landing
// motion begins.
bool mainHeroLandingAsked(const CCharacter& hero) {
    const int asked = hero.modelInstance.desiredState;
    return asked == kRookFallLand || asked == kRookHardLanding || asked == kRookFatalLanding ||
           asked == kRookRunJumpLand || asked == kRookStandJumpLand;
}

// Gives frame 11 of the current layer action as a fraction of its length: 44 frames give 0.25.
// Actions of 11 frames or fewer give 1.0, their end.
float mainHeroFrameElevenMark(const CCharacter& hero) {
    const int frames = hero.layerActions[hero.layerActionIndex].frameCount;
    return frames > 11 ? 11.0f / static_cast<float>(frames) : 1.0f;
}

// Uses the right arm's pitch and leaves out its heading, so the throw goes straight ahead in body
// space. mainHeroThrow() turns it into a world direction for dynamite.
CVector mainHeroThrowVector(const SArmAim& rightArm, float tossSpeed) {
    CMatrix turn;
    turn.fromEulerAngles(CVector(rightArm.v[2], 0.0f, 0.0f));
    return turn.transform(CVector(0, 0, tossSpeed));
}

// Throws the worn dynamite and whatever the right hand holds, then ends the pending action and
// sets the toss speed back to its starting 10. The dynamite's velocity has to be set before
// fire().
void mainHeroThrow(CHero& hero, ActorRef& weapon, int& actionPending, float& tossSpeed, const CVector& v) {
    if (CDynamite* dynamite = actorAs<CDynamite>(weapon.get())) {
        dynamite->throwVelocity = hero.localToWorldDir(v);
        dynamite->fire();
        weapon = nullptr;
    }
    if (hero.hands[1].actor.get()) hero.releaseHand(1, &v);
    actionPending = kPendingNone;
    tossSpeed = 10.0f;
}

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kArmLength = 2.7f;
constexpr float kArmPitchMin = -1.0471976f; // -60 degrees
constexpr float kArmPitchMax = 1.2217305f;  // +70 degrees
constexpr float kTargetRange = 30.0f;
// 30 degrees up or down; the wide limit is 90. Which one applies depends on the distance straight
// ahead, not the full distance.
constexpr float kNarrowPitch = 0.5235988f; // beyond 10 units
constexpr float kWidePitch = 1.5707964f;   // nearer than 10 units
constexpr float kWideRange = 10.0f;
// About 0.6 degrees.
constexpr float kLockTolerance = 0.01f;
constexpr int kKindRevolver = 0;
constexpr int kKindThrown = 3;
constexpr int kKindFlashlight = 5;
// A bit mask tested against classifyShape(), not a shape number.
constexpr int kShortStickBit = 4;

// Moves an angle toward a goal by at most step along the shorter way round; the result wrapped.
float turnToward(float angle, float goal, float step) {
    const float delta = std::clamp(wrapAngle(goal - angle), -step, step);
    return wrapAngle(angle + delta);
}

float bearing(const CVector& v) {
    return std::atan2(v.x, v.z);
}

CQuaternion identity() {
    return mainHeroIdentity();
}

CQuaternion then(const CQuaternion& a, const CQuaternion& b) {
    return mainHeroThen(a, b);
}

void slerpBone(CDeformableModelInstance& model, int bone, const CQuaternion& target, float t) {
    mainHeroSlerpBone(model, bone, target, t);
}

CXForm xf(const CVector& p, const CVector& angles) {
    CXForm out;
    xformFromAngles(out, p, angles);
    return out;
}

CXForm heroXForm(const CVantorActor& hero) {
    CXForm out;
    xformFromAngles(out, hero.position, hero.orient);
    return out;
}

// Placements both heroes give the long guns, the flame thrower, the tommy gun, the shovel and dynamite;
// searched after the class's own rows.
const SMainHeroCarryPose kSharedCarryPoses[] = {
    {1,
     {0.53949f, -0.23585f, -0.41237f},
     {0.1916f, 2.2981f, 0.96962f},
     {0.40292f, 0.09501f, 0.26139f},
     {-0.41443f, 0.93426f, 1.83791f},
     3},
    {2,
     {0.41254f, -0.09579f, -0.23319f},
     {0.18301f, 2.24986f, 1.66375f},
     {0.48385f, 0.07298f, 0.07315f},
     {-0.288645f, 1.34731f, 1.72744f},
     3},
    {4,
     {0.33426f, -0.18522f, -0.40942f},
     {0.19217f, 2.30755f, 1.6361f},
     {0.38116f, 0.06921f, -0.22539f},
     {-0.46444f, 1.15525f, 1.77515f},
     3},
    {7,
     {0.41478f, -0.16167f, -0.4899f},
     {-0.09008f, -0.24292f, 0.64905f},
     {0.3037f, 0.06498f, -0.27345f},
     {0.30057f, -0.13305f, 0.64525f},
     0},
    {3, {0.23834f, -0.06568f, 0.03351f}, {-0.74373f, 0.69349f, -0.80835f}, {}, {}, -1},
};

} // namespace

// The lock state is an int whose bits lie in a float slot. memcpy moves them unchanged, where an
// ordinary conversion would turn them into another number. 0 means no target, 1 a target found and
// 2 the arm resting on it.
int mainHeroLockState(const SArmAim& record) {
    int lockState;
    std::memcpy(&lockState, &record.v[7], sizeof lockState);
    return lockState;
}

// Turns one arm toward the best visible target, or toward the pitch the player wants. Slots 0 and
// 1 of the record hold the wanted pitch and heading, 2 and 3 the angles the arm has reached, and 7
// the lock state. The goal is chosen anew in each call, so a target that goes behind cover is
// dropped at once.
void mainHeroAutoAimArm(CHero& hero, const SMainHeroClass& heroClass, int hand, SArmAim& record,
                        CVantorActor* weapon, float dt) {
    float* aim = record.v;
    float& wantPitch = aim[0];
    float& wantHeading = aim[1];
    float& pitch = aim[2];
    float& heading = aim[3];
    int kind;
    if (CWeapon* worn = actorAs<CWeapon>(weapon)) {
        kind = worn->weaponKind;
    } else {
        heading = wantHeading = 0.0f;
        CVantorActor* held = hero.hands[1].actor.get();
        // With no weapon worn, an object in the right hand can still be aimed like a thrown one if
        // its shape has the bit. Otherwise the arm goes back to level and the routine ends.
        if (held && (held->classifyShape() & kShortStickBit)) {
            kind = kKindThrown;
        } else {
            pitch = wantPitch = 0.0f;
            return;
        }
    }

    // Heading limits: the left arm -75..+30 degrees, the right arm -30..+75 with a revolver, else -30..+30.
    const float headingMin = hand == 0 ? -1.3089969f : -0.5235988f;
    const float headingMax = hand == 0 ? 0.5235988f : kind == kKindRevolver ? 1.3089969f : 0.5235988f;
    wantPitch = std::clamp(wantPitch + hero.controls.pitch * kPi * 2.0f * dt, kArmPitchMin, kArmPitchMax);
    // Both arms' limits include 0, so the wanted heading is straight ahead; sideways aim comes
    // from a target.
    wantHeading = std::clamp(0.0f, headingMin, headingMax);
    heading = std::clamp(heading, headingMin, headingMax);
    int lockState = 0;
    float goalPitch = wantPitch, goalHeading = wantHeading;

    // Thrown kinds and manual aim skip the target search, so their lock state stays 0 and the
    // pitch follows the player.
    if (kind == kKindThrown || hero.aimMode != 0) {
        heading = 0.0f;
    } else if (gSet) {
        const SRookBones& b = *heroClass.bones;
        const bool fromUpperArm =
            kind == kKindRevolver || (kind == kKindFlashlight && heroClass.flashlightAimsFromUpperArm);
        const int bone =
            fromUpperArm ? (hand == 0 ? b.lUpperArm : b.rUpperArm) : (hand == 0 ? b.lHand : b.rHand);
        // The start point is kept in body space for the angles and in world space for the ray.
        const CVector originLocal = bone >= 0 ? hero.modelInstance.getBonePosition(bone) : CVector(0, 0, 0);
        const CVector origin = hero.localToWorld(originLocal);
        CMatrix turn;
        turn.fromEulerAngles(CVector(wantPitch, wantHeading, 0.0f));
        // The direction the player points in, as a unit vector. Targets near it score better.
        const CVector a = turn.transform(CVector(0, 0, 1));
        float best = 1e30f;
        CVector points[kMaxTargetPoints];
        for (int i = 0; i < gSet->targets.count; ++i) {
            CVantorActor* target = gSet->targets.actors[i];
            if (!target || target == &hero) continue;
            if (CCharacter* character = asCharacter(target)) {
                // Characters that are dead or dormant, or more than 30 units away, are passed over
                // before their points are worked out.
                if (character->getDeathState() != 0 || character->isDormant() != 0) continue;
                if ((character->position - hero.position).length() > kTargetRange) continue;
            }
            const int count = std::min(target->getTargetPoints(points), kMaxTargetPoints);
            for (int k = 0; k < count; ++k) {
                const CVector world = target->localToWorld(points[k]);
                const CVector p = hero.worldToLocal(world) - originLocal;
                if (!(p.z > 0.0f && p.z <= kTargetRange)) continue;
                const CVector angles = directionToAngles(p);
                const float tolerance = p.z < kWideRange ? kWidePitch : kNarrowPitch;
                if (std::fabs(angles.x) > tolerance || angles.y < headingMin || angles.y > headingMax)
                    continue;
                const float length = p.length();
                const CVector n = p * (1.0f / length);
                // Lower is better: distance over 30, plus 2 less the cosine of the angle off the
                // wanted direction. A point 15 away dead ahead scores 0.5 + 1 = 1.5; one 6 away
                // but 60 degrees off scores 0.2 + 1.5 = 1.7, so the first wins.
                const float score = length / kTargetRange + (2.0f - (n.x * a.x + n.y * a.y + n.z * a.z));
                // The score is compared before the ray is traced, so the costly test runs only for
                // points that would win. A blocked point leaves the best score alone and can't
                // shut out a visible one behind it in the list.
                if (score >= best) continue;
                gSet->resetRaytraceState();
                gSet->setRayType(eRayThroughCharacters);
                gSet->ignore(&hero);
                // The target itself is ignored, or its own body could count as the obstacle in
                // front of its aim point.
                gSet->ignore(target);
                const int blocked = gSet->isSegmentBlocked(origin, world);
                gSet->resetRaytraceState();
                if (blocked) continue;
                goalHeading = angles.y;
                goalPitch = angles.x;
                lockState = 1;
                best = score;
            }
        }
    }

    // The lock is judged on where the arm stood before this frame's turn, so it holds one frame after the
    // arm arrives.
    const bool onTarget = std::fabs(wrapAngle(goalHeading - heading)) <= kLockTolerance &&
                          std::fabs(wrapAngle(goalPitch - pitch)) <= kLockTolerance;
    // The arm turns at 270 degrees per second with a revolver and at 90 with other kinds.
    const float step = dt * kPi * (kind == kKindRevolver ? 1.5f : 0.5f);
    heading = turnToward(heading, goalHeading, step);
    pitch = turnToward(pitch, goalPitch, step);
    aim[5] = 1.0f;
    if (lockState == 1 && onTarget) lockState = 2;
    std::memcpy(&aim[7], &lockState, sizeof lockState);
}

// Lifts the gun when something is too close in front for a levelled barrel. Characters and walls
// each propose a height and the largest wins. The gun goes up in 0.05 seconds at most and comes
// down over 0.5, so it clears quickly without flickering.
void mainHeroUpdateGunRaise(CHero& hero, const SMainHeroClass& heroClass, float& gunRaise, int wanted,
                            float dt) {
    float goal = 0.0f;
    if (wanted && gSet) {
        for (int i = 0; i < gSet->characters.count; ++i) {
            CCharacter* other = asCharacter(gSet->characters.actors[i]);
            if (!other || other == &hero || other->getDeathState() != 0) continue;
            const CVector p = hero.worldToLocal(other->position);
            if (std::fabs(p.x) > 1.5f || std::fabs(p.y) > 4.0f || p.z < 0.0f || p.z > 6.0f) continue;
            SCollisionInfo info;
            if (other->getCollisionInfo(&info) != eCollisionCylinder) continue;
            // The gap to the character's surface gives 1 at 1.5 units or less and reaches 0 at 4.
            // With a radius of 0.5 and a distance of 3 the gap is 2.5, which gives 0.6.
            const float v = 1.0f - (p.z - info.cylinderRadius - 1.5f) * 0.4f;
            goal = std::max({goal, v, 0.0f});
        }
        const CVector forward = hero.localToWorldDir(CVector(0, 0, 3.5f));
        for (int bone : {heroClass.bones->lClavicle, heroClass.bones->rClavicle}) {
            if (bone < 0) continue;
            const CVector from = hero.localToWorld(hero.modelInstance.getBonePosition(bone));
            gSet->resetRaytraceState();
            gSet->ignore(&hero);
            const float t = gSet->traceRay(from, from + forward);
            // The ray is 3.5 long and t is the fraction travelled. A wall at t = 0.6 is 2.1 away
            // and gives 0.7; 1.5 away gives 1 and the ray's end gives 0.
            if (t >= 0.0f && t < 1.0f) goal = std::max(goal, 1.0f - (3.5f * t - 1.5f) / (3.5f - 1.5f));
        }
        gSet->resetRaytraceState();
        // A character closer than 1.5 gives more than 1, so the goal is cut here before gunRaise
        // follows it.
        goal = std::min(goal, 1.0f);
    }
    if (goal > gunRaise)
        gunRaise = std::min(goal, gunRaise + dt / 0.05f);
    else
        gunRaise = std::max(goal, gunRaise - dt / 0.5f);
}

// Lays the arm along the aim in three steps: the layer action's own frame, the aim rotation for
// upper arm and forearm, and last the bend that raises the gun. The last step starts from the
// upper arm as just aimed, so it can't be moved earlier.
void mainHeroPoseArmAim(CCharacter& hero, const SMainHeroClass& heroClass, int arm, const SArmAim& record,
                        float gunRaise) {
    const SRookBones& b = *heroClass.bones;
    CDeformableModelInstance& model = hero.modelInstance;
    const int upper = arm == 0 ? b.lUpperArm : b.rUpperArm;
    const int fore = arm == 0 ? b.lForeArm : b.rForeArm;
    const float t = hero.layerBlend;
    // With v[5] at 1 the weight is simply the layer blend. With v[5] at 0 it is t times 1 - t:
    // 0.25 halfway and nothing at the end, so the arm is let go once the layer is fully in.
    const float v = (1.0f - (1.0f - record.v[5]) * t) * t;
    if (!(v > 0.0f)) return;
    const SLayerAction& action = hero.layerActions[hero.layerActionIndex];
    const int motion = model.getMotionList()->findMotion(action.motionName, 1);
    model.blendMotionFrame(motion, model.getFrameAtMarker(motion, t), v, upper, constantBoneWeight);
    const CQuaternion a = then(quatFromAngleY(record.v[3]), quatFromAngleX(record.v[2]));
    // The two arms are mirror images, so the turns that point them forward have opposite signs.
    const float sign = arm == 0 ? 1.0f : -1.0f;
    const CQuaternion armForward = then(quatFromAngleY(sign * kPi / 2), quatFromAngleZ(sign * kPi / 2));
    const CQuaternion upperForward = quatSlerp(identity(), armForward, 0.95f);
    // The forearm rolls an eighth of a turn about its own length and then points forward with the upper
    // arm: the hand's length axis (x, towards the fingers on the right, away from them on the left) ends
    // along the aim, where the worn revolver's barrel lies. Rolled and then turned about z alone, as
    // the pose was first written, that axis stood upright and every shot went into the floor. The turn
    // is taken whole: the hand takes the forearm's rotation, so 95 % of it left the barrel 5.5 degrees
    // below and beside the aim and shots passed a figure he aimed at.
    const CQuaternion foreForward =
        heroClass.forearmForward ? then(quatFromAngleX(-kPi / 4), armForward) : identity();
    slerpBone(model, upper, then(upperForward, a), v);
    model.blendRotation(then(foreForward, a), v, fore, constantBoneWeight);
    if (gunRaise > 0.0001f)
        slerpBone(model, upper, then(model.boneRotations[upper], quatFromAngleX(heroClass.gunRaiseBend)),
                  gunRaise);
}

// Lets the hero twist on the spot for a while and then take a step to undo it. turnStepBlend is
// first the twist as a share of half a turn; once a step has begun it runs on to 1 as the progress
// of the step.
void mainHeroUpdateTurnStep(CCharacter& hero, const SMainHeroClass& heroClass, SMainHeroTurnStepRef turn,
                            float dt) {
    const float s = mainHeroStateWeight(hero, kRookStand);
    // A finished step leaves the blend at 1 for the rest of that frame, and the next call clears
    // it here. Leaving the stand state clears everything in the same way.
    if (s == 0.0f || turn.turnStepBlend >= 1.0f) {
        turn.standTwist = turn.turnStepTime = turn.twistWaitTime = turn.turnStepBlend = 0.0f;
        turn.turnStepMotion = -1;
        return;
    }
    if (s < 1.0f) {
        // As the stand state blends out, the twist fades with it: at half weight and 0.02 seconds
        // it loses 0.1 radians. A twist smaller than that becomes 0 and doesn't swing to the other
        // side.
        const float decay = (1.0f - s) * dt * 10.0f;
        turn.standTwist = std::fabs(turn.standTwist) <= decay
                              ? 0.0f
                              : turn.standTwist - std::copysign(decay, turn.standTwist);
    }
    const int oldMotion = turn.turnStepMotion;
    turn.turnStepMotion =
        turn.standTwist < 0.0f ? heroClass.bones->turnRightMotion : heroClass.bones->turnLeftMotion;
    turn.twistWaitTime = turn.turnStepBlend > 0.2f ? turn.twistWaitTime + dt : 0.0f;
    // A step begins at once when the twist reaches 90 degrees (a blend of 0.5), or after more than
    // a second above 36 degrees (0.2). From 0.5 it takes 0.8 seconds.
    if (turn.turnStepTime <= 0.0f && (turn.turnStepBlend >= 0.5f || turn.twistWaitTime > 1.0f))
        turn.turnStepTime = (1.0f - turn.turnStepBlend) * 1.6f;
    if (turn.turnStepTime > 0.0f) {
        // The fraction is of what is left, so the step lasts exactly its time.
        const float fraction = dt >= turn.turnStepTime ? 1.0f : dt / turn.turnStepTime;
        const float before = turn.turnStepBlend;
        const float share = fraction * (1.0f - before);
        turn.turnStepBlend = before + share;
        // The twist shrinks by the same fraction as the rest of the step. At blend 0.5, 90 degrees
        // and a fraction of a quarter, the blend becomes 0.625 and the twist 67.5, so both reach
        // their end together.
        if (before < 1.0f) turn.standTwist -= turn.standTwist * share / (1.0f - before);
        turn.turnStepTime -= dt;
        if (fraction >= 1.0f || turn.turnStepBlend >= 1.0f) {
            turn.standTwist = turn.turnStepTime = turn.twistWaitTime = 0.0f;
            turn.turnStepBlend = 1.0f;
        }
        return;
    }
    // When the twist changes side the blend is 0 for one frame, so the other motion isn't shown
    // part way through.
    turn.turnStepBlend = oldMotion >= 0 && turn.turnStepMotion != oldMotion
                             ? 0.0f
                             : std::min(std::fabs(turn.standTwist) / kPi, 1.0f);
    if (turn.turnStepBlend > 0.001f && oldMotion >= 0) turn.turnStepMotion = oldMotion;
}

// Plays the body motion and mixes the turning step into it by the weight of the stand state. The
// step's 40 frames are covered as turnStepBlend goes from 0 to 1.
void mainHeroPoseBodyAndTurnStep(CCharacter& hero, const SMainHeroClass& heroClass, float turnStepBlend,
                                 int turnStepMotion) {
    CDeformableModelInstance& model = hero.modelInstance;
    float w = mainHeroStateWeight(hero, kRookStand);
    // Fades the step in and out over the first and last 15 percent, so it meets the plain stand
    // without a jump. A blend of 0.075 gives half weight.
    if (turnStepBlend < 0.15f)
        w *= turnStepBlend / 0.15f;
    else if (turnStepBlend > 0.85f)
        w *= (1.0f - turnStepBlend) / 0.15f;
    model.applyMotion();
    if (w > 0.0f && turnStepMotion >= 0) {
        // Static, so calls share these poses. Both are saved afresh before they are read, but two
        // calls must not overlap.
        static SPose saved, snapshot;
        model.savePose(saved);
        model.applyMotionFrame(turnStepMotion, turnStepBlend * 40.0f, -1);
        const CVector head = quatToAngles(model.boneRotations[heroClass.bones->head]);
        // Turning the whole pose back by the head's heading keeps the face where it was; what the
        // step then shows is the body coming round under it.
        model.rotateBones(quatFromAngleY(-head.y), 1.0f, -1, constantBoneWeight);
        model.savePose(snapshot);
        model.restorePose(saved);
        model.blendPose(snapshot, w, -1, constantBoneWeight);
    }
}

// The two adjustments are independent: the head is pitched only in head view, and the turret pose,
// the last frame of its motion, is blended in from spine2.
void mainHeroPoseHeadAndTurret(CCharacter& hero, const SMainHeroClass& heroClass, float headPitch,
                               float turretViewBlend) {
    CDeformableModelInstance& model = hero.modelInstance;
    if (gGameState->headView)
        model.blendRotation(quatFromAngles(CVector(headPitch, 0, 0)), 1.0f, heroClass.bones->head,
                            constantBoneWeight);
    if (turretViewBlend > 0.0f) {
        const int motion = model.getMotionList()->findMotion("draw_holsters2aimPistols", 1);
        model.blendMotionFrame(motion, model.getFrameAtMarker(motion, 1.0f), turretViewBlend,
                               heroClass.bones->spine2, constantBoneWeight);
    }
}

// Bends fixed motions so the hands meet the real object, whose place and size differ from case to
// case. The state picks the method, and the frame number gives a weight that grows to the moment
// of contact and then fades. In the lever state carryCentre is written as well as read.
void mainHeroReachAdjustment(CHero& hero, const SMainHeroClass& heroClass, CVector& carryCentre,
                             const CVector& carryBoxMin, const CVector& carryBoxMax) {
    const SRookBones& b = *heroClass.bones;
    // The memory keeps the last known place of the object. The motion goes on after the reference
    // to the actor is gone, and the hands need a goal until the weight has faded.
    SMainHeroReachMemory& memory = *heroClass.reach;
    CDeformableModelInstance& model = hero.modelInstance;
    const int state = mainHeroCurrentState(hero);
    const float f = model.curFrameNumber;
    const CVector arm = model.getBonePosition(b.rUpperArm);
    auto anglesToward = [&](const CVector& target, float& pitch, float& heading) {
        const CVector d = target - arm;
        heading = std::atan2(d.x, d.z);
        // A target above the arm gives a negative pitch.
        pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    };
    // The pitch bends the spine and so moves both arms, while the heading turns only the right
    // upper arm.
    auto reachToward = [&](const CVector& target, float weight) {
        float pitch, heading;
        anglesToward(target, pitch, heading);
        model.rotateBones(quatFromAngleX(pitch), weight, b.spine1, constantBoneWeight);
        model.rotateBones(quatFromAngleY(heading), weight, b.rUpperArm, constantBoneWeight);
    };
    auto spread = [&](float weight) {
        // Opens the arms to half the box's width at arm's length: a half width of 1 over 2.7 is
        // about 20 degrees.
        const float a = std::atan(carryBoxMax.x / kArmLength);
        model.rotateBones(quatFromAngleY(a), weight, b.rUpperArm, constantBoneWeight);
        model.rotateBones(quatFromAngleY(-a), weight, b.lUpperArm, constantBoneWeight);
    };
    auto tilt = [&](float angle, float weight) {
        model.rotateBones(quatFromAngleX(angle), weight, b.rUpperArm, constantBoneWeight);
        model.rotateBones(quatFromAngleX(angle), weight, b.lUpperArm, constantBoneWeight);
    };
    // Climbs to 1 at frame f0 and falls back to 0 span frames later: with 13 and 13 it ends at
    // frame 26. Past that it goes negative, so the callers cut it off.
    auto rise = [&](float f0, float span) { return f < f0 ? f / f0 : 1.0f - (f - f0) / span; };
    if (state == heroClass.leverState) {
        if (CLever* lever = actorAs<CLever>(hero.leverToPull.get()))
            memory.leverEnd = lever->getEndVertexPosition();
        carryCentre = hero.worldToLocal(memory.leverEnd);
        // The hand closes in over 10 frames, stays on the lever until frame 15 and lets go by
        // frame 30.
        const float weight = std::max(0.0f, f < 10.0f    ? f * 0.1f
                                            : f <= 15.0f ? 1.0f
                                                         : 1.0f - (f - 15.0f) / 15.0f);
        const float distance = (carryCentre - arm).length();
        if (distance < kArmLength) {
            // When the lever is nearer than an arm's length, the elbow has to bend. At half the
            // length, 1.35, the angle is 60 degrees; the forearm turns back by what the upper arm
            // turns out. The test before it also keeps the argument of acos below 1.
            const float e = std::acos(distance / kArmLength);
            model.rotateBones(quatFromAngleY(e), weight, b.rUpperArm, constantBoneWeight);
            model.rotateBones(quatFromAngleY(-e), weight, b.rForeArm, constantBoneWeight);
        }
        reachToward(carryCentre, weight);
        return;
    }
    switch (state) {
    case kRookPickUpGround:
        if (heroClass.groundPickUpReach) {
            float pitch, heading;
            anglesToward(carryCentre, pitch, heading);
            const float weight = std::max(0.0f, f < 24.0f ? f / 24.0f : 1.0f - (f - 24.0f) * 0.1f);
            model.rotateBones(quatFromAngleX(-pitch), weight, b.rUpperArm, constantBoneWeight);
            model.rotateBones(quatFromAngleY(heading), weight, b.rUpperArm, constantBoneWeight);
        }
        break;
    case kRookPickUpWaist:
        reachToward(carryCentre, std::max(0.0f, rise(13.0f, 13.0f)));
        break;
    case kRookPlaceObject: {
        if (CVantorActor* object = hero.activeInteraction.get()) {
            const CBoundingBox3D box = object->getLocalBox();
            memory.putDownCentre = (box.min + box.max) * 0.5f;
        }
        CXForm place;
        xformFromAngles(place, hero.putDownPos, hero.putDownOrient);
        // The object's centre goes through the planned resting place into the world and then into
        // body space, so the hand aims at where the object will be.
        reachToward(hero.worldToLocal(transformPoint(memory.putDownCentre, place)),
                    std::max(0.0f, rise(21.0f, 14.0f)));
        break;
    }
    case kRookLiftCrate:
        spread(std::min(1.0f, f / 15.0f));
        break;
    case kRookCrateOffShelf: {
        if (CVantorActor* object = hero.objectToPickUp.get()) memory.gripOffset = gripOffset(object);
        const float weight = std::clamp(rise(15.0f, 15.0f), 0.0f, 1.0f);
        // The height of the grip above the shoulder, found by the reverse of the sum with which
        // mainHeroCarryXForm() seats a crate. The two have to be changed together.
        const float c = carryCentre.y + carryBoxMax.y - carryBoxMin.y - memory.gripOffset - arm.y;
        tilt(std::atan2(c, kArmLength), weight);
        spread(weight);
        break;
    }
    case kRookPutCrateDown:
        // The arms stay fully open up to frame 15 and close by frame 30. Before frame 15 the sum
        // is above 1, hence the clamp.
        spread(std::clamp(1.0f - (f - 15.0f) / 15.0f, 0.0f, 1.0f));
        break;
    case kRookPlaceCrate: {
        const float weight = std::clamp(rise(15.0f, 15.0f), 0.0f, 1.0f);
        tilt(std::atan2(carryCentre.y - arm.y, kArmLength), weight);
        spread(weight);
        break;
    }
    default:
        break;
    }
}

// Finds where a carried object sits, in the hero's body space; mainHeroPlaceWornWeapon() adds his
// own place in the world. Weapons come first, then the two-handed crate, then everything else,
// which is held at its centre or at a grip point. It reads finished bone matrices, so the pose has
// to be built before.
CXForm mainHeroCarryXForm(CCharacter& hero, const SMainHeroClass& heroClass, CVantorActor* object, int hand,
                          float leftArmPitch, int carryFromFarSide) {
    const SRookBones& b = *heroClass.bones;
    const CXForm* bones = hero.modelInstance.boneMatrices;
    const CXForm handXForm = bones[hand == 0 ? b.lHand : b.rHand];
    const CXForm rightHand = bones[b.rHand];
    if (CWeapon* gun = actorAs<CWeapon>(object)) {
        const int kind = gun->weaponKind;
        if (kind == heroClass.lanternKind)
            return multiplyXForm(xf({0.25f, -0.13f, 0.0f}, {-0.5f * leftArmPitch, kPi / 2, 0.0f}), rightHand);
        const int ownRows = heroClass.carryPoseCount;
        const int rows = ownRows + static_cast<int>(std::size(kSharedCarryPoses));
        // The class's own rows are searched before the shared ones and the first match is used, so
        // a hero can replace a shared placement by listing the same kind.
        for (int i = 0; i < rows; ++i) {
            const SMainHeroCarryPose& pose =
                i < ownRows ? heroClass.carryPoses[i] : kSharedCarryPoses[i - ownRows];
            if (pose.kind != kind) continue;
            CXForm placement = xf(pose.posA, pose.anglesA);
            // A row with a negative blendState has a single placement. The others move between
            // two, at a share of 1 minus that layer action's weight.
            if (pose.blendState >= 0)
                placement = interpolateXForm(placement, xf(pose.posB, pose.anglesB),
                                             1.0f - hero.getLayerActionWeight(pose.blendState));
            return multiplyXForm(placement, kind == heroClass.rightHandKind ? rightHand : handXForm);
        }
        // Weapons without a row use a plain grip, turned a quarter to either side so that it
        // mirrors between the hands.
        const float side = hand == 0 ? -1.0f : 1.0f;
        const CVector offset = hand == 0 ? *heroClass.leftHandGun : *heroClass.rightHandGun;
        const CXForm placement =
            multiplyXForm(multiplyXForm(xformFromRotationY(side * kPi / 2), xformFromRotationX(kPi / 2)),
                          xf(offset, {0, 0, 0}));
        return multiplyXForm(placement, handXForm);
    }
    if (object && hero.layerActionIndex == heroClass.crateAction) {
        const CVector l = getXFormTranslation(bones[b.lHand]);
        const CVector r = getXFormTranslation(rightHand);
        const CVector m = (l + r) * 0.5f;
        const CBoundingBox3D box = object->getLocalBox();
        // The crate's origin hangs below the midpoint of the hands by its height less the grip
        // offset. Hands at 3.0, a height of 2 and an offset of 0.5 put it at 1.5.
        const CVector seat(m.x, m.y - (box.max.y - box.min.y) + gripOffset(object), m.z + 0.333f);
        CXForm result = xformTranslation(seat);
        // A crate lifted from its far side is turned half round about its own origin, so it stays
        // in the same place between the hands.
        if (carryFromFarSide == 1) result = multiplyXForm(xformFromRotationY(kPi), result);
        return result;
    }
    CVector centre(0, 0, 0), angles(0, 0, 0);
    if (CLightActor* light = actorAs<CLightActor>(object)) {
        const CBoundingBox3D box = light->getLocalBox();
        centre = (box.min + box.max) * 0.5f;
        if (light->lightType == 2 || light->lightType == 3) {
            // These types hang from the hand, so the grip point is the top of the box rather than
            // its middle.
            centre.y = box.max.y;
        } else if (light->lightType == 1) {
            // The grip lies 30 percent of the way from back to front: a box from -0.5 to 0.5 is
            // held at -0.2.
            centre.z = 0.3f * box.max.z + 0.7f * box.min.z;
            const CXForm turn = hand == 0   ? xformFromRotationY(-kPi / 2)
                                : hand == 1 ? xformFromRotationY(kPi / 2)
                                            : xformTranslation({0, 0, 0});
            angles = xformToAngles(multiplyXForm(turn, handXForm));
        } else {
            FATAL("Don't know how to carry light %s", light->name);
        }
    }
    if (object && object->classifyShape() != 0) {
        const CXForm a = xf({0.41478f, -0.16167f, -0.4899f}, {-0.09008f, -0.24292f, 0.64905f});
        const CXForm bb = xf({0.38539f, -0.0122f, -0.49418f}, {0.30057f, -0.13305f, 0.64525f});
        angles = xformToAngles(
            multiplyXForm(interpolateXForm(a, bb, 1.0f - hero.getLayerActionWeight(0)), handXForm));
    }
    if (CBoxActor* prop = actorAs<CBoxActor>(object))
        for (int i = 0; i < heroClass.propPoseCount; ++i) {
            const SMainHeroPropPose& pose = heroClass.propPoses[i];
            // Only the angles of this placement are kept; the position still comes from the hold
            // point below. Model names are compared without regard to case.
            if (strcasecmp(prop->model.getModelName(), pose.model) == 0)
                angles = xformToAngles(multiplyXForm(xf(pose.position, pose.angles), rightHand));
        }
    const CVector holdLocal = hand == 0   ? CVector(-0.4f, 0, 0)
                              : hand == 1 ? CVector(0.4f, 0, 0)
                                          : CVector(0, 0, 0);
    const CVector hold = transformPoint(holdLocal, handXForm);
    CXForm result = xf(hold, angles);
    // The object is first placed with its origin in the hand and then moved so that its grip point
    // lies there instead. This has to follow the choice of angles, because the turn moves the grip
    // point.
    const CVector shift = hold - transformPoint(centre, result);
    result.t(0) += shift.x;
    result.t(1) += shift.y;
    result.t(2) += shift.z;
    return result;
}

// Places the weapon in the world from its carry placement. One already in either hand is left
// alone, so it isn't placed twice. A flag of 0 means the right hand, otherwise the left.
void mainHeroPlaceWornWeapon(CCharacter& hero, const SMainHeroClass& heroClass, CVantorActor* weapon,
                             int flag, float leftArmPitch, int carryFromFarSide) {
    if (!weapon || hero.hands[0].actor == weapon || hero.hands[1].actor == weapon) return;
    const CXForm placed = multiplyXForm(
        mainHeroCarryXForm(hero, heroClass, weapon, flag == 0 ? 1 : 0, leftArmPitch, carryFromFarSide),
        heroXForm(hero));
    weapon->setPositionAndOrient(getXFormTranslation(placed), xformToAngles(placed));
}

// Lets the hero aim a turret and carries him round with it. If the turret can't be aimed, has
// another operator or refuses the new aim, he lets go of it and the rest is skipped.
void mainHeroTurretMode(CHero& hero, CVantorActor* turret, float turretViewBlend, float dt) {
    SManualAimInfo info{};
    turret->getManualAimInfo(&info);
    if (!info.aimable || (info.aimOperator && info.aimOperator != &hero)) {
        hero.releaseTurret();
        return;
    }
    // The record's limits: a pair of heading-step bounds, then a pair of pitch-step bounds (float bits), each
    // pair in either order (the turret gives its upper bound first).
    const auto between = [](float v, int32_t a, int32_t b) {
        const float x = std::bit_cast<float>(a), y = std::bit_cast<float>(b);
        return std::clamp(v, std::min(x, y), std::max(x, y));
    };
    // At full control this asks for 90 degrees per second, cut to the step the turret allows this
    // frame.
    const float headingStep = between(hero.controls.turn * kPi * 0.5f * dt, info.values[0], info.values[1]);
    const float pitchStep = between(hero.controls.pitch * kPi * 0.5f * dt, info.values[2], info.values[3]);
    const CVector aim(wrapAngle(turret->orient.x + pitchStep), wrapAngle(turret->orient.y + headingStep),
                      turret->orient.z);
    if (!turret->updateManualAim(aim, &hero.controls)) {
        hero.modelInstance.setDesiredState(kRookStand, 0);
        hero.releaseTurret();
        return;
    }
    // Measured after the turret has moved, so he follows the heading it really took. Differences
    // within 0.01 radians leave him standing rather than shuffling.
    const float d = wrapAngle(turret->orient.y - hero.orient.y);
    const int state = d < -0.01f ? kRookStrafeRight : d > 0.01f ? kRookStrafeLeft : kRookStand;
    hero.modelInstance.setDesiredState(state, 0);
    CVector turned = hero.orient;
    turned.y += d * turretViewBlend;
    hero.setOrientation(turned);
    CVector seat = hero.worldToLocal(turret->localToWorld(CVector(0, 0, info.seatZ - 1.0f)));
    seat = seat * turretViewBlend;
    seat.y = 0.0f;
    // He reaches the place behind the turret through root motion, scaled by the blend so he slides
    // in rather than jumps. The height is cleared, so this keeps him at his own level.
    hero.modelInstance.rootMotion = seat;
}

// Turns the hero to or from the grabber, checks that the hold lasts and offers a way out. After
// 1.5 seconds, for grab types other than 1, fire starts the break-free motion.
void mainHeroGrabMode(CHero& hero, const SMainHeroClass& heroClass, CVantorActor* grabber, float& grabTime,
                      float dt) {
    if (hero.grabbedType == 0) {
        float a = wrapAngle(bearing(hero.worldToLocal(grabber->position)));
        if (a < -kPi * 0.5f) a += kPi;
        if (a > kPi * 0.5f) a -= kPi;
        hero.pendingTurn += std::clamp(a, -kPi * dt, kPi * dt);
    }
    CCharacter* holder = asCharacter(grabber);
    const int holding = holder ? holder->pushedBy(&hero, hero.modelInstance.getBonePosition(0)) : 0;
    if (!holding) {
        hero.grabbedBy = nullptr;
        hero.modelInstance.setDesiredState(kRookStand, 1);
        return;
    }
    grabTime += dt;
    if (grabTime >= 1.5f && hero.grabbedType != 1) {
        // If neither the grabbed nor the break-free state shows any more, nothing is left to wait
        // for and the grab ends without a press.
        if (mainHeroStateWeight(hero, heroClass.grabbedState) <= 0.0f &&
            mainHeroStateWeight(hero, heroClass.breakFreeState) <= 0.0f) {
            hero.stopGettingGrabbed();
        } else if (hero.controls.fire) {
            hero.modelInstance.setDesiredState(heroClass.breakFreeState, 1);
            // Clearing the press keeps one press from doing a second thing in the same frame.
            hero.controls.fire = 0;
        }
    }
}

// Holds on to the box while fire is held and the box stays ahead, turning him toward it by at most
// half a turn per second. Half the diagonal of the base is allowed for: a 3 by 4 base has 2.5, so
// its centre may be up to 5.5 ahead.
void mainHeroPushMode(CHero& hero, CVantorActor* box, float dt) {
    if (!hero.controls.fire) {
        hero.modelInstance.setDesiredState(kRookStand, 0);
        hero.stopPushing();
        return;
    }
    const CBoundingBox3D local = box->getLocalBox();
    const CVector c = hero.worldToLocal(box->localToWorld((local.min + local.max) * 0.5f));
    const CVector h = (local.max - local.min) * 0.5f;
    const float b = wrapAngle(bearing(c));
    // The heights the push search accepts (1.0 to 5.0, both ends): a box of 2 standing on his floor has its
    // centre at 1.0, and a hold narrower than the search let go of it each frame after the search took it.
    if (c.z - std::sqrt(h.x * h.x + h.z * h.z) < 3.0f && c.y >= 1.0f && c.y <= 5.0f &&
        std::fabs(b) < kPi / 4.0f) {
        hero.pendingTurn += std::clamp(b, -kPi * dt, kPi * dt);
    } else {
        hero.modelInstance.setDesiredState(kRookStand, 0);
        hero.stopPushing();
    }
}

// Takes the hands' centre before and after the frame's motion, both in world space. The box moves
// once the motion's marker has passed 1, and only for a forward movement, so hands drawn back
// don't pull it along.
void mainHeroPushStep(CHero& hero, const CVector& handsBefore, const CVector& handsAfter) {
    if (mainHeroStateWeight(hero, kRookPush) > 0.0f) {
        CBoxActor* box = actorAs<CBoxActor>(hero.pushedObject.get());
        if (hero.modelInstance.getMarkerPosition() > 1.0f && box) {
            const CVector moved = handsAfter - handsBefore;
            // The push follows the hands' path from where they were, so it moves the box by what of the
            // path lies inside it.
            if (hero.worldToLocalDir(moved).z > 0.0f) box->push(handsBefore, moved);
        }
    } else if (hero.pushedObject.get()) {
        hero.stopPushing();
    }
}

// The result is in body space, and the hero's origin when the model or a hand bone is missing.
// mainHeroPushStep() needs world points, so a caller has to convert.
CVector mainHeroHandsMidpoint(const CCharacter& hero, const SMainHeroClass& heroClass) {
    const SRookBones& b = *heroClass.bones;
    if (b.lHand < 0 || b.rHand < 0 || !hero.modelInstance.modelPtr) return CVector(0, 0, 0);
    return (hero.modelInstance.getBonePosition(b.lHand) + hero.modelInstance.getBonePosition(b.rHand)) * 0.5f;
}

// Draws the curve a throw would take. It starts from the worn weapon, or from the held object when
// none is worn, and both are ignored by the trace, which would otherwise hit them at its start.
void mainHeroDrawThrowPath(CHero& hero, CVantorActor* worn, const CVector& launchLocal) {
    CVantorActor* held = hero.hands[1].actor.get();
    if (!gSet || (!worn && !held)) return;
    const CVector start = worn ? worn->position : held->position;
    gSet->resetRaytraceState();
    gSet->setRayType(eRayExact);
    gSet->ignore(&hero);
    if (worn) gSet->ignore(worn);
    if (held && held != worn) gSet->ignore(held);
    const CVector launch = hero.localToWorldDir(launchLocal);
    float length = gSet->traceBallistic(start, launch);
    // A negative length means the trace met nothing, so a curve of 10 is drawn instead.
    if (length < 0.0f) length = 10.0f;
    // Copied before the ray state is reset below.
    const CVector normal = gSet->ray.hitNormal;
    addCurvedLaserBeam(start, launch, 1.0f, 1.0f, &normal, length, 255, 0, 0);
    gSet->resetRaytraceState();
}

// Changes the worn weapon at the moment the drawing motion reaches the right state. The old one
// has to be put away before the new one can be taken; when both share a draw state, both happen in
// one call. With no wish, the worn one is just put away.
void mainHeroSwapWeaponAt(ActorRef& weapon, CWeapon* wish, int reached, MainHeroDrawState drawState) {
    CWeapon* worn = actorAs<CWeapon>(weapon.get());
    if (worn == wish) return;
    if (worn && reached == drawState(worn)) {
        worn->setWeaponState(1);
        weapon = nullptr;
        worn = nullptr;
    }
    if (wish && !worn && reached == drawState(wish)) {
        weapon = wish;
        wish->setWeaponState(2);
    }
}

// Says which layer state the light needs next, or -1 when it is where it should be. Switched on,
// mode goes 0, 1, 2 by way of the pocket and then the hold state; switched off, it goes back 2, 1,
// 0 by the hold and then the pocket state.
int mainHeroLightWant(int lightOn, int lightHoldMode, int pocketState, int holdState) {
    if (lightOn && lightHoldMode == 0) return pocketState;
    if (lightOn && lightHoldMode == 1) return holdState;
    if (!lightOn && lightHoldMode == 2) return holdState;
    if (!lightOn && lightHoldMode == 1) return pocketState;
    return -1;
}

// Moves the mode on when a wanted state is reached, and so works as the other half of
// mainHeroLightWant(). The pocket can't change mode 2, because a light held out has to come back
// through the hold state first.
void mainHeroLightReached(int reached, int lightOn, int& lightHoldMode, int pocketState, int holdState) {
    if (reached == holdState) lightHoldMode = lightOn ? 2 : 1;
    if (reached == pocketState && lightHoldMode < 2) lightHoldMode = lightOn ? 1 : 0;
}

// From the starting speed of 10, full power of 70 takes 2.4 seconds.
void mainHeroChargeThrow(float& tossSpeed, float dt) {
    tossSpeed = std::min(70.0f, tossSpeed + 25.0f * dt);
}

// The item leaves the inventory before it joins the mission's actors, so it is not in both at
// once, and then goes into the right hand.
void mainHeroTakeDroppedItem(CHero& hero, CVantorActor* item) {
    hero.inventories[0].removeItem(item, 0);
    gMissionActors->addActor(item);
    hero.pickupObjectNow(1, item, 0.1f, nullptr);
}

CQuaternion mainHeroIdentity() {
    CQuaternion q;
    quatSetIdentity(q);
    return q;
}

// The order of the arguments matters, since rotations don't commute.
CQuaternion mainHeroThen(const CQuaternion& a, const CQuaternion& b) {
    return quatMultiply(a, b);
}

// Writes the bone's rotation directly, without a call to the model's blending, so pointsLOD is set
// to -1 here as well. The bone index isn't checked, so it has to be one that was found.
void mainHeroSlerpBone(CDeformableModelInstance& model, int bone, const CQuaternion& target, float t) {
    model.boneRotations[bone] = quatSlerp(model.boneRotations[bone], target, t);
    model.pointsLOD = -1;
}
