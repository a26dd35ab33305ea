/*
 * Runs a succubus that changes into a hot demon when she gets close to her victim. She carries a
 * second, demon model that is kept on the same motion and frame as her own, so the two can be
 * blended at any moment. think starts the change within 15 units, process counts its time, render
 * draws the blend, and replaceByDemon finally puts a real CHotDemon in her place. setup must have
 * prepared both models, the wings and the morph before the first frame.
 */
#include "core/enemies/succubus.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/game_state.h"
#include "core/enemies/hot_demon.h"
#include "core/enemies/monster_kit.h"
#include "core/event/event_list.h"
#include "core/math/random.h"
#include "core/model/motion_controller.h"
#include "core/model/skeleton.h"
#include "core/sound/sound.h"
#include "engine/render/renderer.h"

#include <cstring>
#include <new>
#include <strings.h>
#include <utility>

IMPLEMENT_ACTOR_TYPE(CSuccubus, CEnemy, 1)

namespace kit = monster_kit;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;
constexpr int32_t kStandardMode = RM_TEXTURE | RM_GOURAUD | RM_Z_TEST | RM_Z_WRITE;

const char* const kBoneNames[CSuccubus::kBones] = {"Bip01 Head",       "Bip01 L ForeArm",  "Bip01 R ForeArm",
                                                   "Bip01 L UpperArm", "Bip01 R UpperArm", "Bip01 L Foot",
                                                   "Bip01 R Foot",     "Bip01 L Hand",     "Bip01 R Hand",
                                                   "Bip01 Spine",      "Bip01 Spine1",     "Bip01 Spine2"};

// Gives null instead of throwing when memory runs out; replaceByDemon passes that on, she stays as
// she is, and process tries again next frame.
CHotDemon* newDemon() {
    return new (std::nothrow) CHotDemon;
}

// Sets the model name, keeping a motion name a block gave.
void renameModel(CDeformableModelInstance& model, const char* name) {
    if (strcasecmp(model.getModelName(), name) == 0) return;
    char motion[sizeof model.savedMotionName];
    std::memcpy(motion, model.savedMotionName, sizeof motion);
    model.setModelName(name);
    std::memcpy(model.savedMotionName, motion, sizeof motion);
}

} // namespace

int CSuccubus::bones[CSuccubus::kBones] = {};
// Demons are created through this pointer, so another maker can be put in place of newDemon.
CHotDemon* (*CSuccubus::makeDemon)() = newDemon;

CSuccubus::CSuccubus() {
    demonModel.setModelName("hotdemon.dfm");
    wingCloths.add("hdwing.cth");
    modelInstance.setModelName("succubus.dfm");
    floorProbe = 0.6f;
    radius = 0.9f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

// Her voice is a running sound with its own handle, so it is stopped here and does not outlast
// her.
CSuccubus::~CSuccubus() {
    kit::stopSound(hornySound);
}

void CSuccubus::setup() {
    // The names are settled first, so that the loading below works on the models the flag selects.
    renameModel(modelInstance, gGameState->nudityFlag ? "succubus.dfm" : "succubusx.dfm");
    renameModel(demonModel, gGameState->nudityFlag ? "hotdemon.dfm" : "hotdemonx.dfm");
    CEnemy::setup();
    if (hasModel()) modelInstance.preCache();
    demonModel.preCache();
    wingCloths.load();
    wingCloths.attachAll(position, orient, &demonModel);
    wingCloths.updateAll(position, orient, 0.05f, floorHeight, &demonModel);
    if (hasModel()) {
        for (int i = 0; i < kBones; ++i)
            bones[i] = modelInstance.getSkeleton()->findBone(kBoneNames[i], 1);
        modelInstance.resetPose();
        demonModel.resetPose();
        // The shift goes in before updatePose, so the pose handed to the morph already contains
        // it.
        modelInstance.rootOffset.z += 0.4f;
        modelInstance.updatePose();
        demonModel.updatePose();
        // Slot 0 is her own shape and slot 1 the demon's; render refreshes them under the same
        // numbers.
        morph.setModelFromInstance(0, &modelInstance);
        morph.setModelFromInstance(1, &demonModel);
        // The wings twice, the second time with their triangles turned round, so both sides show.
        for (int flip = 0; flip < 2; ++flip) {
            gMorphFlipWinding = flip;
            if (wingCloths.cloths[0]) morph.addClothModel(1, wingCloths.cloths[0]);
        }
        // The flag is global, so it is put back to 0 before anything else builds a morph.
        gMorphFlipWinding = 0;
        morph.getReady();
    }
    morphing = 0;
    morphTime = 0.0f;
    hornySound = 0;
    hornyTimer = 5.0f;
    if (hasModel()) modelInstance.updatePose();
    demonModel.updatePose();
}

void CSuccubus::archive() {
    CEnemy::archive();
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    propBodyMotionState(&modelInstance, "motion state");
}

// Offers no aim points and leaves out untouched; fireSoldierRifle then aims at the centre of her
// box.
int CSuccubus::getTargetPoints(CVector*) {
    return 0;
}

int CSuccubus::takeHit(SDamageInfo* damage) {
    damage->amount = 0.0f;
    const int answer = CEnemy::takeHit(damage);
    // The enemy's hit handling takes the attacker only from a hit that hurts; hers never does.
    CVantorActor* attacker =
        damage->attackerCarrier.get() ? damage->attackerCarrier.get() : damage->attacker.get();
    if (!invulnerableFlag && asCharacter(attacker)) {
        victim = attacker;
        madFlag = 1;
        lookTimer = 15.0f;
    }
    return answer;
}

void CSuccubus::process(float dt) {
    if (!updateCommon(dt)) return;
    modelInstance.rootMotion = CVector(0, 0, 0);
    kit::advanceMotion(this, dt, [this](int signal) { handleMotionEvent(signal); });
    // The demon model gets the same scaled time as hers. Its signals are dropped, because hers
    // have already been handled and would otherwise count twice.
    if (demonModel.getMotionList()) {
        demonModel.rootMotion = CVector(0, 0, 0);
        float left = dt * speed;
        for (int pass = 0; pass < 16 && left > 0.0f; ++pass)
            demonModel.advance(&left);
    }
    CCharacter::moveStep = modelInstance.rootMotion.z;
    setTurnRate(dt * speed);
    const int state = kit::currentState(this);
    const int walkMode = kit::scriptedWalk(this, dt);
    if (walkMode >= 0)
        kit::wantState(this, walkMode == 1 || walkMode == 2 ? 1 : 0);
    else
        think(state, dt);
    kit::countAttackDelay(this, dt);
    kit::moveWithGravity(this, dt, nullptr);
    applyPendingTurn();
    kit::poseAndAnimate(this, dt);

    const SMotion* motion = hasModel() ? modelInstance.getCurrentMotion() : nullptr;
    if (motion && demonModel.getMotionList()) {
        // Copied after her own motion has settled for the frame, so a change of motion reaches the
        // demon model at once and the two poses stay matched.
        demonModel.setMotionByName(motion->name, modelInstance.curFrameNumber);
        demonModel.updatePose();
    }
    if (morphing) {
        morphTime += dt;
        // After a successful replacement the wings belong to the demon, so the rest of her frame
        // is skipped. If no demon could be made she carries on.
        if (morphTime > kMorphSeconds && replaceByDemon()) return;
    }
    // The flag comes from the last drawing, so the cloth is simulated only while some view has
    // shown her.
    if (renderedThisFrame) wingCloths.updateAll(position, orient, dt, floorHeight, &demonModel);
    if (gEventList.testCondition("succubusShutUp")) {
        kit::stopSound(hornySound);
        return;
    }
    if (!gSound.isSfxPlaying(hornySound)) {
        // The pause runs only while she is silent, so 5 to 10 seconds pass between the end of one
        // cry and the next. The return above also halts the countdown.
        hornyTimer -= dt;
        if (hornyTimer < 0.0f) {
            hornyTimer = randomFloat(5.0f, 10.0f);
            hornySound = playSfx("succubus-horny-?.wav");
        }
    }
}

void CSuccubus::think(int state, float dt) {
    switch (state) {
    case 0: {
        lookForHero(dt);
        CVantorActor* target = victim.get();
        if (target && (target->position - position).length() < guardDistance)
            kit::wantState(this, 1);
        else if (!target && patrol(dt))
            kit::wantState(this, 1);
        break;
    }
    case 1:
    case 2: {
        lookForHero(dt);
        CCharacter* target = asCharacter(victim.get());
        if (!target) {
            kit::wantState(this, patrol(dt) ? 1 : 0);
            break;
        }
        // process has already taken the forward step into moveStep, so clearing the root motion
        // here does not lose it.
        modelInstance.rootMotion = CVector(0, 0, 0);
        if (walkToPoint(target->position, target->getPathMap(), CVector(0, 0, 1.5f), 0.5f, 10.0f * kDegree) ==
            -1)
            break;
        // The morphing test lets the change begin only once, and moving away again does not cancel
        // it. The very long timer keeps her voice quiet until the demon takes over.
        if ((target->position - position).length() < 15.0f && !morphing) {
            morphing = 1;
            morphTime = 0.0f;
            kit::stopSound(hornySound);
            hornyTimer = 9999.9f;
            playSfxFollow("succubus-morph.wav");
        }
        break;
    }
    default:
        break;
    }
}

// Returns null and changes nothing if no demon can be made. Otherwise place, orientation and wing
// cloth are set before demon->setup, which builds on them; motion, frame and colours are copied
// after it, so the demon appears in her exact pose before it joins the mission.
CHotDemon* CSuccubus::replaceByDemon() {
    CHotDemon* demon = makeDemon();
    if (!demon) return nullptr;
    wasCreated = 2;
    gMissionActors->makeUniqueActorName(demon);
    demon->position = position;
    demon->orient = orient;
    demon->updateOrientation();
    demon->clothList.clear();
    demon->clothList.add("hdwing.cth");
    demon->setup();
    const SMotion* motion = hasModel() ? modelInstance.getCurrentMotion() : nullptr;
    if (motion && demon->hasModel() && demon->modelInstance.getMotionList()) {
        demon->modelInstance.setMotionByName(motion->name, modelInstance.curFrameNumber);
        demon->modelInstance.updatePose();
    }
    for (int i = 0; i < 3; ++i)
        demon->colorScale[i] = colorScale[i];
    gMissionActors->addActor(demon);
    // The demon goes on with the wings as they hang now; the cloth its set-up made is freed with her.
    if (demon->clothList.count > 0) std::swap(wingCloths.cloths[0], demon->clothList.cloths[0]);
    return demon;
}

int CSuccubus::render() {
    // View 0 clears the flag and any view that sees her sets it, so it tells whether at least one
    // did. This precedes the background test, so a succubus drawn into the background counts as
    // not rendered.
    if (gRenderer->getViewIndex() == 0) renderedThisFrame = 0;
    if (drawnIntoBackground) return 0;
    pushTransform();
    if (getLocalBox().isVisible(false)) {
        renderedThisFrame = 1;
        // Views other than 0 show the demon with its wings even before the change has begun; only
        // view 0 shows her own shape or the blend.
        if (gRenderer->getViewIndex() != 0) {
            demonModel.render(-1, kStandardMode, 1, 0);
            wingCloths.renderAll(&demonModel);
        } else if (morphing && hasModel()) {
            morph.animateFromInstance(0, 0, &modelInstance);
            morph.animateFromInstance(1, 0, &demonModel);
            if (wingCloths.cloths[0]) {
                // Parts 1 and 2 are the two copies of the wings added in setup, and both follow
                // the same cloth.
                morph.animateFromKeyFramedModel(1, 1, wingCloths.cloths[0], 0);
                morph.animateFromKeyFramedModel(1, 2, wingCloths.cloths[0], 0);
            }
            // The blend runs from 0, her shape, to 1, the demon's: halfway through kMorphSeconds
            // it is 0.5.
            morph.render(morphTime / kMorphSeconds);
        } else {
            drawModel();
        }
    }
    popTransform();
    if (!gRenderer->isShadowMode() && gShowMotionInfo && hasModel() && modelInstance.getMotionList()) {
        modelInstance.drawDebugInfo(this);
        drawTargetPoints();
    }
    return renderedThisFrame;
}
