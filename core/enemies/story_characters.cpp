/*
 * Gives four story characters their special behaviour on top of CNPC. Ezra and the priest poll a
 * named event condition in process: Ezra then changes to his death motion, whose signal 666 has
 * him deleted, and the priest bursts into parts. The musicians find their hand bones in setup, and
 * the carry transforms later use these to hang an instrument on the moving hand.
 */
#include "core/enemies/story_characters.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/items/glass.h"
#include "core/model/skeleton.h"

IMPLEMENT_ACTOR_TYPE(CEzra, CNPC, 1)
IMPLEMENT_ACTOR_TYPE(CHighPriestOfGardath, CNPC, 1)
IMPLEMENT_ACTOR_TYPE(CBassPlayer, CNPC, 1)
IMPLEMENT_ACTOR_TYPE(CDrummer, CNPC, 1)

namespace {

// Bounds the motion loop in a frame, so signals that use up no time cannot keep it running for
// ever.
constexpr int kMaxMotionPasses = 64;

int currentMotionState(const CCharacter& c) {
    if (!c.hasModel() || !c.modelInstance.getMotionList()) return -1;
    return c.modelInstance.getCurrentMotion()->state;
}

int requiredBone(const CCharacter& c, const char* bone) {
    if (!c.hasModel() || !c.modelInstance.modelPtr) return -1;
    return c.modelInstance.getSkeleton()->findBone(bone, 1);
}

} // namespace

CEzra::CEzra() {
    modelInstance.setModelName("ezra.dfm");
}

// Set after CNPC::setup so that the base class cannot overwrite it. With both look targets cleared
// in process, he has nothing to turn his head to.
void CEzra::setup() {
    CNPC::setup();
    lookAtHeadBone = 0;
}

void CEzra::process(float dt) {
    if (!updateCommon(dt)) return;
    const bool animated = hasModel() && modelInstance.getMotionList();
    // Until state 1 is really playing, the request and the shattering are repeated in each frame
    // in which the condition holds. An actor of that name that is not a CGlass is passed over.
    if (animated && currentMotionState(*this) != 1 && gEventList.testCondition(killCondition)) {
        modelInstance.setDesiredState(1, 1);
        CVantorActor* named = gMissionActors->findActor("GlassEzra");
        if (auto* glass = static_cast<CGlass*>(asActorOfType(named, CGlass::actorType.hash)))
            glass->shatter(glass->position);
    }
    lookAtTarget = ActorRef();
    lookTarget = ActorRef();
    if (animated) {
        float remaining = dt;
        for (int pass = 0; pass < kMaxMotionPasses && remaining > 0.0f; ++pass) {
            // advance lowers remaining by the time it used and stops at a signal, so the loop goes
            // on with the rest and several signals can be served in one frame.
            const int signal = modelInstance.advance(&remaining);
            if (signal == 666) {
                if (!queuedForDeletion) gMissionActors->markActorToDelete(this, 1);
                queuedForDeletion = 1;
            } else if (signal) {
                handleMotionEvent(signal);
            }
        }
        modelInstance.applyMotion();
        updateOrientation();
        modelInstance.applyMotion();
    }
    animate(dt);
}

CHighPriestOfGardath::CHighPriestOfGardath() {
    modelInstance.setModelName("priest.dfm");
}

void CHighPriestOfGardath::process(float dt) {
    CNPC::process(dt);
    if (gEventList.testCondition(killCondition)) explodeIntoParts(nullptr, -1.0f, 1);
}

// Hit points are never touched here and CNPC::takeHit is not called, so only the script's
// condition ends him. Without the invulnerable flag the record is also neutralised for the caller.
int CHighPriestOfGardath::takeHit(SDamageInfo* damage) {
    if (!invulnerableFlag) {
        damage->amount = 0.0f;
        damage->kind = 100;
    }
    return 0;
}

// The field is stored under the key killEvent, not under its own name; changing the key would cut
// it off from data already saved.
void CHighPriestOfGardath::archive() {
    CNPC::archive();
    propString(killCondition, sizeof killCondition, "killEvent");
}

void CMusician::setup() {
    CNPC::setup();
    leftHand = requiredBone(*this, "Bip01 L Hand");
    rightHand = requiredBone(*this, "Bip01 R Hand");
    hands[0].bone = leftHand;
}

// Replaces the base handling altogether: hit points fall, stop at 0, and state 3 is asked for,
// again on any later hit.
int CMusician::takeHit(SDamageInfo* damage) {
    if (invulnerableFlag) return 0;
    hitPoints -= damage->amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        if (hasModel() && modelInstance.getMotionList()) modelInstance.setDesiredState(3, 1);
    }
    return 0;
}

CBassPlayer::CBassPlayer() {
    modelInstance.setModelName("bassplayer.dfm");
}

CXForm CBassPlayer::getCarryObjToBodyXForm(int hand) {
    // Only hand 0 holds the instrument; hand 1 takes the usual carry transform.
    if (hand != 0) return CMusician::getCarryObjToBodyXForm(hand);
    CXForm offset;
    xformFromAngles(offset, CVector(2.104f, -1.866f, -4.108f), CVector(1.371f, -0.486f, 0.101f));
    // Composing with the hand bone's current matrix makes the instrument follow the playing
    // motion.
    return multiplyXForm(offset, modelInstance.boneMatrices[hands[hand].bone]);
}

CDrummer::CDrummer() {
    modelInstance.setModelName("drummer.dfm");
}

// CMusician::setup has to come first, because it finds rightHand, which is -1 until then.
void CDrummer::setup() {
    CMusician::setup();
    hands[1].bone = rightHand;
}

CXForm CDrummer::getCarryObjToBodyXForm(int hand) {
    CXForm offset;
    // The two hands mirror each other in the first component, 0.635 against -0.635, and share the
    // rest.
    xformFromAngles(offset, CVector(hand == 0 ? 0.635f : -0.635f, -0.111f, -0.174f), CVector(0, 0, 0));
    return multiplyXForm(offset, modelInstance.boneMatrices[hands[hand].bone]);
}
