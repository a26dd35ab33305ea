/*
 * Runs a companion who changes between two bodies. process moves him and calls changeOfForm last,
 * which starts, advances or ends a change; a draw press can start one too, through
 * mordantControls. During a change modelInstance keeps driving the motion, otherForm copies it,
 * and render draws the morph of both at blendFactor. inHumanForm tells which body modelInstance
 * holds and turns over in finishChange, which reloads both instances. setup picks the bodies by
 * it, so a loaded value has to be in place before setup runs.
 */
#include "core/heroes/mordant.h"

#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/game_state.h"
#include "core/event/event_list.h"
#include "core/model/motion_controller.h"
#include "core/path/path_map.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

IMPLEMENT_ACTOR_TYPE(CMordant, CHero, 1)

namespace {

int gMordantBones[kCompanionMaxBones];
constexpr float kPi = 3.14159265358979f;
constexpr float kNearLeader = 6.0f;
constexpr float kTurnLimit = 0.25f;
const char* const kHumanModel = "mordant_h.dfm";
const char* const kDemonModel = "mordant_d.dfm";

// An empty condition or "none" never holds.
bool conditionHolds(const char* condition) {
    if (condition[0] == '\0' || std::strcmp(condition, "none") == 0) return false;
    return gEventList.testCondition(condition) != 0;
}

} // namespace

// Stand, walk and back up; held, fire asks for the stand.
const SCompanionTraits kMordantTraits = {
    "mordant_h.dfm",   0, 1,       -1,           2, -1, -1, -1, -1, -1, 0, companionStates({0, 1, 2}), 0.0f,
    eCompanionAIBasic, 0, nullptr, gMordantBones};

CMordant::CMordant() {
    modelInstance.setModelName(kHumanModel);
}

const SCompanionTraits& CMordant::traits() const {
    return kMordantTraits;
}

void CMordant::fillMorph() {
    // Slot 0 is the shown body and slot 1 the waiting one, which gives blendFactor its direction.
    // The morph has to be filled again whenever the models are swapped.
    morph.setModelFromInstance(0, &modelInstance);
    morph.setModelFromInstance(1, &otherForm);
    morph.getReady();
}

void CMordant::setup() {
    modelInstance.setModelName(inHumanForm ? kHumanModel : kDemonModel);
    otherForm.setModelName(inHumanForm ? kDemonModel : kHumanModel);
    modelInstance.preCache();
    otherForm.preCache();
    morph.fitToBounds = 0;
    fillMorph();
    CHero::setup();
}

void CMordant::archive() {
    CHero::archive();
    propString(humanToDemonCond, sizeof humanToDemonCond, "humanToDemonCond");
    propString(demonToHumanCond, sizeof demonToHumanCond, "demonToHumanCond");
    propInt(&inHumanForm, "inHumanForm");
    propInt(&morphing, "morphing");
    propFloat(&morphTimer, "morphTimer");
    // A timer outside the change (or not a number) would draw a blend outside 0..1.
    if (!std::isfinite(morphTimer) || morphTimer < 0.0f)
        morphTimer = std::isinf(morphTimer) && morphTimer > 0.0f ? kMordantMorphSeconds : 0.0f;
    // Negative values have become 0 by now; a plain 5 is cut to 2 here, which draws as a blend of
    // 1.
    morphTimer = std::min(morphTimer, kMordantMorphSeconds);
}

void CMordant::startChange() {
    morphTimer = 0.0f;
    morphing = 1;
    playSfx(inHumanForm ? "mordant-morph-todemon.wav" : "mordant-morph-tohuman.wav");
}

float CMordant::blendFactor() const {
    // Half a second into the change, 0.5 / 2 gives 0.25, a quarter of the way to the other body.
    return morphing ? morphTimer / kMordantMorphSeconds : 0.0f;
}

void CMordant::process(float dt) {
    // Task 4 freezes a running change as well, because morphTimer moves only at the end of this
    // method.
    if (AITask == 4) return;
    if (!updateCommon(dt)) return;
    countImmunity(dt);
    advanceMotion(dt);
    copyForwardMove();
    setTurnRate(dt);
    if (!scriptWalk(dt, false)) {
        if (controlType == 2) followAI(dt);
        mordantControls();
    }
    if (grabbedBy.get()) {
        beingGrabbed(dt);
    } else {
        moveStepFrame(dt);
    }
    finishFrame(dt);
    changeOfForm(dt);
}

void CMordant::mordantControls() {
    const int current = currentState();
    // In the air or in another state the controls are left unread, the draw press included.
    if (!isControlState(current) || !onGround) return;
    int wanted = controls.forward ? 1 : 0;
    if (controls.back) wanted = 2;
    if (controls.draw) {
        // A press during a change is used up without effect, so it cannot restart the timer.
        if (!morphing) startChange();
        controls.draw = 0;
    }
    pendingTurn = controls.turn * turnStep;
    if (wanted != current) askState(wanted);
}

void CMordant::followAI(float dt) {
    // Cleared first, so he stands still without a leader, as the local hero himself, or under a
    // task other than 1.
    controls = SPlayerControls{};
    CHero* leader = localHero();
    if (!leader || leader == this || AITask != 1) return;
    pendingTurn = 0.0f;
    if ((leader->position - position).length() <= kNearLeader) {
        if (!leader->isWeaponDrawn()) {
            const int way = getOutOfHerosWay(dt);
            if (way == 1 || way == 2) controls.forward = 1;
            if (way == 2) controls.run = 1;
        }
    } else if (CPathMap* map = leader->getPathMap()) {
        CVector angles(0, 0, 0);
        if (map->findDirection(position, &angles, 0)) {
            // The gain reaches the limit at pi / 16, about 11 degrees: pi / 32 gives 0.125, pi /
            // 16 and more give 0.25.
            controls.turn = std::clamp(wrapAngle(angles.y - orient.y) / kPi * 4.0f, -kTurnLimit, kTurnLimit);
            controls.forward = 1;
        }
        dodgeTimer = 0.0f;
    }
    // mordantControls overwrites pendingTurn, so a turn left there by stepping aside is passed on
    // as a full controls.turn of the same sign.
    if (pendingTurn > 0.0f) {
        pendingTurn = 0.0f;
        controls.turn = kTurnLimit;
    } else if (pendingTurn < 0.0f) {
        pendingTurn = 0.0f;
        controls.turn = -kTurnLimit;
    }
}

void CMordant::changeOfForm(float dt) {
    if (!morphing) {
        // If both conditions hold together, he starts changing back on the frame after a change
        // ends.
        if (conditionHolds(inHumanForm ? humanToDemonCond : demonToHumanCond)) startChange();
        return;
    }
    if (hasModel() && modelInstance.getMotionList() && otherForm.getMotionList()) {
        // Matching the motion and frame keeps the bodies in step, so the morph blends like poses.
        otherForm.setMotionByName(modelInstance.getCurrentMotion()->name, modelInstance.curFrameNumber);
        otherForm.applyMotion();
    }
    morphTimer += dt;
    // Past two seconds the change ends in this same call, so render gets no factor above 1.
    if (morphTimer > kMordantMorphSeconds) finishChange();
}

void CMordant::finishChange() {
    inHumanForm = !inHumanForm;
    morphing = 0;
    morphTimer = 0.0f;
    char motion[kMotionNameSize] = "";
    float frame = 0.0f;
    if (otherForm.getMotionList()) {
        // Taken before the models are replaced, so that the newly shown body goes on from the
        // frame the waiting one had reached.
        std::snprintf(motion, sizeof motion, "%s", otherForm.getCurrentMotion()->name);
        frame = otherForm.curFrameNumber;
    }
    modelInstance.setModelName(inHumanForm ? kHumanModel : kDemonModel);
    modelInstance.preCache();
    if (motion[0] != '\0' && modelInstance.getMotionList()) modelInstance.setMotionByName(motion, frame);
    otherForm.setModelName(inHumanForm ? kDemonModel : kHumanModel);
    otherForm.preCache();
    fillMorph();
}

int CMordant::render() {
    if (!morphing) return CHero::render();
    // Only the first view clears the flag. A later view that has him out of sight still returns 1
    // if an earlier one drew him.
    if (gRenderer->getViewIndex() == 0) renderedThisFrame = 0;
    if (drawnIntoBackground) return 0;
    pushTransform();
    if (getLocalBox().isVisible(false)) {
        renderedThisFrame = 1;
        morph.animateFromInstance(0, 0, &modelInstance);
        morph.animateFromInstance(1, 0, &otherForm);
        morph.render(blendFactor());
    }
    popTransform();
    if (!gRenderer->isShadowMode() && (gShowMotionInfo || gGameState->characterDebug) && hasModel() &&
        modelInstance.getMotionList()) {
        modelInstance.drawDebugInfo(this);
        drawTargetPoints();
    }
    return renderedThisFrame;
}
