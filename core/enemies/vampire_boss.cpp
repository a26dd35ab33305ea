/*
 * Runs a boss whose form field decides each frame which of three updates he gets: human, bat or
 * turning. process checks the way points, does the common update and hands the frame over; the two
 * startMorph methods set form, and processTurning then carries morphT to its end and settles the
 * new form. Hit points link the forms: a bat worn below 25 flees and turns human, and a man healed
 * above 50 turns back into a bat. Summonings and the final burst are started by signals from the
 * human body's motions.
 */
#include "core/enemies/vampire_boss.h"

#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/actor/inventory.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/actor/weapon.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/character/hero.h"
#include "core/enemies/monster_kit.h"
#include "core/enemies/tvbat.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/items/drip.h"
#include "core/items/emitter.h"
#include "core/math/random.h"
#include "core/math/xform.h"
#include "core/model/motion_controller.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/2d/display_list.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

IMPLEMENT_ACTOR_TYPE(CVampireBoss, CEnemy, 4)

namespace kit = monster_kit;

namespace {

constexpr float kPi = 3.14159265f;
// Upper bound on advance calls per body and frame, so that a motion that keeps returning signals
// without using up time cannot hang the loops.
constexpr int kMaxMotionPasses = 16;
constexpr int32_t kStandardMode = RM_TEXTURE | RM_GOURAUD | RM_Z_TEST | RM_Z_WRITE;

float horizontal(const CVector& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

float squared(const CVector& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// Gives -1 while no motion is loaded or playing. That equals none of the states tested here, so
// the == tests fail and the != 2 tests pass.
int motionStateOf(const CDeformableModelInstance& body) {
    if (!body.getMotionList() || !body.getCurrentMotion()) return -1;
    return body.getCurrentMotion()->state;
}

// Whether the actor is on the mission's actor list.
bool inMission(const CVantorActor* actor) {
    for (const CVantorActor* a = gMissionActors->firstActor; a; a = a->nextInMission)
        if (a == actor) return true;
    return false;
}

} // namespace

CVampireBoss::CVampireBoss() {
    modelInstance.setModelName("nosfer.dfm");
    batModel.setModelName("batboss.dfm");
    floorProbe = 2.0f;
    radius = 3.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    burnable = 0;
}

CVampireBoss::~CVampireBoss() {
    kit::stopSound(hurtSound);
}

void CVampireBoss::setup() {
    CEnemy::setup();
    if (hasModel()) modelInstance.preCache();
    batModel.preCache();
    wingCloth.load("batwing.cth");
    wingCloth.attach(position, orient, &batModel);
    capeCloth.load("noscape.cth");
    capeCloth.attach(position, orient, &modelInstance);
    skirtCloth.load("nosskirt.cth");
    skirtCloth.attach(position, orient, &modelInstance);
    // The morph takes its shapes from the posed instances, so both bodies are put in their rest
    // pose first; applyMotion further down brings the motion pose back once the morph is ready.
    modelInstance.resetPose();
    modelInstance.updatePose();
    batModel.resetPose();
    batModel.updatePose();
    morph.setModelFromInstance(0, &modelInstance);
    morph.setModelFromInstance(1, &batModel);
    // Each cloth twice, the second time with its triangles turned round, so both sides show.
    for (int flip = 0; flip < 2; ++flip) {
        gMorphFlipWinding = flip;
        morph.addClothModel(0, &capeCloth);
        morph.addClothModel(0, &skirtCloth);
        morph.addClothModel(1, &wingCloth);
    }
    gMorphFlipWinding = 0;
    morph.getReady();
    modelInstance.applyMotion();
    batModel.applyMotion();
    drawSecondPass = 1;
    if (hasModel()) {
        // Hand 0 is no hand but a chest bone: whatever pickupObjectNow puts there sticks in his
        // chest, placed by getCarryObjToBodyXForm.
        hands[0].bone = modelInstance.getSkeleton()->findBone("Bip01 Spine2", 1);
        hands[0].part = 0;
    }
    hurtSound = 0;
}

void CVampireBoss::archive() {
    CEnemy::archive();
    // Each block is tested against the version of the data, so version 3 brings the way points but
    // leaves form and morphT as they were.
    const int v = loadedVersion;
    if (v >= 2) {
        propBodyMotionState(&modelInstance, "human model motion state");
        propBodyMotionState(&batModel, "bat model motion state");
    }
    if (v >= 3) {
        propActorRef(&wayPoint[0], "wayPoint0");
        propActorRef(&wayPoint[1], "wayPoint1");
        propActorRef(&wayPoint[2], "wayPoint2");
        propActorRef(&wayPoint[3], "wayPoint3");
    }
    if (v >= 4) {
        propInt(&form, "form");
        propFloat(&morphT, "morphT");
    }
}

int CVampireBoss::getTargetPoints(CVector* out) {
    const CBoundingBox3D box = getLocalBox();
    out[0] = localToWorld((box.min + box.max) * 0.5f);
    return 1;
}

CollisionType CVampireBoss::getCollisionInfo(SCollisionInfo* info) {
    if (info->rayType == 2) return eCollisionNone;
    if (form == 2 && (info->rayType == 1 || info->rayType == 3)) {
        info->deformableModelInstancePtr = &batModel;
        return eCollisionBox;
    }
    return CEnemy::getCollisionInfo(info);
}

CXForm CVampireBoss::getCarryObjToBodyXForm(int hand) {
    CXForm carry;
    xformFromAngles(carry, CVector(0.0f, 0.128f, 4.14f), CVector(0.0f, 3.14f, 0.0f));
    return multiplyXForm(carry, modelInstance.boneMatrices[hands[hand].bone]);
}

int CVampireBoss::render() {
    if (gRenderer->getViewIndex() == 0) renderedThisFrame = 0;
    if (drawnIntoBackground) return 0;
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) {
        renderedThisFrame = 1;
        if (form == 0) {
            modelInstance.render(-1, kStandardMode, 1, 0);
            capeCloth.render(&modelInstance);
            skirtCloth.render(&modelInstance);
        } else if (form == 2) {
            batModel.render(-1, kStandardMode, 1, 0);
            wingCloth.render(&batModel);
        } else {
            morph.animateFromInstance(0, 0, &modelInstance);
            morph.animateFromKeyFramedModel(0, 1, &capeCloth, 0);
            morph.animateFromKeyFramedModel(0, 2, &capeCloth, 0);
            morph.animateFromKeyFramedModel(0, 3, &skirtCloth, 0);
            morph.animateFromKeyFramedModel(0, 4, &skirtCloth, 0);
            morph.animateFromInstance(1, 0, &batModel);
            morph.animateFromKeyFramedModel(1, 1, &wingCloth, 0);
            morph.animateFromKeyFramedModel(1, 2, &wingCloth, 0);
            morph.render(morphT);
        }
        drawStakes();
    }
    popTransform();
    if (!gRenderer->isShadowMode() && gShowMotionInfo && hasModel() && modelInstance.getMotionList())
        modelInstance.drawDebugInfo(this);
    return visible;
}

void CVampireBoss::process(float dt) {
    // The refs are checked every frame, even as a bat, because processHuman passes the chosen one
    // on without a test of its own.
    for (int i = 0; i < kWayPoints; ++i)
        if (!wayPoint[i].get()) FATAL("CVampireBoss::process - Need 4 waypoints");
    if (!updateCommon(dt)) return;
    if (form == 0)
        processHuman(dt);
    else if (form == 2)
        processBat(dt);
    else
        processTurning(dt);
    // A maximum of 0 gives an empty bar instead of a division by zero.
    if (motionStateOf(modelInstance) != 2 && !gGameState->letterboxMode)
        gGameState->showHealthBar(descriptiveName, maxHitPoints != 0.0f ? hitPoints / maxHitPoints : 0.0f,
                                  0.5f);
}

void CVampireBoss::advanceBatModel(float dt) {
    float remaining = dt;
    for (int pass = 0; pass < kMaxMotionPasses && remaining > 0.0f && batModel.getMotionList(); ++pass) {
        const int signal = batModel.advance(&remaining);
        if (signal == 101) {
            // The number after the @ follows the bat's share in the blend: 1.0 at morphT 0.4, 2.5
            // for the full bat. At a share of 0 nothing is played.
            const float w = form == 2 ? 1.0f : (form == 1 || form == 3 ? morphT : 0.0f);
            if (w != 0.0f) {
                char sfx[48];
                std::snprintf(sfx, sizeof sfx, "wing?.wav @%f", w * 2.5f);
                playSfx(sfx);
            }
        } else if (signal == 102 || signal == 103) {
            playSfx("wing?.wav @1.5 *1.2");
        }
    }
}

// The human body's box grown by the two corners of the bat's.
void CVampireBoss::growBoxByBat() {
    modelBox = modelInstance.getBoundingBox();
    const CBoundingBox3D bat = batModel.getBoundingBox();
    modelBox.addPoint(bat.min);
    modelBox.addPoint(bat.max);
}

void CVampireBoss::processTurning(float dt) {
    const bool ground = floorHeight != kNoFloor;
    if (form == 1) {
        morphT += dt / kMorphSeconds;
        if (morphT >= 1.0f) {
            // morphT is left at exactly 1 here and exactly 0 below, because the next startMorph
            // call does not set it and counts on starting from that end.
            morphT = 1.0f;
            form = 2;
            gEventList.runScript("morphCompleted");
        }
    } else {
        const float s = dt / kMorphSeconds;
        // Dividing by the value from before the step makes the descent even: from 10 units up with
        // s = 0.01, the first step covers 0.01/1.0 of 10 and the second 0.01/0.99 of the remaining
        // 9.9, 0.1 units each.
        const float before = morphT;
        morphT -= s;
        if (morphT <= 0.0f) {
            form = 0;
            gEventList.runScript("backToHuman");
            morphT = 0.0f;
            if (ground) position.y = floorHeight;
        } else if (ground && before > 0.0f) {
            // Down toward the floor by the share of the morph this step takes: he lands as it ends.
            position.y += (floorHeight - position.y) * (s / before);
        }
    }
    advanceBatModel(dt);
    batModel.applyMotion();
    wingCloth.update(position, orient, dt, floorHeight, &batModel);
    // The human body's signals are thrown away here, so no summoning or burst can start in the
    // middle of a morph.
    float remaining = dt;
    for (int pass = 0; pass < kMaxMotionPasses && remaining > 0.0f && modelInstance.getMotionList(); ++pass)
        modelInstance.advance(&remaining);
    modelInstance.applyMotion();
    capeCloth.update(position, orient, dt, floorHeight, &modelInstance);
    skirtCloth.update(position, orient, dt, floorHeight, &modelInstance);
    growBoxByBat();
    // Rises 1 unit per second, about 5 over the morph. Form 2 is included because the morph may
    // have ended earlier in this very call.
    if (form == 1 || form == 2) position.y += dt;
}

void CVampireBoss::turnTowardHero(float rate) {
    CVantorActor* hero = localHero();
    if (!hero) return;
    const CVector d = hero->position - position;
    // The error is wrapped so that he turns the short way round, and the clamp stops him exactly
    // on the hero once less than rate is left. The turn is only stored; applyPendingTurn carries
    // it out later in processHuman.
    const float error = wrapAngle(std::atan2(d.x, d.z) - orient.y);
    pendingTurn = std::clamp(error, -rate, rate);
}

void CVampireBoss::processHuman(float dt) {
    modelInstance.rootMotion = CVector(0, 0, 0);
    float remaining = dt;
    for (int pass = 0; pass < kMaxMotionPasses && remaining > 0.0f && modelInstance.getMotionList(); ++pass) {
        switch (modelInstance.advance(&remaining)) {
        case 1:
            dropRocks();
            break;
        case 2:
            throwRocks();
            break;
        case 3:
            summonBats();
            break;
        case 666:
            burst();
            break;
        default:
            break;
        }
    }
    refreshModelBox();
    const int state = motionStateOf(modelInstance);
    if (state == 0) {
        const float rate = kPi * dt;
        turnStep = rate;
        if (!gGameState->letterboxMode) {
            moveStep = 10.0f * dt;
            followActor(wayPoint[destWayPoint].get(), 0.2f, 999999.0f, &followStatus);
            // While followStatus is 1 or 2 he neither heals nor counts down, and the timer is held
            // at 3 s, so the wait for a summoning starts from there.
            if (followStatus == 1 || followStatus == 2) {
                actionTimer = 3.0f;
            } else {
                // The full maximum would take 120 s. With a maximum of 120 he gains 1 point per
                // second and needs about 25 s to get from 24.999 past 50, where he turns into a
                // bat.
                hitPoints += maxHitPoints * dt / 120.0f;
                if (hitPoints > 50.0f) {
                    startMorphToBat();
                } else if (isHeroNearPoint(position, 12.0f)) {
                    chooseDestWayPoint();
                } else {
                    turnTowardHero(rate);
                    actionTimer -= dt;
                    if (actionTimer <= 0.0f) {
                        actionTimer = 0.0f;
                        // The timer stays at 0, so the request is repeated each frame until his
                        // state leaves 0; the summoning itself then sets it to 1.0.
                        kit::wantState(this, randomInt(4, 6));
                    }
                }
            }
        } else {
            actionTimer = 3.0f;
            if (gEventList.testCondition("morphToBat"))
                startMorphToBat();
            else
                turnTowardHero(rate);
        }
    } else if (state == 2) {
        if (gEventList.testCondition("flyout")) kit::wantState(this, 0);
    }
    // state was read before this frame's requests, so a change into or out of state 2 holds him
    // still for this frame too. The -3 draws him down by 3 units per second.
    if (!gGameState->letterboxMode && motionStateOf(modelInstance) != 2 && state != 2)
        moveWithCollision(pendingMove + modelInstance.rootMotion + CVector(0, -3.0f * dt, 0));
    pendingMove = CVector(0, 0, 0);
    modelInstance.rootMotion = CVector(0, 0, 0);
    applyPendingTurn();
    kit::poseAndAnimate(this, dt);
    capeCloth.update(position, orient, dt, floorHeight, &modelInstance);
    skirtCloth.update(position, orient, dt, floorHeight, &modelInstance);
}

void CVampireBoss::processBat(float dt) {
    advanceBatModel(dt);
    batModel.applyMotion();
    wingCloth.update(position, orient, dt, floorHeight, &batModel);
    if (hitPoints < 25.0f) {
        // takeHit stops at the same 24.999, just under the 25 tested here, so a worn-down bat
        // passes this test every frame; the batState check lets the flight start only once.
        hitPoints = 24.999f;
        if (batState != 2 && batState != 3) {
            chooseDestWayPoint();
            batState = 2;
            fleeTimer = 5.0f;
        }
    }
    CVantorActor* hero = localHero();
    CVector goal = hero ? hero->position : position;
    if ((batState == 0 || batState == 1) && hero) {
        const CVector d = position - hero->position;
        const float h = horizontal(d);
        // Within 5 units sideways the run is over. The bite also needs him less than 10 above the
        // hero, and being below the hero passes too.
        if (h < 5.0f) {
            batState = 1;
            if (d.y < 10.0f) {
                SDamageInfo bite;
                bite.amount = 10.0f;
                bite.attacker = this;
                bite.attackerCarrier = this;
                if (CCharacter* bitten = asCharacter(hero)) bitten->takeHit(&bite);
            }
        }
        // Beyond 40 units a new run begins with 5 s on the clock and one swoop to spend. The gap
        // between 5 and 40 keeps him from flipping between the two states at one distance.
        if (h > 40.0f) {
            actionTimer = 5.0f;
            swoopDone = 0;
            batState = 0;
        }
        if (batState == 0) {
            actionTimer -= dt;
            if (actionTimer < 0.0f) {
                actionTimer = 0.0f;
                batState = 1;
            }
        }
        if (motionStateOf(batModel) == 0 && batState == 0 && h < 24.0f && !swoopDone) {
            swoopDone = 1;
            if (batModel.getMotionList()) batModel.setDesiredState(randomInt(1, 2), 1);
        }
    }
    if (batState == 2) {
        fleeTimer -= dt;
        // The first leg takes the way point with the mirrored index, 0 with 3 and 1 with 2, so the
        // two legs never share an index. Once he is within 6 units or the 5 s are up, the second
        // leg starts in the same frame with a fresh 5 s.
        CVantorActor* first = wayPoint[3 - destWayPoint].get();
        if (first) goal = first->position;
        if (fleeTimer <= 0.0f || horizontal(goal - position) < 6.0f) {
            fleeTimer = 5.0f;
            batState = 3;
        }
    }
    if (batState == 3) {
        CVantorActor* chosen = wayPoint[destWayPoint].get();
        if (chosen) goal = chosen->position;
        fleeTimer -= dt;
        if (fleeTimer <= 0.0f || horizontal(goal - position) < 4.0f) startMorphToHuman();
    }
    // Flight: toward the goal 4.0 above it (away from it while pulling away).
    goal.y += 4.0f;
    const CVector d = goal - position;
    const float g = horizontal(d);
    float wantHeading = std::atan2(d.x, d.z);
    float wantPitch = -std::atan2(d.y, g);
    if (batState == 1) {
        wantHeading = -wantHeading;
        wantPitch = -wantPitch;
    }
    const float error = wrapAngle(wantHeading - orient.y);
    const float step = error * dt * 1.2f;
    // Closes the error at a rate of 1.2 per second: 1.0 rad off with dt 0.05, he turns by 0.06.
    // From a dt of about 0.83 s the step would pass the wanted heading, so it is set outright.
    orient.y = std::fabs(step) >= std::fabs(error) ? wantHeading : orient.y + step;
    orient.x += wrapAngle(wantPitch - orient.x) * dt * 1.2f;
    orient.x = std::clamp(orient.x, -kPi / 8.0f, kPi / 8.0f);
    const CVector facing(std::sin(orient.y) * std::cos(orient.x), -std::sin(orient.x),
                         std::cos(orient.y) * std::cos(orient.x));
    position = position + facing * (20.0f * dt);
    // goal already holds the extra 4 units, so dives level out there. Unlike in processHuman,
    // position is written directly, with no collision move.
    if (position.y < goal.y) position.y = goal.y;
    orient = CVector(wrapAngle(orient.x), wrapAngle(orient.y), wrapAngle(orient.z));
    updateOrientation();
    modelBox = batModel.getBoundingBox();
}

void CVampireBoss::chooseDestWayPoint() {
    CVantorActor* hero = localHero();
    // Lower than any sum of squares, so the first way point always beats it. With him at x = 0 and
    // the hero at x = 10, a point at -20 scores 400 + 900 = 1300 and one at 20 only 400 + 100 =
    // 500.
    float best = -8675309.0f;
    destWayPoint = 0;
    for (int i = 0; i < kWayPoints; ++i) {
        CVantorActor* point = wayPoint[i].get();
        if (!point) FATAL("CVampireBoss::chooseDestWayPoint - wayPoint[%d] == NULL", i);
        float sum = squared(point->position - position);
        if (hero) sum += squared(point->position - hero->position);
        if (sum > best) {
            best = sum;
            destWayPoint = i;
        }
    }
}

void CVampireBoss::startMorphToBat() {
    form = 1;
    batState = 1;
    actionTimer = 2.0f;
    playSfx("voicubat.wav");
}

void CVampireBoss::startMorphToHuman() {
    form = 3;
    // processBat does not advance the human body, so it enters the morph afresh with "float", and
    // followStatus 0 drops the result of the last walk. destWayPoint is kept: as a man he makes
    // for the point he fled to.
    if (modelInstance.getMotionList()) modelInstance.setMotionByName("float", 0.0f);
    followStatus = 0;
    playSfx("voicuhuman.wav");
}

void CVampireBoss::dropRocks() {
    playSfx("voicusummon.wav");
    for (int i = 0; i < gSet->setActors.count; ++i) {
        auto* drip = static_cast<CDrip*>(asActorOfType(gSet->setActors.actors[i], CDrip::actorType.hash));
        if (drip && drip->type == 2 && randomChance(0.5f)) CDrip::dropNow(drip);
    }
    actionTimer = 1.0f;
}

void CVampireBoss::throwRocks() {
    playSfx("voicusummon.wav");
    for (int i = 0; i < gSet->setActors.count; ++i) {
        auto* emitter =
            static_cast<CEmitter*>(asActorOfType(gSet->setActors.actors[i], CEmitter::actorType.hash));
        if (emitter && emitter->emitterType == 2 && localHero()) CEmitter::throwRockAtHero(emitter);
    }
    actionTimer = 1.0f;
}

void CVampireBoss::summonBats() {
    playSfx("voicusummon.wav");
    for (int i = 0; i < gSet->setActors.count; ++i) {
        auto* bat = static_cast<CTVBat*>(asActorOfType(gSet->setActors.actors[i], CTVBat::actorType.hash));
        if (bat && bat->followOrders) bat->attackHero();
    }
    actionTimer = 1.0f;
}

void CVampireBoss::burst() {
    releaseHand(0, nullptr);
    const CVector direction = localToWorldDir(CVector(0, 20.0f, 20.0f));
    explodeIntoParts(&direction, -1.0f, 0);
    for (int i = 0; i < gSet->enemies.count; ++i) {
        auto* bat = static_cast<CTVBat*>(asActorOfType(gSet->enemies.actors[i], CTVBat::actorType.hash));
        if (!bat || !bat->followOrders) continue;
        SDamageInfo kill;
        kill.amount = 999.0f;
        bat->takeHit(&kill);
    }
}

// The holy weapon leaves its carrier (and a hero's inventory, undeleted) for the mission and the boss's
// chest, once.
void CVampireBoss::takeHolyBlow(CVantorActor* weapon, CVantorActor* carrier) {
    kit::wantState(this, 10);
    if (CCharacter* holder = asCharacter(carrier)) holder->dropHeldActor(weapon);
    if (auto* hero = static_cast<CHero*>(asActorOfType(carrier, CHero::actorType.hash))) {
        CInventory& inventory = hero->inventories[0];
        // The pointer is compared as well as the name, so another item of the same name is not
        // removed. The list test after it keeps the weapon from being added twice.
        if (inventory.findItemByName(weapon->name) == weapon) {
            inventory.removeItem(weapon, 0);
            if (!inMission(weapon)) gMissionActors->addActor(weapon);
        }
    }
    pickupObjectNow(0, weapon, 0.2f, nullptr);
    gEventList.runScript("VampireBossBitesIt");
    kit::stopSound(hurtSound);
    gSound.playSfx2D(nullptr, "voicudeath.wav @ 2.5");
    hitPoints = 0.0f;
}

int CVampireBoss::takeHit(SDamageInfo* damage) {
    if (invulnerableFlag) return 0;
    if (damage->effect == 7) {
        // This comes before the forms are told apart, so the sparks show in every form, but the
        // doubled amount counts only for the bat: 10 becomes 20.
        damage->amount *= 2.0f;
        const CVector at = localToWorld(damage->hitPoint);
        for (int i = 0; i < 5; ++i) {
            const CVector velocity{randomFloat(-1.0f, 1.0f), randomFloat(-1.0f, 1.0f),
                                   randomFloat(-1.0f, 1.0f)};
            spawnSpark(at, &velocity, 0x4000, 0x4000, 0, 0xFFFF);
        }
    }
    if (form == 0) {
        CVantorActor* weapon = damage->attacker.get();
        auto* melee = static_cast<CWeapon*>(asActorOfType(weapon, CWeapon::actorType.hash));
        const bool holy =
            damage->effect == 1 && melee && melee->ammoType == 1 && isActorOfClassName(weapon, "CMelee") == 1;
        // A weapon already in his chest strikes nothing more.
        if (!holy || hands[0].actor.get() == weapon) return 0;
        CVantorActor* carrier = melee->getCarrier();
        if (!carrier) carrier = damage->attackerCarrier.get();
        takeHolyBlow(weapon, carrier);
        return 1;
    }
    if (form == 2) {
        hitPoints -= damage->amount;
        // With 30 points left, a hit of 20 would leave 10 and is raised to 24.999: no hit kills
        // the bat, it only makes processBat start the flight.
        if (hitPoints < 25.0f) hitPoints = 24.999f;
        if (batModel.getMotionList()) batModel.setDesiredState(randomInt(3, 5), 1);
        if (!gSound.isSfxPlaying(hurtSound)) hurtSound = playSfx("voicuhurt.wav");
        return damage->amount > 0.0f ? 1 : 0;
    }
    damage->amount = 0.0f;
    return 0;
}
