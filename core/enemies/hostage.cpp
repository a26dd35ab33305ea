/*
 * Drives a character who waits to be found, follows the hero, can be left behind, walks home along
 * way points and takes a seat there. A step advances the motion first, which yields root motion
 * and signals; then death, a grabber or a scripted walk may claim the step, and the rescue state
 * decides if none does. Turn and movement are applied after that, and the pose comes last. The
 * parts work through shared fields: the deciding code fills pendingTurn and the wanted motion, the
 * moving code spends them and measures stuckTime, and fleeing reads stuckTime back.
 */
#include "core/enemies/hostage.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/actor/weapon.h"
#include "core/base/console.h"
#include "core/character/enemy.h"
#include "core/character/hero.h"
#include "core/character/waypoint.h"
#include "core/event/event_list.h"
#include "core/gore/gore.h"
#include "core/items/door.h"
#include "core/items/shotgun.h"
#include "core/math/random.h"
#include "core/model/motion.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

IMPLEMENT_ACTOR_TYPE(CHostage, CNPC, 12)

int CHostage::gunUpMotion = -1;

namespace {

constexpr float kPi = 3.14159265f;
// Bounds the signal loop in process, so a motion that keeps signalling without using up time
// cannot hang the step.
constexpr int kMaxMotionPasses = 64;
constexpr float kFleeSeconds = 3.0f;
constexpr float kStuckLimit = 1.5f;

bool hasText(const char* text) {
    return text[0] != 0;
}

void runEvent(const char* statements) {
    if (hasText(statements)) gEventList.runScript(statements);
}

// Height is ignored, so a point straight above or below counts as distance 0.
float groundDistance(const CVector& a, const CVector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

// Zero is straight ahead along local +z and positive angles lie toward +x: a point at (1, 0, 0)
// gives a quarter turn, about 1.571.
float headingTo(const CVector& local) {
    return std::atan2(local.x, local.z);
}

template <class T> T* asType(CVantorActor* actor) {
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

const struct {
    const char* model;
    int kind;
} kModelKinds[] = {{"hickboy.dfm", CHostage::eBoy},   {"depute.dfm", CHostage::eDeputy},
                   {"hickho.dfm", CHostage::eHickHo}, {"preacher.dfm", CHostage::ePreacher},
                   {"hickgirl.dfm", CHostage::eGirl}, {"hickdad.dfm", CHostage::eHickDad}};

} // namespace

CHostage::CHostage() {
    modelInstance.setModelName("hickdad.dfm");
    healthBarMode = 1;
}

// The kind is reset and looked up by model name, ignoring case, before the base set-up runs; a
// model outside the table stays eOtherModel. Without a model the bone slots are left as they were.
void CHostage::setup() {
    modelKind = eOtherModel;
    for (const auto& k : kModelKinds)
        if (strcasecmp(modelName(), k.model) == 0) modelKind = k.kind;
    CNPC::setup();
    if (hasModel() && modelInstance.modelPtr) {
        CSkeleton* skeleton = modelInstance.getSkeleton();
        upperArmBone = skeleton->findBone("Bip01 R UpperArm", 1);
        headBone = skeleton->findBone("Bip01 Head", 1);
        skeleton->findBone("Bip01 L Foot", 1);
        skeleton->findBone("Bip01 R Foot", 1);
        hands[1].bone = skeleton->findBone("Bip01 R Hand", 1);
        if (modelKind != eDeputy) hands[0].bone = skeleton->findBone("Bip01 L Hand", 1);
        skeleton->findBone("Bip01 Spine1", 1);
    }
    damageHandle = 0;
    // gunUpMotion is shared by the whole class, so each deputy's set-up overwrites it for the
    // others.
    if (modelKind == eDeputy && modelInstance.getMotionList())
        gunUpMotion = modelInstance.getMotionList()->findMotion("gunup", 1);
}

// The -1 for a missing model or motion list matches none of the states tested here, so callers can
// compare without checking first.
int CHostage::motionState() const {
    if (!hasModel() || !modelInstance.getMotionList()) return -1;
    return modelInstance.getCurrentMotion()->state;
}

void CHostage::want(int state) {
    if (hasModel() && modelInstance.getMotionList()) modelInstance.setDesiredState(state, 1);
}

void CHostage::handleSignal(int signal) {
    // Signal 6 strikes the holder but does not let go. The release comes in specialSteps, when the
    // holder's pushedBy answers no.
    if (signal == 6) {
        auto* holder = static_cast<CCharacter*>(asActorOfType(grabber.get(), CCharacter::actorType.hash));
        if (!holder) return;
        if (gConsole) gConsole->printf("%s escaping from %s\n", name, holder->name);
        SDamageInfo hit;
        hit.amount = static_cast<float>(randomInt(10, 15));
        hit.attacker = this;
        hit.attackerCarrier = this;
        holder->takeHit(&hit);
    } else if (signal == 11) {
        CDoor* nearest = nullptr;
        float best = 0.0f;
        for (int i = 0; i < gSet->setActors.count; ++i) {
            auto* door = asType<CDoor>(gSet->setActors.actors[i]);
            // Just the height difference is limited, to 5 units; the nearest door on that level is
            // shaken however far away it is.
            if (!door || std::fabs(door->position.y - position.y) > 5.0f) continue;
            const float d = groundDistance(door->position, position);
            if (!nearest || d < best) {
                nearest = door;
                best = d;
            }
        }
        if (nearest) nearest->shake(0.1f);
    } else if (signal == 12) {
        CVantorActor* item = hands[1].actor.get();
        CHero* hero = localHero();
        if (!item) return;
        // The item is fetched before the hand lets go and is added to the inventory after that, so
        // the hand and the inventory never hold it together. With no hero it is still released.
        releaseHand(1, nullptr);
        if (hero) hero->inventories[0].addItem(item, 0);
    } else {
        handleMotionEvent(signal);
    }
}

// Answers true when the step is already decided, and stateLogic is then skipped. The order of the
// tests is the priority: death, a grabber, motions that must play out, then a scripted walk.
bool CHostage::specialSteps(float dt, bool* noCollision) {
    const int state = motionState();
    if (hitPoints <= 0.0f) {
        // Motion 6 is asked for again until the body has reached 5 or 8.
        if (state != 5 && state != 8) want(6);
        return true;
    }
    CVantorActor* holder = grabber.get();
    // A grabber freed meanwhile lets go, as one that no longer carries it does.
    if (holder || grabber.wasFreed()) {
        if (holder) {
            const CVector local = worldToLocal(holder->position);
            // Turns to face the holder at no more than half a turn per second, so a step of 0.05 s
            // turns by at most 0.157 radians.
            pendingTurn = std::clamp(wrapAngle(headingTo(local)), -kPi * dt, kPi * dt);
        }
        const CVector point = hasModel() ? boneToWorld(0, CVector(0, 0, 0)) : position;
        auto* carrier = static_cast<CCharacter*>(asActorOfType(holder, CCharacter::actorType.hash));
        if (!carrier || !carrier->pushedBy(this, point)) {
            grabber = ActorRef();
            grabbedBy = ActorRef();
            want(0);
        }
        *noCollision = true;
        // With collision off and no root motion of its own, the held character does not walk out
        // of the grip.
        modelInstance.rootMotion = CVector(0, 0, 0);
        return true;
    }
    if (state == 3 || state == 5 || state == 8) return true;
    if (processWalkTo(dt)) {
        switch (walkState) {
        case 1:
            want(1);
            break;
        case 2:
            want(2);
            break;
        case 3:
            want(0);
            if (gConsole) gConsole->printf("%s confused while walking to scriptDest!\n", name);
            break;
        default:
            want(0);
            break;
        }
        return true;
    }
    return false;
}

// Answers true while the flight decides the step. When it ends, by time, by being stuck or by a
// lost threat, the answer is false and the caller goes on with its rescue state in the same step.
bool CHostage::flee(float dt) {
    CVantorActor* from = threat.get();
    if (!from && !threat.wasFreed()) return false;
    fleeTimer -= dt;
    // A threat freed meanwhile ends the flight as a timer run out does.
    if (from && fleeTimer > 0.0f && stuckTime <= kStuckLimit) {
        want(2);
        // Adding half a turn points away from the threat: one straight ahead gives a full half
        // turn to make, one straight behind gives 0, so the run goes straight on. The clamp
        // spreads the turn over several steps.
        const float away = wrapAngle(headingTo(worldToLocal(from->position)) + kPi);
        pendingTurn = std::clamp(away, -turnStep, turnStep);
        return true;
    }
    threat = ActorRef();
    want(0);
    return false;
}

// Works out one step of the rescue state. Fleeing is asked for inside the waiting, following and
// left-behind states, so a scare interrupts them without changing hostageState; on the way home
// and at home it is not asked for at all.
void CHostage::stateLogic(float dt, CVector* homeStep) {
    CHero* hero = localHero();
    const int before = hostageState;
    switch (hostageState) {
    case eWaiting: {
        if (flee(dt)) break;
        // A rescueDistance of 0 or less means any distance, even with no hero present. The script
        // condition must hold as well.
        const bool near =
            rescueDistance <= 0.0f || (hero && (hero->position - position).length() < rescueDistance);
        if (near && gEventList.testCondition(rescueCondition)) {
            // The state is changed before the event runs, so the script's own changes to it are
            // not overwritten here.
            hostageState = eFollowing;
            if (gConsole) gConsole->printf("%s rescued, entering follow mode\n", name);
            runEvent(heroFoundMeEvent);
        }
        break;
    }
    case eFollowing: {
        auto* goal = asType<CWayPoint>(goalWayPoint.get());
        if (goal && groundDistance(goal->position, position) <= 40.0f)
            nextWayPoint = findGraphWayPointNear(position, goal, 0);
        // A way point in hand is what starts the way home. This comes before fleeing and
        // following, so both are dropped at once.
        if (nextWayPoint.get()) {
            hostageState = eGoingHome;
            if (gConsole) gConsole->printf("%s was led close enough, going home!\n", name);
            runEvent(goingToSitDownEvent);
            pendingTurn = 0.0f;
            break;
        }
        if (flee(dt)) break;
        // Stepping aside for the hero goes before following him. A nonzero answer is itself the
        // motion state to use.
        const int aside = getOutOfHerosWay(dt);
        if (aside)
            followState = aside;
        else
            followActor(hero, 5.0f, 10.0f, &followState);
        if (followState == 3) {
            want(0);
            hostageState = eLeftBehind;
            if (gConsole) gConsole->printf("%s left behind!\n", name);
            runEvent(heroLeftMeEvent);
            // Drops the turn that following may have left behind, so the character does not keep
            // rotating on the spot.
            pendingTurn = 0.0f;
        } else {
            want(followState);
        }
        break;
    }
    case eLeftBehind:
        if (flee(dt)) break;
        // Following is tried anew in each step. Any answer but 3 means the hero is within reach
        // again and ends this state at once.
        followActor(hero, 4.0f, 10.0f, &followState);
        if (followState == 3) {
            want(0);
        } else {
            hostageState = eFollowing;
            want(followState);
            if (gConsole) gConsole->printf("%s was left behind, but now can follow again!\n", name);
            runEvent(heroCameBackEvent);
        }
        break;
    case eGoingHome: {
        auto* next = nextWayPoint.get();
        // Without a next way point the character falls back to being left behind, from where the
        // hero can pick it up and lead it again.
        if (!next) {
            hostageState = eLeftBehind;
            if (gConsole) gConsole->printf("%s doesn't know next waypoint going home.  Help me!\n", name);
            break;
        }
        followActor(next, 1.0f, -1.0f, &followState);
        if (followState == 0) {
            if (gConsole) gConsole->printf("%s reached waypoint %s!\n", name, next->name);
            if (next == goalWayPoint.get()) {
                hostageState = eHome;
                if (gConsole) gConsole->printf("%s rescued and taken home!\n", name);
                nextWayPoint = ActorRef();
            } else {
                auto* goal = asType<CWayPoint>(goalWayPoint.get());
                nextWayPoint = goal ? findGraphWayPointNear(position, goal, 0) : nullptr;
                // If the search returns the point just reached, the goal itself is taken.
                // Otherwise the character would arrive at the same point again and again. Without
                // a goal the reference stays empty, and the next step falls back to eLeftBehind.
                if (nextWayPoint.get() == next) nextWayPoint = goal;
            }
            want(0);
        } else if (followState == 3) {
            // Getting lost on the way home ends like an arrival: the events run and the state
            // becomes eHome, so the rescue still counts.
            want(0);
            if (gConsole) gConsole->printf("%s got confused going home.  Help me!\n", name);
            runEvent(sitDownEvent);
            if (hasText(rescueEvent)) gEventList.setPersistentEvent(rescueEvent, 1);
            hostageState = eHome;
            nextWayPoint = ActorRef();
        } else {
            want(followState);
        }
        break;
    }
    case eHome:
        sitDownStep(dt, homeStep);
        break;
    default:
        break;
    }
    (void)before;
}

// Glides onto the seat and turns into its direction, with the step given in local space through
// homeStep. Without a seat homeStep stays zero and the character keeps its place.
void CHostage::sitDownStep(float dt, CVector* homeStep) {
    CVantorActor* seat = sitDownWayPoint.get();
    if (!seat) return;
    const CVector local = worldToLocal(seat->position);
    const float distance = std::sqrt(local.x * local.x + local.z * local.z);
    // The step follows the walk's own length but is at least 0.5 units per second, so it also
    // arrives from a standing motion. With no root motion and dt 0.05 the limit is 0.025, and 0.2
    // units take eight steps; the last one lands exactly.
    const float limit = std::max(modelInstance.rootMotion.length(), 0.5f * dt);
    CVector step(local.x, 0.0f, local.z);
    if (distance > limit && distance > 0.0f) step = step * (limit / distance);
    *homeStep = step;
    const float headingLeft = wrapAngle(seat->orient.y - orient.y);
    if (distance < 0.5f) {
        // The seat's direction fades in over the last half unit: the weight is 0 at 0.5, one half
        // at 0.25 and 1 on the spot.
        const float turn = headingLeft * (1.0f - 2.0f * distance);
        pendingTurn = std::clamp(turn, -kPi * dt, kPi * dt);
    }
    // Both must fit, to 0.01 units and about one degree, before the character sits.
    if (distance < 0.01f && std::fabs(headingLeft) < 0.01745f) {
        // The boy and the girl stay on their feet and move to eStandingHome, for which stateLogic
        // has nothing to do. The others keep eHome and play motion 10.
        if (modelKind == eBoy || modelKind == eGirl) {
            want(0);
            hostageState = eStandingHome;
        } else {
            want(10);
        }
        runEvent(sitDownEvent);
        if (hasText(rescueEvent)) gEventList.setPersistentEvent(rescueEvent, 1);
        // Clearing the seat makes the function return at its top from now on, so the events above
        // run once.
        sitDownWayPoint = ActorRef();
    }
}

// Raises the gun arm over half a second and lowers it at the same rate without a weapon or in
// motion 16. Once the arm is fully down the aim is lost too.
void CHostage::deputyGun(float dt) {
    auto* gun = asType<CWeapon>(hands[1].actor.get());
    if (gun && motionState() != 16)
        raiseWeight += dt / 0.5f;
    else
        raiseWeight -= dt / 0.5f;
    if (raiseWeight <= 0.0f) {
        raiseWeight = aimWeight = 0.0f;
        return;
    }
    raiseWeight = std::min(raiseWeight, 1.0f);
    if (gunUpMotion >= 0 && modelInstance.getMotionList()) {
        // Aim 0 maps to marker 0.35 and aim 1 to the end of the motion. The frame is laid over the
        // head and the upper arm alone, each by raiseWeight.
        const float frame = modelInstance.getFrameAtMarker(gunUpMotion, aimWeight * 0.65f + 0.35f);
        modelInstance.blendMotionFrame(gunUpMotion, frame, raiseWeight, headBone, constantBoneWeight);
        modelInstance.blendMotionFrame(gunUpMotion, frame, raiseWeight, upperArmBone, constantBoneWeight);
    }
    // The aim grows just when it is above zero and the arm is fully up. From the 0.01 that
    // deputyFire sets it takes about 0.74 s to reach 1.
    if (raiseWeight >= 1.0f && aimWeight > 0.0f) aimWeight = std::min(aimWeight + dt / 0.75f, 1.0f);
}

void CHostage::deputyFire() {
    auto* gun = asType<CWeapon>(hands[1].actor.get());
    if (!gun) return;
    if (aimWeight >= 1.0f) {
        const int saved = gun->weaponState;
        // The weapon is put in state 6 for the length of the call and gets its own state back
        // afterwards. Both weights then drop to 0, so the next shot has to raise and aim anew.
        gun->weaponState = 6;
        gun->fire();
        gun->weaponState = saved;
        want(12);
        raiseWeight = aimWeight = 0.0f;
    }
    if (gEventList.testCondition("deputeFireShotgun")) aimWeight = 0.01f;
}

void CHostage::process(float dt) {
    if (hostageState == eWaiting || hostageState == eHome) {
        activityRadius = 50.0f;
        activityHeight = 20.0f;
    } else if (hostageState == eFollowing || hostageState == eLeftBehind) {
        activityRadius = 75.0f;
        activityHeight = 40.0f;
    }
    // This comes after the ranges above because a dead character must override them whatever its
    // rescue state.
    if (hostageState == eGoingHome || hostageState == eStandingHome || hitPoints <= 0.0f)
        activityRadius = activityHeight = 99999.0f;
    if (!updateCommon(dt)) return;
    const bool animated = hasModel() && modelInstance.getMotionList();
    lookAtTarget = ActorRef();
    lookTarget = ActorRef();
    modelInstance.rootMotion = CVector(0, 0, 0);
    if (animated) {
        float remaining = dt;
        for (int pass = 0; pass < kMaxMotionPasses && remaining > 0.0f; ++pass) {
            // An advance may stop at a signal with time left over. The loop spends the rest, so
            // several signals in one step are all handled in order.
            const int signal = modelInstance.advance(&remaining);
            if (signal) handleSignal(signal);
        }
    }
    // The walk's root motion is this step's length: the way home and the follow walk move by it.
    moveStep = modelInstance.rootMotion.z;
    setTurnRate(dt);
    // Any share of motion 10 in the blend counts, so collision is already off while sitting down
    // or getting up.
    const bool seated = animated && modelInstance.getStateWeight(10) > 0.0f;
    bool noCollision = seated;
    CVector homeStep(0, 0, 0);
    if (!specialSteps(dt, &noCollision)) stateLogic(dt, &homeStep);
    if (hostageState == eHome) {
        noCollision = true;
        // At home the walk's root motion is replaced by the step toward the seat, which is zero
        // when specialSteps has claimed the step.
        modelInstance.rootMotion = homeStep;
    }
    // The chance scales with dt, so the arm bleeds about once in five seconds at any step length:
    // 1 in 100 for a step of 0.05 s.
    if (modelKind == eDeputy && hitPoints > 0.0f && randomFloat(0.0f, 1.0f) < 0.2f * dt) {
        const int forearm = findBodyBone("Bip01 L Forearm");
        if (forearm >= 0) {
            const CVector from = boneToWorld(forearm, CVector(0, 0, 0));
            const CVector velocity = localToWorldDir(CVector(3.0f, 0.0f, 0.0f));
            gGore.spawnBloodParticle(from, &velocity, bloodKind);
        }
    }
    // The turn goes first, so the direct move below already uses the new heading.
    applyPendingTurn();
    const int state = motionState();
    if (noCollision) {
        position = position + localToWorldDir(pendingMove + modelInstance.rootMotion);
    } else if ((state == 0 || state == 8 || state == 10 || state == 13) && !platform) {
        // In these resting motions, and off a platform, the character is not moved at all, not
        // even by gravity.
        stuckTime = 0.0f;
    } else {
        applyGravity(dt);
        const CVector wanted = pendingMove + modelInstance.rootMotion;
        const CVector before = position;
        moveWithCollision(speedVector * dt + wanted);
        const CVector moved = position - before;
        const float wantedLength = std::sqrt(wanted.x * wanted.x + wanted.z * wanted.z);
        const float movedLength = std::sqrt(moved.x * moved.x + moved.z * moved.z);
        // Stuck means wanting at least 0.6 units per second over the ground and getting at most
        // 0.4. At dt 0.05 that is 0.03 wanted and 0.02 or less moved. Heights are left out, so
        // falling does not pass for progress. One good step resets the time that flee compares
        // with kStuckLimit.
        if (wantedLength >= 0.6f * dt && movedLength <= 0.4f * dt)
            stuckTime += dt;
        else
            stuckTime = 0.0f;
    }
    // The move is spent; left standing, it would be made again in the next step.
    pendingMove = CVector(0, 0, 0);
    modelInstance.rootMotion = CVector(0, 0, 0);
    if (animated) modelInstance.applyMotion();
    // Blends over the pose applyMotion has just written, so it has to come after it.
    if (modelKind == eDeputy && asType<CShotgun>(hands[1].actor.get())) deputyGun(dt);
    const bool noLook =
        hitPoints <= 0.0f || grabber.get() || seated || state == 3 || state == 5 || state == 8;
    updateLookAt(dt, noLook ? 1 : 0);
    animate(dt);
    // Runs after deputyGun, so an aim that became full in this step fires in this step.
    if (modelKind == eDeputy) deputyFire();
}

int CHostage::render() {
    // Leaves out just the shadow pass, and just for a character seated at home with the flag set;
    // the normal picture is still drawn.
    if (noShadowsWhenSaved && gRenderer->isShadowMode() && hostageState == eHome && motionState() == 10)
        return 0;
    return CNPC::render();
}

void CHostage::renderToBackground(int flag) {
    // The living are not drawn into the background, and one actor is kept out by name even when
    // dead.
    if (getDeathState() < 1 || strcasecmp(name, "QuillDazzle") == 0) return;
    if (flag) poolMe = 1;
    CNPC::renderToBackground(flag);
}

// The asking actor is ignored, so the answer is the same for all: not a foe while going home, at
// home or seated, and never for the boy.
int CHostage::isFoe(CVantorActor*) {
    if (modelKind == eBoy || hostageState == eGoingHome || hostageState == eHome || motionState() == 10)
        return 0;
    return 1;
}

int CHostage::startGettingGrabbed(CVantorActor* by, int type) {
    grabType = type;
    grabber = by;
    grabbedBy = by;
    grabbedType = type;
    if (type == 0) {
        want(0 + 4);
        runEvent(getEatenEvent);
    }
    threat = by;
    // The timer does not run while held, because specialSteps returns before flee is reached. The
    // full 3 s are therefore left for the flight after the release.
    fleeTimer = kFleeSeconds;
    return 1;
}

int CHostage::takeHit(SDamageInfo* damage) {
    // Zeroed in the caller's struct, so the base gets no damage either and the boy cannot be hurt.
    if (modelKind == eBoy) damage->amount = 0.0f;
    hitPoints -= damage->amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        want(6);
        getFlies(50, 25.0f);
        if (hasText(dieSound)) playSfx(dieSound);
    } else if (damage->amount > 0.0f) {
        // While held, a hit still costs hit points and sounds, but it changes neither the motion
        // nor the threat.
        if (!grabber.get()) {
            want(4);
            threat = gSet ? gSet->currentActor : nullptr;
            fleeTimer = kFleeSeconds;
        }
        if (hasText(damageSound) && !gSound.isSfxPlaying(damageHandle)) damageHandle = playSfx(damageSound);
    }
    return CNPC::takeHit(damage);
}

CXForm CHostage::getCarryObjToBodyXForm(int hand) {
    CVantorActor* held = hands[hand].actor.get();
    CXForm offset;
    if (modelKind == eDeputy && asType<CShotgun>(held))
        xformFromAngles(offset, CVector(0.269f, -0.012f, 0.092f), CVector(-0.287f, 0.405f, 1.209f));
    else if (modelKind == ePreacher || modelKind == eHickDad)
        xformFromAngles(offset, CVector(0.265971f, -0.200311f, 0.032405f),
                        CVector(-0.480625f, 0.13687f, 0.13687f));
    else
        return CNPC::getCarryObjToBodyXForm(hand);
    // The offset is put in front of the hand bone's matrix, so the object keeps its place in the
    // hand as the arm moves.
    return multiplyXForm(offset, modelInstance.boneMatrices[hands[hand].bone]);
}

// The order of the calls and the version tests describe the saved layout, so a new property needs
// a version test of its own. Data of version 4 has the cloth list and the five rescue events but
// nothing from version 6 on; version 12 has no modelName, clothList or descriptiveName here.
void CHostage::archive() {
    CNPC::archive();
    const int version = loadedVersion;
    propInt(&followState, "followState");
    propInt(&hostageState, "hostageState");
    propActorRef(&goalWayPoint, "goalWayPoint");
    if (version < 10) {
        propDeformableModel(&modelInstance, "modelName");
        propBodyMotionState(&modelInstance, "motion state");
    }
    propPartStatus(&modelInstance, "partStatus");
    propFloat(&rescueDistance, "rescueDistance");
    propString(rescueCondition, sizeof rescueCondition, "rescueCondition");
    if (version >= 2 && version <= 4) propClothList(&clothList, "clothList");
    if (version >= 3) propString(rescueEvent, sizeof rescueEvent, "rescueEvent");
    if (version >= 4) {
        propString(heroFoundMeEvent, sizeof heroFoundMeEvent, "heroFoundMeEvent");
        propString(heroLeftMeEvent, sizeof heroLeftMeEvent, "heroLeftMeEvent");
        propString(heroCameBackEvent, sizeof heroCameBackEvent, "heroCameBackEvent");
        propString(goingToSitDownEvent, sizeof goingToSitDownEvent, "goingToSitDownEvent");
        propString(sitDownEvent, sizeof sitDownEvent, "sitDownEvent");
    }
    if (version >= 6) propInt(&noShadowsWhenSaved, "noShadowsWhenSaved");
    if (version >= 7) propString(getEatenEvent, sizeof getEatenEvent, "getEatenEvent");
    if (version >= 8 && version <= 11)
        propLocalizedString(descriptiveName, sizeof descriptiveName, "descriptiveName");
    if (version >= 9) propActorRef(&sitDownWayPoint, "sitDownWayPoint");
    if (version >= 11) {
        propString(damageSound, sizeof damageSound, "damageSound");
        propString(dieSound, sizeof dieSound, "dieSound");
    }
}
