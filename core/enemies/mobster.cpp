#include "core/enemies/mobster.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/enemies/monster_kit.h"
#include "core/game/game.h"
#include "core/items/shotgun.h"
#include "core/items/tommy_gun.h"
#include "core/math/random.h"
#include "core/math/xform.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "core/sound/sound.h"

#include <cstdio>

IMPLEMENT_ACTOR_TYPE(CMobster, CEnemy, 7)

namespace {

constexpr float kHalfPi = 1.5707963f;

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

} // namespace

int CMobster::bones[kMobsterBones] = {};
int CMobster::tauntLines[3] = {};

CMobster::CMobster() : voiceLetter(static_cast<char>('b' + randomInt(0, 3))) {
    modelInstance.setModelName("mobster1.dfm");
    floorProbe = 0.6f;
    radius = 0.9f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    victimHeight = 40.0f;
    sensePaths = 0;
}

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
    if (ourPost.get()) sensePaths = 1;
}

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

int CMobster::getTargetPoints(CVector* out) {
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    int count = 0;
    out[count++] = modelInstance.getBonePosition(bones[bHead]);
    if (partOn(eWaist)) out[count++] = modelInstance.getBonePosition(bones[bSpine]);
    if (partOn(eTorso)) out[count++] = modelInstance.getBonePosition(bones[bSpine2]);
    return count;
}

CXForm CMobster::getCarryObjToBodyXForm(int hand) {
    if (hand < 0 || hand >= kCharacterHands || hands[hand].bone < 0) return CEnemy::getCarryObjToBodyXForm(0);
    CXForm attach;
    if (hand == 0)
        attach = attachXForm({-0.248f, -0.14f, -0.175f}, {-0.456f, -1.468f, -1.709f});
    else if (isActorOfTypeHash(hands[1].actor.get(), CElephantGun::actorType.hash))
        attach = attachXForm({0.378f, -0.1f, 0.309f}, {-0.252f, 1.588f, 1.494f});
    else
        attach = attachXForm({0.228082f, -0.13793f, -0.112196f}, {-0.278997f, 1.58477f, 1.55012f});
    return multiplyXForm(attach, modelInstance.boneMatrices[hands[hand].bone]);
}

void CMobster::startBurst() {
    if (burstTimer != 0.0f) return;
    burstTimer = randomFloat(0.5f, 1.0f);
    monster_kit::wantState(this, hands[0].actor.get() ? 6 : 2);
}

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
        if (kind == 1 && line == 6 && !gGame.foulLanguageFlag) continue;
        std::snprintf(sfx, sizeof sfx, "mobster-cheese-%c-%c-%d.wav", voiceLetter, 'a' + kind - 1, line);
        // The sound layer answers -1 for a file it does not list: any length but a positive one is missing.
        length = gSound.getSfxLength(sfx);
        if (!(length > 0.0)) line = 0;
    }
    if (!(length > 0.0)) return;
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

void CMobster::dismember(SDamageInfo* damage) {
    const int cuttable[] = {parts[eLArm],  parts[eL4Arm], parts[eRArm],
                            parts[eR4Arm], parts[eHead],  parts[eTorso]};
    if (damage->factor > 0.0f && damage->source == -1) damage->source = cuttable[randomInt(0, 5)];
    if (damage->source == parts[eTorso]) {
        const float pick = randomUnit();
        if (pick < 0.333f)
            damage->source = parts[eLArm];
        else if (pick < 0.666f)
            damage->source = parts[eRArm];
    }
    const monster_kit::SLimb limbs[] = {
        {parts[eLArm], 1.0f, {parts[eL4Arm], -1}, {-1, -1, -1, -1, -1}},
        {parts[eL4Arm], 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}},
        {parts[eRArm], 1.0f, {parts[eR4Arm], -1}, {-1, -1, -1, -1, -1}},
        {parts[eR4Arm], 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}},
        {parts[eHead], 0.05f, {-1, -1}, {-1, -1, -1, -1, -1}},
        {parts[eTorso],
         0.06f,
         {-1, -1},
         {parts[eRArm], parts[eR4Arm], parts[eLArm], parts[eL4Arm], parts[eHead]}}};
    const int cut = monster_kit::limbLoss(this, damage, limbs, 6, parts[eHead]);
    if (cut >= 0) {
        if (cut == parts[eTorso] || cut == parts[eRArm] || cut == parts[eR4Arm]) releaseHand(1, nullptr);
        if (cut != parts[eHead]) releaseHand(0, nullptr);
    }
    if (damage->source == parts[eHead])
        damage->amount *= 2.5f;
    else if (damage->source != parts[eWaist] && damage->source != parts[eTorso])
        damage->amount *= 0.5f;
}

int CMobster::takeHit(SDamageInfo* damage) {
    monster_kit::stopSound(screamSound);
    monster_kit::stopSound(tauntSound);
    if (hasModel()) {
        dismember(damage);
        if (!partOn(eL4Arm) && !partOn(eR4Arm)) damage->amount = 9999.9f;
    }
    hitPoints -= damage->amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        const int state = monster_kit::currentState(this);
        if (state != 4 && state != 5) {
            monster_kit::wantState(this, 4);
            releaseHand(1, nullptr);
        }
        if (!deathSoundPlayed) {
            deathSoundPlayed = 1;
            monster_kit::stopSound(hitSound);
            hitSound = playSfx("mobster-die-?.wav");
        }
    } else {
        const bool byTommyGun = isActorOfTypeHash(damage->attacker.get(), CTommyGun::actorType.hash);
        if (!byTommyGun || randomUnit() < 0.5f) monster_kit::wantState(this, 3);
        if (!gSound.isSfxPlaying(hitSound)) hitSound = playSfx("mobster-hit-?.wav");
    }
    return CEnemy::takeHit(damage);
}
