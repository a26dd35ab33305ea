/*
 * Sets a character up, saves and loads its properties, swaps its model and runs the shared parts
 * of its frame. A frame has two halves: updateCommon ages the timers, settles the floor and clears
 * the pending move and turn, and animate finishes the pose once the caller has done its movement.
 * Carried actors and cloth come last because they follow the finished bones. Model-dependent data
 * such as the box, head bone, face parts and cloth has to be renewed whenever the model changes,
 * so setup and setCharacterModel both load the model before touching it.
 */
#include "core/character/character.h"

#include "core/actor/property_io.h"
#include "core/actor/script_speech.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/character/character_props.h"
#include "core/character/hero.h"
#include "core/math/crc32.h"
#include "core/model/keyframed_manager.h"
#include "core/sound/sound.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

IMPLEMENT_ABSTRACT_ACTOR_TYPE(CCharacter, CVantorActor, 10)

ActorRef lastCollisionActor;

// A function-local static is built on first use, so the instance exists even if another static
// initialiser asks for it first.
CKeyFramedModelInstance& CCharacter::stakeModel() {
    static CKeyFramedModelInstance instance;
    return instance;
}

// The shared stake instance exists from static initialisation on, like the class record.
[[maybe_unused]] static CKeyFramedModelInstance& gStakeModelAtStart = CCharacter::stakeModel();

CCharacter* asCharacter(CVantorActor* actor) {
    return static_cast<CCharacter*>(asActorOfType(actor, CCharacter::actorType.hash));
}

// Every flame slot is filled here and handed back in the destructor, so flames[i] can be used
// without a null check for any fire index.
CCharacter::CCharacter() {
    followSlots.owner = this;
    for (CFlame*& flame : flames)
        flame = characterProps().newFlame();
}

CCharacter::~CCharacter() {
    for (CFlame*& flame : flames) {
        characterProps().deleteFlame(flame);
        flame = nullptr;
    }
}

// Without a model the previous box stays.
void CCharacter::refreshModelBox() {
    if (hasModel()) modelBox = modelInstance.getBoundingBox();
}

void CCharacter::setup() {
    CVantorActor::setup();
    floorHeight = kNoFloor;
    stakeCount = 0;
    stakeModel().setModelName("stake_b.kfm");
    stakeModel().preCache();
    for (SCarryHand& hand : hands) {
        CVantorActor* held = hand.actor.get();
        if (!held) continue;
        CVantorActor* carrier = held->getCarrier();
        // A hand may name an actor that doesn't know its carrier yet; pickedUp completes the link.
        // A held actor that names a different carrier is a fatal data conflict.
        if (!carrier)
            held->pickedUp(this);
        else if (carrier != this)
            FATAL("%s is carrying %s, but %s thinks it is being carried by %s", name, held->name, held->name,
                  carrier->name);
    }
    if (hasModel()) {
        // The scale goes in before preCache, and the skeleton is read only after it.
        modelInstance.uniformScale = sizeScale;
        modelInstance.preCache();
        lookAtHeadBone = modelInstance.getSkeleton()->findBone("bip01 head", 0);
    }
    refreshModelBox();
    if (etheralFlag && hasModel()) {
        fireKind = 4;
        // For shadow.dfm the first 16 bones get no fire: with 40 bones, 16 to 39 burn. The loop
        // over fireCount then sets only the fires really added.
        const int first = strcasecmp(modelName(), "shadow.dfm") == 0 ? 16 : 0;
        const int bones = modelInstance.getSkeleton()->boneCount;
        for (int bone = first; bone < bones; ++bone)
            addFireAtBone(bone);
        for (int i = 0; i < fireCount; ++i) {
            fires[i].intensity = 2.0f;
            characterProps().setFlameKind(flames[i], 4);
        }
    }
    if (!clothFittedAfterSetup) {
        clothList.load();
        if (hasModel()) {
            clothList.attachAll(position, orient, &modelInstance);
            // The 10.0f stands where animate passes dt, so the newly attached cloth is advanced by
            // one large step.
            clothList.updateAll(position, orient, 10.0f, floorHeight, &modelInstance);
        }
    } else if (hasModel() && clothList.count > 0) {
        // What a fit leaves on the wearer (CCloth::attach): its pose back to the current motion's frame.
        modelInstance.resetPose();
        modelInstance.buildBoneMatrices();
        modelInstance.updatePose();
    }
    buildLayerCostTable();
    if (!descriptiveName[0]) {
        const char* className = getActorType()->name;
        // Falls back to the type name without its first letter, so CBasicEnemy reads BasicEnemy.
        // The empty test keeps the pointer from stepping past the terminator.
        std::snprintf(descriptiveName, sizeof descriptiveName, "%s", className[0] ? className + 1 : "");
    }
    loopSound = 0;
}

void CCharacter::archive() {
    CVantorActor::archive();
    // Each test admits the properties its version added, so older data leaves the later members as
    // they were. Version 5 data, for example, stops after sizeScale.
    const int version = loadedVersion;
    propFloat(&hitPoints, "hitPoints");
    if (version >= 2) {
        int carried = 0;
        for (const SCarryHand& hand : hands)
            if (hand.actor.get()) ++carried;
        propInt(&carried, "numCarryHands");
        // The count and the hand index come from the file: both are checked before they index the hands.
        if (carried < 0 || carried > kCharacterHands) propertyFormatError("numCarryHands", "Integer");
        int written = 0;
        for (int i = 0; i < carried; ++i) {
            int handIndex = 0;
            ActorRef actor;
            if (propertyMode() == ePropSave) {
                // Skips empty hands. It can't run past the array, because carried counted these
                // same filled hands: with only hand 1 full, carried is 1 and the index written is
                // 1.
                while (!hands[written].actor.get())
                    ++written;
                handIndex = written;
                actor = hands[written].actor;
                ++written;
            }
            propInt(&handIndex, "carry hand");
            if (handIndex < 0 || handIndex >= kCharacterHands) propertyFormatError("carry hand", "Integer");
            propActorRef(&actor, "carry actor");
            if (propertyMode() == ePropLoad) hands[handIndex].actor = actor;
        }
    }
    if (version >= 3) propString(talkToMeEvent, sizeof talkToMeEvent, "talkToMeEvent");
    if (version >= 4) {
        propActorRef(&grabbedBy, "grabbedBy");
        propInt(&grabbedType, "grabbedType");
        propClothList(&clothList, "clothList");
    }
    if (version >= 5) propFloat(&sizeScale, "sizeScale");
    if (version >= 6) {
        propInt(&healthBarMode, "healthBarMode");
        propLocalizedString(descriptiveName, sizeof descriptiveName, "descriptiveName");
        propFloat(&maxHitPoints, "maxHitPoints");
    } else if (propertyMode() == ePropLoad) {
        // Older data holds no maximum, so the loaded hit points count as full health.
        maxHitPoints = hitPoints;
    }
    if (version >= 7) propInt(&spectralFlag, "spectralFlag");
    if (version >= 8) propInt(&invulnerableFlag, "invulnerableFlag");
    if (version >= 9) propInt(&etheralFlag, "etheralFlag");
    if (version >= 10) {
        propInt(&PhantomEyesActive, "PhantomEyesActive");
        propVector(&PhantomEyeColor, "PhantomEyeColor");
    }
}

void CCharacter::markUsedModels() {
    if (hasModel()) markDeformableModelInUse(modelName());
}

void CCharacter::releaseModels() {
    modelInstance.detachMotionList();
}

void CCharacter::addToChecksum(uint32_t& crc) {
    CVantorActor::addToChecksum(crc);
    uint32_t bits;
    // The float's exact bits are summed, so even the smallest difference in hit points changes the
    // checksum.
    std::memcpy(&bits, &hitPoints, sizeof bits);
    crc32AddInt(crc, static_cast<int32_t>(bits));
    if (hasModel()) {
        crc32AddString(crc, modelName());
        if (modelInstance.getMotionList()) {
            crc32AddString(crc, modelInstance.getCurrentMotion()->name);
            crc32AddInt(crc, modelInstance.getCurrentMotion()->state);
        }
    }
}

CBoundingBox3D CCharacter::getLocalBox() {
    return modelBox;
}

// A burning body attracts no flies.
CVantorActor* CCharacter::getFlies(int a, float b) {
    if (fireCount > 0) return nullptr;
    return CVantorActor::getFlies(a, b);
}

// Returns 0 and changes nothing if the model is already the one asked for, so the cloth name is
// ignored then too.
int CCharacter::setCharacterModel(const char* newModel, const char* clothName) {
    if (std::strcmp(newModel, modelName()) == 0) return 0;
    modelInstance.setModelName(newModel);
    modelInstance.uniformScale = sizeScale;
    modelInstance.preCache();
    modelInstance.resetPartTextures();
    leftEyeFrame = rightEyeFrame = mouthFrame = 0;
    blinkClosed = 0;
    mouthTimer = 0.0f;
    // -2 makes updateFace look the face parts up again; indices from the old model would be wrong
    // for the new one.
    headPart = -2;
    blinkTimer = 6.0f;
    refreshModelBox();
    updateFace();
    // Only the first cloth is replaced, or just removed when no name is given. Any others stay and
    // are attached to the new model.
    if (clothList.count > 0) clothList.remove(0);
    if (clothName && clothName[0]) clothList.add(clothName);
    clothList.load();
    clothList.attachAll(position, orient, &modelInstance);
    return 1;
}

// Returns 0 when the caller should do nothing more this frame. The timers above the early returns
// run even for an inactive character.
int CCharacter::updateCommon(float dt) {
    soundCooldown = std::max(0.0f, soundCooldown - dt);
    updateBodyFire(dt);
    updateGesture(dt);
    electrocuteTimer = std::max(0.0f, electrocuteTimer - dt);
    if (talkTimer > 0.0f) {
        talkTimer -= dt;
        if (talkTimer < 0.0f) {
            talkTimer = 0.0f;
            gScriptSpeech->forgetSpeaker(this);
        }
    }
    if (healthBarMode == 2)
        gGameState->showHealthBar(descriptiveName, maxHitPoints != 0.0f ? hitPoints / maxHitPoints : 0.0f,
                                  2.0f);
    if (drawnIntoBackground) return 0;
    // Has to come before findFloor, which replaces the kNoFloor mark. It takes the pick-up pose
    // afresh, without a blend.
    if (floorHeight == kNoFloor)
        for (int hand = 0; hand < kCharacterHands; ++hand)
            if (hands[hand].actor.get()) computePickup(hand, 0.0f, nullptr);
    // The platform's lift is applied before the floor search and then cleared, so it counts once.
    position.y += platformMove.y;
    platformMove.y = 0.0f;
    // Off a platform, a known floor height is reused instead of searching each frame.
    if (floorHeight == kNoFloor || platform) floorHeight = findFloor(floorProbe, nullptr);
    // With the floor at 2.0, feet at 2.005 are on the ground and feet at 2.02 are not.
    onGround = position.y < floorHeight + 0.01f;
    pendingMove = CVector(0, 0, 0);
    pendingTurn = 0.0f;
    // A character goes idle only with no platform, no scripted destination and no hero within its
    // activity cylinder.
    if (!platform && !scriptDest.get() && !isHeroInCylinder(position, activityRadius, activityHeight)) {
        if (loopSound) gSound.killSfx(loopSound);
        return 0;
    }
    return 1;
}

void CCharacter::animate(float dt) {
    // Gesture and look-at change the pose, so they must precede the bone matrices; the box and
    // carried actors are updated from the result.
    applyGesture();
    applyLookAt();
    if (hasModel()) modelInstance.buildBoneMatrices();
    refreshModelBox();
    updateCarriedActors(dt);
    // Undrawn characters skip the cloth update, except in death state 1, where it keeps moving
    // unseen.
    if (!renderedThisFrame && getDeathState() != 1) return;
    if (hasModel()) clothList.updateAll(position, orient, dt, floorHeight, &modelInstance);
}
