/*
 * Drives a companion with two blades, from healing and AI through blows to drawing. Signals 100
 * and 101 send the left and right blade through strike and flip strikeSide, which attackState
 * reads to pick the next strike. process moves and poses her before it updates the cape and hair.
 * render draws the body, then the blades alone by masking partStatus, then the cloths. It relies
 * on setup, which finds the blade parts and attaches the cloths.
 */
#include "core/heroes/mirela.h"

#include "core/actor/damage_info.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/character/hero.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"

IMPLEMENT_ACTOR_TYPE(CMirela, CHero, 1)

namespace {

int gMirelaBones[kCompanionMaxBones];
// The order matches kBoneLeftBlade and kBoneRightBlade, which come right after the common bones. A
// new name goes at the end, and the count of 2 in the traits grows with it.
const char* const kMirelaExtraBones[] = {"Bipblade01", "BipR14"};
constexpr int kBoneLeftBlade = eCompanionCommonBones, kBoneRightBlade = eCompanionCommonBones + 1;

// The sides run opposite to Millstone's: here 14 is the right and 15 the left.
constexpr int kStrikeRight = 14, kStrikeLeft = 15, kRising = 26, kOwnRootMotion = 27;
constexpr float kHealTo = 100.0f;
constexpr float kRiseSpeed = 3.0f;
constexpr float kBladeDamage = 15.0f, kBladeFactor = 0.7f;
constexpr int kBladeEffect = 3, kBladeDamageType = 103;
constexpr int32_t kThickFog = 0x4000;
constexpr int32_t kBladeShade = 48000;
constexpr int32_t kBladeFaceMode = 2;

bool isStill(int state) {
    return (state >= 23 && state <= 25) || (state >= 37 && state <= 40);
}

} // namespace

const SCompanionTraits kMirelaTraits = {"mirela.dfm",
                                        0,
                                        1,
                                        2,
                                        3,
                                        10,
                                        4,
                                        11,
                                        8,
                                        9,
                                        16,
                                        companionStates({0, 1, 2, 3, 10}),
                                        3.0f,
                                        eCompanionAIFull,
                                        2,
                                        kMirelaExtraBones,
                                        gMirelaBones};

CMirela::CMirela() {
    modelInstance.setModelName(kMirelaTraits.modelName);
}

CMirela::~CMirela() = default; // hair, then cape, then the hero base

const SCompanionTraits& CMirela::traits() const {
    return kMirelaTraits;
}

void CMirela::setup() {
    // The model is settled before the cloths are attached and the parts looked up, since both work
    // on the model that modelInstance holds at that moment.
    modelInstance.setModelName(gGameState->nudityFlag == 0 ? "mirelax.dfm" : "mirela.dfm");
    setupFrame();
    cape.load("mirelcape.cth");
    cape.attach(position, orient, &modelInstance);
    hair.load("mirelhair.cth");
    hair.attach(position, orient, &modelInstance);
    const CDeformableModel* model = modelInstance.getModelPtr();
    leftBladePart = model->findPart("lblade01", 1);
    rightBladePart = model->findPart("rblade02", 1);
    crySfx = 0;
}

void CMirela::process(float dt) {
    // Healing comes first, and only while she lives.
    if (hitPoints < kHealTo && getDeathState() == 0) {
        // One point a second: from 60 she needs 40 seconds to reach 100. Hit points already above
        // 100 are left alone.
        hitPoints += dt;
        if (hitPoints > kHealTo) hitPoints = kHealTo;
    }
    // Task 4 ends the frame only after updateCommon has run, and the healing above goes on under
    // it too.
    if (!updateCommon(dt) || AITask == 4) return;
    emitBreath(dt);
    setTurnRate(dt);
    countImmunity(dt);
    advanceMotion(dt);
    copyForwardMove();
    const int state = currentState();
    if (!scriptWalk(dt, state != kRising && state != kOwnRootMotion)) {
        runAI(dt);
        controlStep();
    }
    if (currentState() == kMirelaTraits.dead) return;
    grabbedOrMove(dt);
    finishFrame(dt);
    // The cloths come last so that they hang from the position and pose this frame ended with. The
    // early returns above skip them.
    cape.update(position, orient, dt, floorHeight, &modelInstance);
    hair.update(position, orient, dt, floorHeight, &modelInstance);
}

void CMirela::handleSignal(int signal) {
    switch (signal) {
    case 100:
        strike(bone(kBoneLeftBlade));
        strikeSide ^= 1;
        break;
    case 101:
        strike(bone(kBoneRightBlade));
        strikeSide ^= 1;
        break;
    default:
        handleMotionEvent(signal);
        break;
    }
}

int CMirela::attackState(int) {
    controls.fire = 0;
    return strikeSide == 0 ? kStrikeLeft : kStrikeRight;
}

void CMirela::moveStepFrame(float dt) {
    const int state = currentState();
    // While rising she is free of gravity and gains 3 units of height a second, added straight to
    // her position after the collision move.
    if (state != kRising) applyGravity(dt);
    const CVector move = modelInstance.rootMotion + pendingMove + worldToLocalDir(speedVector * dt);
    // The still states drop the whole step, root motion and queued move included.
    if (!isStill(state)) moveWithCollision(move);
    if (state == kRising) position.y += kRiseSpeed * dt;
}

void CMirela::strike(int bladeBone) {
    const CSkeleton* skeleton = modelInstance.getSkeleton();
    int tip = -1;
    // The first bone whose parent is the blade ends the search, so among several children the
    // lowest index is the tip.
    for (int b = 0; b < skeleton->boneCount && tip < 0; ++b)
        if (skeleton->bones[b].parent == bladeBone) tip = b;
    if (tip < 0) FATAL("Can't find mirela's parent bone");
    const CVector a = localToWorld(modelInstance.getBonePosition(bladeBone));
    const CVector b = localToWorld(modelInstance.getBonePosition(tip));
    const bool hit = strikeOthers(
        [](SDamageInfo& damage) {
            damage.amount = kBladeDamage;
            damage.effect = kBladeEffect;
            damage.factor = kBladeFactor;
            damage.kind = kBladeDamageType;
        },
        [&](CCharacter* other, SDamageInfo& damage) {
            return other->hitTestSegment(a, b, &damage, nullptr);
        });
    // One sound stands for the whole swing, however many characters it hit.
    playSfx(hit ? "mirela-attack?.wav" : "mirela-miss?.wav");
}

void CMirela::deathAfterFlies() {
    gSound.killSfx(crySfx);
    // The handle is kept so that hurtExtras finds the death cry playing and starts no hurt cry
    // over it.
    crySfx = playSfx("mirel-die.wav");
}

void CMirela::hurtExtras() {
    if (!gSound.isSfxPlaying(crySfx)) crySfx = playSfx("mirel-hurt?.wav");
}

int CMirela::drawAsCharacter() {
    return CCharacter::render();
}

int CMirela::render() {
    // The flag covers both draws of the body and is cleared before the cloths are drawn.
    gSet->packedNormals = 1;
    int32_t flags[kModelPartCount];
    // Saved because the second pass blanks every part but the blades. Without the copy back she
    // would stay reduced to them in later frames.
    std::copy(modelInstance.partStatus, modelInstance.partStatus + kModelPartCount, flags);
    const int drawn = drawAsCharacter();
    if (!gRenderer->isShadowMode() && gObjectFog < kThickFog) {
        // The blades again, alone and brighter.
        for (int p = 0; p < kModelPartCount; ++p)
            if (p != leftBladePart && p != rightBladePart) modelInstance.partStatus[p] = 0;
        const int32_t mode = gGameState->faceDrawingMode;
        gGameState->faceDrawingMode = kBladeFaceMode;
        gRenderer->setAdditive(0);
        gRenderer->setShade(kBladeShade);
        if (drawn) drawAsCharacter();
        gGameState->faceDrawingMode = mode;
        std::copy(flags, flags + kModelPartCount, modelInstance.partStatus);
    }
    gSet->packedNormals = 0;
    if (drawn) drawCloths();
    return drawn;
}

void CMirela::drawCloths() {
    pushTransform();
    cape.render(&modelInstance);
    hair.render(&modelInstance);
    popTransform();
}
