/*
 * Runs a monster that hunts in the dark, strikes and then flees to a random waypoint. process()
 * advances the motion and branches on its state: idle, running, attacking, dying, dead or fading
 * in. Running and idling share the flight set up by startFlight(), which takes precedence over
 * hunting until its time runs out or following fails. lightCheck() starts a flight too when the
 * beast stands in light. While dying it puts a class-wide point light into the set on each frame,
 * and renderSecondPass() takes it out again after drawing, so the two must stay paired.
 */
#include "core/enemies/shadow_beast.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/camera/point_light.h"
#include "core/character/hero.h"
#include "core/character/waypoint.h"
#include "core/enemies/monster_kit.h"
#include "core/event/event_list.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

IMPLEMENT_ACTOR_TYPE(CShadow, CEnemy, 1)

namespace kit = monster_kit;

namespace {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kShadowHash = hashActorTypeName("CShadow");
// Two names appear twice because the spine and the head have separate slots as hit zones: bSpine2
// serves for aiming, bZoneSpine2 for scaling damage in takeHit().
const char* const kBoneNames[CShadow::kShadowBones] = {"Bip01 Spine2", "Bip01 L Finger1", "Bip01 R Finger1",
                                                       "Bip01 Head",   "Bip01 Pelvis",    "Bip01 Spine2",
                                                       "Bip01 Head"};
constexpr int kFullShade = 65000;
constexpr int kModelFlags = 0x2e7;

// Includes the hurt states 17 to 19 and state 10, which follows a victim's death, so from all of
// these the beast can look for the hero and start running again.
bool isIdle(int s) {
    return (s >= 0 && s <= 4) || s == 10 || (s >= 16 && s <= 19);
}

// The frames of the current motion and the place in it, as a fraction left (1 at the start).
float fractionLeft(const CShadow* beast) {
    const CDeformableModelInstance& body = beast->modelInstance;
    if (!body.getMotionList()) return 0.0f;
    const float frames = static_cast<float>(body.getCurrentMotion()->frameCount);
    if (frames <= 0.0f) return 0.0f; // a motion without frames is at its end
    return std::clamp((frames - body.curFrameNumber) / frames, 0.0f, 1.0f);
}

} // namespace

// One light serves the whole class, so deathLightOn records whether this beast has put it in the
// set.
SPointLight& CShadow::deathLight() {
    static SPointLight light;
    return light;
}

CShadow::CShadow() {
    modelInstance.setModelName("shadowbeast.dfm");
    floorProbe = 1.0f;
    radius = 2.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

CShadow::~CShadow() {
    // The static light outlives the beast and would stay in the set's list if the beast went
    // between process() and its second pass.
    if (deathLightOn && gSet) gSet->removePointLight(&deathLight());
}

void CShadow::setup() {
    if (hasModel()) {
        modelInstance.preCache();
        const CSkeleton* skeleton = modelInstance.getSkeleton();
        for (int i = 0; i < kShadowBones; ++i)
            bones[i] = skeleton->findBone(kBoneNames[i], 1);
    }
    CEnemy::setup();
    drawSecondPass = 1;
    radius = 1.5f;
    voiceSound = 0;
    alertTimer = randomFloat(10.0f, 30.0f);
}

void CShadow::archive() {
    CEnemy::archive();
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    propFloat(&guardDistance, "guardDistance");
    propBodyMotionState(&modelInstance, "motion state");
}

int CShadow::state() const {
    return kit::currentState(this);
}

int CShadow::getTargetPoints(CVector* out) {
    // Falls back to the base class when the spine bone was not found, as a negative index cannot
    // be used.
    if (!hasModel() || bones[bSpine2] < 0) return CEnemy::getTargetPoints(out);
    out[0] = boneToWorld(bones[bSpine2], CVector(0, 0, 0));
    return 1;
}

// 0 is alive, 1 dying in state 13 or 14, and 2 dead. A destroyed actor counts as dead whatever its
// motion says.
int CShadow::getDeathState() {
    if (createStatus == kActorDestroyed) return 2;
    const int s = state();
    return s == 15 || s == 16 ? 2 : s == 13 || s == 14 ? 1 : 0;
}

// One voice at a time: while the last still plays, the call does nothing and leaves alertTimer as
// it was. A chase whose timer has run out therefore asks again on the next frame.
void CShadow::voice(const char* sfx, float timer) {
    if (voiceSound && gSound.isSfxPlaying(voiceSound)) return;
    voiceSound = playSfxFollow(sfx);
    alertTimer = timer;
}

// Lets the current motion run until its marker has passed the given point, then asks for one of
// the idle states 0 to 4.
void CShadow::pickIdle(float marker, float after) {
    if (marker > after) kit::wantState(this, randomInt(0, 4));
}

void CShadow::lungeOnce(float marker) {
    if (marker > 0.9f) kit::wantState(this, randomInt(11, 12));
}

// Returns false and changes nothing if there is no waypoint to flee to. The time given is spent
// only in followFlight(), so an attack motion played in between does not use it up.
bool CShadow::startFlight(float seconds) {
    CWayPoint* point = pickRandomWayPoint("*");
    if (!point) return false;
    fleeTarget = point;
    fleeStatus = 0;
    fleeTimer = seconds;
    return true;
}

void CShadow::endFlight() {
    fleeTarget = ActorRef();
    fleeTimer = 0.0f;
}

// Returns 1 while the flight steers the beast, and 0 when the caller must decide for itself. The
// status written by followActor() picks the pace: 1 asks for state 5, 2 for a lunge, and anything
// else ends the flight.
int CShadow::followFlight(float dt, int s, float marker) {
    if (!fleeTarget.get()) return 0;
    fleeTimer -= dt;
    if (fleeTimer <= 0.0f) {
        endFlight();
        return 0;
    }
    followActor(fleeTarget.get(), 1.0f, 1.0f, &fleeStatus);
    const bool running = s == 5 || s == 11 || s == 12;
    if (fleeStatus == 1) {
        kit::wantState(this, 5);
    } else if (fleeStatus == 2) {
        if (!running) {
            kit::wantState(this, randomInt(11, 12));
        } else if (marker > 0.85f) {
            // Counts frames, not motions, and counts before the second marker test. With markers
            // 0.86, 0.88 and 0.92 on successive frames and a count of 0, the third frame asks for
            // a new lunge and resets the count.
            if (++runCount > 2 && marker > 0.9f) {
                kit::wantState(this, randomInt(11, 12));
                runCount = 0;
            }
        }
    } else {
        if (running) kit::wantState(this, randomInt(0, 4));
        endFlight();
        return 0;
    }
    return 1;
}

bool CShadow::anotherShadowLunging() const {
    if (!gSet) return false;
    for (int i = 0; i < gSet->enemies.count; ++i) {
        CVantorActor* other = gSet->enemies.actors[i];
        // The type test must come before the cast, since the set's list holds enemies of other
        // types as well.
        if (other == this || !asActorOfType(other, kShadowHash)) continue;
        const int s = static_cast<CShadow*>(other)->state();
        if (s == 11 || s == 12) return true;
    }
    return false;
}

void CShadow::chase(int s, float marker, float dt) {
    // A flight in progress suppresses the whole hunt, alert calls included.
    if (followFlight(dt, s, marker)) return;
    lookForHero(dt);
    CVantorActor* target = victim.get();
    if (!target) {
        pickIdle(marker);
        return;
    }
    const int walk =
        walkToPoint(target->position, target->getPathMap(), CVector(0, 0, 3.0f), 0.5f, 0.174533f);
    // Below zero there is no way to the target, zero means still on the way, and above zero the
    // beast has arrived and may attack.
    if (walk < 0) {
        if (gConsole) gConsole->printf("%s gave up chase - I'm confused\n", name);
        pickIdle(marker);
    } else if (walk == 0) {
        const float d = (target->position - position).length();
        const CVector local = worldToLocal(target->position);
        // Lunges only at a target more than 20 away and within 22.5 degrees of straight ahead.
        if (d > 20.0f && std::fabs(std::atan2(local.x, local.z)) <= 0.392699f) {
            lungeOnce(marker);
            if (randomChance(0.15f)) voice("shb_alert??.wav", 15.0f);
            if (anotherShadowLunging()) {
                // Swerves 15 degrees to one side, to the other, or not at all, with equal chance,
                // so that two lunging beasts do not keep to one line. process() applies the turn
                // later in the same frame.
                const int pick = randomInt(0, 2);
                pendingTurn += pick == 0 ? 0.261799f : pick == 1 ? -0.261799f : 0.0f;
            }
        } else if (d < 6.0f) {
            // Close in, a lunge drops to state 5, and a beast already in state 5 goes idle once
            // its motion allows.
            if (s == 5)
                pickIdle(marker);
            else
                kit::wantState(this, 5);
        }
    } else if (attackDelay <= 0.0f) {
        kit::wantState(this, randomInt(6, 9));
        // Set up along with the attack, so the beast runs off as soon as it is back in an idle or
        // running state.
        startFlight(randomFloat(4.0f, 12.0f));
        if (randomChance(0.8f)) voice("shb_alert??.wav", 15.0f);
    }
    alertTimer -= dt;
    if (alertTimer < 0.0f) voice("shb_alert??.wav", 15.0f);
}

void CShadow::dying(float dt, float marker) {
    castsShadow = 0;
    // Fades out with the motion: at frame 10 of 40, 0.75 is left and the shade is 48750.
    fadeShade = static_cast<int>(kFullShade * fractionLeft(this));
    // One full circle around the body each second.
    lightAngle += 2.0f * kPi * dt;
    const CBoundingBox3D box = getLocalBox();
    const CVector size = box.max - box.min;
    SPointLight& light = deathLight();
    light.intensity = 60000;
    light.intensityByte = 60000 / 1024;
    light.kind = 0;
    light.setPosition(position + CVector(size.x * std::sin(lightAngle) * 0.6f, (box.min.y + box.max.y) * 0.5f,
                                         size.z * std::cos(lightAngle) * 0.6f));
    light.setRadius(6.0f);
    if (gSet) {
        gSet->removePointLight(&light); // listed once however many frames pass undrawn
        gSet->addPointLight(&light);
    }
    deathLightOn = 1;
    // Swells faster and faster: 1.11 at marker 0, 1.33 at 0.5 and 2 at 1.
    boneScale = 1.0f + std::pow(3.0f, 2.0f * marker) / 9.0f;
}

void CShadow::process(float dt) {
    emitBreath(dt);
    if (!updateCommon(dt)) return;
    kit::advanceMotion(this, dt, [this](int signal) { handleMotionEvent(signal); });
    moveStep = modelInstance.rootMotion.z;
    setTurnRate(dt);
    int s = state();
    if (s == 16) s = 15; // the second dead motion is dead too, never an idle to rise from
    // Zero without a motion, which keeps lungeOnce() from firing.
    const float marker =
        hasModel() && modelInstance.getMotionList() ? modelInstance.getMarkerPosition() : 0.0f;
    const int walk = kit::scriptedWalk(this, dt);
    if (walk >= 0) {
        if (walk == 1) {
            kit::wantState(this, 5);
        } else if (walk == 2) {
            lungeOnce(marker);
        } else if (walk == 3) {
            kit::wantState(this, 0);
        } else {
            pickIdle(marker);
        }
        modelInstance.rootMotion = CVector(0, 0, 0);
    } else if (isIdle(s)) {
        castsShadow = 1;
        fadeShade = kFullShade;
        // A patrol comes before a flight, and a flight before looking for the hero.
        if (patrol(dt)) {
            kit::wantState(this, 5);
        } else if (!followFlight(dt, s, marker)) {
            lookForHero(dt);
            if (victim.get()) {
                if (randomChance(0.4f)) voice("shb_alert??.wav", 15.0f);
                kit::wantState(this, 5);
            }
        }
    } else if (s == 5 || s == 11 || s == 12) {
        chase(s, marker, dt);
    } else if (s >= 6 && s <= 9) {
        if (hasModel())
            for (int bone : {bones[bRFinger], bones[bLFinger]}) {
                // Each finger gets a fresh record, because a victim's takeHit() may rewrite the
                // amount, as this class's own does.
                SDamageInfo damage;
                damage.amount = randomFloat(7.0f, 15.0f);
                damage.attacker = this;
                damage.attackerCarrier = this;
                hitVictimAtPoint(boneToWorld(bone, CVector(0, 0, 0)), 0.4f, &damage);
            }
        CCharacter* target = asCharacter(victim.get());
        if (target && target->getDeathState() > 0) kit::wantState(this, 10);
        voice("shb_attack??.wav", 8.0f);
    } else if (s == 13 || s == 14) {
        dying(dt, marker);
    } else if (s == 15) {
        fadeShade = 0;
        boneScale = 1.0f;
        createStatus = kActorDestroyed;
        // Leaves before gravity, pose and light check, none of which a destroyed beast needs.
        return;
    } else if (s == 20) {
        castsShadow = 0;
        // The reverse of dying: at frame 10 of 40 the shade has risen to 16250.
        fadeShade = static_cast<int>(kFullShade * (1.0f - fractionLeft(this)));
    }

    radius = 2.0f;
    kit::countAttackDelay(this, dt);
    const int now = state();
    // A beast at rest skips the gravity move unless it stands on a platform. The state is read
    // again because the branches above may have changed it.
    const bool still = now == 15 || now == 16 || (now >= 0 && now <= 4);
    if (!(still && !platform)) {
        CCharacter* held = asCharacter(victim.get());
        kit::moveWithGravity(this, dt, held && held->getGrabber() == this ? held : nullptr);
    }
    applyPendingTurn();
    if (hasModel()) // every bone swells by boneScale: the pose takes each bone's scale from its default
        for (int b = 0; b < modelInstance.getSkeleton()->boneCount; ++b)
            modelInstance.defaultBoneScale[b] = modelInstance.uniformScale * boneScale;
    kit::poseAndAnimate(this, dt);
    // Without this test, light could call a dying beast back to an idle state.
    if (getDeathState() == 0) lightCheck(dt);
}

// Tests the light at the centre of the box every 1 to 2 seconds. From a fifth of full scale, 13107
// in 16.16 fixed point, the beast goes idle and flees for 3 to 6 seconds.
void CShadow::lightCheck(float dt) {
    lightCheckTimer -= dt;
    if (lightCheckTimer > 0.0f) return;
    lightCheckTimer = randomFloat(1.0f, 2.0f);
    if (!gSet) return;
    const CBoundingBox3D box = getLocalBox();
    int32_t at[3];
    localToWorld((box.min + box.max) * 0.5f).toFixed(at);
    // The lights that reach its own box, not those the renderer last chose for whatever it drew.
    gSet->setLightingFrame(&position, &orient, &box.min, &box.max, &matrix);
    if (gSet->sumLightAtPoint(at, nullptr) < static_cast<int32_t>(0.2f * 65536.0f)) return;
    kit::wantState(this, randomInt(0, 4));
    startFlight(randomFloat(3.0f, 6.0f));
    // Added to the 1 to 2 seconds already drawn, so the next test comes after 4 to 5 seconds.
    lightCheckTimer += 3.0f;
}

int CShadow::render() {
    if (gRenderer->getViewIndex() == 0) renderedThisFrame = 0;
    if (!gEventList.isEventTrue("heroCanSee")) return 0;
    if (gRenderer->isShadowMode() && !castsShadow) return 0;
    // In head view only about one draw in three goes through, which makes the beast flicker.
    if (gGameState->headView && randomInt(0, 2) != 0) return 0;
    return CEnemy::render();
}

int CShadow::renderSecondPass() {
    renderedThisFrame = 0;
    const int s = state();
    if (!gEventList.isEventTrue("heroCanSee") || poolMe) {
        // Unseen, the frame's death light still goes, so the set's list never holds it twice.
        removeDeathLight();
        return 0;
    }
    // Outside the dying, dead and fade-in states the base class draws it; the rest of the method
    // draws it with its own shade.
    if (s != 13 && s != 14 && s != 15 && s != 16 && s != 20) {
        CEnemy::renderSecondPass();
        removeDeathLight();
        return renderedThisFrame;
    }
    pushTransform();
    if (hasModel() && getLocalBox().isVisible(false)) {
        renderedThisFrame = 1;
        gRenderer->setShade(fadeShade);
        gRenderer->setAdditive(0);
        gRenderer->beginCapture(1);
        modelInstance.render(-1, kModelFlags, 1, 0);
        gRenderer->endCapture();
    }
    popTransform();
    if (gGameState->characterDebug && hasModel() && modelInstance.getMotionList())
        modelInstance.drawDebugInfo(this);
    removeDeathLight();
    // The shade stays set in the renderer, so it goes back to full or whatever is drawn next would
    // be dimmed too.
    gRenderer->setShade(kFullShade);
    return renderedThisFrame;
}

void CShadow::removeDeathLight() {
    if (deathLightOn && gSet) gSet->removePointLight(&deathLight());
    // Cleared so that the destructor does not remove a light this beast no longer has listed.
    deathLightOn = 0;
}

int CShadow::takeHit(SDamageInfo* damage) {
    // Scales the damage by the bone hit: 10 stays 10 on the head, becomes 50 on the pelvis or
    // spine and 5 elsewhere. The tests for zero keep a hit without a bone, at -1, from matching a
    // bone that was not found.
    if (damage->source >= 0 && damage->source == bones[bZoneHead]) {
        // the head keeps the amount
    } else if (damage->source >= 0 &&
               (damage->source == bones[bPelvis] || damage->source == bones[bZoneSpine2])) {
        damage->amount *= 5.0f;
    } else {
        damage->amount *= 0.5f;
    }
    // Silenced first, because voice() would refuse the new cry while the old one plays.
    kit::stopSound(voiceSound);
    if (damage->kind == 108) {
        voice("shb_alert??.wav", 20.0f);
        // On top of the bone's factor this multiplies by 150 to 300, so 10 on a limb becomes 750
        // to 1500.
        damage->amount *= 10.0f * randomFloat(15.0f, 30.0f);
        // For this kind the hit point arrives in the beast's local space and is converted before
        // the base class receives it.
        damage->hitPoint = localToWorld(damage->hitPoint);
    }
    hitPoints -= damage->amount;
    const int s = state();
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        // A beast already dying or dead keeps its motion instead of starting to die again.
        if (s < 13 || s > 16) {
            CVantorActor* hero = localHero();
            // Falls one way if the hero is in front, the other if he is behind or there is none.
            kit::wantState(this, hero && worldToLocal(hero->position).z > 0.0f ? 13 : 14);
            voice("shb_die??.wav", 8.0f);
        }
    } else {
        // Only these states are interrupted by a hurt motion; in others, such as state 11, the
        // beast carries on.
        if (s == 0 || (s >= 5 && s <= 9) || s == 12) kit::wantState(this, randomInt(17, 19));
        voice("shb_damage??.wav", 4.0f);
    }
    return CEnemy::takeHit(damage);
}
