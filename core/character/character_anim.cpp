// The character's animation layers over the body motion: the upper-body gesture, the head's look-at, the
// layer-action graph with its cheapest-transition table, the face (blinking eyes and a talking mouth made
// of swapped parts), breath puffs, footstep signals and the phantom eyes' timer.
#include "core/actor/script_speech.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/character/character.h"
#include "core/math/quaternion.h"
#include "core/math/random.h"
#include "core/set/effects.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265f;
// Stands for "no route" in the layer cost table. Two of them added stay far below the float limit,
// so the sums in buildLayerCostTable need no test for it.
constexpr float kNoCost = 1.0e10f;
// How near either end a layer action's blend counts as being at that end's state.
constexpr float kLayerEndSlack = 0.00001f;
constexpr uint32_t kZombieDogHash = hashActorTypeName("CZombieDog");

// Brings an angle into -pi to pi by whole turns, so a difference of two angles takes the short way
// round: going from 3.0 to -3.0 gives -6.0, which becomes about 0.283.
float wrapPi(float angle) {
    while (angle > kPi)
        angle -= 2.0f * kPi;
    while (angle < -kPi)
        angle += 2.0f * kPi;
    return angle;
}

// Guards the face part arrays: updateFace indexes them with the stored frames and does not check
// again.
bool validFrame(int frame) {
    return frame >= 0 && frame < kFaceFrames;
}

} // namespace

// Gives -1 when there is no model to search. Callers test for a negative result before they index
// the bone arrays with it.
int CCharacter::findBodyBone(const char* boneName) const {
    if (!hasModel() || !modelInstance.modelPtr) return -1;
    return modelInstance.getSkeleton()->findBone(boneName, 0);
}

// The bone matrix takes the point into the character's local space, and localToWorld takes it from
// there. The bone number is not checked, so it must come from a successful findBodyBone.
CVector CCharacter::boneToWorld(int bone, const CVector& pointInBone) const {
    return localToWorld(transformPoint(pointInBone, modelInstance.boneMatrices[bone]));
}

// Gesture.

int CCharacter::setGesture(const char* motionName) {
    // Asking for the motion that is already playing restarts it. A name that isn't found leaves
    // -1, which also ends the gesture that was running.
    gestureTime = 0.0f;
    gestureMotion = -1;
    if (hasModel() && modelInstance.getMotionList())
        gestureMotion = modelInstance.getMotionList()->findMotion(motionName, 0);
    return gestureMotion >= 0;
}

void CCharacter::updateGesture(float dt) {
    if (gestureMotion < 0 || !modelInstance.getMotionList()) return;
    const SMotion& motion = modelInstance.getMotionList()->motions[gestureMotion];
    // gestureTime counts motion frames, not seconds: 0.1 s of a 30 fps motion adds 3. It is
    // compared with frameCount and handed to the blend in the same unit.
    gestureTime += dt * motion.fps;
    if (gestureTime >= static_cast<float>(motion.frameCount)) gestureMotion = -1;
}

void CCharacter::applyGesture() {
    if (gestureMotion < 0 || !modelInstance.getMotionList()) return;
    if (gestureBranchRoot < -1)
        FATAL("CCharacter::applyGesture - never set gestureBranchRoot for actor %s", name);
    // Looked up again on each call, so the index belongs to the skeleton of the model in use now.
    gestureBranchRoot = findBodyBone("Bip01 spine1");
    if (gestureBranchRoot < 0) {
        gConsole->printf("CCharacter::applyGesture - no Bip01 Spine1 in %s\n", modelName());
        return;
    }
    modelInstance.blendMotionFrame(gestureMotion, gestureTime, gestureWeight(), gestureBranchRoot,
                                   constantBoneWeight);
}

float CCharacter::gestureWeight() const {
    if (gestureMotion < 0 || !modelInstance.getMotionList()) return 0.0f;
    const SMotion& motion = modelInstance.getMotionList()->motions[gestureMotion];
    // The weight rises over the first 0.3 s, holds at 0.85 and falls over the last 0.3 s. At 30
    // fps f is 1/9, so frame 3 weighs 0.33 and the cap is reached at frame 7.65. The smallest of
    // the three terms wins, so a short motion may never reach the cap: one of 10 frames peaks at
    // 0.56 on frame 5.
    const float f = 1.0f / (motion.fps * 0.3f);
    return std::min(std::min(gestureTime * f, 0.85f),
                    (static_cast<float>(motion.frameCount) - gestureTime) * f);
}

// Look-at.

void CCharacter::setLookAtTarget(CVantorActor* target) {
    // A target set here goes ahead of the glance timer in updateLookAt; null gives the choice back
    // to the timer.
    lookAtTarget = target;
}

// Works out the angles and weight that applyLookAt later puts on the head bone; the pose itself is
// not touched here.
void CCharacter::updateLookAt(float dt, int noLook) {
    const int headBone = findBodyBone("Bip01 head");
    CVantorActor* target = nullptr;
    // Only a positive death state stops the look, so a character playing possum (-2) still passes
    // this test.
    if (noLook || getDeathState() > 0 || headBone < 0) {
        glanceTimer = 0.0f;
    } else if (lookAtTarget.get()) {
        target = lookAtTarget.get();
        glanceTimer = 0.0f;
    } else if (glanceTimer <= 0.0f) {
        glanceTimer = randomFloat(1.0f, 2.0f);
    } else {
        target = lookTarget.get();
        glanceTimer -= dt;
    }
    float yaw = 0.0f, pitch = 0.0f;
    if (target) {
        const CVector head = boneToWorld(headBone, {0, 0, 0});
        CVector aim = target->position;
        // For a character the point to look at depends on its death state: bone 0 of the body when
        // dying or dead, otherwise the head, or 5.5 above its position if it has no head bone. A
        // dead one without a model keeps the plain position.
        if (CCharacter* other = asCharacter(target)) {
            const int state = other->getDeathState();
            const int otherHead = other->findBodyBone("Bip01 head");
            if (state > 0 && other->hasModel())
                aim = other->boneToWorld(0, {0, 0, 0});
            else if (state <= 0 && otherHead >= 0)
                aim = other->boneToWorld(otherHead, {0, 0, 0});
            else if (state <= 0)
                aim = target->position + CVector(0, 5.5f, 0);
        }
        // In local axes straight ahead is +z, so yaw is 0 there: a target 10 ahead and 10 along +x
        // gives 0.785. The height is negated, so a target above the head gives a negative pitch.
        const CVector d = worldToLocalDir(aim - head);
        yaw = std::atan2(d.x, d.z);
        pitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
        // The limits are about 80 degrees to the side and 45 up or down. Beyond them the target is
        // dropped, so the head eases back instead of sticking at the limit. A target from
        // setLookAtTarget is kept and tried again on the next call.
        if (std::fabs(yaw) > 1.396f || std::fabs(pitch) > 0.785f) target = nullptr;
    }
    lookTarget = target;
    if (target) {
        // The weight takes half a second to go from none to full.
        lookWeight = std::min(lookWeight + dt / 0.5f, 1.0f);
        // Each call closes 40 percent of the angle still left, whatever dt is: a gap of 1.0
        // becomes 0.6, then 0.36.
        lookYaw += 0.4f * wrapPi(yaw - lookYaw);
        lookPitch += 0.4f * wrapPi(pitch - lookPitch);
    } else {
        lookWeight -= dt / 0.5f;
        // While the weight fades, the angles stay as they were, so the head returns along the path
        // it took. They are cleared only once the weight has run out; clearing them earlier would
        // make the head jump.
        if (lookWeight < 0.0f) lookYaw = lookPitch = lookWeight = 0.0f;
    }
}

void CCharacter::applyLookAt() {
    // This test comes first, so lookAtHeadBone has to be set only by the time a look has gained
    // some weight.
    if (lookWeight <= 0.0f) return;
    if (lookAtHeadBone < 0) FATAL("CCharacter::applyLookAt - never set lookAtHeadBone for actor %s", name);
    const CQuaternion look = quatFromAngles(CVector(lookPitch, lookYaw, 0.0f));
    // Blends from the rotation the head bone has at this moment, so the body's pose must already
    // be in place. At weight 1 the look replaces that rotation completely.
    const CQuaternion turned = quatSlerp(modelInstance.boneRotations[lookAtHeadBone], look, lookWeight);
    modelInstance.setSubtreeRotation(turned, lookAtHeadBone);
}

// Layer actions.

void CCharacter::addLayerAction(int fromState, int toState, const char* motionName, int kind) {
    if (layerActionCount >= kMaxLayerActions) FATAL("CCharacter::addLayerAction - too many");
    // States are row and column numbers of layerCost, which is why they share the limit
    // kMaxLayerActions with the actions themselves.
    if (fromState < 0 || fromState >= kMaxLayerActions || toState < 0 || toState >= kMaxLayerActions)
        FATAL("CCharacter::addLayerAction - invalid state");
    SLayerAction& action = layerActions[layerActionCount++];
    action = SLayerAction{};
    action.fromState = fromState;
    action.toState = toState;
    // A name too long for the field is cut but still terminated, and a null name becomes an empty
    // one.
    std::snprintf(action.motionName, sizeof action.motionName, "%s", motionName ? motionName : "");
    action.kind = kind;
}

// Fills in the motion data of the actions, then finds the least time between every two states. Run
// it after the last addLayerAction, since adding an action does not touch the table.
void CCharacter::buildLayerCostTable() {
    for (auto& row : layerCost)
        std::fill(std::begin(row), std::end(row), kNoCost);
    CMotionList* list = hasModel() ? modelInstance.getMotionList() : nullptr;
    for (int i = 0; i < layerActionCount; ++i) {
        SLayerAction& action = layerActions[i];
        if (list) {
            action.motionNumber = list->findMotion(action.motionName, 1);
            const SMotion& motion = list->motions[action.motionNumber];
            action.frameCount = motion.frameCount;
            // A motion without a positive rate gets duration 0, which avoids the division;
            // advanceLayerAction then finishes it at once.
            action.duration = motion.fps > 0.0f ? static_cast<float>(motion.frameCount) / motion.fps : 0.0f;
        }
        // Two actions between the same states: the cheaper one counts.
        float& forward = layerCost[action.fromState][action.toState];
        float& backward = layerCost[action.toState][action.fromState];
        // A positive kind can be played only forward, a negative one only backward, and 0 both
        // ways.
        if (action.kind >= 0) forward = std::min(forward, action.duration);
        if (action.kind <= 0) backward = std::min(backward, action.duration);
    }
    // Staying in a state costs nothing, even if an action leads from that state back to itself.
    for (int s = 0; s < kMaxLayerActions; ++s)
        layerCost[s][s] = 0.0f;
    // Shortest paths through intermediate states. With 0 to 1 taking 0.3 s and 1 to 2 taking 0.4
    // s, the entry for 0 to 2 becomes 0.7. The intermediate state k must stay the outermost loop,
    // or longer chains would be missed.
    for (int k = 0; k < kMaxLayerActions; ++k)
        for (int i = 0; i < kMaxLayerActions; ++i)
            for (int j = 0; j < kMaxLayerActions; ++j)
                layerCost[i][j] = std::min(layerCost[i][j], layerCost[i][k] + layerCost[k][j]);
}

float CCharacter::getLayerActionWeight(int state) {
    if (layerActionIndex < 0 || layerActionIndex >= layerActionCount) return 0.0f;
    const SLayerAction& action = layerActions[layerActionIndex];
    float weight = 0.0f;
    // The blend is shared between the two end states: at 0.25 the to-state weighs 0.25 and the
    // from-state 0.75. The tests are separate so that an action with the same state at both ends
    // adds up to 1.
    if (state == action.toState) weight += layerBlend;
    if (state == action.fromState) weight += 1.0f - layerBlend;
    return weight;
}

// Spends the time on the current action. Returns the state reached, with the unspent time left in
// *time for the next action, or -1 with the time used up while still between states.
int CCharacter::advanceLayerAction(float* time, int targetState) {
    if (layerActionIndex < 0 || layerActionIndex >= layerActionCount)
        FATAL("CCharacter::advanceLayerAction - invalid layerActionIndex");
    const SLayerAction& action = layerActions[layerActionIndex];
    layerBlend = std::clamp(layerBlend, 0.0f, 1.0f);
    const float b = layerBlend;
    int direction = action.kind > 0 ? 1 : -1;
    if (action.kind == 0) {
        // Without a valid target both onward costs are 0, so a two-way action runs to its nearer
        // end.
        const bool target = targetState >= 0 && targetState < kMaxLayerActions;
        const float toFrom = target ? layerCost[action.fromState][targetState] : 0.0f;
        const float toTo = target ? layerCost[action.toState][targetState] : 0.0f;
        const float back = b * action.duration + toFrom;
        const float forward = (1.0f - b) * action.duration + toTo;
        // The tie rule matters at the start of an action. At blend 0, heading for the to-state of
        // a 1.0 s action, going back costs 0 + 1.0 and going on costs 1.0 + 0. The smaller onward
        // cost settles it for going on; otherwise the action would never leave its from-state.
        direction = (back > forward || (back == forward && toFrom >= toTo)) ? 1 : -1;
    }
    const float remaining = (direction > 0 ? 1.0f - b : b) * action.duration;
    // Steps that add up to the action's duration reach its end on the last of them: the blend's rounding
    // would otherwise leave a few millionths for the next frame, which then spends the rest of its time
    // on the next action.
    if (*time >= remaining - kLayerEndSlack * action.duration) {
        *time = std::max(0.0f, *time - remaining);
        // Set to the exact end, so chooseNextLayerAction sees a state as reached.
        layerBlend = direction > 0 ? 1.0f : 0.0f;
        return direction > 0 ? action.toState : action.fromState;
    }
    // With a duration of 0.5, a blend of 0.2 and 0.1 s to spend going forward, the blend becomes
    // 0.4. A duration of 0 has already returned above, so nothing is divided by it.
    layerBlend = std::clamp(b + *time * static_cast<float>(direction) / action.duration, 0.0f, 1.0f);
    *time = 0.0f;
    return -1;
}

void CCharacter::chooseNextLayerAction(int targetState) {
    if (layerActionIndex < 0 || layerActionIndex >= layerActionCount)
        FATAL("CCharacter::chooseNextLayerAction - invalid layerActionIndex");
    if (targetState < 0 || targetState >= kMaxLayerActions) return;
    const SLayerAction& current = layerActions[layerActionIndex];
    int state;
    // A new action can be taken only at one of the ends. Changing in the middle would make the
    // pose jump, so the method returns and leaves the current action running.
    if (layerBlend < kLayerEndSlack)
        state = current.fromState;
    else if (layerBlend > 1.0f - kLayerEndSlack)
        state = current.toState;
    else
        return;
    if (state == targetState) return;
    // Lies far below kNoCost, so an action from which the target can't be reached is not chosen,
    // and the current action then stays.
    float best = 999.0f;
    int chosen = -1;
    float chosenBlend = 0.0f;
    for (int i = 0; i < layerActionCount; ++i) {
        const SLayerAction& action = layerActions[i];
        // Compares whole routes, not single steps. For target 2 from state 0, an action to 1 of
        // 0.3 s with 0.4 s onward beats a direct one of 0.9 s. On equal cost the action added
        // first wins.
        if (action.kind >= 0 && action.fromState == state) {
            const float cost = action.duration + layerCost[action.toState][targetState];
            if (cost < best) best = cost, chosen = i, chosenBlend = 0.0f;
        }
        // The same search for actions played backward, which start at blend 1 because the present
        // state is their to-state.
        if (action.kind <= 0 && action.toState == state) {
            const float cost = action.duration + layerCost[action.fromState][targetState];
            if (cost < best) best = cost, chosen = i, chosenBlend = 1.0f;
        }
    }
    if (chosen < 0) return;
    layerActionIndex = chosen;
    layerBlend = chosenBlend;
}

void CCharacter::applyLayerAction(float weight, int rootBone) {
    if (layerActionIndex < 0 || layerActionIndex >= layerActionCount) return;
    const SLayerAction& action = layerActions[layerActionIndex];
    // The blend doubles as the place in the motion: 0.25 of 20 frames is frame 5. An action run
    // backward therefore plays its motion in reverse.
    modelInstance.blendMotionFrame(action.motionNumber, static_cast<float>(action.frameCount) * layerBlend,
                                   weight, rootBone, constantBoneWeight);
}

// The face.

void CCharacter::setEyes(int which, int frame, float holdTime) {
    if (!validFrame(frame) || (which != 0 && which != 1)) {
        gConsole->printf("CCharacter::setEyes - eye %d frame %d is not 0 to 3\n", which, frame);
        return;
    }
    (which == 0 ? leftEyeFrame : rightEyeFrame) = frame;
    // Both eyes share this timer, so the hold time of the last call counts for both. With
    // blinkClosed at 0, the end of the hold starts a blink, after which both eyes return to frame
    // 0.
    blinkTimer = holdTime;
    blinkClosed = 0;
}

void CCharacter::setMouth(int frame, float holdTime) {
    if (!validFrame(frame)) {
        gConsole->printf("CCharacter::setMouth - frame %d is not 0 to 3\n", frame);
        return;
    }
    mouthFrame = frame;
    // When the hold ends, updateFace takes over: a random frame if this character is speaking,
    // else frame 0.
    mouthTimer = holdTime;
}

void CCharacter::clearFaceTimers() {
    // Open eyes with no time left make the next face update start a blink. The mouth's timer is
    // left alone.
    blinkClosed = 0;
    blinkTimer = 0.0f;
}

void CCharacter::lookUpFaceParts() {
    const CDeformableModel* model = modelInstance.getModelPtr();
    char partName[32];
    headPart = model->findPart("head", 0);
    mouthParts[0] = model->findPart("m1", 0);
    if (headPart < 0 || mouthParts[0] < 0) {
        // -1 means no usable face and stops later searches, while -2 asks updateFace for a lookup.
        // Missing eye parts or further mouth parts are tolerated, as copyFacePart skips negative
        // numbers.
        headPart = -1;
        return;
    }
    for (int k = 0; k < kFaceFrames; ++k) {
        if (k > 0) {
            std::snprintf(partName, sizeof partName, "m%d", k + 1);
            mouthParts[k] = model->findPart(partName, 0);
        }
        std::snprintf(partName, sizeof partName, "e%d_left", k + 1);
        eyePartsLeft[k] = model->findPart(partName, 0);
        std::snprintf(partName, sizeof partName, "e%d_right", k + 1);
        eyePartsRight[k] = model->findPart(partName, 0);
    }
}

void CCharacter::updateFace() {
    if (headPart == -1 || !hasModel()) return;
    if (headPart == -2) {
        lookUpFaceParts();
        if (headPart < 0) return;
    }
    for (int k = 0; k < kFaceFrames; ++k)
        for (int part : {eyePartsLeft[k], eyePartsRight[k], mouthParts[k]})
            if (part >= 0) modelInstance.partStatus[part] = 0;
    // Only view 0 moves the clock, so updating the face for several views in one frame does not
    // speed up the blinking or the mouth.
    const float clock = gRenderer->getViewIndex() == 0 ? gGameState->frameTime : 0.0f;
    blinkTimer -= clock;
    if (blinkTimer <= 0.0f) {
        // Eyes stay open for 5 to 8 s and closed, on frame 3, for 0.05 s.
        if (blinkClosed) {
            leftEyeFrame = rightEyeFrame = 0;
            blinkClosed = 0;
            blinkTimer = randomFloat(5.0f, 8.0f);
        } else {
            leftEyeFrame = rightEyeFrame = 3;
            blinkClosed = 1;
            blinkTimer = 0.05f;
        }
    }
    mouthTimer -= clock;
    if (mouthTimer <= 0.0f) {
        // A speaker gets a new random mouth every 0.15 s. When silent, the timer is held at 0, so
        // the mouth starts moving on the first update after speech begins.
        if (gScriptSpeech->whoIsSpeaking == this) {
            mouthFrame = randomInt(0, 3);
            mouthTimer = 0.15f;
        } else {
            mouthFrame = 0;
            mouthTimer = 0.0f;
        }
    }
    copyFacePart(eyePartsLeft[leftEyeFrame]);
    copyFacePart(eyePartsRight[rightEyeFrame]);
    copyFacePart(mouthParts[mouthFrame]);
}

// Changes the face by giving the head's triangles the texture coordinates of the chosen part
// wherever their corners coincide. The coordinates are written into the model's own triangle list,
// so they last until the next copy and show on whatever else uses that model.
void CCharacter::copyFacePart(int part) {
    if (part < 0 || headPart < 0) return;
    CDeformableModel* model = modelInstance.getModelPtr();
    for (int lod = 0; lod < model->lodCount; ++lod) {
        int first[kMaxModelParts + 1] = {};
        // Triangles are stored part after part, so running sums give each part's range: counts of
        // 10, 4 and 6 give 0, 10, 14, 20, and part 1 owns triangles 10 to 13.
        for (int p = 0; p < model->partCount; ++p)
            first[p + 1] = first[p] + model->parts[p].triCount[lod];
        SPackedTri* tris = model->triList[lod];
        for (int t = first[part]; t < first[part + 1]; ++t)
            for (int c = 0; c < 3; ++c) {
                const CVector at = modelInstance.getSkinnedVertex(lod, tris[t].index[c]);
                for (int h = first[headPart]; h < first[headPart + 1]; ++h)
                    for (int hc = 0; hc < 3; ++hc) {
                        const CVector d = modelInstance.getSkinnedVertex(lod, tris[h].index[hc]) - at;
                        // Corners match by position within a small tolerance, not by index. The
                        // search goes on after a match because several head triangles can meet at
                        // one point.
                        if (std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) > 0.001f) continue;
                        tris[h].u[hc] = tris[t].u[c];
                        tris[h].v[hc] = tris[t].v[c];
                    }
            }
    }
}

// Phantom eyes.

void CCharacter::setPhantomEyes(int active, float sizeStart, float sizeEnd, float duration, float r, float g,
                                float b) {
    PhantomEyesActive = active;
    phantomEyeSizeStart = sizeStart;
    phantomEyeSizeEnd = sizeEnd;
    phantomEyeDuration = duration;
    PhantomEyeColor = CVector(r, g, b);
    // The timer starts full and updatePhantomEyes counts it down to 0, where it stays; the active
    // flag is not cleared.
    phantomEyeTimer = duration;
}

void CCharacter::updatePhantomEyes(float dt) {
    if (!PhantomEyesActive) return;
    phantomEyeTimer = std::max(phantomEyeTimer - dt, 0.0f);
}

// Breath and footsteps.

void CCharacter::emitBreath(float dt) {
    // The breath timers also stand still while the character is not rendered.
    if (!renderedThisFrame) return;
    // Breath shows only below 32 degrees, except for the one type that breathes visibly in any
    // weather.
    if (!(gSet->fog.temperature < 32.0f) && !isActorOfTypeHash(this, kZombieDogHash)) return;
    const int head = findBodyBone("Bip01 head");
    if (head < 0) {
        gConsole->printf("CCharacter::emitBreath - no Bip01 head in %s\n", modelName());
        return;
    }
    const CVector mouth = boneToWorld(head, {0, 0.2f, 0.5f});
    if (!breathPaused) {
        breathPuffTimer -= dt;
        if (breathPuffTimer <= 0.0f) {
            // Adding the interval instead of setting it carries the overshoot on: a timer at -0.02
            // goes to 0.18, so the average rate holds.
            breathPuffTimer += 0.2f;
            const CVector drift = localToWorldDir({0, -0.5f, 1.0f});
            effects().spawnSmoke(mouth, 0.5f, &drift, 0x8000);
        }
    }
    breathPhaseTimer -= dt;
    if (breathPhaseTimer <= 0.0f) {
        breathPhaseTimer += 1.5f;
        // Puffing and pausing alternate every 1.5 s. Under water the switch is skipped, so the
        // running phase lasts until the timer next runs out above water.
        if (!gSet->isUnderWater(mouth)) breathPaused = !breathPaused;
    }
}

void CCharacter::handleMotionEvent(int signal) {
    if (!onGround) return;
    const char* boneName;
    float loudness;
    // 1 and 31 are the left foot, 7 and 37 the right, and the higher pair is louder. Other signals
    // end here without a message.
    switch (signal) {
    case 1:
        boneName = "Bip01 L Foot", loudness = 1.0f;
        break;
    case 7:
        boneName = "Bip01 R Foot", loudness = 1.0f;
        break;
    case 31:
        boneName = "Bip01 L Foot", loudness = 1.7f;
        break;
    case 37:
        boneName = "Bip01 R Foot", loudness = 1.7f;
        break;
    default:
        return;
    }
    const int bone = findBodyBone(boneName);
    if (bone < 0) {
        gConsole->printf("CCharacter::handleMotionEvent - no %s in %s\n", boneName, modelName());
        return;
    }
    playFootstepAt(modelInstance.getBonePosition(bone), loudness);
}
