/*
 * Runs a hero who stays dormant until summoned, and the weapon that calls, commands and dismisses
 * him. The weapon finds or creates him, calls summon when drawn and dismiss otherwise, and its
 * fire only sets his controls.fire. His own process turns that flag into the attack state, and
 * signal 100 then runs attack. He arrives through state 6 and leaves through state 7, but counts
 * as present until signal 110 clears summoned. One shell model and one spin angle serve every
 * instance.
 */
#include "core/heroes/vizier.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/math/random.h"
#include "core/model/deformable_model.h"
#include "core/model/motion_controller.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

IMPLEMENT_ACTOR_TYPE(CVizier, CHero, 2)
IMPLEMENT_ACTOR_TYPE(CVizierWeapon, CWeapon, 1)

namespace {

int gVizierBones[kCompanionMaxBones];
const char* const kVizierExtraBones[] = {"Bip01 Spine1"};
// Extra bones are numbered after the common ones, so this is the index of the first name in
// kVizierExtraBones. A name put in front of it there would shift the index.
constexpr int kSpine1 = eCompanionCommonBones;
constexpr float kPi = 3.14159265358979f;
constexpr int kAttackState = 4, kAppearing = 6, kVanishing = 7;
constexpr int kStrikeSignal = 100, kVanishedSignal = 110;
constexpr int kElectrocution = 6;
constexpr float kShockSeconds = 3.0f;
constexpr float kAttackReach = 30.0f;
constexpr int32_t kShellFlags = 0x23;
constexpr int32_t kBodyFlags = 0x2E7;

STextureHandle& blueGlow() {
    static STextureHandle texture = [] {
        STextureHandle t;
        std::snprintf(t.name, sizeof t.name, "%s", "BLUEGLOW.RAW");
        return t;
    }();
    return texture;
}

bool conditionHolds(const char* condition) {
    return gEventList.testCondition(condition) != 0; // empty and "none" are false
}

} // namespace

// Stand, walk, back up and run obey the controls; he never stands on a floor to do so.
const SCompanionTraits kVizierTraits = {"vizier.dfm",
                                        0,
                                        1,
                                        3,
                                        2,
                                        -1,
                                        -1,
                                        -1,
                                        -1,
                                        -1,
                                        0,
                                        companionStates({0, 1, 2, 3}),
                                        0.0f,
                                        eCompanionAIBasic,
                                        1,
                                        kVizierExtraBones,
                                        gVizierBones};

float CVizier::spinAngle = 0.0f;

CKeyFramedModelInstance& CVizier::shell() {
    static CKeyFramedModelInstance instance = [] {
        CKeyFramedModelInstance i;
        i.setModelName("viziershell.kfm");
        return i;
    }();
    return instance;
}

CVizier::CVizier() {
    modelInstance.setModelName(kVizierTraits.modelName);
    drawSecondPass = 1;
    shell();
}

const SCompanionTraits& CVizier::traits() const {
    return kVizierTraits;
}

// bone() is asked only when a model is loaded. The summoner is dropped here, while summoned keeps
// its value.
void CVizier::setup() {
    setupFrame();
    if (hasModel()) gestureBranchRoot = bone(kSpine1);
    summoner = nullptr;
    shell().preCache();
}

// Version 1 data holds only the CHero part, so the two events stay "none" and summoned stays 0.
void CVizier::archive() {
    CHero::archive();
    if (loadedVersion >= 2) {
        propString(summonEvent, sizeof summonEvent, "summonEvent");
        propString(goAwayEvent, sizeof goAwayEvent, "goAwayEvent");
        propInt(&summoned, "summoned");
    }
}

// While absent under control type 2 he skips the whole frame. While absent under any other control
// type his common update, immunity and motion still advance, but controls, gravity, animation and
// smoke do not run.
void CVizier::process(float dt) {
    if (!summoned && conditionHolds(summonEvent)) {
        summoned = 1;
        shellVisible = 1;
        askState(kAppearing);
    }
    if (summoned && conditionHolds(goAwayEvent)) askState(kVanishing);
    if (!summoned && controlType == 2) return;
    if (!updateCommon(dt)) return;
    if (controlType == 2) followSummoner();
    setTurnRate(dt);
    countImmunity(dt);
    advanceMotion(dt);
    if (!summoned) return;
    if (!scriptWalk(dt, false)) vizierControls();
    // Cleared after the controls and before gravity and applyMotion, so the movement carried by
    // his walking motions does not shift him.
    modelInstance.rootMotion = CVector(0, 0, 0);
    pendingMove = CVector(0, 0, 0);
    applyGravity(dt);
    applyPendingTurn();
    if (hasModel() && modelInstance.getMotionList()) modelInstance.applyMotion();
    applyHeadLook();
    animate(dt);
    // Two puffs per call whatever dt is, so a higher frame rate gives denser smoke.
    for (int i = 0; i < 2; ++i) {
        const float x = randomFloat(-2.0f, 2.0f);
        const float z = randomFloat(-2.0f, 2.0f);
        spawnSmoke(position + CVector(x, 2.0f, z), 2.0f, nullptr, 0xFFFF);
    }
    spinAngle += dt;
}

CVector CVizier::handWorld(int which) const {
    return localToWorld(getXFormTranslation(modelInstance.boneMatrices[bone(which)]));
}

// Later tests override earlier ones: forward with run asks for state 3, adding back makes it 2,
// and adding fire makes it 4. Outside states 0 to 3 the flag is not read, so a fire request waits
// until he is back in one of them.
void CVizier::vizierControls() {
    const int current = currentState();
    if (current >= 0 && current <= 3) {
        int wanted = 0;
        if (controls.forward) wanted = controls.run ? 3 : 1;
        if (controls.back) wanted = 2;
        if (controls.fire) {
            attackStarted = 1;
            wanted = kAttackState;
            // Consumed here so that one request gives one attack. Until then isReady answers 0.
            controls.fire = 0;
        }
        pendingTurn = controls.turn * turnStep;
        if (wanted != current) askState(wanted);
    } else if (current == kAttackState) {
        layTrails();
    }
}

void CVizier::layTrails() {
    if (!hasModel()) return;
    const CVector left = handWorld(eBoneLHand);
    const CVector right = handWorld(eBoneRHand);
    // On the first frame of an attack the stored points still belong to the previous one, and a
    // line from them would streak across the scene. That frame only records the hands.
    if (!attackStarted) {
        spawnTrailLine(left, leftTrailPoint, 2.0f, 0.5f, 0.5f, &blueGlow());
        spawnTrailLine(right, rightTrailPoint, 2.0f, 0.5f, 0.5f, &blueGlow());
    }
    leftTrailPoint = left;
    rightTrailPoint = right;
    attackStarted = 0;
}

void CVizier::followSummoner() {
    CVantorActor* leader = summoner.get();
    if (!leader) return;
    setPositionAndOrient(leader->localToWorld(CVector(0, 0, -kVizierBehind)), leader->orient);
    CCharacter* character = asCharacter(leader);
    // Death state 2 ends the service. State 1 is enough to refuse a new summon but does not break
    // one under way.
    if (character && character->getDeathState() == 2) dismiss(leader);
}

void CVizier::summon(CVantorActor* actor) {
    // Having any summoner, this actor or another, makes the call do nothing, so repeated calls
    // while the weapon is drawn do not restart his appearance.
    if (!actor || actor == summoner.get() || summoner.get()) return;
    if (CCharacter* character = asCharacter(actor); character && character->getDeathState() >= 1) return;
    summoner = actor;
    setPositionAndOrient(actor->localToWorld(CVector(0, 0, -kVizierBehind)), actor->orient);
    // Clears leftover input, such as an unused fire flag, which would otherwise start an attack
    // once he has appeared.
    controls = SPlayerControls{};
    askState(kAppearing);
    summoned = 1;
    shellVisible = 0;
}

// summoned stays 1 here so that process and drawing carry on through the vanishing motion;
// handleSignal clears it at the end. With summoner already null, he no longer follows and can fade
// where he is.
void CVizier::dismiss(CVantorActor* actor) {
    if (!summoner.get() || actor != summoner.get()) return;
    askState(kVanishing);
    summoner = nullptr;
}

void CVizier::handleSignal(int signal) {
    if (signal == kStrikeSignal) {
        attack();
    } else if (signal == kVanishedSignal) {
        summoned = 0;
        shellVisible = 0;
        summoner = nullptr;
    }
}

void CVizier::attack() {
    float distance = 0.0f;
    CVantorActor* target = findAimTarget(&distance);
    if (!target || distance >= kAttackReach) return;
    const CVector local = worldToLocal(target->position);
    // Zero is straight ahead along local z. A target at local x 1, z 5 lies about 11 degrees off
    // and is struck from the hands; one at x 5, z 1 lies about 79 degrees off, beyond the 45
    // degree limit, and gets a bolt and crater at its own position.
    const float angle = wrapAngle(std::atan2(local.x, local.z));
    if (angle < -kPi / 4 || angle > kPi / 4) {
        spawnLightningBolt(target->position, 16.0f, 1, 0.0f);
        spawnCrater(target->position, 4.0f);
    } else {
        CVector points[kMaxTargetPoints];
        // The lower bound keeps the remainder below from dividing by zero, and the upper bound
        // keeps the index inside the array.
        const int count = std::clamp(target->getTargetPoints(points), 1, kMaxTargetPoints);
        const CVector a = target->localToWorld(points[randomInt(0, 32767) % count]);
        const CVector b = target->localToWorld(points[randomInt(0, 32767) % count]);
        if (hasModel()) {
            spawnLightningBoltFrom(handWorld(eBoneLHand), a, 1, 0.5f, 4.0f);
            spawnLightningBoltFrom(handWorld(eBoneRHand), b, 1, 0.5f, 4.0f);
        }
        playSfx("vizier-attack.wav");
    }
    SDamageInfo damage;
    damage.amount = kVizierStrike;
    damage.kind = kElectrocution;
    damage.attacker = this;
    // With a summoner, the hit names him as the carrier behind it; a Vizier called by a mission
    // event names himself.
    damage.attackerCarrier = summoner.get() ? summoner.get() : this;
    // Targets that are not characters get the lightning but no damage.
    if (CCharacter* character = asCharacter(target)) {
        character->takeHit(&damage);
        character->electrocuteTimer = kShockSeconds;
    }
}

// Writes zero into the caller's own record, then lets the base handle the hit, so he loses nothing
// but a hit still goes through the usual path.
int CVizier::takeHit(SDamageInfo* damage) {
    if (invulnerableFlag) return 0;
    damage->amount = 0.0f;
    return CCharacter::takeHit(damage);
}

// At frame 10 of 40, appearing gives 65000 * 10 / 40 = 16250 and vanishing gives 65000 * 30 / 40 =
// 48750. A negative state returns before the current motion is read, and a motion without frames
// returns before the division.
int CVizier::fadeShade() const {
    const int state = currentState();
    if (state < 0) return kVizierFullShade;
    const float frames = static_cast<float>(modelInstance.getCurrentMotion()->frameCount);
    const float frame = modelInstance.curFrameNumber;
    if (frames <= 0.0f) return kVizierFullShade;
    if (state == 5 || state == kAppearing) return static_cast<int>(kVizierFullShade * frame / frames);
    if (state == kVanishing) return static_cast<int>(kVizierFullShade * (frames - frame) / frames);
    return kVizierFullShade;
}

// The result tells only whether the body's box was visible; the shell is drawn without that test
// and does not count.
int CVizier::renderSecondPass() {
    if (!summoned && controlType == 2) return 0;
    const int shade = fadeShade();
    if (shellVisible) {
        // Two thirds of the body's shade, so at full strength 65000 becomes 43333 and the shell
        // fades along with him.
        gRenderer->setShade(shade * 2 / 3);
        gRenderer->setObjectPosition(position.x, position.y, position.z);
        gRenderer->pushTransform(0.0f, spinAngle, 0.0f, nullptr);
        shell().draw(0.0f, kShellFlags);
        gRenderer->popTransform();
    }
    pushTransform();
    int visible = 0;
    if (getLocalBox().isVisible(false)) {
        visible = 1;
        gRenderer->setAdditive(1);
        gRenderer->setShade(shade);
        gRenderer->beginCapture(1);
        if (hasModel())
            modelInstance.render(-1, kBodyFlags, 1, 0); // lit: the flags colour each vertex by its own light
        gRenderer->endCapture();
        if ((gShowMotionInfo || gGameState->characterDebug) && hasModel() && modelInstance.getMotionList())
            modelInstance.drawDebugInfo(this);
        gRenderer->setAdditive(0);
    }
    popTransform();
    return visible;
}

CVizierWeapon::CVizierWeapon() {
    weaponKind = kVizierWeaponKind;
    laserColour[0] = -1; // no sight
}

void CVizierWeapon::setup() {
    CWeapon::setup();
    loadDeformableModel("vizier.dfm");
}

// Tries the remembered Vizier, then the set's actors, then creates one. A new one is named and set
// up before he joins the mission. Null is returned only when creation fails.
CVizier* CVizierWeapon::findVizier() {
    if (vizier) return vizier;
    if (gSet) {
        const SSetActorList& list = gSet->setActors;
        for (int i = 0; i < list.count && !vizier; ++i)
            if (list.actors[i] && isActorOfTypeHash(list.actors[i], CVizier::actorType.hash))
                vizier = static_cast<CVizier*>(list.actors[i]);
    }
    if (vizier) return vizier;
    CVantorActor* made = createActor("CVizier");
    if (!made) return nullptr;
    vizier = static_cast<CVizier*>(made);
    gMissionActors->makeUniqueActorName(vizier);
    vizier->setup();
    gMissionActors->addActor(vizier);
    vizier->setPositionAndOrient(position, orient);
    return vizier;
}

void CVizierWeapon::process(float dt) {
    findVizier();
    CWeapon::process(dt);
}

// The base runs first because weaponState is read afterwards. Leaving the drawn state uses the
// remembered Vizier directly, so putting the weapon away never creates one, and dismiss ignores a
// carrier he does not serve.
void CVizierWeapon::setWeaponState(int state) {
    CWeapon::setWeaponState(state);
    CVantorActor* carrier = getCarrier();
    if (weaponState == 2) {
        if (!carrier) FATAL("CVizierWeapon::setWeaponState - I'm drawn, but nobody's carrying me??");
        if (CVizier* v = findVizier()) v->summon(carrier);
    } else if (vizier) {
        vizier->dismiss(carrier);
    }
}

// Returns 1 once the request is stored; the strike itself comes later, from his own process and
// attack motion.
int CVizierWeapon::fire() {
    CVizier* v = findVizier();
    if (!v) return 0;
    v->controls.fire = 1;
    return 1;
}

int CVizierWeapon::isReady() {
    CVizier* v = findVizier();
    if (!v || v->controls.fire) return 0;
    const int state = v->currentState();
    return state >= 0 && state <= 3 ? 1 : 0;
}
