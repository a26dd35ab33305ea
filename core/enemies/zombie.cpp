/*
 * Drives a zombie through numbered motion states, from lying in a grave through chasing, grabbing
 * and swinging to dying. process() advances the motion, asks think() for the current state's
 * decision, moves and poses the body, then bleeds from lost parts. Timed actions such as grabbing,
 * biting, picking up and throwing happen when the motion sends a signal to handleSignal(). Limbs
 * matter throughout: takeHit() can sever them, and what remains decides whether the zombie can
 * attack, hold things or live on. Picked-up objects pass from pickTarget to a hand and are then
 * swung or thrown according to pickShape.
 */
#include "core/enemies/zombie.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/gore/gore.h"
#include "core/items/body_part.h"
#include "core/items/door.h"
#include "core/items/grave.h"
#include "core/light/light_volume.h"
#include "core/math/random.h"
#include "core/model/deformable_model.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "core/sound/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

IMPLEMENT_ACTOR_TYPE(CZombie, CEnemy, 11)

namespace kit = monster_kit;

namespace {

constexpr float kPi = 3.14159265f;
// Turns degrees into radians, so 20.0f * kDegree is about 0.349.
constexpr float kDegree = kPi / 180.0f;
constexpr uint32_t kTentacleHash = hashActorTypeName("CTentacle");

// Listed in the order of the part slots, since setup() stores the part found for name i in
// parts[i].
const char* const kZombiePartNames[CZombie::kZombieParts] = {"larm01",  "l4arm01", "rarm01", "r4arm01",
                                                             "waist01", "torso01", "head01"};
// Parts a zombie's model may lack.
bool optionalPart(int slot) {
    return slot == CZombie::eR4Arm || slot == CZombie::eWaist;
}

void say(const char* format, const char* a, const char* b = nullptr) {
    if (gConsole) gConsole->printf(format, a, b);
}

// The bearing of a world point in the actor's frame, radians, 0 straight ahead.
float bearingOf(const CVantorActor* actor, const CVector& world) {
    // Measured with atan2(x, z), so a point at local x 1, z 1 is 45 degrees off. Callers take the
    // absolute value to treat both sides alike.
    const CVector local = actor->worldToLocal(world);
    return std::atan2(local.x, local.z);
}

// An actor's position need not be the middle of its box, so aiming uses this centre instead.
CVector boxCentreWorld(CVantorActor* actor) {
    const CBoundingBox3D box = actor->getLocalBox();
    return actor->localToWorld((box.min + box.max) * 0.5f);
}

} // namespace

CZombie::CZombie() {
    // Scales the 15 unit search range of seekBodyPart(), giving 4.5 to 15 per zombie.
    searchRangeScale = randomFloat(0.3f, 1.0f);
    partGroup = randomInt(0, 255);
    // Depends on gSet being present at construction; a loaded file of version 8 or later can
    // replace the value.
    isMinerZombie = gSet && strcasecmp(gSet->geometryName, "mine.geo") == 0 ? 1 : 0;
    modelInstance.setModelName("zombie1.dfm");
    floorProbe = 0.5f;
    radius = 1.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    turnRate = kPi / 2.0f;
    for (int& part : parts)
        part = -1;
}

bool CZombie::isModel(const char* model) const {
    return strcasecmp(modelName(), model) == 0;
}

bool CZombie::nameBegins(const char* prefix) const {
    return strncasecmp(modelName(), prefix, std::strlen(prefix)) == 0;
}

// Resolves bones and parts by name, then fills in the hands. The arm swap has to come before the
// hands copy their parts, and the missing slot is switched off after the base setup.
void CZombie::setup() {
    if (hasModel()) {
        modelInstance.preCache();
        kit::findBipedBones(this, bones);
        const CDeformableModel* model = modelInstance.getModelPtr();
        for (int i = 0; i < kZombieParts; ++i)
            parts[i] = model->findPart(kZombiePartNames[i], optionalPart(i) ? 0 : 1);
        // A model without this part gets a spare slot whose status is set to 0 below, so looking
        // the part up finds it off instead of indexing with -1.
        if (parts[eR4Arm] < 0) parts[eR4Arm] = kMissingSlot;
        femaleVoice = isModel("newzchik.dfm") || isModel("zombho1.dfm") || isModel("zombho2.dfm") ? 1 : 0;
        if (isModel("newzomb1.dfm")) {
            // This model's arm parts are taken the other way round, so left and right trade
            // places; the bones stay as they are.
            std::swap(parts[eLArm], parts[eRArm]);
            std::swap(parts[eL4Arm], parts[eR4Arm]);
        }
        hands[0].bone = bones[bLHand];
        hands[0].part = parts[eL4Arm];
        hands[1].bone = bones[bRHand];
        hands[1].part = parts[eR4Arm];
    }
    CEnemy::setup();
    if (hasModel()) modelInstance.partStatus[kMissingSlot] = 0;
    if (isMinerZombie) drawSecondPass = 1;
    riseCheckTimer = randomFloat(0.0f, 1.0f);
    // A negative height is replaced from the model's box: one 6.5 high gives 5.75.
    if (hasWaist() && collisionTop < 0.0f) collisionTop = modelBox.max.y - modelBox.min.y - 0.75f;
    mutilationTimer = 0.0f;
    painSfx = 0;
    alertSfx = 0;
}

void CZombie::archive() {
    CEnemy::archive();
    const int version = loadedVersion;
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    if (version >= 2 && version <= 10) propFloat(&guardDistance, "guardDistance");
    if (version >= 2) propBodyMotionState(&modelInstance, "motion state");
    if (version >= 3) propPartStatus(&modelInstance, "partStatus");
    // Files of versions 3 to 6 hold a single carried actor, which goes into hand 1, the right one.
    if (version >= 3 && version <= 6) propActorRef(&hands[1].actor, "carriedActor");
    if (version >= 4) propString(riseFromGraveCondition, kZombieConditionSize, "riseFromGraveCondition");
    if (version >= 5) propActorRef(&graveActor, "graveActor");
    if (version >= 6 && version <= 8) propClothList(&clothList, "clothList");
    if (version >= 8) propInt(&isMinerZombie, "isMinerZombie");
    if (version >= 10) propInt(&alwaysChaseFast, "alwaysChaseFast");
}

int CZombie::state() const {
    return kit::currentState(this);
}

bool CZombie::hasFastChase() const {
    if (!hasModel() || !modelInstance.getMotionList()) return false;
    // The motion list must have CHASE_2 at exactly index 22, because startChase() asks for the
    // states by number.
    return modelInstance.getMotionList()->findState("CHASE_2", 0) == 22;
}

void CZombie::startChase() {
    if (hasFastChase())
        kit::wantState(this, alwaysChaseFast || randomChance(0.5f) ? 22 : 23);
    else
        kit::wantState(this, 1);
}

void CZombie::dropEverything() {
    pickTarget = ActorRef();
    // A null throw vector lets the object go without a throw, unlike toss(), which passes one.
    releaseHand(0, nullptr);
    releaseHand(1, nullptr);
}

int CZombie::render() {
    // State 14 is the buried zombie waiting in riseCheck(); it is neither drawn nor moved until it
    // rises.
    if (state() == 14) return 0;
    return CEnemy::render();
}

int CZombie::renderSecondPass() {
    if (renderedThisFrame && isMinerZombie && hasModel()) {
        const CVector from = boneToWorld(bones[bHead], CVector(0, 0.5f, 0.5f));
        // Subtracting the transformed origin from the transformed unit z removes the head's
        // position and leaves just its facing.
        const CVector axis =
            boneToWorld(bones[bHead], CVector(0, 0, 1)) - boneToWorld(bones[bHead], CVector(0, 0, 0));
        drawLightCone(from, directionToAngles(axis), 6.0f, 56.0f);
    }
    return CEnemy::renderSecondPass();
}

int CZombie::isDormant() {
    return state() == 14 ? 1 : CEnemy::isDormant();
}

// Writes the spine and then up to four more points for parts still on, so out needs room for five.
int CZombie::getTargetPoints(CVector* out) {
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    const CVector spine = modelInstance.getBonePosition(bones[bSpine]);
    int count = 0;
    out[count++] = spine;
    // The double modulo keeps the start in 0 to 3 even for a negative listIndex: -1 becomes 3.
    // Zombies with different indices thus offer their points in a different order.
    const int start = ((listIndex % 4) + 4) % 4;
    for (int k = 0; k < 4; ++k) {
        const int slot = (start + k) % 4;
        if (slot < 2) {
            if (!partOn(slot == 0 ? eLArm : eRArm)) continue;
            const CVector a = modelInstance.getBonePosition(bones[slot == 0 ? bLUpperArm : bRUpperArm]);
            out[count++] = CVector(0.5f * spine.x + 0.5f * a.x, 0.3f * spine.y + 0.7f * a.y, a.z);
        } else if (slot == 2) {
            if (partOn(eHead)) out[count++] = modelInstance.getBonePosition(bones[bHead]);
        } else if (partOn(eTorso)) {
            out[count++] = modelInstance.getBonePosition(bones[bSpine2]);
        }
    }
    return count;
}

int CZombie::isFoe(CVantorActor* actor) {
    if (isActorOfTypeHash(actor, kTentacleHash)) return 1;
    return CEnemy::isFoe(actor);
}

// Only the tentacle grabs a zombie (grab type 1).
int CZombie::canBeGrabbed(CVantorActor* by) {
    return isActorOfTypeHash(by, kTentacleHash) ? 1 : 0;
}

int CZombie::startGettingGrabbed(CVantorActor* by, int type) {
    if (type != 1) return 0;
    CCharacter* held = asCharacter(victim.get());
    // A zombie that is itself seized first frees the character it holds, so nobody stays held by a
    // helpless grabber.
    if (held && held->getGrabber() == this) held->stopGettingGrabbed();
    grabbedBy = by;
    grabbedType = type;
    return 1;
}

int CZombie::getPushTarget(CVector* outPoint) {
    // Valid only while state 3 has some weight in the blend; otherwise outPoint is left untouched.
    if (!hasModel() || !modelInstance.getMotionList() || !(modelInstance.getStateWeight(3) > 0.0f)) return 0;
    *outPoint =
        (boneToWorld(bones[bLHand], CVector(0, 0, 0)) + boneToWorld(bones[bRHand], CVector(0, 0, 0))) * 0.5f;
    return 1;
}

void CZombie::process(float dt) {
    if (!updateCommon(dt)) return;
    // While held, the grabber decides everything and the rest of the frame is skipped. When
    // pushedBy() says no, the hold ends and normal processing resumes next frame.
    if (CCharacter* grabber = asCharacter(grabbedBy.get())) {
        const CVector root = hasModel() ? modelInstance.getBonePosition(0) : CVector(0, 0, 0);
        if (!grabber->pushedBy(this, root)) grabbedBy = ActorRef();
        return;
    }
    if (painSoundTimer > 0.0f) painSoundTimer -= dt;
    kit::advanceMotion(this, dt, [this](int signal) { handleSignal(signal); });
    CCharacter::moveStep = modelInstance.rootMotion.z;
    setTurnRate(dt * speed);

    // A zombie without its head or without both forearms lasts 6 more seconds and then kills
    // itself through takeHit(), which runs the usual death. The timer is then set to -1, and the
    // negative value keeps this from repeating.
    if (hasModel() && ((!partOn(eL4Arm) && !partOn(eR4Arm)) || !partOn(eHead)) && !(mutilationTimer < 0.0f)) {
        mutilationTimer += dt;
        if (mutilationTimer >= 6.0f) {
            SDamageInfo self;
            self.amount = 9999.9f;
            self.attacker = this;
            takeHit(&self);
            mutilationTimer = -1.0f;
        }
    }

    const int walkMode = kit::scriptedWalk(this, dt);
    if (walkMode >= 0) {
        if (walkMode == 1 || walkMode == 2) {
            if (state() != 1) startChase();
        } else {
            kit::wantState(this, 0);
        }
        modelInstance.rootMotion = CVector(0, 0, 0);
    } else {
        float walkSpeed = 0.3f;
        // think() returns the distance to keep from the target during an attack, or -1 when no
        // approach is wanted.
        const float approach = think(state(), dt, &walkSpeed);
        CCharacter* target = asCharacter(victim.get());
        if (approach >= 0.0f && target) {
            // Replaces the step taken from the animation: state 3 closes in at 3.0 and the swing
            // at 0.3, both scaled by speed. If the zombie is not in position after walking, the
            // attack is dropped.
            CCharacter::moveStep = walkSpeed * speed * dt;
            setTurnRate(dt * speed);
            if (walkToPoint(target->position, target->getPathMap(), CVector(0, 0, approach), 3.0f,
                            45.0f * kDegree) != 1) {
                say("%s giving up attack\n", name);
                startChase();
                pendingTurn = 0.0f;
            }
        }
    }
    kit::countAttackDelay(this, dt);

    const int now = state();
    if (now == 14) {
        modelInstance.rootMotion = CVector(0, 0, 0);
    } else if (now == 15) {
        // The rise is applied straight to the position without moveWithGravity(), then cleared so
        // that it is not used twice.
        position = position + localToWorldDir(modelInstance.rootMotion);
        modelInstance.rootMotion = CVector(0, 0, 0);
    } else if (isInMotion()) {
        CCharacter* held = asCharacter(victim.get());
        kit::moveWithGravity(this, dt, held && held->getGrabber() == this ? held : nullptr);
        // Looked up after the move, so it can reflect what the body has just run into.
        auto* door = static_cast<CDoor*>(asActorOfType(lastCollisionActor, CDoor::actorType.hash));
        if (now == 1 && door && std::fabs(bearingOf(this, boxCentreWorld(door))) <= 20.0f * kDegree) {
            kit::wantState(this, randomChance(0.5f) ? 18 : 19);
            doorToBang = door;
        }
    }

    applyPendingTurn();
    if (now != 14) kit::poseAndAnimate(this, dt);

    if (!poolMe && hasModel()) {
        if (partOn(eTorso)) {
            bleedAtBone(parts[eLArm], bones[bLUpperArm], 0.2f);
            // A forearm stump can bleed only while its upper arm is still attached.
            if (partOn(eLArm)) bleedAtBone(parts[eL4Arm], bones[bLForeArm], 0.2f);
            bleedAtBone(parts[eRArm], bones[bRUpperArm], 0.2f);
            if (partOn(eRArm)) bleedAtBone(parts[eR4Arm], bones[bRForeArm], 0.2f);
            spurtBloodAtBone(parts[eHead], bones[bHead], 0.7f);
            if (!hasWaist()) {
                const int torso = parts[eTorso];
                const int saved = modelInstance.partStatus[torso];
                // The torso is marked as off just for this call so that the cut at the waist
                // bleeds, and its real status has to be put back at once.
                modelInstance.partStatus[torso] = 0;
                bleedAtBone(torso, bones[bSpine2], 0.2f);
                modelInstance.partStatus[torso] = saved;
            }
        } else {
            spurtBloodAtBone(parts[eTorso], bones[bSpine2], 0.5f);
        }
        bleedFromStakes();
    }

    // Set by think() during the swing and used up here after posing, so each frame of the swing's
    // window deals the stick's damage once.
    if (strikeWindow) {
        strikeWindow = 0;
        const int hand = handForShape(1);
        if (hand >= 0 && hands[hand].actor.get()) hands[hand].actor->dealDamage(2);
    }
}

void CZombie::handleSignal(int signal) {
    CCharacter* target = asCharacter(victim.get());
    switch (signal) {
    case 2:
        takeObject();
        return;
    case 5: {
        if (!target) {
            startChase();
            return;
        }
        // The grab must find the target within 1 unit of a point 1.3 ahead, the same distance
        // think() keeps in state 3.
        if (kit::groundDistance(target->position, localToWorld(CVector(0, 0, 1.3f))) > 1.0f) {
            startChase();
            return;
        }
        const CVector from = localToWorld(CVector(0, 4.0f, 0));
        bool blocked = false;
        if (gSet) {
            // The ignore list belongs to the shared set, so it is reset before use and again
            // afterwards, or later rays would pass through these two. A result below 1 means
            // something stands between them.
            gSet->resetRaytraceState();
            gSet->ignore(this);
            gSet->ignore(target);
            blocked = gSet->traceRay(from, CVector(target->position.x, from.y, target->position.z)) < 1.0f;
            gSet->resetRaytraceState();
        }
        if (blocked || !target->startGettingGrabbed(this, 0)) startChase();
        return;
    }
    case 10: {
        if (!target) {
            startChase();
            return;
        }
        const CVector bite = hasModel() ? boneToWorld(bones[bHead], CVector(0, 0, 0)) : position;
        // With its waist the zombie must still be holding the target. Without it there is no hold,
        // and the head has to be within 1.5 units.
        const bool reaches =
            hasWaist() ? target->getGrabber() == this : kit::groundDistance(target->position, bite) <= 1.5f;
        if (!reaches) {
            startChase();
            return;
        }
        SDamageInfo damage;
        damage.amount = randomFloat(15.0f, 25.0f);
        damage.attacker = this;
        damage.attackerCarrier = this;
        target->takeHit(&damage);
        // Computed after takeHit(), so it uses the amount as that call left it: 20 gives 12 after
        // the fraction is dropped.
        gGore.sprayBlood(bite, nullptr, static_cast<int>(damage.amount * 2.5f * 0.25f), target->bloodKind);
        if (target->getDeathState() > 0) {
            target->stopGettingGrabbed();
            startChase();
        }
        playSfx("ghoul-eat-?.wav");
        return;
    }
    case 11:
    case 12:
        toss(signal);
        return;
    case 13:
        if (auto* door = static_cast<CDoor*>(asActorOfType(doorToBang.get(), CDoor::actorType.hash))) {
            door->shake(0.3f);
            door->playSfx("zombie-bang-door?.wav");
        }
        // Cleared after one bang, so a later signal needs a new collision with a door.
        doorToBang = ActorRef();
        return;
    case 101:
        playSfx("fall-?.wav");
        return;
    case 666:
        if (hasModel()) gGore.sprayBlood(boneToWorld(bones[bHead], CVector(0, 0, 0)), nullptr, 3, bloodKind);
        playSfx(randomChance(0.5f) ? "ghoul-eat-?.wav" : "ghoul-dig-?.wav");
        return;
    default:
        handleMotionEvent(signal);
        return;
    }
}

void CZombie::alertSound() {
    kit::playUnlessPlaying(this, alertSfx, femaleVoice ? "f-zombie-alert?.wav" : "zom-a0?.wav");
}

// Lets models with the fast chase go after a hero who is already down. An existing victim has
// priority.
void CZombie::takeFallenHero() {
    if (!hasFastChase() || victim.get()) return;
    CHero* hero = localHero();
    if (hero && hero->getDeathState() != 0) victim = hero;
}

// Makes the current state's decision. Only the swing (2) and the grab (3) return a distance to
// approach to; the other paths change state or victim and end at -1.
float CZombie::think(int current, float dt, float* walkSpeed) {
    CCharacter* target = asCharacter(victim.get());
    switch (current) {
    case 0:
        standStill(dt);
        break;
    case 1:
        chase(dt);
        break;
    case 2:
        if (!target) {
            startChase();
            break;
        }
        {
            const int hand = handForShape(1);
            CVantorActor* stick = hand >= 0 ? hands[hand].actor.get() : nullptr;
            if (!stick || target->getDeathState() > 0 || target->getGrabber()) {
                say("%s gave up swing\n", name);
                startChase();
                break;
            }
            const float marker = modelInstance.getMarkerPosition();
            // The blow counts only between markers 1 and 2 of the swing motion.
            if (marker >= 1.0f && marker <= 2.0f) strikeWindow = 1;
            const CBoundingBox3D box = stick->getLocalBox();
            // Keeps off by 1 plus half the stick's length, so a stick 4 long gives 3.
            return 1.0f + 0.5f * (box.max.z - box.min.z);
        }
    case 3:
        if (!target || target->getDeathState() > 0) {
            startChase();
        } else if (!target->getGrabber()) {
            *walkSpeed = 3.0f;
            return 1.3f;
        } else if (kit::isHeldByOther(target, this)) {
            startChase();
        }
        break;
    case 8:
        kit::poolOnce(this, bloodKind);
        break;
    case 14:
        riseCheck(dt);
        break;
    case 20:
        lookForHero(dt);
        // Leaves state 20 only when the victim is within 3 units on the ground and 2 in height.
        if (victim.get() && kit::groundDistance(victim->position, position) <= 3.0f &&
            std::fabs(victim->position.y - position.y) <= 2.0f)
            kit::wantState(this, 0);
        break;
    case 24:
    case 25:
        if (localHeroDeathState() == 0) {
            lookForHero(dt);
            if (victim.get()) kit::wantState(this, 0);
        }
        break;
    case 28:
        confinedCheck(dt);
        break;
    default:
        break;
    }
    return -1.0f;
}

void CZombie::standStill(float dt) {
    // Scaling the chance by dt makes it independent of frame rate, about once in 8 seconds on
    // average.
    if (randomChance(dt * 0.125f) && hasModel() &&
        modelInstance.getSkeleton()->findMotion("pickass", 0) >= 0) {
        kit::wantState(this, 16);
        return;
    }
    if (patrol(dt)) startChase();
    lookForHero(dt);
    takeFallenHero();
    if (victim.get()) {
        startChase();
        alertSound();
    }
}

void CZombie::chase(float dt) {
    // Remembered to notice a change of victim: a new one causes the alert sound and a fresh start
    // of the chase.
    CVantorActor* before = victim.get();
    lookForHero(dt);
    takeFallenHero();
    CCharacter* target = asCharacter(victim.get());
    if (!target) {
        if (!patrol(dt)) kit::wantState(this, 0);
        return;
    }
    if (target != before) {
        alertSound();
        startChase();
        return;
    }
    // The step length is already stored in moveStep, so clearing the root motion here does not
    // lose it.
    modelInstance.rootMotion = CVector(0, 0, 0);
    // A nonzero answer means the zombie spent this frame on an object, and the victim has to wait.
    if (seekBodyPart(dt)) return;
    float standOff = 1.3f;
    const int stickHand = handForShape(1);
    CVantorActor* stick = stickHand >= 0 ? hands[stickHand].actor.get() : nullptr;
    if (stick && pickShape == 1) {
        const CBoundingBox3D box = stick->getLocalBox();
        standOff = 1.0f + 0.5f * (box.max.z - box.min.z);
    }
    const int r =
        walkToPoint(target->position, target->getPathMap(), CVector(0, 0, standOff), 1.1f, 20.0f * kDegree);
    if (r == -1) {
        say("%s gave up chase - I'm confused\n", name);
        kit::wantState(this, 0);
    } else if (r == 0) {
        // Throwing needs the target within 20 units and 15 degrees of straight ahead, and
        // something in the hand that goes with pickShape.
        if ((target->position - position).length() <= 20.0f &&
            std::fabs(bearingOf(this, target->position)) <= 15.0f * kDegree) {
            const int hand = handForShape(pickShape);
            if (hand >= 0 && hands[hand].actor.get()) {
                if (pickShape == 2) {
                    say("%s lugging\n", name);
                    kit::wantState(this, 13);
                } else if (pickShape == 3) {
                    say("%s tossing\n", name);
                    kit::wantState(this, 11);
                }
            }
        }
    } else if ((partOn(eL4Arm) || partOn(eR4Arm)) && attackDelay <= 0.0f && !target->getGrabber()) {
        if (stick && pickShape == 1)
            kit::wantState(this, 2);
        else if (hasFastChase() && target->getDeathState() != 0)
            kit::wantState(this, randomChance(0.5f) ? 24 : 25);
        else
            kit::wantState(this, 3);
        attackDelay = 0.8f;
    }
}

void CZombie::riseCheck(float dt) {
    // The timer runs only while the condition holds. Adding 1 instead of setting it keeps the
    // remainder, so the scan stays at about once a second.
    if (!gEventList.testCondition(riseFromGraveCondition)) return;
    riseCheckTimer -= dt;
    if (!(riseCheckTimer < 0.0f)) return;
    riseCheckTimer += 1.0f;
    if (!gSet) return;
    for (int i = 0; i < gSet->characters.count; ++i) {
        CCharacter* other = asCharacter(gSet->characters.actors[i]);
        if (!other || other == this || !other->isFoe(this)) continue;
        if (std::fabs(other->position.y - position.y) > 10.0f ||
            kit::groundDistance(other->position, position) > guardDistance)
            continue;
        say("%s rising from the grave\n", name);
        kit::wantState(this, 15);
        if (auto* grave = static_cast<CGrave*>(asActorOfType(graveActor.get(), CGrave::actorType.hash)))
            grave->start();
        graveActor = ActorRef();
        // Until now guardDistance was the range that triggers the rise; once out, the zombie gets
        // 100.
        guardDistance = 100.0f;
        return;
    }
}

void CZombie::confinedCheck(float dt) {
    stuckCheckTimer -= dt;
    if (stuckCheckTimer > 0.0f) return;
    // Held at zero, so the test repeats each frame until a blocked attempt sets the 3 second wait.
    stuckCheckTimer = 0.0f;
    lookForHero(dt);
    if (!victim.get() || (victim->position - position).length() > 8.0f || !gSet) return;
    float height = collisionTop;
    // Falls back from collisionTop to the box and then to half a unit above stepHeight, so the
    // tested span has a positive height.
    if (height < stepHeight) height = modelBox.max.y - modelBox.min.y;
    if (height < stepHeight) height = stepHeight + 0.5f;
    if (kit::blockedAround(this, radius, position.y + stepHeight, position.y + height)) {
        // With no room to get up, the victim is forgotten and the next try waits 3 seconds.
        stuckCheckTimer = 3.0f;
        victim = ActorRef();
    } else {
        kit::wantState(this, 0);
    }
}

int CZombie::takeHit(SDamageInfo* damage) {
    // Comes first because it scales the amount and may remove the head, and both are used below.
    if (hasModel()) severOnHit(damage);
    stopGrabbing();
    hitPoints -= damage->amount;
    const bool headless = hasModel() && !partOn(eHead);
    if (headless) hitPoints = 0.0f;
    attackDelay = 1.2f;
    if (hitPoints > 0.0f) {
        kit::wantState(this, 4);
        if (painSoundTimer <= 0.0f) {
            painSoundTimer = 2.0f;
            kit::playUnlessPlaying(this, painSfx, femaleVoice ? "f-zombie-hit?.wav" : "zom-s0?.wav");
        }
    } else {
        hitPoints = 0.0f;
        const int now = state();
        // A body already in state 7 or 8 keeps it, so further hits neither restart the death nor
        // repeat its sound.
        if (now != 7 && now != 8) {
            dropEverything();
            // Searching for the lost head needs an upper arm and a skeleton that has the motion;
            // otherwise the plain death in state 6 plays.
            const bool lookForHead = headless && (partOn(eLArm) || partOn(eRArm)) && hasModel() &&
                                     modelInstance.getSkeleton()->findMotion("lookForHead", 0) >= 0;
            kit::wantState(this, lookForHead ? 9 : 6);
            kit::stopSound(painSfx);
            playSfx(femaleVoice ? "f-zombie-die?.wav" : "zom-d0?.wav");
            getFlies(50, 25.0f);
        }
    }
    const ActorRef before = victim;
    const int answer = CEnemy::takeHit(damage);
    // The zombie's own killing blow names itself as attacker. Should the base call make it its own
    // victim, the earlier one is restored.
    if (victim.get() == this) victim = before;
    return answer;
}

void CZombie::severOnHit(SDamageInfo* damage) {
    kit::SLimb limbs[6];
    kit::bipedLimbs(limbs, parts[eLArm], parts[eL4Arm], parts[eRArm], parts[eR4Arm], parts[eHead],
                    parts[eTorso]);
    if (kit::limbLoss(this, damage, limbs, 6, parts[eHead]) >= 0 && !hasWaist()) damage->amount = 999.0f;
    const int part = damage->source;
    // A hit of 20 becomes 50 on the head, stays 20 on torso or waist and drops to 10 elsewhere,
    // including hits with no known part. The 999 set above is scaled as well.
    if (part >= 0 && part == parts[eHead])
        damage->amount *= 2.5f;
    else if (part < 0 || (part != parts[eTorso] && part != parts[eWaist]))
        damage->amount *= 0.5f;
}

// Body parts and sticks.

int CZombie::classifyCarryShape(const CVector& s) {
    // Tested first, so a compact box such as 0.8 by 0.8 by 1.5 is refused even though it would
    // pass as a short stick below.
    if (s.x > 0.7f && s.x < 2.0f && s.y > 0.7f && s.y < 2.0f && s.z > 0.7f && s.z < 2.0f) return 0;
    if (!(s.x < 1.0f && s.y < 1.0f && s.z > s.x && s.z > s.y)) return 0;
    // Long thin boxes: 0.4 by 0.4 by 3 gives 1, a stick to swing, and a length of 1.5 gives 3,
    // something to throw. Exactly 2 gives 0.
    if (s.z > 2.0f && s.z < 6.0f) return 1;
    if (s.z > 1.0f && s.z < 2.0f) return 3;
    return 0;
}

// Hand 0 is the left and 1 the right; -1 means this model cannot carry the shape, so callers test
// before indexing hands.
int CZombie::handForShape(int shape) const {
    if (shape == 0) return -1;
    if (nameBegins("new")) return 1;
    if (isModel("tobrin.dfm")) return shape == 2 ? 0 : -1;
    return shape == 2 ? 0 : 1;
}

bool CZombie::isShapeHandIntact(int shape) const {
    const int hand = handForShape(shape);
    return hand >= 0 && hands[hand].bone >= 0 && isPartOn(hands[hand].part);
}

CVector CZombie::gripPoint(CVantorActor* object) {
    const CBoundingBox3D box = object->getLocalBox();
    // Centred across the object but 0.4 in from its low z end, so a stick is held near one end.
    return CVector((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, box.min.z + 0.4f);
}

// Finds an object, walks to it and starts the pickup over many frames. pickTimer has two meanings:
// above zero it is a pause before the next search, below zero it is the time left to reach
// pickTarget. Returns 1 when it has taken over the frame.
int CZombie::seekBodyPart(float dt) {
    if (!hasWaist()) return 0;
    partGroupTimer -= dt;
    if (partGroupTimer <= 0.0f) {
        partGroupTimer = randomFloat(5.0f, 10.0f);
        ++partGroup;
    }
    if (hands[0].actor.get() || hands[1].actor.get()) return 0;
    if (pickTimer > 0.0f) {
        pickTimer = std::max(0.0f, pickTimer - dt);
        return 0;
    }
    CVantorActor* object = pickTarget.get();
    if (!object) {
        if (!gSet) return 0;
        CVantorActor* found[10];
        int shapes[10];
        int count = 0;
        const SSetActorList& actors = gSet->setActors;
        for (int i = 0; i < actors.count && count < 10; ++i) {
            CVantorActor* a = actors.actors[i];
            if (!a || a == this || a->getCarrier() || a->canBePickedUpBy(this) != 3) continue;
            const CBoundingBox3D box = a->getLocalBox();
            const int shape = classifyCarryShape(box.max - box.min);
            if (shape == 0 || !isShapeHandIntact(shape)) continue;
            // Each zombie considers a quarter of the body parts at a time: a partGroup of 6
            // accepts indices 2, 6, 10 and so on. The group shifts with time, so none stays out of
            // reach for good.
            if (isActorOfTypeHash(a, CBodyPart::actorType.hash) && (i & 3) != (partGroup & 3)) continue;
            const CVector d = a->position - position;
            // Height enters as its eighth power: 0.5 adds almost nothing, while 2 adds 256 under
            // the root and so counts as 16 units.
            const float dy4 = d.y * d.y * d.y * d.y;
            const float length = std::sqrt(d.x * d.x + dy4 * dy4 + d.z * d.z);
            if (length < 5.0f || length > 15.0f * searchRangeScale) continue;
            found[count] = a;
            shapes[count++] = shape;
        }
        if (count == 0) return 0;
        const int pick = randomInt(0, count - 1);
        pickTarget = found[pick];
        pickShape = shapes[pick];
        pickTimer = -40.0f;
        ++partGroup;
        say("%s is going to try to pick up %s\n", name, found[pick]->name);
        return 1;
    }
    if (object->getCarrier()) {
        say("%s can't pick up %s, sombody else beat me to it!\n", name, object->name);
        pickTarget = ActorRef();
        // Losing the object to another carrier allows a new search at once, whereas giving up
        // below costs 20 seconds.
        pickTimer = 0.0f;
        startChase();
        return 0;
    }
    // Time passes faster near the object: five times at distance 0, normal from 12 on. The 40
    // seconds thus shrink to 8 for a zombie stuck right beside it.
    pickTimer += dt * std::max(1.0f, 5.0f - kit::groundDistance(object->position, position) / 3.0f);
    const int hand = handForShape(pickShape);
    int r = -1;
    // Any failed condition leaves r at -1 and ends the attempt. The sideways 1.5 brings the object
    // to the side of the hand that will take it.
    if (hand >= 0 && pickTimer < 0.0f && object->canBePickedUpBy(this) == 3 && isShapeHandIntact(pickShape))
        r = walkToPoint(object->localToWorld(gripPoint(object)), nullptr,
                        CVector(hand == 0 ? -1.5f : 1.5f, 0, 0), 0.0f, 0.0f);
    if (r == -1) {
        say("%s can't pick up %s, giving up\n", name, object->name);
        pickTarget = ActorRef();
        pickTimer = 20.0f;
        startChase();
        return 0;
    }
    if (r == 0) return 1;
    say("%s beginning to pickup %s\n", name, object->name);
    if (pickShape != 1 && pickShape != 3) FATAL("Invalid zombie object shape!");
    // Only starts the motion; the object changes hands in takeObject() when signal 2 arrives.
    kit::wantState(this, 10);
    return 1;
}

void CZombie::takeObject() {
    CVantorActor* object = pickTarget.get();
    if (!object) return;
    // Cleared before the hand is checked, so a failed pickup does not leave the old target behind.
    pickTarget = ActorRef();
    const int hand = handForShape(pickShape);
    if (hand < 0) return;
    pickupObjectNow(hand, object, 0.2f, nullptr);
    if (gConsole) gConsole->printf("%s picked up %s using hand %d\n", name, object->name, hand);
}

void CZombie::toss(int signal) {
    // Signal 12 throws from the hand for shape 3, signal 11 from the hand for shape 2.
    const int hand = handForShape(signal == 12 ? 3 : 2);
    if (hand < 0) FATAL("WTF!");
    CVantorActor* held = hands[hand].actor.get();
    if (!held) return;
    say(signal == 12 ? "%s tossing %s\n" : "%s lugging %s\n", name, held->name);
    CVector throwVector(0, 6.0f, 17.0f);
    if (signal == 12) {
        // Straight ahead is the fallback when there is no victim or the two centres coincide,
        // which gives 0, 5, 27. Otherwise the throw has 27 along the line to the victim, plus 5
        // upwards against the drop.
        CVector d(0, 0, 1);
        if (victim.get()) {
            const CVector local = worldToLocalDir(boxCentreWorld(victim.get()) - boxCentreWorld(held));
            if (local.length() > 0.0f) d = local * (1.0f / local.length());
        }
        throwVector = CVector(27.0f * d.x, 27.0f * d.y + 5.0f, 27.0f * d.z);
    }
    releaseHand(hand, &throwVector);
    playSfx("zom-h0?.wav");
}

CXForm CZombie::getCarryObjToBodyXForm(int hand) {
    CVantorActor* held = hands[hand].actor.get();
    if (!held || hands[hand].bone < 0) return CEnemy::getCarryObjToBodyXForm(hand);
    const CXForm& bone = modelInstance.boneMatrices[hands[hand].bone];
    const CVector handPoint =
        transformPoint(CVector(hands[hand].bone == bones[bLHand] ? -0.4f : 0.4f, 0, 0), bone);
    CXForm turn;
    CVector grip;
    if (pickShape == 1 || pickShape == 3) {
        xformFromAngles(turn, CVector(0, 0, 0),
                        nameBegins("new") ? CVector(0.155f, 0.904f, 0)
                                          : CVector(-1.15383f, 0.950253f, -0.986001f));
        grip = gripPoint(held);
    } else {
        // Other shapes keep the rotation stored in the hand's attach and are held by the middle of
        // the box.
        turn = hands[hand].attach;
        const CBoundingBox3D box = held->getLocalBox();
        grip = (box.min + box.max) * 0.5f;
    }
    CXForm carry = multiplyXForm(turn, bone);
    // Shifts the turned object so that its grip lands exactly on the hand point; this has to
    // follow the rotation, which moves the grip.
    const CVector shift = handPoint - transformPoint(grip, carry);
    carry.t(0) += shift.x;
    carry.t(1) += shift.y;
    carry.t(2) += shift.z;
    return carry;
}
