/*
 * Runs a werewolf frame by frame as a machine over numbered motion states. process() advances the
 * motion, whose signals come back through handleSignal(), then lets either a scripted walk or the
 * current state choose the next state, and finally moves, turns and poses the body before the
 * chain pulls on it. chase() steers towards the victim or an alpha's way point and starts the
 * attacks, while takeHit() moves the body into flinching or dying. Death is read from the motion
 * state, and traps share chainAnchor with the werewolf through the catch function registered here.
 */
#include "core/enemies/werewolf.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/character/hero.h"
#include "core/enemies/monster_kit.h"
#include "core/fire/fire.h"
#include "core/fire/fire_render.h"
#include "core/gore/gore.h"
#include "core/items/trap.h"
#include "core/math/random.h"
#include "core/math/xform.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

IMPLEMENT_ACTOR_TYPE(CWerewolf, CEnemy, 6)

namespace kit = monster_kit;

namespace {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kTrapHash = hashActorTypeName("CTrap");
constexpr uint32_t kWerewolfHash = hashActorTypeName("CWerewolf");
// The order must follow the bone enum in the class, because setup() stores the bone found for name
// i in bones[i].
const char* const kBoneNames[CWerewolf::kWerewolfBones] = {"Bip01 Spine3", "Bip01 L Finger1",
                                                           "Bip01 R Finger1", "Bip01jaw2", "Bip01 Head"};
constexpr float kAlphaReach = 5.0f;
// Upper limit on a chained werewolf's interest: with a guardDistance of 50 it still drops a victim
// 40 away, since 40 exceeds 32.
constexpr float kGiveUpDistance = 32.0f;
// The eyes in the head bone's space, their half size, and the spark texture's slot for "REDSPARK.RAW".
const CVector kEyes[2] = {CVector(-0.28f, 0.42f, 0.6f), CVector(0.35f, 0.42f, 0.6f)};
constexpr float kEyeHalf = 0.2f;
constexpr int kRedSpark = 4;
// process() adds 0.5 to eyePhase per second, so one cycle lasts 2 seconds and the eyes go dark for
// its last fifth.
constexpr float kEyesLitUpTo = 0.8f;
constexpr float kCatchBlow = 10.0f;
constexpr float kTrapChainLength = 2.0f;

bool playing(SfxHandle handle) {
    return handle && gSound.isSfxPlaying(handle);
}

void say(const char* format, const char* name) {
    if (gConsole) gConsole->printf(format, name);
}

// The type hash is checked before the cast, so an actor of another type comes back as null and
// callers must test for it.
CWerewolf* asWerewolf(CVantorActor* actor) {
    return static_cast<CWerewolf*>(asActorOfType(actor, CWerewolf::actorType.hash));
}

// A trap's catch on the ground (lent to the traps): the held werewolf is let go once it is dying or dead;
// an open trap then catches the first free werewolf whose cylinder meets its box, strikes and chains it.
void catchInTrap(CTrap* trap) {
    if (trap->wolfInTrap.get()) {
        CWerewolf* held = asWerewolf(trap->wolfInTrap.get());
        if (held && held->getDeathState() == 0) return;
        // The anchor is cleared only while it still names this trap, so a chain since fixed to
        // something else is kept. The code then goes on to search, and the trap can catch another
        // werewolf in the same call.
        if (held && held->chainAnchor == trap) held->chainAnchor = ActorRef();
        trap->wolfInTrap = ActorRef();
    }
    if (!gSet) return;
    const CBoundingBox3D box = trap->getLocalBox();
    const SSetActorList& enemies = gSet->enemies;
    for (int i = 0; i < enemies.count && i < kMaxSetActors; ++i) {
        CWerewolf* wolf = asWerewolf(enemies.actors[i]);
        // A set anchor or a marker reference both count as already chained, so two traps cannot
        // claim the same werewolf.
        if (!wolf || wolf->chainAnchor.get() || wolf->chainAnchor.isMarker()) continue;
        // A dying werewolf is not caught again (it would be let go at once, every other frame).
        if (wolf->getDeathState() != 0) continue;
        SCollisionInfo info;
        if (wolf->getCollisionInfo(&info) != eCollisionCylinder) continue;
        const float h = info.cylinderTop, r = info.cylinderRadius;
        // Heights overlap unless one span ends below the other's start: with the trap at 0 and its
        // box top at 0.5, a werewolf standing at 0.6 is missed.
        if (trap->position.y + box.max.y < wolf->position.y ||
            trap->position.y + box.min.y > wolf->position.y + h)
            continue;
        const CVector local = trap->worldToLocal(wolf->position);
        // In the trap's own frame the cylinder is treated as a square of half width r. With r = 2
        // and box.max.x = 1, a local x of 2.9 still meets the box and 3.1 does not.
        if (local.x + r < box.min.x || local.x - r > box.max.x || local.z + r < box.min.z ||
            local.z - r > box.max.z)
            continue;
        // Both references are set together, because the release at the top compares the werewolf's
        // anchor with this trap.
        trap->wolfInTrap = wolf;
        wolf->chainAnchor = trap;
        wolf->chainLength = kTrapChainLength;
        SDamageInfo blow;
        blow.amount = kCatchBlow;
        // The blow takes the ordinary damage path and may kill. Once the werewolf is in a death
        // state, a later call lets it go.
        wolf->takeHit(&blow);
        return;
    }
}
// The comma expression performs the registration while this file's statics are initialised, and
// the bool merely holds its result.
[[maybe_unused]] const bool gTrapCatchLent = (lendTrapCatch(catchInTrap), true);

} // namespace

CWerewolf::CWerewolf() {
    modelInstance.setModelName("wolfbrn.dfm");
    floorProbe = 1.0f;
    radius = 2.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

// Without a model the bone indices stay at -1, which is why users of bones[] test hasModel() or
// the index first.
void CWerewolf::setup() {
    if (hasModel()) {
        modelInstance.preCache();
        const CSkeleton* skeleton = modelInstance.getSkeleton();
        for (int i = 0; i < kWerewolfBones; ++i)
            bones[i] = skeleton->findBone(kBoneNames[i], 1);
    }
    CEnemy::setup();
    drawSecondPass = lightUpEyes;
    // A random starting point keeps several werewolves from blinking in unison.
    eyePhase = randomFloat(0.0f, 1.0f);
    // The same value process() computes for an upright type 0, 0.75 * 2.0, so the radius is right
    // before the first frame.
    if (type == 0) radius = 1.5f;
    growlSound = 0;
    crySound = 0;
    eatSound = 0;
    growlTimer = randomFloat(10.0f, 30.0f);
}

// A file older than a field's gate leaves that field as it was: one of version 3 brings no chain
// and no type, so a fresh object keeps chainLength 5 and type 0.
void CWerewolf::archive() {
    CEnemy::archive();
    const int version = loadedVersion;
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    if (version <= 2) propFloat(&guardDistance, "guardDistance");
    propBodyMotionState(&modelInstance, "motion state");
    if (version >= 2) propInt(&lightUpEyes, "lightUpEyes");
    if (version >= 4) {
        propActorRef(&chainAnchor, "chainAnchor");
        propFloat(&chainLength, "chainLength");
    }
    if (version >= 5) propInt(&type, "type");
    if (version >= 6) {
        propInt(&phase, "phase");
        propFloat(&phaseTimer, "phaseTimer");
        propActorRef(&alpha1, "alpha1");
        propActorRef(&alpha2, "alpha2");
    }
}

int CWerewolf::state() const {
    return kit::currentState(this);
}

int CWerewolf::getTargetPoints(CVector* out) {
    if (!hasModel() || bones[bSpine3] < 0) return CEnemy::getTargetPoints(out);
    out[0] = boneToWorld(bones[bSpine3], CVector(0, 0, 0));
    return 1;
}

int CWerewolf::renderSecondPass() {
    // eyePhase keeps growing in process() while the werewolf is out of view, so it may be several
    // cycles ahead here: 7.3 folds to 0.3 and is lit, 7.9 folds to 0.9 and is dark.
    if (renderedThisFrame && !poolMe) {
        // Only whole cycles are dropped, so a long frame keeps the blink in step.
        if (eyePhase > 1.0f) eyePhase -= std::floor(eyePhase);
        if (eyePhase <= kEyesLitUpTo && hasModel() && bones[bHead] >= 0) drawEyes();
    }
    return CEnemy::renderSecondPass();
}

// Moves into the head bone's frame, so the eye offsets follow the head. The caller has already
// checked the model and the head index, and the two pushes are undone in reverse order at the end.
void CWerewolf::drawEyes() {
    pushTransform();
    const CXForm& head = modelInstance.boneMatrices[bones[bHead]];
    const CVector angles = xformToAngles(head);
    const float offset[3] = {head.t(0), head.t(1), head.t(2)};
    gRenderer->pushTransform(angles.x, angles.y, angles.z, offset);
    gFireRender.selectTexture(&gSparkTextures[kRedSpark]);
    // The corners run round the quad, and the texel arrays below use the same order, so the three
    // must be changed together.
    const float dx[4] = {kEyeHalf, -kEyeHalf, -kEyeHalf, kEyeHalf};
    const float dy[4] = {kEyeHalf, kEyeHalf, -kEyeHalf, -kEyeHalf};
    const int32_t u[4] = {8, 248, 248, 8}, v[4] = {248, 248, 8, 8};
    for (const CVector& eye : kEyes) {
        for (int k = 0; k < 4; ++k) {
            fireObjectPoint(k, (eye.x + dx[k]) * sizeScale, (eye.y + dy[k]) * sizeScale, eye.z * sizeScale);
            fireTexel(k, u[k] << 16, v[k] << 16);
        }
        fireVertexColours(0, 4, 0xFFFF, 0, 0, 0x4000);
        fireQuadRecord(4);
        gFireRender.setAdditive(1);
        gFireRender.submit(kFireAlpha, &gFire.quad.head);
        // Additive blending is switched off again after each eye, so it does not leak into
        // whatever is drawn next.
        gFireRender.setAdditive(0);
    }
    gRenderer->popTransform();
    popTransform();
}

// Depends on the motion state and not on hitPoints, so a werewolf at zero hit points answers 0
// until state 12 actually plays. process() therefore tests both.
int CWerewolf::getDeathState() {
    const int s = state();
    return s == 13 ? 2 : s == 12 ? 1 : 0;
}

void CWerewolf::walkTo(CVantorActor* destination, float stopDistance, float farDistance) {
    // A werewolf in the eating state ignores orders to walk.
    if (state() == 19) return;
    CEnemy::walkTo(destination, stopDistance, farDistance);
}

void CWerewolf::growl() {
    // If the last growl is still sounding, the next try comes in 10 seconds; a newly started one
    // sets 20.
    growlTimer = 10.0f;
    if (!playing(growlSound)) {
        growlSound = playSfxFollow("were?.wav");
        growlTimer = 20.0f;
    }
}

bool CWerewolf::anchoredByTrap() const {
    return asActorOfType(chainAnchor.get(), kTrapHash) != nullptr;
}

void CWerewolf::handleSignal(int signal) {
    if (signal == 10) {
        const CVector jaw = hasModel() ? boneToWorld(bones[bJaw], CVector(0, 0, 0)) : position;
        // The cast drops the fraction: 8 to 12 times 0.25 gives 2 to 3, so the count is 2 unless
        // the draw lands on 12 exactly.
        gGore.sprayBlood(jaw, nullptr, static_cast<int>(randomFloat(8.0f, 12.0f) * 0.25f), 0);
    } else if (signal == 666) {
        // Two deletion signals may pass before the mission's update: the werewolf is queued once.
        if (!queuedForDeletion) gMissionActors->markActorToDelete(this, 1);
        queuedForDeletion = true;
    } else {
        handleMotionEvent(signal);
    }
}

// Every listed bone rolls its own damage and is tested separately, so one call can try up to three
// hits.
void CWerewolf::strikeBones(std::initializer_list<int> which, float margin) {
    if (!hasModel()) return;
    for (int bone : which) {
        SDamageInfo damage;
        damage.amount = randomFloat(7.0f, 15.0f);
        damage.attacker = this;
        damage.attackerCarrier = this;
        hitVictimAtPoint(boneToWorld(bones[bone], CVector(0, 0, 0)), margin, &damage);
    }
}

void CWerewolf::process(float dt) {
    if (!updateCommon(dt)) {
        // The early return skips the sound handling further down, so the eating sound has to be
        // stopped here.
        kit::stopSound(eatSound);
        return;
    }
    // Runs once past zero and then rests there; chase() takes the negative value as the end of an
    // attacking phase.
    if (type == 2 && phaseTimer >= 0.0f) phaseTimer -= dt;
    // Must come before moveStep is set, since advancing the motion produces the rootMotion read on
    // the next line.
    kit::advanceMotion(this, dt, [this](int signal) { handleSignal(signal); });
    moveStep = modelInstance.rootMotion.z;
    setTurnRate(dt);
    if (type == 2) turnStep *= 4.0f; // this frame's turn only: the rate itself stays

    const int s = state();
    const int walk = kit::scriptedWalk(this, dt);
    if (walk >= 0) {
        const bool fours = s == 14 || s == 15;
        // For walk 2 an upright werewolf stays in state 1 until the turn left is smaller than one
        // frame's turnStep, and only then goes to the faster state 8.
        if (walk == 1)
            kit::wantState(this, fours ? 15 : 1);
        else if (walk == 2)
            kit::wantState(this, fours ? 15 : std::fabs(pendingTurn) >= turnStep ? 1 : 8);
        else
            kit::wantState(this, 0);
        modelInstance.rootMotion = CVector(0, 0, 0);
    } else {
        CCharacter* target = asCharacter(victim.get());
        const bool alive = hitPoints > 0.0f && getDeathState() == 0;
        // The hero is tested against jaw and both claws in whatever state the living werewolf is.
        // Other victims are struck only in the attack states below, which skip the hero so he is
        // not tested twice.
        if (alive && target && target == localHero()) strikeBones({bJaw, bRFinger, bLFinger}, sizeScale);
        const bool victimDown = target && target->getDeathState() > 0;
        switch (s) {
        case 0:
        case 14:
            // A patrol step ends the idle case early; the search for a victim then happens in
            // state 1 or 15.
            if (patrol(dt)) {
                kit::wantState(this, s == 14 ? 15 : 1);
                break;
            }
            lookForHero(dt);
            if (!victim.get()) break;
            if (chainAnchor.get() && tooFarForChain()) victim = ActorRef();
            if (anchoredByTrap() && s == 14) {
                kit::wantState(this, 0);
            } else if (victim.get()) {
                if (randomChance(0.4f)) growl();
                kit::wantState(this, s == 14 ? 15 : 1);
            }
            break;
        case 1:
        case 15:
            lookForHero(dt);
            if (!victim.get()) {
                if (!patrol(dt)) kit::wantState(this, 0);
            } else if (chainAnchor.get() && tooFarForChain()) {
                victim = ActorRef();
                kit::wantState(this, 0);
            } else if (anchoredByTrap() && s == 15) {
                kit::wantState(this, 0);
            } else {
                chase(s, dt);
            }
            break;
        case 2:
        case 3:
        case 4:
        case 8:
            if (target && target != localHero()) {
                // The lunge uses all three bones with a wide margin, whereas states 2, 3 and 4 use
                // one bone each: jaw, left claw, right claw.
                if (s == 8)
                    strikeBones({bJaw, bRFinger, bLFinger}, 1.0f);
                else
                    strikeBones({s == 2 ? bJaw : s == 3 ? bLFinger : bRFinger}, 0.4f);
            }
            if (victimDown) kit::wantState(this, 7);
            break;
        case 13:
            kit::poolOnce(this, bloodKind);
            break;
        case 19:
            modelInstance.rootMotion = CVector(0, 0, 0);
            break;
        default:
            break;
        }
    }

    if (state() == 19 && renderedThisFrame) {
        if (!playing(eatSound)) eatSound = playSfxFollow("werewolf-eat.wav");
    } else {
        kit::stopSound(eatSound);
    }
    const int now = state();
    // Type 0 gets 1.5 upright and 2.25 on all fours, the other types 2 and 3. It is recomputed
    // here because the state may just have changed.
    radius = (type == 0 ? 0.75f : 1.0f) * (now == 14 || now == 15 ? 3.0f : 2.0f);
    kit::countAttackDelay(this, dt);
    const bool still = now == 0 || now == 13 || now == 14 || now == 20;
    // A resting body skips movement unless it stands on a platform, which may carry it along.
    if (!(still && !platform)) {
        CCharacter* held = asCharacter(victim.get());
        kit::moveWithGravity(this, dt, held && held->getGrabber() == this ? held : nullptr);
    }
    applyPendingTurn();
    kit::poseAndAnimate(this, dt);
    // Runs after posing because the chain is measured from the head bone.
    applyChain();
    eyePhase += 0.5f * dt;
}

bool CWerewolf::tooFarForChain() const {
    CVantorActor* target = victim.get();
    if (!target) return false;
    const float d = (target->position - position).length();
    return d > guardDistance || d > kGiveUpDistance;
}

// One step of pursuit, with s the state at the start of the frame. walkToPoint() answers below
// zero when no way is found, zero while under way and otherwise when the spot is reached.
void CWerewolf::chase(int s, float dt) {
    CVantorActor* target = victim.get();
    if (type == 2) {
        if (!alpha1.get() || !alpha2.get()) fatalError("Alpha werewolf requires 2 waypoints");
        if (gConsole) gConsole->printf("Phase: %d, Timer: %f\n", phase, static_cast<double>(phaseTimer));
        // Phases 0 and 2 attack until the timer runs out; 1 and 3 run to a way point and end on
        // reaching it, so the cycle is 0, 1, 2, 3, 0.
        if (phase == 1 || phase == 3) {
            CVantorActor* a = alpha1.get();
            CVantorActor* b = alpha2.get();
            // A negative local z lies behind the victim. The first way point there wins; if
            // neither is behind, the one farther from the victim is taken, for example 30 away
            // rather than 12.
            if (victim.get()->worldToLocal(a->position).z < 0.0f)
                target = a;
            else if (victim.get()->worldToLocal(b->position).z < 0.0f)
                target = b;
            else
                target = (a->position - victim.get()->position).length() >
                                 (b->position - victim.get()->position).length()
                             ? a
                             : b;
            if ((target->position - position).length() < kAlphaReach) {
                phase = (phase + 1) % 4;
                phaseTimer = 10.0f;
            }
        } else if (phaseTimer < 0.0f) {
            phase = (phase + 1) % 4;
            phaseTimer = 10.0f;
        }
    }
    const int walk =
        walkToPoint(target->position, target->getPathMap(), CVector(0, 0, 3.0f), 0.5f, 0.174533f);
    if (walk < 0) {
        say("%s gave up chase - I'm confused\n", name);
        kit::wantState(this, 0);
        return;
    }
    if (walk == 0) {
        if (!anchoredByTrap()) {
            const float d = (target->position - position).length();
            const float reach = type == 0 ? 20.0f : 10.0f;
            const CVector local = worldToLocal(target->position);
            const float heading = std::fabs(std::atan2(local.x, local.z));
            // A lunge needs distance and a heading within 22.5 degrees: a target at local x 4, z
            // 10 is about 21.8 degrees off and qualifies.
            if (d > reach && heading <= 0.392699f) {
                kit::wantState(this, 8);
                if (randomChance(0.85f)) growl();
                if (anotherWerewolfLunging()) {
                    const int pick = randomInt(0, 2);
                    // While another werewolf lunges, this one veers 15 degrees to either side or
                    // keeps straight, which spreads a pack out.
                    pendingTurn += pick == 0 ? 0.261799f : pick == 1 ? -0.261799f : 0.0f;
                }
            } else if (d <= reach && d < 6.0f && s == 15) {
                // Close in, the run on all fours ends in state 0, which leads to the upright state
                // 1 while the victim is kept.
                kit::wantState(this, 0);
            }
        }
    } else {
        // Arriving at a way point is no occasion to attack, as the victim may be elsewhere.
        if (type == 2 && (phase == 1 || phase == 3)) return;
        if (attackDelay <= 0.0f) {
            kit::wantState(this, randomInt(2, 4));
            attackDelay = 1.0f;
            if (randomChance(0.6f)) growl();
        }
    }
    growlTimer -= dt;
    if (growlTimer < 0.0f) growl();
}

bool CWerewolf::anotherWerewolfLunging() const {
    if (!gSet) return false;
    for (int i = 0; i < gSet->enemies.count; ++i) {
        CVantorActor* other = gSet->enemies.actors[i];
        if (other == this || !asActorOfType(other, kWerewolfHash)) continue;
        if (static_cast<CWerewolf*>(other)->state() == 8) return true;
    }
    return false;
}

void CWerewolf::applyChain() {
    // The chain holds whenever an anchor is set: with a victim or without one, the anchor keeps its hold.
    CVantorActor* anchor = chainAnchor.get();
    if (!anchor) return;
    const CVector local = worldToLocal(anchor->position);
    // A low anchor, such as a trap on the ground, pulls the body straight onto it horizontally.
    // Higher ones are handled as a chain below.
    if (local.y < 2.0f) {
        moveWithCollision(CVector(local.x, 0.0f, local.z));
        return;
    }
    const CVector head =
        hasModel() ? worldToLocal(boneToWorld(bones[bHead], CVector(0, -0.3f, 0))) : CVector(0, 0, 0);
    const CVector v = local - head;
    const float length = v.length();
    if (gConsole) gConsole->printf("Chain stretched to %f\n", static_cast<double>(length));
    // Pythagoras gives the horizontal room left at this height. With a chain of 5 and v.y = 3, r
    // is 4; a head 6 away horizontally is moved 2. A negative slack means no sideways move could
    // satisfy the chain, so nothing is done.
    const float slack = chainLength * chainLength - v.y * v.y;
    if (length <= chainLength || slack < 0.0f) return;
    const float r = std::sqrt(slack);
    const float h = std::sqrt(v.x * v.x + v.z * v.z);
    if (h > 0.0f && h - r > 0.0f) moveWithCollision(CVector(v.x, 0.0f, v.z) * ((h - r) / h));
}

int CWerewolf::takeHit(SDamageInfo* damage) {
    kit::stopSound(growlSound);
    // This kind returns before the subtraction below and leaves the damage to CEnemy::takeHit().
    if (damage->kind == 108) {
        growl();
        kit::wantState(this, 22);
        return CEnemy::takeHit(damage);
    }
    if (damage->effect == 3) {
        // Doubled in the caller's structure, so CEnemy::takeHit() sees the larger amount too.
        damage->amount *= 2.0f;
        const CVector at = localToWorld(damage->hitPoint);
        for (int i = 0; i < 5; ++i)
            spawnSpark(at, nullptr, 0x10000, 0x10000, 0, 0xFFFF);
    }
    hitPoints -= damage->amount;
    const int s = state();
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        // Hits on a dying or dead body must not restart the death motion, cry and flies.
        if (s != 12 && s != 13) {
            kit::wantState(this, 12);
            if (type == 0 && gSet && gSet->moonOn) {
                if (position.x > 5.0f)
                    setOrientation(CVector(orient.x, -kPi / 2.0f, orient.z));
                else if (position.x < -5.0f)
                    setOrientation(CVector(orient.x, kPi / 2.0f, orient.z));
            }
            kit::stopSound(crySound);
            crySound = playSfxFollow("werewolf-die?.wav");
            getFlies(50, 25.0f);
        }
    } else {
        // The alpha never flinches. For the others, a lunge (8) is missing from the lists, so a
        // hit does not interrupt it.
        if (type != 2) {
            if (s == 14 || s == 15)
                kit::wantState(this, randomInt(9, 11));
            else if (s == 0 || s == 1 || s == 2 || s == 3 || s == 4 || s == 19)
                kit::wantState(this, randomInt(16, 18));
        }
        if (!playing(crySound)) crySound = playSfxFollow("werewolf-hurt?.wav");
    }
    return CEnemy::takeHit(damage);
}
