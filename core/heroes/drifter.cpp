// CDrifter's registration, construction, set-up, per-frame entry, property block and small services.
#include "core/heroes/drifter.h"

#include "core/heroes/main_hero_common.h"

#include "core/actor/property_io.h"
#include "core/actor/weapon.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/event/event_list.h"
#include "core/items/door.h"
#include "core/items/ladder.h"
#include "core/items/lever.h"

#include <cstdio>
#include <cstring>
#include <iterator>

// Ties the hero's own data to the shared mainHero functions: gDrifterClass gathers his bones,
// layer actions, carry poses and state numbers, and the thin methods here pass it or the hero's
// members on. The constructor only names models and layer actions; setup then fills the class-wide
// bones and head part that posing, drawing and pick-ups read. Each frame goes through process,
// which chooses how finely to cut the time step before handing it to updateHero. The archive
// method restores the state by version and drops references of the wrong class.
IMPLEMENT_ACTOR_TYPE(CDrifter, CHero, kDrifterVersion)

SRookBones gDrifterBones;
// Stays -1 until setup has looked the part up in the bound model.
int gDrifterHeadPart = -1;
// Mirror images of each other: only the sign of x differs, positive for the right hand.
CVector gDrifterRightHandGun{0.523f, 0.056f, 0.126f};
CVector gDrifterLeftHandGun{-0.523f, 0.056f, 0.126f};

namespace {

// The first two numbers of a row are DrifterLayerState values, the layer left and the layer
// reached: row 3 goes from the coat pocket (3) to the shotgun aim (4). Rows are addressed by
// index, as by kDrifterHoldCrate (14), and that index is saved as layerActionIndex, so moving a
// row changes the meaning of existing saves.
const SMainHeroLayerAction kLayerActions[kDrifterLayerActions] = {
    {0, 1, "draw_stand2holsters", 0},
    {1, 2, "draw_holsters2aimPistols", 0},
    {0, 3, "draw_stand2coatPocket", 0},
    {3, 4, "draw_coatPocket2aimShotgun", 0},
    {3, 5, "draw_coatPocket2aimFlameThrower", 0},
    {1, 3, "draw_holsters2CoatPocket", 0},
    {0, 6, "draw_stand2TossAim", 1},
    {6, 0, "draw_tossAim2Stand", 1},
    {11, 4, "draw_shotGunRecoil", 1},
    {3, 7, "draw_coatPocket2aimTommy", 0},
    {7, 7, "draw_tommyRecoil", 0},
    {0, 8, "draw_stand2spearhold", 0},
    {12, 8, "draw_spearStab", 1},
    {12, 8, "draw_spearOverheadswing", 1},
    {9, 9, "draw_holdCrate", 0},
    {3, 10, "draw_coatPocket2GasMask", 0},
    {10, 0, "draw_gasMask2Stand", 0},
};

// The flashlight has a placement of its own; his other kinds beyond the shared rows sit at his gun positions.
const SMainHeroCarryPose kCarryPoses[] = {
    {5, {0.62f, 0.0f, 0.217f}, {0.0f, 1.57f, -1.57f}, {}, {}, -1},
};

SMainHeroReachMemory gDrifterReach;

} // namespace

// Holds pointers to the globals above, not copies, so the bones setup finds are visible through
// this constant record. The word extern is needed because a const at namespace scope would
// otherwise be private to this source file. The gun raise bend is a quarter turn, in radians.
extern const SMainHeroClass gDrifterClass{
    .bones = &gDrifterBones,
    .layerActions = kLayerActions,
    .layerActionCount = kDrifterLayerActions,
    .flashlightAimsFromUpperArm = 0,
    .gunRaiseBend = 3.14159265358979f / 2.0f,
    .forearmForward = 0,
    .spineWeight = mainHeroSpineWeight<4>,
    .carryPoses = kCarryPoses,
    .carryPoseCount = static_cast<int>(std::size(kCarryPoses)),
    .lanternKind = -1,
    .rightHandKind = -1,
    .propPoses = nullptr,
    .propPoseCount = 0,
    .crateAction = kDrifterHoldCrate,
    .leftHandGun = &gDrifterLeftHandGun,
    .rightHandGun = &gDrifterRightHandGun,
    .leverState = kDrifterPullLever,
    .groundPickUpReach = 1,
    .reach = &gDrifterReach,
    .grabbedState = kDrifterGrabbed,
    .breakFreeState = kDrifterBreakFree,
};

namespace {

// A reference the code casts to a class: one to an actor of another class is lost.
void keepIfOfClass(ActorRef& ref, uint32_t hash) {
    if (ref.get() && !isActorOfTypeHash(ref.get(), hash)) ref = nullptr;
}

} // namespace

CDrifter::CDrifter() {
    // Bound at set-up.
    modelInstance.setModelName("drifter.dfm");
    // A hero saved before his set-up stands.
    std::strcpy(modelInstance.savedMotionName, "stand");
    // Blocks older than version 9 carry no index, so for them archive leaves this first row in
    // place.
    layerActionIndex = 0;
    // The inventory is empty at construction: a current weapon only exists in a loaded or scripted hero.
    if (CWeapon* current = inventories[0].getCurrentWeapon()) current->model.setModelName("gat.kfm");
    mainHeroAddLayerActions(*this, gDrifterClass);
    clothList.add("strcoat.cth");
}

// The base set-up runs first, then the bone search, then the first pose. Clearing snapTime and
// grabTime starts him with no ladder snap or grab under way.
void CDrifter::setup() {
    CHero::setup();
    mainHeroFindBones(*this, gDrifterClass, pickupHandPos, pickupArmPos);

    poseUpperBody();
    grabTime = 0.0f;
    snapTime = 0.0f;
    hat.setModelName("drifter-hat.kfm");
    hat.preCache();
    putDownPos.y = 0.0f;
    gDrifterHeadPart = modelInstance.getModelPtr()->findPart("head", 1); // fatal when unbound
}

// Fast or precise motions are updated in four equal steps: a dt of 0.04 becomes four runs of 0.01.
// The choice is made once, before the loop, so a state change in one run does not alter the number
// of runs.
void CDrifter::process(float dt) {
    if (!updateCommon(dt)) return;
    // Kept so that the game state gets its own frame time back after the loop; dt is a separate
    // argument and need not equal it.
    const float frameStep = gGameState->frameTime;
    const int state = currentState();
    const bool quarters = actionPending == kPendingMelee || (state >= kRookRunJumpTakeOff && state <= 23) ||
                          state == kRookPutCrateDown || state == kRookOpenAmmoBag;
    const int runs = quarters ? 4 : 1;
    const float step = dt / static_cast<float>(runs);
    // Cleared once per frame, outside the loop, so a landing in an early run is still known to the
    // later ones.
    landedThisFrame = 0;
    for (int i = 0; i < runs; ++i) {
        // Code that reads the time step from the game state must see the same short step that
        // updateHero receives.
        gGameState->slamDT(step);
        updateHero(step);
    }
    gGameState->slamDT(frameStep);
}

// Keeps only the heading, so he stays upright: an orientation of (0.2, 1.5, 0.1) is stored as (0,
// 1.5, 0).
void CDrifter::setPositionAndOrient(const CVector& newPosition, const CVector& newOrient) {
    CCharacter::setPositionAndOrient(newPosition, CVector(0.0f, newOrient.y, 0.0f));
}

// Each property belongs to a range of versions. A version 4 block holds the four targets and
// ladderToDescend but no gunsDrawn; a version 9 block starts with ladderToDescend and ends with
// layerActionT. A new property needs a higher kDrifterVersion and a test of its own.
void CDrifter::archive() {
    CHero::archive();
    const int version = loadedVersion;
    if (version >= 2 && version <= 4) {
        propActorRef(&objectToPickUp, "objectToPickUp");
        propActorRef(&doorToOpen, "doorToOpen");
        propActorRef(&leverToPull, "leverToPull");
        propActorRef(&ladderToClimb, "ladderToClimb");
    }
    if (version == 2) {
        propActorRef(&hands[0].actor, "lhCarryObject");
        propActorRef(&hands[1].actor, "rhCarryObject");
    }
    if (version >= 4) propActorRef(&ladderToDescend, "ladderToDescend");
    if (version >= 6) propInt(&gunDrawn, "gunsDrawn");
    if (version >= 7) propActorRef(&weapon, "weapon");
    if (version >= 8) {
        propInt(&actionPending, "actionPending");
        if (actionPending < kPendingNone || actionPending > kPendingMelee)
            FATAL("CDrifter::archive - actionPending %d is not 0..7", actionPending);
    }
    if (version >= 9) {
        propInt(&layerActionIndex, "layerActionIndex");
        // The value indexes the 17 rows of kLayerActions, so anything outside 0..16 would reach
        // past the table.
        if (layerActionIndex < 0 || layerActionIndex >= kDrifterLayerActions)
            FATAL("CDrifter::archive - layerActionIndex %d is not 0..16", layerActionIndex);
        propFloat(&layerBlend, "layerActionT");
        // Written as a negated range test so that a NaN, which fails both comparisons, is refused
        // too.
        if (!(layerBlend >= 0.0f && layerBlend <= 1.0f))
            FATAL("CDrifter::archive - layerActionT %g is not 0..1", static_cast<double>(layerBlend));
    }
    if (propertyMode() == ePropLoad) {
        keepIfOfClass(weapon, CWeapon::actorType.hash);
        keepIfOfClass(ladderToDescend, CLadder::actorType.hash);
        keepIfOfClass(ladderToClimb, CLadder::actorType.hash);
        keepIfOfClass(doorToOpen, CDoor::actorType.hash);
        keepIfOfClass(leverToPull, CLever::actorType.hash);
    }
}

// Putting the weapon away also ends a running hero action flag. The sound is tied to that flag, so
// a second call with 0 stays silent.
void CDrifter::setWeaponDrawn(int drawn) {
    gunDrawn = drawn;
    if (!drawn && gGameState->heroActionFlag) {
        gGameState->heroActionFlag = 0;
        playSfx("flashlit.wav");
    }
}

// Refuses while he is busy with a pick-up, a door or a pending action other than a toss. His hands
// are emptied only after the base class has accepted the grab, so a refusal leaves him holding
// what he had.
int CDrifter::startGettingGrabbed(CVantorActor* by, int type) {
    if (!by) return 0;
    if (objectToPickUp.get() || doorToOpen.get()) return 0;
    if (actionPending != kPendingNone && actionPending != kPendingToss) return 0;
    const int taken = CHero::startGettingGrabbed(by, type);
    if (taken) {
        // The worn weapon stays in its hand; other objects are let go without a release vector.
        for (int hand = 0; hand < kCharacterHands; ++hand)
            if (hands[hand].actor.get() && hands[hand].actor != weapon.get()) releaseHand(hand, nullptr);
        grabTime = 0.0f;
    }
    return taken;
}

// While the event condition holds, a dying or dead state is reported as 0.
int CDrifter::getDeathState() {
    // The condition is parsed text and matters only to a hero who is dying or dead, so it is asked last.
    const int state = CCharacter::getDeathState();
    if (state == 0 || gEventList.testCondition("drifterCannotDie")) return 0;
    return state;
}

void CDrifter::releaseHand(int hand, const CVector* releaseVector) {
    mainHeroReleaseHand(*this, weapon, hand, releaseVector);
}

void CDrifter::dropHeldActor(CVantorActor* actor) {
    mainHeroDropHeldActor(*this, weapon, actor);
}

void CDrifter::resetForMission() {
    mainHeroResetForMission(*this, ladderToDescend, weapon, actionPending);
}

float CDrifter::stateWeight(int state) const {
    return mainHeroStateWeight(*this, state);
}

int CDrifter::currentState() const {
    return mainHeroCurrentState(*this);
}

// A hand index out of range counts as holding nothing, instead of reading beyond the hands array.
CXForm CDrifter::getCarryObjToBodyXForm(int hand) {
    CVantorActor* held = hand >= 0 && hand < kCharacterHands ? hands[hand].actor.get() : nullptr;
    return computeCarryXForm(held, hand);
}

// The object is passed separately from the hand, so a placement can be asked for something not yet
// held. The arm value is the left arm's pitch, and carryFromFarSide is the side tryPickUp recorded
// for a heavy object.
CXForm CDrifter::computeCarryXForm(CVantorActor* object, int hand) {
    return mainHeroCarryXForm(*this, gDrifterClass, object, hand, leftArmAim.v[2], carryFromFarSide);
}
