/*
 * Drives an armed enemy through numbered motion states: the current motion's state decides which
 * behaviour runs, and behaviour answers by asking for another state. Each frame process() counts
 * timers down, advances the motion, lets think() or a scripted walk choose, moves the body or pins
 * it to its vehicle, then poses and aims. The aim weight computed at the end of one frame is what
 * stand(), chase() and the firing state read in the next. Damage enters through takeHit(), which
 * lets dismember() rescale it before hit points are taken. setup() has to run first, because
 * aiming, punching and limb loss use the bone and part numbers it looks up.
 */
#include "core/enemies/mobster.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/actor/weapon.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/character/hero.h"
#include "core/enemies/monster_kit.h"
#include "core/event/event_list.h"
#include "core/gore/gore.h"
#include "core/items/shotgun.h"
#include "core/items/tommy_gun.h"
#include "core/items/vehicle.h"
#include "core/math/quaternion.h"
#include "core/math/random.h"
#include "core/math/xform.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "core/sound/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

IMPLEMENT_ACTOR_TYPE(CMobster, CEnemy, 7)

namespace {

constexpr float kHalfPi = 1.5707963f;
constexpr float kQuarterPi = 0.78539816f;
constexpr float kPunchCone = 0.523599f; // 30 degrees
constexpr float kWalkAngle = 0.174533f; // 10 degrees

namespace kit = monster_kit;

const char* const kMobsterPartNames[kMobsterParts] = {"larm01",   "l4arm01", "rarm01",   "r4arm01",
                                                      "rthigh01", "rshin01", "lthigh01", "lshin01",
                                                      "waist01",  "torso01", "head01"};

const char* const kMobsterBoneNames[kMobsterBones] = {
    "Bip01 Head",      "Bip01 L Hand",     "Bip01 R Hand",     "Bip01 L ForeArm",
    "Bip01 R ForeArm", "Bip01 L UpperArm", "Bip01 R UpperArm", "Bip01 L Foot",
    "Bip01 R Foot",    "Bip01 Spine",      "Bip01 Spine1",     "Bip01 Spine2"};

CXForm attachXForm(const CVector& offset, const CVector& angles) {
    CXForm xf;
    xformFromAngles(xf, offset, angles);
    return xf;
}

// A mobster rides the vehicle it sits in, or any vehicle when none is named (lent to the vehicles, which
// spare their riders, and to the heroes, who do not aim at them).
int mobsterRides(CVantorActor* character, CVehicle* vehicle) {
    CVantorActor* mobster = asActorOfType(character, CMobster::actorType.hash);
    if (!mobster) return 0;
    const auto& ridden = static_cast<CMobster*>(mobster)->vehicle;
    return vehicle ? ridden == vehicle : ridden.get() != nullptr;
}
// Registers the callback during static initialization; the comma expression gives the call a
// value, so that it can stand as an initializer.
[[maybe_unused]] const bool gVehicleRidersLent = (lendVehicleRiders(mobsterRides), true);

} // namespace

int CMobster::bones[kMobsterBones] = {};
int CMobster::tauntLines[3] = {};

// The letter becomes part of each taunt's file name, so one mobster keeps one voice.
CMobster::CMobster() : voiceLetter(static_cast<char>('b' + randomInt(0, 3))) {
    modelInstance.setModelName("mobster1.dfm");
    floorProbe = 0.6f;
    radius = 0.9f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    victimHeight = 40.0f;
    sensePaths = 0;
}

// The bone table is shared by the class and overwritten by each set-up, so mobster models must
// agree on their bone numbering. Part numbers are kept per mobster, and a negative one counts as a
// missing part in partOn().
void CMobster::setup() {
    if (hasModel()) {
        modelInstance.preCache();
        const CSkeleton* skeleton = modelInstance.getSkeleton();
        for (int i = 0; i < kMobsterBones; ++i)
            bones[i] = skeleton->findBone(kMobsterBoneNames[i], 1);
        for (int i = 0; i < kMobsterParts; ++i)
            parts[i] = modelInstance.getModelPtr()->findPart(kMobsterPartNames[i], 1);
        hands[0].bone = bones[bLHand];
        hands[0].part = parts[eL4Arm];
        hands[1].bone = bones[bRHand];
        hands[1].part = parts[eR4Arm];
    }
    CEnemy::setup();
    aimWeight = 0.0f;
    burstTimer = 0.0f;
    hitSound = tauntSound = screamSound = 0;
    deathSoundPlayed = 0;
    // The constructor turns path sensing off; a mobster with a post needs it for the walk back.
    if (ourPost.get()) sensePaths = 1;
}

// The order of the calls is the file format, and the version tests keep older files readable. A
// version 4 file, for instance, holds just speed, model name and motion state here, while a
// version 2 file also has guardDistance and a cloth list.
void CMobster::archive() {
    CEnemy::archive();
    const int version = loadedVersion;
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    if (version <= 3) propFloat(&guardDistance, "guardDistance");
    propBodyMotionState(&modelInstance, "motion state");
    if (version == 2) propClothList(&clothList, "clothList");
    if (version >= 5) {
        propInt(&postMode, "postMode");
        propActorRef(&ourPost, "ourPost");
    }
    if (version >= 6) {
        propActorRef(&vehicle, "vehicle");
        propInt(&sideOfCar, "sideOfCar");
    }
    if (version >= 7) {
        propInt(&holdPosFlag, "holdPosFlag");
        propString(holdPosCond, sizeof holdPosCond, "holdPosCond");
    }
}

// Writes up to three points in the branch with a model, so the caller's array needs room for them.
// The head bone's point comes first and unconditionally, which keeps the list from being empty
// when waist and torso are gone.
int CMobster::getTargetPoints(CVector* out) {
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    int count = 0;
    out[count++] = modelInstance.getBonePosition(bones[bHead]);
    if (partOn(eWaist)) out[count++] = modelInstance.getBonePosition(bones[bSpine]);
    if (partOn(eTorso)) out[count++] = modelInstance.getBonePosition(bones[bSpine2]);
    return count;
}

// The left hand has one grip and the right hand two, as the elephant gun sits differently from
// other objects. A hand out of range or without a bone falls back to the base class.
CXForm CMobster::getCarryObjToBodyXForm(int hand) {
    if (hand < 0 || hand >= kCharacterHands || hands[hand].bone < 0) return CEnemy::getCarryObjToBodyXForm(0);
    CXForm attach;
    if (hand == 0)
        attach = attachXForm({-0.248f, -0.14f, -0.175f}, {-0.456f, -1.468f, -1.709f});
    else if (isActorOfTypeHash(hands[1].actor.get(), CElephantGun::actorType.hash))
        attach = attachXForm({0.378f, -0.1f, 0.309f}, {-0.252f, 1.588f, 1.494f});
    else
        attach = attachXForm({0.228082f, -0.13793f, -0.112196f}, {-0.278997f, 1.58477f, 1.55012f});
    // The grip offset is applied first and the bone's matrix second, taking the object into hand
    // space and then into body space. Swapped, the offset would no longer follow the hand's
    // rotation.
    return multiplyXForm(attach, modelInstance.boneMatrices[hands[hand].bone]);
}

void CMobster::startBurst() {
    // The timer serves twice: it is the length of a running burst and, once think() has ended that
    // burst, the pause before the next. A nonzero value therefore refuses a new burst in both
    // cases.
    if (burstTimer != 0.0f) return;
    burstTimer = randomFloat(0.5f, 1.0f);
    monster_kit::wantState(this, hands[0].actor.get() ? 6 : 2);
}

// Side 0 is the car's positive x side, and the mobster faces away from the car. With sideOfCar 1
// and side 2.2 it stands at local x -2.2, turned a quarter turn the negative way from the car's
// heading.
void CMobster::placeBesideVehicle(float side) {
    CVantorActor* car = vehicle.get();
    if (!car) return;
    const float sign = sideOfCar == 0 ? 1.0f : -1.0f;
    orient.y = car->orient.y + sign * kHalfPi;
    position = car->localToWorld(CVector(sign * side, -2.35f, -1.6f));
    updateOrientation();
}

void CMobster::seatInVehicle() {
    placeBesideVehicle(2.2f);
}

// The placing reads the vehicle reference, so it must come before the reference is cleared. The
// spot is 2 units farther out than the seat.
void CMobster::leaveVehicle() {
    placeBesideVehicle(4.2f);
    vehicle = ActorRef();
    monster_kit::wantState(this, 8);
}

void CMobster::taunt(int kind) {
    if (tauntTimer != 0.0f || kind < 1 || kind > 3) return;
    int& line = tauntLines[kind - 1];
    char sfx[64] = "";
    double length = 0.0;
    for (int tries = 0; tries < 3 && !(length > 0.0); ++tries) {
        ++line;
        if (kind == 1 && line == 6 && !gGameState->foulLanguageFlag) continue;
        std::snprintf(sfx, sizeof sfx, "mobster-cheese-%c-%c-%d.wav", voiceLetter, 'a' + kind - 1, line);
        // The sound layer answers -1 for a file it does not list: any length but a positive one is missing.
        length = gSound.getSfxLength(sfx);
        if (!(length > 0.0)) line = 0;
    }
    if (!(length > 0.0)) return;
    // Set before the checks below, so a line held back by a scream or by too many voices still
    // uses up its turn. chase() also reads a positive timer as the sign that a line was found.
    tauntTimer = static_cast<float>(length) + 5.0f;
    if (gSound.isSfxPlaying(screamSound)) return;
    int taunting = 0;
    for (int e = 0; e < gSet->enemies.count; ++e) {
        auto* other =
            static_cast<CMobster*>(asActorOfType(gSet->enemies.actors[e], CMobster::actorType.hash));
        if (other && other->tauntSound && gSound.isSfxPlaying(other->tauntSound)) ++taunting;
    }
    if (taunting <= 3) tauntSound = playSfx(sfx);
}

// Works in a fixed order: choose the part, perhaps redirect it, try to cut it, then scale the
// damage by the part finally chosen. The caller's record is changed in place.
void CMobster::dismember(SDamageInfo* damage) {
    const int cuttable[] = {parts[eLArm],  parts[eL4Arm], parts[eRArm],
                            parts[eR4Arm], parts[eHead],  parts[eTorso]};
    if (damage->factor > 0.0f && damage->source == -1) damage->source = cuttable[randomInt(0, 5)];
    // About a third of torso hits go to each upper arm and the last third stay on the torso. The
    // redirect also affects damage: a hit of 10 stays 10 on the torso but becomes 5 on an arm.
    if (damage->source == parts[eTorso]) {
        const float pick = randomUnit();
        if (pick < 0.333f)
            damage->source = parts[eLArm];
        else if (pick < 0.666f)
            damage->source = parts[eRArm];
    }
    monster_kit::SLimb limbs[6];
    monster_kit::bipedLimbs(limbs, parts[eLArm], parts[eL4Arm], parts[eRArm], parts[eR4Arm], parts[eHead],
                            parts[eTorso]);
    // Overrides the 0.02 that bipedLimbs() has just written, so it has to follow that call. A
    // damage factor of 1 then gives the torso a 6 percent chance to come off.
    limbs[5].chanceScale = 0.06f; // the mobster's torso
    const int cut = monster_kit::limbLoss(this, damage, limbs, 6, parts[eHead]);
    if (cut >= 0) {
        // Losing a right arm part or the torso empties both hands, losing a left arm part empties
        // hand 0 alone, and losing the head empties neither.
        if (cut == parts[eTorso] || cut == parts[eRArm] || cut == parts[eR4Arm]) releaseHand(1, nullptr);
        if (cut != parts[eHead]) releaseHand(0, nullptr);
    }
    if (damage->source == parts[eHead])
        damage->amount *= 2.5f;
    else if (damage->source != parts[eWaist] && damage->source != parts[eTorso])
        damage->amount *= 0.5f;
}

// Limb loss comes before the subtraction because it rescales the amount. The base class then
// receives the changed record, not the original hit.
int CMobster::takeHit(SDamageInfo* damage) {
    monster_kit::stopSound(screamSound);
    monster_kit::stopSound(tauntSound);
    if (hasModel()) {
        dismember(damage);
        // With both forearms gone it could neither hold a gun nor punch, so the hit is made fatal
        // whatever its size.
        if (!partOn(eL4Arm) && !partOn(eR4Arm)) damage->amount = 9999.9f;
    }
    hitPoints -= damage->amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        const int state = monster_kit::currentState(this);
        // States 4 and 5 are the dying and dead motions; without this test, further hits on the
        // body would start the fall again.
        if (state != 4 && state != 5) {
            monster_kit::wantState(this, 4);
            releaseHand(1, nullptr);
        }
        // The flag keeps hits on a corpse silent until the next set-up. The death cry takes over
        // the hit sound's handle, after the old sound has been stopped.
        if (!deathSoundPlayed) {
            deathSoundPlayed = 1;
            monster_kit::stopSound(hitSound);
            hitSound = playSfx("mobster-die-?.wav");
        }
    } else {
        const bool byTommyGun = isActorOfTypeHash(damage->attacker.get(), CTommyGun::actorType.hash);
        // Tommy-gun hits cause the flinch half of the time, so a stream of bullets does not ask
        // for motion 3 with every one.
        if (!byTommyGun || randomUnit() < 0.5f) monster_kit::wantState(this, 3);
        if (!gSound.isSfxPlaying(hitSound)) hitSound = playSfx("mobster-hit-?.wav");
    }
    return CEnemy::takeHit(damage);
}

// The order matters: signals and root motion come first, decisions next, movement after them, and
// the pose and aim last.
void CMobster::process(float dt) {
    if (!updateCommon(dt)) {
        // Even on a frame the common update ends early, a rider has to follow the moving vehicle,
        // and its carried objects have to follow it.
        if (vehicle.get()) {
            seatInVehicle();
            updateCarriedActors(dt);
        }
        return;
    }
    if (hasModel() && !partOn(eHead) && hitPoints > 0.0f) {
        // The head is gone: it dies of it (once, while it still lives).
        SDamageInfo self;
        self.amount = 999.9f;
        self.attacker = this;
        self.attackerCarrier = this;
        takeHit(&self);
    }
    if (bodyBurntAway) burntAwayTimer = 0.0f;
    // Burning empties both hands and swaps the taunt for a scream. The scream waits for the hit
    // sound to end, so the two do not overlap.
    if (fireCount > 0) {
        releaseHand(1, nullptr);
        releaseHand(0, nullptr);
        kit::stopSound(tauntSound);
        if (hitPoints > 0.0f && !gSound.isSfxPlaying(screamSound) && !gSound.isSfxPlaying(hitSound))
            screamSound = playSfx("mob-scream?.wav");
    }
    // Clamping at exactly zero is needed, as startBurst() and taunt() compare these timers with 0
    // and would stay blocked by a small negative rest.
    burstTimer = std::max(0.0f, burstTimer - dt);
    tauntTimer = std::max(0.0f, tauntTimer - dt);
    if (hasModel()) {
        if (!partOn(eR4Arm)) releaseHand(1, nullptr);
        if (!partOn(eL4Arm)) releaseHand(0, nullptr);
    }
    // Once met, the condition is not tested again, so the mobster goes on holding its position if
    // the condition later turns false.
    if (!holdPosFlag && gEventList.testCondition(holdPosCond)) holdPosFlag = 1;

    modelInstance.rootMotion = CVector(0, 0, 0);
    kit::advanceMotion(this, dt, [this](int signal) {
        // The pickup motion sends signal 100 at the moment of the grab. The target is cleared
        // before the gun goes to hand 1, and nothing happens if the gun has vanished since the
        // motion began.
        if (signal == 100) {
            if (CVantorActor* gun = gunTarget.get()) {
                gunTarget = ActorRef();
                pickupObjectNow(1, gun, 0.2f, nullptr);
            }
        } else {
            handleMotionEvent(signal);
        }
    });
    // Has to be read here, because moveWithGravity() clears the root motion when it uses it.
    moveStep = modelInstance.rootMotion.z;
    setTurnRate(dt * speed);

    // A scripted walk replaces thinking for the frame. Modes 1 and 2 keep the walking motion, and
    // the other modes stand it still.
    const int walkMode = kit::scriptedWalk(this, dt);
    if (walkMode >= 0)
        kit::wantState(this, walkMode == 1 || walkMode == 2 ? 1 : 0);
    else
        think(kit::currentState(this), dt);

    kit::countAttackDelay(this, dt);
    // Tested after think(), which may just have made it leave the vehicle. On foot it falls and
    // collides, with a victim in its own grip left out of the collision; a rider is simply put
    // back on its seat.
    if (!vehicle.get()) {
        CCharacter* held = asCharacter(victim.get());
        kit::moveWithGravity(this, dt, held && held->getGrabber() == this ? held : nullptr);
    } else {
        seatInVehicle();
    }
    for (int hand = 0; hand < 2; ++hand) {
        auto* weapon = static_cast<CWeapon*>(asActorOfType(hands[hand].actor.get(), CWeapon::actorType.hash));
        if (weapon) weapon->process(dt);
    }
    applyPendingTurn();
    if (hasModel() && modelInstance.getMotionList()) {
        // The motion's pose must be in place before the aim is blended over it; in the other order
        // the pose would overwrite the aim.
        modelInstance.applyMotion();
        if (hitPoints > 0.0f) aimTommyGun(dt);
    }
    animate(dt);
}

// A heading of 0 looks along positive z, and height is ignored. The wrap matters at the seam: a
// point at 3.1 seen from a heading of -3.1 differs by 6.2, which wraps to about -0.08 and passes a
// 10 degree limit.
bool CMobster::headingWithin(const CVector& point, float limit) const {
    const CVector d = point - position;
    return std::fabs(wrapAngle(std::atan2(d.x, d.z) - orient.y)) <= limit;
}

// States without a case, such as the flinch in 3, simply play out with no decision taken.
void CMobster::think(int state, float dt) {
    switch (state) {
    case 0:
        stand(dt);
        break;
    case 1:
    case 8:
        chase(dt);
        break;
    case 2:
    case 6:
        lookForHero(dt);
        if (victim.get()) fireHeldWeapons();
        // A burst ends when its time is up or the aim has slipped below half. The same timer is
        // then loaded with the pause, 2 to 4 seconds, or 4 to 5 when holding position.
        if (aimWeight < 0.5f || burstTimer <= 0.0f) {
            burstTimer = holdPosFlag ? randomFloat(4.0f, 5.0f) : randomFloat(2.0f, 4.0f);
            kit::wantState(this, 0);
            if (randomChance(0.3f)) taunt(3);
        }
        break;
    case 5:
        kit::poolOnce(this, bloodKind);
        break;
    case 9:
        punch();
        break;
    case 10:
    case 11:
        // Here chase() has put a taunt before the burst; firing waits until the taunt's timer, the
        // sound's length plus 5 seconds, has run out.
        if (tauntTimer <= 0.0f) startBurst();
        break;
    default:
        break;
    }
}

void CMobster::stand(float dt) {
    // Holding position skips the search: the local hero is the target whether seen or not, and the
    // mobster does not walk.
    if (holdPosFlag) {
        victim = localHero();
        if (aimWeight > 0.5f) startBurst();
        return;
    }
    lookForHero(dt);
    CVantorActor* target = victim.get();
    if (!target) {
        if (patrol(dt)) kit::wantState(this, 1);
        return;
    }
    if (CVantorActor* post = ourPost.get()) {
        // More than 2 units off its post, it runs back before fighting on; postMode 1 tells
        // chase() to head for the post instead of the victim.
        if (postMode == 0 && (post->position - position).length() > 2.0f) {
            postMode = 1;
            kit::wantState(this, 8);
            return;
        }
    }
    if (postMode == 1) postMode = 0;
    if (vehicle.get()) {
        if (aimWeight > 0.5f) {
            // The roll is made on every standing frame with a good aim, not once per burst, so a
            // rider soon jumps out.
            if (randomChance(0.25f))
                leaveVehicle();
            else
                startBurst();
        }
        return;
    }
    const float distance = (target->position - position).length();
    if (distance < 4.0f && headingWithin(target->position, kPunchCone) && attackDelay <= 0.0f) {
        kit::wantState(this, 9);
        attackDelay = 2.0f;
    }
    // The chase replaces the punch of the same frame as the wanted motion.
    if (distance < guardDistance) kit::wantState(this, distance >= 20.0f ? 8 : 1);
    if (!sightTauntDone) {
        // Marked before the roll, so the 30 percent who stay silent do not get a second chance.
        sightTauntDone = 1;
        if (randomChance(0.7f)) taunt(1);
    }
}

// The goals are taken in order of priority: no victim, then the way back to the post, then a free
// gun, and last the attack.
void CMobster::chase(float dt) {
    lookForHero(dt);
    CVantorActor* victimActor = victim.get();
    if (!victimActor) {
        kit::wantState(this, patrol(dt) ? 1 : 0);
        return;
    }
    if (postMode == 1) {
        CVantorActor* post = ourPost.get();
        if (!post) {
            postMode = 0;
            kit::wantState(this, 0);
            return;
        }
        const int r = walkToPoint(post->position, post->getPathMap(), CVector(0, 0, 3.0f), 0.5f, kWalkAngle);
        // An unreachable post is given up for good, otherwise stand() would send it off again at
        // once. On arrival postMode stays 1, and stand() clears it.
        if (r == -1) {
            kit::wantState(this, 0);
            ourPost = ActorRef();
            postMode = 0;
        } else if (r == 1) {
            kit::wantState(this, 0);
        }
        return;
    }
    if (fetchTommyGun(dt)) return;
    const bool armed = hands[1].actor.get() != nullptr;
    // Hand 1 decides the reach. At distance 12 an armed mobster may fire and an unarmed one keeps
    // walking; below 4 both punch.
    const float reach = armed ? 30.0f : 4.0f;
    if (walkToPoint(victimActor->position, victimActor->getPathMap(), CVector(0, 0, 3.0f), 0.5f,
                    kWalkAngle) == -1)
        return;
    const float d = kit::groundDistance(victimActor->position, position);
    if (d <= reach && attackDelay <= 0.0f) {
        if (!armed || d < 4.0f) {
            if (headingWithin(victimActor->position, kPunchCone)) kit::wantState(this, 9);
        } else if (aimWeight > 0.5f && burstTimer <= 0.0f) {
            // Zeroing the timer lets the taunt through even if an earlier one is recent, and makes
            // the test below tell whether this call found a line.
            tauntTimer = 0.0f;
            if (randomChance(0.3f)) taunt(2);
            // A line found sets the taunt timer again.
            if (!(tauntTimer > 0.0f))
                startBurst();
            else
                kit::wantState(this, hands[0].actor.get() ? 11 : 10);
        }
        // Set even when neither branch found a good angle or aim, which limits the choice to about
        // one a second.
        attackDelay = 1.0f;
    }
    if (d > guardDistance) kit::wantState(this, 0);
}

// Each fist strikes for itself, so losing one forearm halves the blows. It is called on each frame
// that motion 9 is current.
void CMobster::punch() {
    if (!hasModel()) return;
    struct Side {
        int part, bone;
    };
    const Side sides[] = {{eL4Arm, bones[bLHand]}, {eR4Arm, bones[bRHand]}};
    for (const Side& side : sides) {
        if (!partOn(side.part)) continue;
        kit::strikeAtPoint(this, boneToWorld(side.bone, CVector(0, 0, 0)), 0.4f, randomFloat(7.0f, 15.0f),
                           this, this);
    }
}

void CMobster::fireHeldWeapons() {
    for (int hand = 0; hand < 2; ++hand) {
        auto* weapon = static_cast<CWeapon*>(asActorOfType(hands[hand].actor.get(), CWeapon::actorType.hash));
        if (!weapon) continue;
        gSet->resetRaytraceState();
        const int saved = weapon->ammoCount;
        // With 100 rounds lent for the shot, an empty gun still fires, and a gun it drops later
        // holds as many rounds as when it was picked up.
        weapon->ammoCount = 100;
        if (weapon->isReady()) weapon->fire();
        weapon->ammoCount = saved;
    }
}

void CMobster::aimTommyGun(float dt) {
    CVantorActor* held = hands[1].actor.get();
    CVantorActor* target = victim.get();
    if (!held || !target) {
        // An empty hand or nobody to aim at: nothing to turn toward.
        aimWeight = 0.0f;
        return;
    }
    // Losing sight drops the weight at once instead of letting it fade, which ends a running burst
    // in the next think(). Holding position keeps the aim through cover.
    if (!canSeeActor(target) && !holdPosFlag) aimWeight = 0.0f;
    if (!asActorOfType(held, CWeapon::actorType.hash))
        fatalError("CMobster::aimTommyGun - I'm not carrying one!");
    const float limit = vehicle.get() ? kHalfPi : kQuarterPi;
    const float raise = isActorOfTypeHash(target, CHero::actorType.hash) ? 4.0f : 3.0f;
    const CVector from = boneToWorld(bones[bRHand], CVector(0, 0, 0));
    const CVector d = target->position + CVector(0, raise, 0) - from;
    float yaw = wrapAngle(std::atan2(d.x, d.z) - orient.y);
    // Pitch is negative for a target above the hand: 3 up and 4 away gives about -0.64.
    float pitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
    // Tested on the unclamped yaw, so a target outside the limit lowers the weight while the body
    // stays turned to its limit. Rising by dt, the weight needs half a second to reach the 0.5
    // that firing asks for.
    if (std::fabs(yaw) < limit && d.length() > 2.0f)
        aimWeight = std::min(1.0f, aimWeight + dt);
    else
        aimWeight = std::max(0.0f, aimWeight - dt);
    yaw = std::clamp(yaw, -limit, limit);
    pitch = std::clamp(pitch, -limit, limit);
    const int motion = hands[0].actor.get() ? 6 : 2;
    // The firing pose is blended in before the turns, which would otherwise be partly blended
    // away. All three scale with the weight, so the upper body eases in and out of the aim.
    modelInstance.blendMotionFrame(motion, 6.0f, aimWeight, bones[bSpine1], constantBoneWeight);
    modelInstance.rotateBones(quatFromAngleX(pitch * aimWeight), 1.0f, bones[bSpine1], constantBoneWeight);
    modelInstance.rotateBones(quatFromAngleY(yaw * aimWeight), 1.0f, bones[bSpine1], constantBoneWeight);
}

bool CMobster::fetchTommyGun(float dt) {
    if (madFlag || (hasModel() && !partOn(eR4Arm)) || hands[1].actor.get()) return false;
    // A positive timer is the wait before the next search; a negative one is the patience left for
    // walking to the chosen gun.
    if (gunSearchTimer > 0.0f) {
        gunSearchTimer -= dt;
        if (gunSearchTimer < 0.0f) gunSearchTimer = 0.0f;
        return false;
    }
    CVantorActor* gun = gunTarget.get();
    if (!gun) {
        CVantorActor* found[10];
        int count = 0;
        for (int i = 0; i < gSet->setActors.count && count < 10; ++i) {
            CVantorActor* actor = gSet->setActors.actors[i];
            if (!actor || actor->getCarrier() || !isActorOfTypeHash(actor, CTommyGun::actorType.hash))
                continue;
            const CVector d = actor->position - position;
            const float dy2 = d.y * d.y;
            // The height enters to the eighth power: a gun well above or below does not count.
            const float distance = std::sqrt(d.x * d.x + d.z * d.z + dy2 * dy2 * dy2 * dy2);
            // A gun 2 units higher or lower adds 256 under the root, which makes at least 16 and
            // rules it out; a difference of 1 adds just 1.
            if (distance >= 5.0f && distance <= 15.0f) found[count++] = actor;
        }
        if (count == 0) return false;
        gunTarget = found[randomInt(0, count - 1)];
        gunSearchTimer = -40.0f;
        kit::wantState(this, 1);
        return true;
    }
    // Somebody else has the gun. With the timer at 0, the next call searches again without a wait.
    if (gun->getCarrier()) {
        gunTarget = ActorRef();
        gunSearchTimer = 0.0f;
        kit::wantState(this, 1);
        return false;
    }
    const float d = kit::groundDistance(gun->position, position);
    // Patience runs out faster near the gun: at 12 units or more the 40 seconds count at normal
    // speed, at 3 units four times as fast. This ends a long struggle with a gun it cannot quite
    // reach.
    gunSearchTimer += dt * std::max(1.0f, 5.0f - d / 3.0f);
    if (gunSearchTimer < 0.0f && gun->canBePickedUpBy(this) == 3) {
        const CBoundingBox3D box = gun->getLocalBox();
        // The point to walk to is the middle of the gun's box in x and y, 0.4 in from its low z
        // end.
        const CVector grip = gun->localToWorld(
            CVector((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, box.min.z + 0.4f));
        const int r = walkToPoint(grip, nullptr, CVector(0, 0, 1.5f), 0.3f, 0.0349066f);
        // Arrival just starts the pickup motion; the gun changes hands at that motion's signal in
        // process().
        if (r == 1) kit::wantState(this, 7);
        if (r != -1) return true;
    }
    gunTarget = ActorRef();
    gunSearchTimer = 20.0f;
    kit::wantState(this, 1);
    return false;
}
