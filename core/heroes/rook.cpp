// CRook's registration, construction, set-up, per-frame entry, property block and destruction.
#include "core/heroes/rook.h"

#include "core/heroes/main_hero_common.h"

#include "core/actor/property_io.h"
#include "core/actor/weapon.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/character/character.h"
#include "core/items/door.h"
#include "core/items/ladder.h"
#include "core/items/lever.h"

#include <cstdio>
#include <cstring>
#include <iterator>

// Supplies the data that shapes this hero and the outer frame of his life. gRookClass gathers the
// tables, bone record and motion numbers below, and the constructor and setup() hand it to the
// shared mainHero functions. The constructor binds a default model and coat; archive() may then
// load other names, and setup() swaps the model when they differ from what is bound. After that
// process() drives him, splitting a frame into smaller steps during jumps and some other motions.
// The bones, gun positions and reach memory are one set for all CRook objects.
IMPLEMENT_ACTOR_TYPE(CRook, CHero, kRookVersion)

SRookBones gRookBones;
CVector gRookRightHandGun{0.532f, -0.122f, 0.116f};
CVector gRookLeftHandGun{-0.55f, -0.1f, 0.1f};
int gRookDrawCounter = 0;

namespace {

constexpr int kRookParticles = 256;

// Each row starts with the layer state it leaves and the one it reaches, as in RookLayerState: {4,
// 0} goes from the toss aim to empty hands. The order is fixed: archive() stores a row's index as
// layerActionIndex, and crateAction 9 in gRookClass means the draw_holdCrate row, so a new row in
// the middle would shift both.
const SMainHeroLayerAction kLayerActions[kRookLayerActions] = {
    {0, 1, "draw_L_standholster", 0},          {1, 2, "draw_L_holsterAim", 0},
    {0, 5, "draw_R_standScabbard", 0},         {5, 6, "draw_R_scabbardMelee", 0},
    {13, 6, "draw_R_meleeAttack1", 1},         {13, 6, "draw_R_meleeAttack2", 1},
    {13, 6, "draw_R_meleeAttack4", 1},         {13, 6, "draw_LR_meleeAttack3", 1},
    {13, 6, "draw_R_crossAttack1", 1},         {7, 7, "draw_holdCrate", 0},
    {0, 3, "draw_stand2coatPocket", 0},        {1, 3, "draw_holsters2CoatPocket", 0},
    {0, 4, "draw_stand2TossAim", 1},           {4, 0, "draw_tossAim2Stand", 1},
    {1, 16, "draw_holsters2aimFlashlight", 0}, {18, 2, "draw_L_reload", 1},
};

// The row counts of this table and of kPropPoses reach gRookClass through std::size, so adding a
// row needs no other change here.
const SMainHeroCarryPose kCarryPoses[] = {
    {5, {0.17933f, -0.06116f, 0.07866f}, {-0.00124f, 1.57504f, 1.58617f}, {}, {}, -1},
    {6, {0.2f, -0.03f, -0.3f}, {0.0f, 0.0f, 1.8f}, {}, {}, -1},
    {8, {0.22f, -0.1f, 0.0f}, {0.0f, 0.0f, 0.0f}, {}, {}, -1},
    {13, {0.23f, -0.1f, -0.4f}, {0.0f, 1.5707964f, 1.5707964f}, {}, {}, -1},
};

const SMainHeroPropPose kPropPoses[] = {
    {"SHOVEL.KFM", {0.25f, -0.1f, 0.0f}, {0.0f, 1.5f, 0.18f}},
    {"WOOD_BOWL.KFM", {0.2f, -0.08f, 0.0f}, {0.0f, -2.1f, -1.75f}},
    {"JOURNAL.KFM", {0.2f, -0.16f, 0.0f}, {0.0f, 0.0f, 3.2f}},
};

SMainHeroReachMemory gRookReach;

} // namespace

// A const at namespace scope is local to its file by default; extern gives it the external linkage
// other modules need to use it.
extern const SMainHeroClass gRookClass{
    .bones = &gRookBones,
    .layerActions = kLayerActions,
    .layerActionCount = kRookLayerActions,
    .flashlightAimsFromUpperArm = 1,
    .gunRaiseBend = 3.14159265358979f / 4.0f,
    .forearmForward = 1,
    .spineWeight = mainHeroSpineWeight<8>,
    .carryPoses = kCarryPoses,
    .carryPoseCount = static_cast<int>(std::size(kCarryPoses)),
    .lanternKind = 12,
    .rightHandKind = 13,
    .propPoses = kPropPoses,
    .propPoseCount = static_cast<int>(std::size(kPropPoses)),
    .crateAction = 9,
    .leftHandGun = &gRookLeftHandGun,
    .rightHandGun = &gRookRightHandGun,
    .leverState = kRookPullLever,
    .groundPickUpReach = 0,
    .reach = &gRookReach,
    .grabbedState = kRookGrabbed,
    .breakFreeState = kRookBreakFree,
};

namespace {

// A reference the code casts to a class: one to an actor of another class is lost.
void keepIfOfClass(ActorRef& ref, uint32_t hash) {
    if (ref.get() && !isActorOfTypeHash(ref.get(), hash)) ref = nullptr;
}

} // namespace

CRook::CRook() {
    std::strcpy(lantern.name, "LANTERN");
    setCharacterModel("Laz86.dfm", nullptr);
    layerActionIndex = 0;
    mainHeroAddLayerActions(*this, gRookClass);
    clothList.add("LAZ86CLOTH.cth");
    clothFittedAfterSetup = true; // setup() fits the coat once he is posed
    // setCharacterModel() above got a null cloth and left clothName empty. Both names are taken
    // again from what is bound now, so setup() sees no difference unless they change in between,
    // as when archive() loads others.
    std::snprintf(modelName, sizeof modelName, "%s", CCharacter::modelName());
    std::snprintf(clothName, sizeof clothName, "%s", clothList.names[0]);
    drawSecondPass = 1;
    PhantomEyesActive = 0;
    phantomEyeOffsetLeft = CVector(-0.113f, 0.381f, 0.244f);
    phantomEyeOffsetRight = CVector(0.113f, 0.381f, 0.244f);
    phantomEyeBone = findBodyBone("Bip01 head");
    PhantomEyeColor = CVector(0.5f, 0.0f, 0.0f);
    particleSystems[0].setNumParticles(kRookParticles);
    particleSystems[0].attach(this);
}

CRook::~CRook() {
    particleSystems[0].stop(0);
    particleSystems[0].detach();
}

void CRook::setup() {
    CHero::setup();
    // Fills gRookBones, whose indices are -1 until a set-up has run, so it comes before the
    // posing.
    mainHeroFindBones(*this, gRookClass, pickupHandPos, pickupArmPos);

    poseUpperBody();
    grabTime = 0.0f;
    snapTime = 0.0f;
    lastFallSpeed = 0.0f;
    goggleLoopSfx = goggleSfx = 0;
    gRookDrawCounter = 0;
    modelInstance.getModelPtr(); // fatal when unbound

    // With no cloth in the list the name compared is empty, and names[0] is not read.
    const char* firstCloth = clothList.count > 0 ? clothList.names[0] : "";
    if (std::strcmp(CCharacter::modelName(), modelName) != 0 || std::strcmp(firstCloth, clothName) != 0) {
        // setCharacterModel() writes its arguments back into modelName and clothName. Passing
        // those members themselves would make snprintf copy a buffer onto itself, which is
        // undefined, so copies are passed.
        char model[kRookModelNameSize], cloth[kRookModelNameSize];
        std::snprintf(model, sizeof model, "%s", modelName);
        std::snprintf(cloth, sizeof cloth, "%s", clothName);
        modelInstance.setModelName("");
        setCharacterModel(model, cloth);
    }
    // Looked up after the possible swap above, since a bone index belongs to the skeleton it was
    // found in.
    lookAtHeadBone = modelInstance.getSkeleton()->findBone("Bip01 head", 1);
    clothList.load();
    clothList.attachAll(position, orient, &modelInstance);
    clothList.updateAll(position, orient, 10.0f, floorHeight, &modelInstance);

    std::strcpy(lantern.name, "LANTERN");
    lantern.model.setModelName("Lantern.kfm");
    lantern.model.preCache();
    lantern.setup();
}

void CRook::process(float dt) {
    if (!updateCommon(dt)) return;
    updatePhantomEyes(dt);
    // Kept because slamDT() in the loop replaces the game's frame time; it is put back after the
    // last run.
    const float frameStep = gGameState->frameTime;
    const int state = currentState();
    // Covers states 7 to 23, from the running take-off to the crate lift, plus 25 and 27; 24 and
    // 26 take a single run. The choice is made once, before the loop, so a state change during a
    // run does not alter the count. A dt of 0.04 then becomes four updates of 0.01.
    const bool quarters = actionPending == kPendingMelee || (state >= kRookRunJumpTakeOff && state <= 23) ||
                          state == kRookPutCrateDown || state == kRookOpenAmmoBag;
    const int runs = quarters ? 4 : 1;
    const float step = dt / static_cast<float>(runs);
    // Cleared once a frame and not once a run, so a landing in the second run is still known in
    // the third and fourth.
    landedThisFrame = 0;
    for (int i = 0; i < runs; ++i) {
        gGameState->slamDT(step);
        updateHero(step);
    }
    gGameState->slamDT(frameStep);
    particleSystems[0].process(dt);
}

void CRook::setPositionAndOrient(const CVector& newPosition, const CVector& newOrient) {
    // Only the turn about y is kept, so he stays upright: (0.3, 1.2, 0.1) becomes (0, 1.2, 0).
    CCharacter::setPositionAndOrient(newPosition, CVector(0.0f, newOrient.y, 0.0f));
}

int CRook::setCharacterModel(const char* model, const char* cloth) {
    const int changed = CCharacter::setCharacterModel(model, cloth);
    // Remembers the names for archive() and for the comparison in setup(). Null is stored as an
    // empty name, and a name over 255 characters is cut.
    std::snprintf(modelName, sizeof modelName, "%s", model ? model : "");
    std::snprintf(clothName, sizeof clothName, "%s", cloth ? cloth : "");
    return changed;
}

void CRook::archive() {
    CHero::archive();
    // Each block below is gated by the version that brought or dropped its properties: version 8
    // covers gunDrawn, weapon and actionPending but not the layer action. A new property needs its
    // own gate and a higher kRookVersion.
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
    if (version >= 6) propInt(&gunDrawn, "gunDrawn");
    if (version >= 7) propActorRef(&weapon, "weapon");
    if (version >= 8) {
        propInt(&actionPending, "actionPending");
        if (actionPending < kPendingNone || actionPending > kPendingMelee)
            FATAL("CRook::archive - actionPending %d is not 0..7", actionPending);
    }
    if (version >= 9) {
        propInt(&layerActionIndex, "layerActionIndex");
        // The value indexes kLayerActions, so one outside the table must stop the load here.
        if (layerActionIndex < 0 || layerActionIndex >= kRookLayerActions)
            FATAL("CRook::archive - layerActionIndex %d is not 0..15", layerActionIndex);
        propFloat(&layerBlend, "layerActionT");
        // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
        if (!(layerBlend >= 0.0f && layerBlend <= 1.0f))
            FATAL("CRook::archive - layerActionT %g is not 0..1", static_cast<double>(layerBlend));
    }
    if (version >= 10) {
        // The lantern of old files: read and dropped, written empty.
        int lanternMode = 0;
        float lanternTweenPct = 0.0f;
        ActorRef lanternPointer;
        propInt(&lanternMode, "lanternMode");
        propFloat(&lanternTweenPct, "lanternTweenPct");
        propActorRef(&lanternPointer, "LanternPointer");
        propString(modelName, sizeof modelName, "modelName");
        propString(clothName, sizeof clothName, "clothName");
    }
    // Runs on loading whatever the version, so references not read in this method are checked as
    // well.
    if (propertyMode() == ePropLoad) {
        keepIfOfClass(weapon, CWeapon::actorType.hash);
        keepIfOfClass(ladderToDescend, CLadder::actorType.hash);
        keepIfOfClass(ladderToClimb, CLadder::actorType.hash);
        keepIfOfClass(doorToOpen, CDoor::actorType.hash);
        keepIfOfClass(leverToPull, CLever::actorType.hash);
    }
}

float CRook::stateWeight(int state) const {
    return mainHeroStateWeight(*this, state);
}

int CRook::currentState() const {
    return mainHeroCurrentState(*this);
}

float CRook::layerWeight(int state) {
    return getLayerActionWeight(state);
}

CXForm CRook::boneXForm(int bone) const {
    // The index is used unchecked, so a bone still at -1 must not be passed; call this only after
    // setup() has found the bones.
    return modelInstance.boneMatrices[bone];
}

CXForm CRook::heroXForm() const {
    CXForm xf;
    // Built afresh from the current position and angles, so a result kept across a move is out of
    // date.
    xformFromAngles(xf, position, orient);
    return xf;
}
