// The code every monster on CEnemy shares: the per-frame pieces in their fixed order (motion advance with
// signals, the scripted walk that overrides the AI, the gravity and collision move), the wanted motion
// state, the limb-loss routine over a table of parts, bone strikes, sounds that never overlap and the
// once-only blood pool.
#pragma once

#include "core/character/enemy.h"
#include "core/math/quaternion.h"

#include <functional>

struct SDamageInfo;

namespace monster_kit {

// The biped bones the ghoul and the skeleton look up, in the order of kBipedBoneNames.
enum EBipedBone {
    bHead,
    bLHand,
    bRHand,
    bLForeArm,
    bRForeArm,
    bLUpperArm,
    bRUpperArm,
    bLFoot,
    bRFoot,
    bSpine,
    bSpine2
};
constexpr int kBipedBones = 11;
extern const char* const kBipedBoneNames[kBipedBones];
// Looks the biped bones up in the body's skeleton (a missing one is fatal in the model layer).
void findBipedBones(const CEnemy* enemy, int* bones);

// The motion state the body plays now; -1 without a motion list.
int currentState(const CEnemy* enemy);
// Makes state the body's desired state at once (a later call in the same frame replaces it); nothing for
// a state the motion list lacks.
void wantState(CEnemy* enemy, int state);
// Advances the body by dt x speed factor, handing every non-zero signal to onSignal, until the time is used.
void advanceMotion(CEnemy* enemy, float dt, const std::function<void(int)>& onSignal);
// The scripted walk: -1 when none is under way (the AI runs); otherwise the walk's mode (1 walk, 2 run,
// 3 confused, which prints "%s confused while walking to scriptDest!\n", anything else stands). The move
// vector is cleared.
int scriptedWalk(CEnemy* enemy, float dt);
// While the body is in motion: gravity, then the collision move by fall speed x dt plus the motion's own
// displacement plus the move vector; held (a victim this monster holds) is ignored by the collision.
void moveWithGravity(CEnemy* enemy, float dt, CVantorActor* held);
// Counts the attack delay down while positive.
void countAttackDelay(CEnemy* enemy, float dt);
// Poses the body from its motion and runs the character's animation step.
void poseAndAnimate(CEnemy* enemy, float dt);

// Plays sfx into handle unless the sound in handle (or in also, when given) still plays; follow: the sound
// follows the actor.
void playUnlessPlaying(CEnemy* enemy, SfxHandle& handle, const char* sfx, const SfxHandle* also = nullptr,
                       bool follow = false);
// Stops the sound in handle (if any) and forgets it.
void stopSound(SfxHandle& handle);
// A looping walk sound from a random start in the sample: started in handle when it has stopped and
// active holds and the actor is within range of the listener; otherwise stopped.
void walkLoop(CEnemy* enemy, SfxHandle& handle, const char* sfx, bool active, float range);

// A damage record of amount random lo..hi by attacker (carrier: who carries it) against the victim at the
// point in the bone's frame, with the reach; 1 when it hurt.
int strikeAtBone(CEnemy* enemy, int bone, const CVector& offset, float reach, float amount);
int strikeAtPoint(CEnemy* enemy, const CVector& world, float reach, float amount, CVantorActor* attacker,
                  CVantorActor* carrier);

// The horizontal distance between two points.
float groundDistance(const CVector& a, const CVector& b);
// When poolMe is 0 and it stands on no other actor: poolMe 1, and with bloodKind >= 0 a blood pool of that
// kind below the root bone.
void poolOnce(CEnemy* enemy, int bloodKind);
// Whether a sweep of 0.05 toward any of the four headings 0, 90, 180 and 270 degrees of a cylinder of the
// radius from bottom to top (world heights) at the enemy's place is blocked by the set.
bool blockedAround(CEnemy* enemy, float radius, float bottom, float top);
// Whether the actor is held by a character (grabbed) other than by.
bool isHeldByOther(CVantorActor* actor, CVantorActor* by);

// One candidate of the limb-loss routine.
struct SLimb {
    int part;            // model part index
    float chanceScale;   // the sever chance is the record's factor times this
    int sameBody[2];     // parts carried off in the same body part (-1 none)
    int severedAlong[5]; // parts cut off into body parts of their own (-1 none)
};

// The limb table of a biped: each upper arm carries its forearm off with it, forearms 1.0, the head 0.05,
// the torso 0.02 taking the arms and head off as body parts of their own.
void bipedLimbs(SLimb* out, int upperA, int foreA, int upperB, int foreB, int head, int torso);

// The limb filter: with a factor above 0 and no part named, a candidate at random becomes the part; a
// candidate part is severed with its chance (1.0 while the gratuitous-dismemberment flag is on, 0 while
// blood is off), "limb?.wav" plays, the blood factor grows 7 times and a lost head makes the amount 9999.
// Answers the part severed, or -1.
// certain: the part is cut for sure, whatever the game's blood settings.
int limbLoss(CEnemy* enemy, SDamageInfo* damage, const SLimb* limbs, int count, int headPart,
             bool certain = false);

// One container of the scatter and reassembly: one model part that flew off as a body part.
struct SBoneGuyBox {
    CVector boxListPos;             // world position of the part when it flew off (its place in the body)
    CVector boxListOrient;          // its orientation then
    CQuaternion boxListDestOrient;  // where it lies when reassembly starts
    CQuaternion boxListStartOrient; // boxListOrient as a quaternion
    CVector sourcePos;              // world position when reassembly starts
    ActorRef boxListPart;           // the body part that carries the part
};

// Scatters every model part of the body into a body part of its own (thrown at random, the monster's colour,
// no normals, transparent, blood kind 2, not pickable except keepPickable), recording each in a container;
// more parts than capacity is the fatal error tooMany. Answers the container count.
int scatterParts(CEnemy* enemy, SBoneGuyBox* boxes, int capacity, const char* tooMany, int keepPickable);
// Reassembly begins: each body part stops its own flight; where it lies is recorded.
void beginReassembly(SBoneGuyBox* boxes, int count);
// Places every body part at the reassembly progress param (0..1): positions by lerp, orientations by
// slerp plus one full turn on the first angle, into each part's physics box. Missing parts are skipped.
void glideParts(SBoneGuyBox* boxes, int count, float param);
// The end of reassembly: every part present again in the body, the body parts queued for deletion.
void finishReassembly(CEnemy* enemy, SBoneGuyBox* boxes, int count);
// The containers' properties: the count read is checked against capacity (the property reader's fatal).
void archiveBoxes(SBoneGuyBox* boxes, int capacity, int* count);

} // namespace monster_kit
