// CLucinda's registration, construction, set-up, property block, motion signals, hits and death, drawing
// and where her hands hold what they carry.
#include "core/heroes/lucinda.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/actor/weapon.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/character/enemy.h"
#include "core/gore/gore.h"
#include "core/items/ammo.h"
#include "core/items/box_actor.h"
#include "core/items/door.h"
#include "core/items/dynamite.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"

#include <vector>

// Turns the model's motion signals and incoming damage into what happens to her. Set-up loads the
// model and coat, then stores bone and motion indexes in the shared gLucindaBones, so it has to
// run before footsteps, kicks or carried objects look up a bone. In play, advanceMotion steps the
// model and hands signals to handleSignal, so a pick-up, kick or door opening takes effect at the
// point its motion marks. Hits and signals change her motion by asking for a desired state, and
// takeHit reads the current state to see whether she already lies dead.
IMPLEMENT_ACTOR_TYPE(CLucinda, CHero, kLucindaVersion)

const SLucindaConstants gLucindaConstants;
SLucindaBones gLucindaBones;

namespace {

constexpr float kPi = 3.14159265358979f;
// Bounds the loop in advanceMotion, so signals that use up no time cannot keep it running.
constexpr int kMaxSignalPasses = 64;
constexpr float kImmunity = 0.5f;
constexpr int kFlyGatherCount = 50;
constexpr float kFlyRate = 50.0f;

// The type hash is tested before the cast, so callers must expect null when the actor is of
// another type.
template <class T> T* as(CVantorActor* actor) {
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

CXForm xf(const CVector& p, const CVector& angles) {
    CXForm out;
    xformFromAngles(out, p, angles);
    return out;
}

} // namespace

CLucinda::CLucinda() {
    setCharacterModel("lucinda.dfm", nullptr);
    // A new hero has no current weapon: the gun model goes only to one she already holds.
    if (CWeapon* weapon = currentWeapon()) weapon->model.setModelName("gabgun.kfm");
    // Listed once made: a making cut short (a fatal text taken as an outcome) leaves none of her behind.
}

CWeapon* CLucinda::currentWeapon() {
    return inventories[0].getCurrentWeapon();
}

void CLucinda::setup() {
    CHero::setup();
    modelInstance.setModelName("");
    setCharacterModel("lucinda.dfm", nullptr);
    modelInstance.preCache();
    coat.load("gabcoat.cth");
    coat.attach(position, orient, &modelInstance);
    // The lookups below read the skeleton and motion list of the model set above, so they must
    // stay after it.
    CSkeleton* skeleton = modelInstance.getSkeleton();
    SLucindaBones& b = gLucindaBones;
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
                 {&b.spine2, "Bip01 Spine2"},
                 {&b.spine, "Bip01 Spine"}};
    // The indexes go to one struct shared by every CLucinda, so each set-up writes over those of
    // the one before.
    for (const auto& entry : bones)
        *entry.bone = skeleton->findBone(entry.name, 1);
    CMotionList* motions = modelInstance.getMotionList();
    b.drawMotion = motions->findMotion("gab draw", 1);
    b.shootMotion = motions->findMotion("gab shoot", 1);
    b.crossbowShootMotion = motions->findMotion("gab crossbow shoot", 1);
    pushedObject = nullptr;
    leverToPull = nullptr;
    ladderToClimb = nullptr;
    // Hand 0 is the left hand; getCarryObjToBodyXForm makes the same choice.
    hands[0].bone = b.lHand;
}

// The entries depend on the loaded version: 3 has the four references, 2 has those and the two
// carried objects, and other versions have nothing beyond CHero's block.
void CLucinda::archive() {
    CHero::archive();
    const int version = loadedVersion;
    if (version == 2 || version == 3) {
        propActorRef(&objectToPickUp, "objectToPickUp");
        propActorRef(&doorToOpen, "doorToOpen");
        propActorRef(&leverToPull, "leverToPull");
        propActorRef(&ladderToClimb, "ladderToClimb");
    }
    if (version == 2) {
        propActorRef(&hands[0].actor, "lhCarryObject");
        propActorRef(&hands[1].actor, "rhCarryObject");
    }
}

// A model without a motion list weighs 0 in every state, which falls below the thresholds in
// footstep.
float CLucinda::stateWeight(int state) const {
    if (!modelInstance.getMotionList()) return 0.0f;
    return modelInstance.getStateWeight(state);
}

// Gives -1 without a motion list, a value that matches no LucindaMotionState.
int CLucinda::currentState() const {
    if (!modelInstance.getMotionList()) return -1;
    return modelInstance.getCurrentMotion()->state;
}

// One frame can hold several signals: advance gets the remaining time by pointer, and the loop
// goes on until none is left, handling each signal before moving further. After 64 passes the rest
// of the frame's time is dropped.
void CLucinda::advanceMotion(float dt) {
    if (!modelInstance.getMotionList()) return;
    float remaining = dt;
    for (int pass = 0; pass < kMaxSignalPasses && remaining > 0.0f; ++pass) {
        const int signal = modelInstance.advance(&remaining);
        if (signal != 0) handleSignal(signal);
    }
}

void CLucinda::handleSignal(int signal) {
    switch (signal) {
    case 1:
    case 7:
        footstep(signal);
        break;
    case 2:
        // Light type 1 is held 18 degrees up and the others 30 degrees down. The light is still
        // read through objectToPickUp here, so this comes before the pick-up.
        if (CLightActor* light = as<CLightActor>(objectToPickUp.get()))
            lightPitch = light->lightType == 1 ? kPi / 10.0f : -kPi / 6.0f;
        pickUpPendingObject(0);
        break;
    case 20:
        pickUpPendingObject(0);
        break;
    case 3:
        releaseHand(0, nullptr);
        modelInstance.setDesiredState(kLucindaStand, 1);
        break;
    case 6:
        kickSignal();
        break;
    case 15:
        // The sound needs a grabber on the positive z side of her own space.
        if (CVantorActor* grabber = grabbedBy.get(); grabber && worldToLocal(grabber->position).z > 0.0f)
            playSfx("hit-gh[4,7].wav");
        break;
    case 17:
        playSfx("gb-fall1.wav");
        break;
    // Taken here without effect, so it does not reach handleMotionEvent.
    case 18:
        break;
    case 19:
        // The contents go straight to her first inventory, and the pending reference is cleared
        // even if it was not an ammo box.
        if (CAmmoBox* bag = as<CAmmoBox>(objectToPickUp.get())) bag->giveContents(&inventories[0]);
        objectToPickUp = nullptr;
        break;
    case 21:
        stowHeldItem(0);
        break;
    case 22: {
        // The key test of openDoorWithKey: without a fitting key she gives up and stands.
        CDoor* door = as<CDoor>(doorToOpen.get());
        // Settled before openDoorWithKey runs; a missing door, or an actor that is no CDoor,
        // counts as having no key.
        const int opens = door && inventories[0].useKey(door->keyMask, 0) ? 1 : 0;
        openDoorWithKey();
        if (!opens) modelInstance.setDesiredState(kLucindaStand, 1);
        break;
    }
    default:
        handleMotionEvent(signal);
        break;
    }
}

void CLucinda::footstep(int signal) {
    const CVector foot =
        modelInstance.getBonePosition(signal == 1 ? gLucindaBones.lFoot : gLucindaBones.rFoot);
    // On a ladder the step takes the ladder's ground type and skips the onGround test and the
    // motion weights below.
    if (CVantorActor* ladder = ladderToClimb.get()) {
        playGroundSound(localToWorld(foot), ladder->getGroundType(), 1.0f);
        return;
    }
    if (!onGround) return;
    // Running is tested first, so with run and walk both at 0.5 the step plays at 1.7, not 1.0.
    // Other motions, such as strafing, make no step here.
    if (stateWeight(kLucindaRun) > 0.4f)
        playFootstepAt(foot, 1.7f);
    else if (stateWeight(kLucindaWalk) > 0.4f || stateWeight(kLucindaBackUp) > 0.4f)
        playFootstepAt(foot, 1.0f);
}

void CLucinda::kickSignal() {
    if (CEnemy* enemy = as<CEnemy>(grabbedBy.get())) {
        SDamageInfo damage;
        damage.amount = static_cast<float>(randomInt(10, 15));
        const CVector calf = localToWorld(modelInstance.getBonePosition(gLucindaBones.rCalf));
        // The enemy gets the hit point in its own space, while the blood below uses the world
        // position.
        damage.hitPoint = enemy->worldToLocal(calf);
        damage.attacker = this;
        enemy->takeHit(&damage);
        // takeHit may change the amount through the pointer, so blood and sound follow what is
        // left: 12 sprays 13, and 0 gives neither.
        if (damage.amount > 0.0f) {
            gGore.sprayBlood(calf, nullptr, static_cast<int>(damage.amount) + 1, 0);
            playSfx("kick1.wav");
        }
    }
    // The grip ends whatever the kick did, even if the grabber was no CEnemy.
    grabbedBy = nullptr;
}

// A cancelled hit still runs through with its amount set to 0 in the caller's struct. From 20 hit
// points a hit of 12 leaves 8 and asks for the hurt motion; another during the immunity takes
// nothing and asks for no motion.
int CLucinda::takeHit(SDamageInfo* damage) {
    if (invulnerableTime != 0.0f || gGameState->godMode || !gGameState->allowDamageFlag)
        damage->amount = 0.0f;
    invulnerableTime = kImmunity;
    hitPoints -= damage->amount;
    if (hitPoints > 0.0f) {
        if (damage->amount > 0.0f) {
            // On a ladder she keeps her motion, though the damage and the sound still count.
            if (!ladderToClimb.get()) modelInstance.setDesiredState(kLucindaHurt, 1);
            if (gGameState->heroNumber != 2) playSfxDelayed("gb-hit[1,6].wav", randomFloat(0.25f, 0.4f));
        }
    } else {
        hitPoints = 0.0f;
        const int state = currentState();
        // Once she is in a dead state, further hits do not start the dying motion, sound and flies
        // again.
        if (state != kLucindaDead1 && state != kLucindaDead2) {
            grabbedBy = nullptr;
            modelInstance.setDesiredState(
                randomFloat(0.0f, 100.0f) <= 50.0f ? kLucindaDying2 : kLucindaDying1, 1);
            if (gGameState->heroNumber != 2) playSfxDelayed("gb-die[1,6].wav", randomFloat(0.25f, 0.4f));
            gGore.createFliesOnBody(this, kFlyGatherCount, kFlyRate, nullptr);
        }
    }
    // The health box shown is the local hero's, even when the one hit is another character.
    if (damage->amount > 0.0f)
        if (CHero* hero = localHero()) hero->inventories[0].showHealthBox();
    return CCharacter::takeHit(damage);
}

int CLucinda::render() {
    const int drawn = CCharacter::render();
    // The coat is drawn only with the body and inside her transform; the weapon below is drawn
    // whether or not the body was.
    if (drawn) {
        pushTransform();
        coat.render(&modelInstance);
        popTransform();
    }
    if (CWeapon* weapon = currentWeapon()) {
        weapon->render();
        CDynamite* stick = as<CDynamite>(weapon);
        // The sight waits until the draw is nearly complete, and for dynamite also until there is
        // a throw velocity.
        if (drawBlend > 0.9f && (!stick || stick->throwVelocity.length() > 0.0f)) weapon->drawLaserSight();
    }
    return drawn;
}

int CLucinda::renderSecondPass() {
    if (CWeapon* weapon = currentWeapon()) weapon->renderSecondPass();
    CCharacter::renderSecondPass();
    return 1;
}

// Objects that are not lights take the hand's matrix as it is. A light is placed by a chosen point
// of its box, which must land on the hold point beside the hand.
CXForm CLucinda::getCarryObjToBodyXForm(int hand) {
    CVantorActor* object = hand >= 0 && hand < kCharacterHands ? hands[hand].actor.get() : nullptr;
    const int bone = hand == 0 ? gLucindaBones.lHand : gLucindaBones.rHand;
    // An index of -1 means the bone was not found, and a default transform stands in rather than
    // reading before the array.
    const CXForm handXForm = bone >= 0 ? modelInstance.boneMatrices[bone] : CXForm{};
    CLightActor* light = as<CLightActor>(object);
    if (!light) return handXForm;
    const CBoundingBox3D box = light->getLocalBox();
    CVector centre = (box.min + box.max) * 0.5f;
    CVector angles(0, 0, 0);
    if (light->lightType == 2 || light->lightType == 3) {
        // Types 2 and 3 are held by the top of the box and keep zero angles, so they do not turn
        // with the hand.
        centre.y = box.max.y;
    } else if (light->lightType == 1) {
        // Type 1 is held 70 percent of the way to the box's far z end: for z from 0 to 10, at 7.
        // It follows the hand's rotation with a quarter turn, opposite for each hand.
        centre.z = 0.7f * box.max.z + 0.3f * box.min.z;
        angles = xformToAngles(multiplyXForm(xformFromRotationY(hand == 0 ? -kPi / 2 : kPi / 2), handXForm));
    } else {
        FATAL("Don't know how to carry light %s", light->name);
    }
    const CVector hold = transformPoint(CVector(hand == 0 ? -0.4f : 0.4f, 0, 0), handXForm);
    CXForm result = xf(hold, angles);
    // Moves the light so its grip point meets the hold point. With hold x at 3 and the grip
    // landing at 5, the shift is -2 and the translation goes from 3 to 1.
    const CVector shift = hold - transformPoint(centre, result);
    result.t(0) += shift.x;
    result.t(1) += shift.y;
    result.t(2) += shift.z;
    return result;
}
