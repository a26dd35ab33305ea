/*
 * Plays a monster that wears the local hero's shape, copies his pose as a mirror image, then steps
 * out to fight and finally morphs into another monster. attackMode carries it through the first
 * part: 0 waits for attackCondition, 1 is armed and 2 fights. Once beginMorph makes morphProgress
 * non-negative, process runs only the morph. The target monster is built in setup, owned through
 * morphActor and handed to the mission at the end, when the mimic is marked for deletion. The
 * model itself is kept unreversed and drawn with its x axis flipped, so bone points need x negated
 * before they are used in the world.
 */
#include "core/enemies/mimic.h"

#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/base/net_game_state.h"
#include "core/character/hero.h"
#include "core/enemies/monster_kit.h"
#include "core/event/event_list.h"
#include "core/heroes/drifter.h"
#include "core/heroes/lucinda.h"
#include "core/math/matrix.h"
#include "core/math/random.h"
#include "core/math/xform.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "engine/2d/display_list.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

IMPLEMENT_ACTOR_TYPE(CMimic, CEnemy, 3)

namespace kit = monster_kit;

namespace {

constexpr char kMultiPlayer[] = "CMimic::setup - can't use mimic in multi-player!";
constexpr int32_t kStandardMode = RM_TEXTURE | RM_GOURAUD | RM_Z_TEST | RM_Z_WRITE;
constexpr float kPi = 3.14159265f;
constexpr float kMorphSeconds = 1.0f;
// Thirty steps of 1/30 s end the morph, whatever the rounding of their sum.
constexpr float kProgressSlack = 1e-4f;
constexpr float kWalkAngle = 0.174533f; // 10 degrees
constexpr float kKickAngle = 0.523599f; // 30 degrees

// The order must match the indices, such as bHead and bRFoot, by which bones is read.
const char* const kMimicBoneNames[kMimicBones] = {
    "Bip01 head",      "Bip01 L Clavicle", "Bip01 R Clavicle", "Bip01 L UpperArm", "Bip01 R UpperArm",
    "Bip01 L ForeArm", "Bip01 R ForeArm",  "Bip01 L Foot",     "Bip01 R Foot",     "Bip01 L Thigh",
    "Bip01 R Thigh",   "Bip01 L Calf",     "Bip01 R Calf",     "Bip01 L Hand",     "Bip01 R Hand",
    "Bip01 Spine2",    "Bip01 Spine"};

bool multiPlayer() {
    return inNetworkGame();
}

// The hero motion states the armed mimic steps out in: standing, walking, running and their kin.
bool stepOutState(int state) {
    switch (state) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 16:
    case 17:
    case 20:
    case 21:
        return true;
    default:
        return false;
    }
}

// The states whose own displacement does not move it.
bool inPlaceState(int state) {
    // In these states attack drops the motion's own root displacement; the walk and run of states
    // 1 and 2 get their distance from moveStep instead.
    return (state >= 0 && state <= 3) || state == 16 || state == 17 || state == 20 || state == 21;
}

// Copies cloth points, at most as many as both cloths have.
void copyClothPoints(CCloth& to, const CCloth& from) {
    const int count = std::min({to.vertexCount, from.vertexCount, kMaxClothVertices});
    // Only positions are taken and the rest of each vertex stays, unlike in stepOut, which copies
    // whole vertices.
    for (int i = 0; i < count; ++i)
        to.clothVertices[i].position = from.clothVertices[i].position;
    if (to.vertexList && from.vertexList)
        for (int i = 0; i < count; ++i)
            std::copy(from.vertexList[i], from.vertexList[i] + 3, to.vertexList[i]);
}

void negateMorphX(CMorphModel& model) {
    for (int i = 0; i < model.pointCount; ++i)
        model.pointList[i].x = -model.pointList[i].x;
}

// The current object frame with its x axis reversed: the view rotation's first row, the eye and the carried
// direction in object space. Undone by the renderer's popTransform.
void pushMirroredObjectMatrix() {
    gRenderer->pushMatrix();
    SFixedView& fv = gFixedView;
    for (int j = 0; j < 3; ++j)
        fv.v[j] = -fv.v[j];
    fv.t[0] = -fv.t[0];
    fv.e[0] = -fv.e[0];
}

CMatrix rotationOf(const CVector& angles) {
    CMatrix m;
    m.fromEulerAngles(angles);
    return m;
}

CMatrix diagonal(float x, float y, float z) {
    return CMatrix{{x, 0, 0, 0, y, 0, 0, 0, z}};
}

// For a pure rotation the transpose is the inverse, which is how mirrorHero gets P^-1.
CMatrix transposed(const CMatrix& m) {
    return CMatrix{{m.m[0], m.m[3], m.m[6], m.m[1], m.m[4], m.m[7], m.m[2], m.m[5], m.m[8]}};
}

} // namespace

// Shared by all mimics. Each setup writes the indices again from the model it has just loaded.
int CMimic::bones[kMimicBones] = {};

CMimic::CMimic() {
    floorProbe = 0.5f;
    radius = 1.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    for (int& c : colorScale)
        c = 65536;
}

CMimic::~CMimic() {
    // Still owned here unless processMorph has handed it to the mission and cleared the pointer.
    if (morphActor) destroyActor(morphActor);
}

// The mimic copies the local hero, who is another one on each machine of a network game: there it takes no
// part (never created, so neither processed nor drawn), alike on both machines, with its reason on the
// console, instead of ending both games.
bool CMimic::leftOutOfNetworkGame() {
    if (!multiPlayer()) return false;
    // process asks on each frame; the wasCreated test keeps the message to one line.
    if (wasCreated != 2 && gConsole) gConsole->printf("%s\n", kMultiPlayer);
    wasCreated = 2;
    return true;
}

void CMimic::setup() {
    if (leftOutOfNetworkGame()) return;
    CHero* hero = localHero();
    // Without a hero, or with one that has no model, a default body still gives the bone search
    // below a skeleton.
    modelInstance.setModelName(hero && hero->hasModel() ? hero->modelName() : "drifter.dfm");
    modelInstance.preCache();
    const CSkeleton* skeleton = modelInstance.getSkeleton();
    for (int i = 0; i < kMimicBones; ++i)
        bones[i] = skeleton->findBone(kMimicBoneNames[i], 1);
    CEnemy::setup();
    coat.load("strcoat.cth");
    coat.attach(position, orient, &modelInstance);

    // setup may run more than once, so the target of an earlier run is released first.
    if (morphActor) destroyActor(morphActor);
    morphActor = nullptr;
    CVantorActor* made = createActor(morphActorType);
    // A mimic turning into a mimic would build another at each set-up without end.
    if (!made || !isActorOfTypeHash(made, CEnemy::actorType.hash) ||
        isActorOfTypeHash(made, CMimic::actorType.hash)) {
        if (made) destroyActor(made);
        FATAL("CMimic failed to create morph target actor!");
    }
    // The type test above is what makes this cast valid. Position, orientation and set index are
    // filled in before the target's own setup runs.
    morphActor = static_cast<CEnemy*>(made);
    morphActor->position = position;
    morphActor->orient = orient;
    morphActor->setIndex = setIndex;
    morphActor->updateOrientation();
    morphActor->setup();

    // Stays 0 if either body lacks a model; the morph then still runs its time and hands over, but
    // draws nothing.
    morphReady = 0;
    CDeformableModelInstance& target = morphActor->modelInstance;
    if (modelInstance.modelPtr && target.modelPtr) {
        // Both bodies are taken in their reset pose, so the morph matches them in comparable
        // stances; their current poses are restored at the end.
        modelInstance.resetPose();
        modelInstance.buildBoneMatrices();
        // Negating x turns the triangles inside out, so their winding is flipped while model 0 is
        // loaded. The flag is global and must be 0 again before the target is loaded.
        gMorphFlipWinding = 1;
        morph.setModelFromInstance(0, &modelInstance);
        gMorphFlipWinding = 0;
        negateMorphX(morph.models[0]);
        target.resetPose();
        target.buildBoneMatrices();
        morph.setModelFromInstance(1, &target);
        morph.getReady();
        morphReady = 1;
        modelInstance.updatePose();
        target.updatePose();
    }
}

void CMimic::archive() {
    CEnemy::archive();
    const int version = loadedVersion;
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    propString(attackCondition, sizeof attackCondition, "attackCondition");
    propInt(&attackMode, "attackMode");
    propActorRef(&mirrorPlaneActor, "mirrorPlaneActor");
    // Data older than version 2 has neither of these, and older than version 3 no mirrorCondition;
    // the fields then keep the values they had.
    if (version >= 2) {
        propBodyMotionState(&modelInstance, "motion state");
        propString(morphActorType, sizeof morphActorType, "morphActorType");
    }
    if (version >= 3) propString(mirrorCondition, sizeof mirrorCondition, "mirrorCondition");
}

void CMimic::process(float dt) {
    if (leftOutOfNetworkGame()) return;
    CHero* hero = localHero();
    if (hero) std::copy(hero->colorScale, hero->colorScale + 3, colorScale);
    // Tested before updateCommon, so a morphing mimic neither mirrors nor fights.
    if (morphProgress >= 0.0f) {
        // After the handover the mission has the new monster and this one waits for deletion.
        if (morphActor) processMorph(dt);
        return;
    }
    if (!updateCommon(dt)) return;
    if (attackMode < 2) {
        if (attackMode == 0 && gEventList.testCondition(attackCondition)) attackMode = 1;
        // The pose is copied first, so stepOut starts from this frame's position and stance. An
        // armed mimic stays a reflection while the hero is in some other motion, such as an
        // attack, and steps out when he stands or walks again.
        if (gEventList.testCondition(mirrorCondition)) {
            mirrorHero();
            if (attackMode == 1 && hero && hero->modelInstance.getMotionList() &&
                stepOutState(hero->modelInstance.getCurrentMotion()->state))
                stepOut();
        }
    }
    // Not an else: a mimic that has just stepped out fights in the same frame.
    if (attackMode == 2) attack(dt);
    refreshModelBox();
}

void CMimic::mirrorHero() {
    CHero* hero = localHero();
    if (!hero || !hero->modelInstance.modelPtr || !modelInstance.modelPtr) return;
    CDeformableModelInstance& from = hero->modelInstance;
    // The two skeletons can differ, so only the bones both have are copied.
    const int count = std::min(from.getSkeleton()->boneCount, modelInstance.getSkeleton()->boneCount);
    for (int b = 0; b < count; ++b) {
        modelInstance.boneRotations[b] = from.boneRotations[b];
        modelInstance.boneMatrices[b] = from.boneMatrices[b];
        modelInstance.boneOffsets[b] = from.boneOffsets[b];
    }
    modelInstance.rootOffset = from.rootOffset;
    modelInstance.pointsLOD = -1;
    if (hero->clothList.count > 0 && hero->clothList.cloths[0])
        copyClothPoints(coat, *hero->clothList.cloths[0]);

    CVantorActor* plane = mirrorPlaneActor.get();
    // Without a plane only pose and coat follow the hero; the mimic stays where it is.
    if (!plane) return;
    // World = P S P^-1 H, S the reflection z -> -z in the plane's space; then the own x axis reflected, so
    // the result turns without mirroring.
    const CMatrix p = rotationOf(plane->orient);
    const CMatrix reflect = p.multiply(diagonal(1, 1, -1)).multiply(transposed(p));
    // A single reflection has determinant -1 and no Euler angles can express it; the second one
    // brings it back to +1. With plane and hero both unturned the product is diag(-1, 1, -1), a
    // half turn about y, so the mimic faces him. Drawing puts the dropped x reflection back.
    const CMatrix r = reflect.multiply(rotationOf(hero->orient)).multiply(diagonal(-1, 1, 1));
    // With an unturned plane at (0, 0, 10) and the hero at (3, 0, 4), the offset (3, 0, -6)
    // becomes (3, 0, 6) and the mimic stands at (3, 0, 16).
    position = reflect.transform(hero->position - plane->position) + plane->position;
    orient = r.toEulerAngles();
    updateOrientation();
}

void CMimic::stepOut() {
    CHero* hero = localHero();
    // process mirrors only below 2, so the pose is the mimic's own from here on.
    attackMode = 2;
    // Attaching comes before the copy below, which then overwrites the fresh vertices with those
    // of the hero's coat.
    if (coat.vertexCount > 0) coat.attach(position, orient, &modelInstance);
    if (auto* lucinda = static_cast<CLucinda*>(asActorOfType(hero, CLucinda::actorType.hash))) {
        const int count = std::min({coat.vertexCount, lucinda->coat.vertexCount, kMaxClothVertices});
        for (int i = 0; i < count; ++i)
            coat.clothVertices[i] = lucinda->coat.clothVertices[i];
    }
    CMotionList* mine = modelInstance.getMotionList();
    if (hero && mine && hero->modelInstance.getMotionList()) {
        // Motions are matched by name, as their numbers may differ between the models, and
        // continued at the hero's frame so that the change does not show. If the name is missing,
        // the present motion stays.
        const int motion = mine->findMotion(hero->modelInstance.getCurrentMotion()->name, 0);
        if (motion >= 0) modelInstance.setMotion(motion, hero->modelInstance.curFrameNumber);
    }
    kit::wantState(this, 1);
    if (gConsole) gConsole->printf("%s attacking hero\n", name);
}

bool CMimic::inMirrorZone() {
    CVantorActor* plane = mirrorPlaneActor.get();
    // With no mirror to leave, this test never starts the morph.
    if (!plane) return true;
    const float front = -plane->worldToLocal(position).z;
    const CBoundingBox3D box = getLocalBox();
    const float width = box.max.x - box.min.x, depth = box.max.z - box.min.z;
    // front is negative behind the glass. The diagonal is the longest reach of the box's ground
    // plan at any turn: width 3 and depth 4 give 5, so the zone ends 5 units in front.
    return front <= std::sqrt(width * width + depth * depth);
}

void CMimic::footstep(int bone) {
    if (!onGround || bone < 0 || !modelInstance.modelPtr) return;
    CVector foot = modelInstance.getBonePosition(bone);
    // The body is seen with x reversed, so the sound would otherwise come from the wrong side.
    foot.x = -foot.x;
    playFootstepAt(foot, 1.0f);
}

void CMimic::attack(float dt) {
    CHero* hero = localHero();
    if (!hero) return;
    CVector toHero = worldToLocal(hero->position);
    // Flattened, so bearing and range below ignore height; the 15 unit limit handles that
    // separately.
    toHero.y = 0.0f;
    const bool heroAlive = hero->getDeathState() == 0;
    const bool frozen = gGameState->enemiesFrozen != 0;
    const float pace = dt * speed;
    switch (kit::currentState(this)) {
    case 0:
        if (heroAlive && !frozen && std::fabs(hero->position.y - position.y) <= 15.0f) {
            const float yaw = std::atan2(toHero.x, toHero.z);
            // Sight reaches farthest ahead. 0.63662 is 2 / pi, so a hero straight in front is
            // noticed within 55 units, one at 90 degrees within 30 and one directly behind within
            // 5.
            const float range = (1.0f - std::fabs(yaw) * 0.63662f) * 25.0f + 30.0f;
            if (toHero.length() < range) {
                const CVector eye = boneToWorld(bones[bHead], CVector(0, 0.7f, 0.3f));
                // The root bone's height above the hero's feet, over his position.
                CVector root = hero->position;
                if (hero->modelInstance.modelPtr) root.y += hero->modelInstance.getBonePosition(0).y;
                // The line ends at the hero's root bone, not at his feet, so the ground around
                // them does not hide him.
                if (!gSet->isVoxelLineBlocked(eye, root)) {
                    kit::wantState(this, 2);
                    playSfx("gh-alrt[1,4].wav");
                }
            }
        }
        break;
    case 1:
    case 2:
        if (!heroAlive || frozen) {
            kit::wantState(this, 0);
            break;
        }
        if (!inMirrorZone()) {
            // The return skips the movement and posing below, because from now on processMorph
            // drives the body.
            beginMorph();
            return;
        }
        // Each motion's pace counts by its blend weight, so the distance covered follows the
        // change from walk to run. At equal weights of 0.5 that is 8.23 units a second, or 0.27 in
        // a frame of 1/30 s at speed 1.
        moveStep =
            (modelInstance.getStateWeight(1) * 4.242857f + modelInstance.getStateWeight(2) * 12.222222f) *
            speed * dt;
        setTurnRate(pace);
        switch (walkToPoint(hero->position, hero->getPathMap(), CVector(0, 0, 2.5f), 1.0f, kWalkAngle)) {
        // Reaching the hero starts the morph just as leaving the mirror zone does.
        case 1:
            beginMorph();
            return;
        case 0:
            // It runs when the turn still due is small and walks through sharper ones. At speed 1
            // and 1/30 s the limit is about 0.026 radians, or 1.5 degrees.
            kit::wantState(this, std::fabs(pendingTurn) <= kPi / 4.0f * pace ? 2 : 1);
            break;
        default:
            kit::wantState(this, 0);
            break;
        }
        break;
    case 12:
        kit::poolOnce(this, bloodKind);
        break;
    case 19:
        if (hero->getGrabber()) {
            kit::wantState(this, 0);
            break;
        }
        // Up to marker 2 the mimic follows the hero, and from marker 1 the foot is tested for a
        // hit as well. After marker 2 the motion runs out without either.
        if (const float marker = modelInstance.getMarkerPosition(); marker <= 2.0f) {
            moveStep = pace;
            if (walkToPoint(hero->position, hero->getPathMap(), CVector(0, 0, 2.5f), 3.0f, kKickAngle) != 1)
                kit::wantState(this, 2);
            if (marker >= 1.0f) {
                CVector foot = modelInstance.getBonePosition(bones[bRFoot]);
                foot.x = -foot.x;
                // Its victim is whoever last struck it; before that the kick hits nothing.
                if (kit::strikeAtPoint(this, localToWorld(foot), 0.2f, randomFloat(7.0f, 15.0f), this, this))
                    playSfx("gh-hits[1,4].wav");
            }
        }
        break;
    default:
        // States without a case of their own, such as one taken over from the hero in stepOut,
        // lead back to the chase.
        kit::wantState(this, 2);
        break;
    }

    kit::advanceMotion(this, dt, [this](int signal) {
        if (signal == 1) footstep(bones[bLFoot]);
        if (signal == 7) footstep(bones[bRFoot]);
    });
    applyPendingTurn();
    const int state = kit::currentState(this);
    if (inPlaceState(state)) modelInstance.rootMotion = CVector(0, 0, 0);
    // Standing or in state 12 off a platform, it is neither moved nor pulled down. On a platform
    // the call is still made, so that the mimic can be carried along.
    if ((state == 12 || state == 0) && !platform) {
        modelInstance.rootMotion = CVector(0, 0, 0);
        pendingMove = CVector(0, 0, 0);
    } else {
        kit::moveWithGravity(this, dt, nullptr);
    }
    kit::poseAndAnimate(this, dt);
    // Last, because the coat hangs on the bones posed just above.
    if (coat.vertexCount > 0) coat.update(position, orient, dt, floorHeight, &modelInstance);
}

void CMimic::beginMorph() {
    // setup must have built the target before this can run.
    if (!morphActor) FATAL("CMimic::beginMorph() - can't do this unless morphActor has been created!");
    std::copy(colorScale, colorScale + 3, morphActor->colorScale);
    morphActor->position = position;
    morphActor->orient = orient;
    morphActor->updateOrientation();
    morphActor->spareInt2 = 1;
    morphProgress = 0.0f;
    kit::wantState(this, 0);
    // A step of zero time fills both morph shapes from the current poses; otherwise the first
    // frame drawn would show the reset poses loaded in setup.
    processMorph(0.0f);
    drawSecondPass = 1;
    if (gConsole) gConsole->printf("%s morphing into type %s\n", name, morphActorType);
}

void CMimic::processMorph(float dt) {
    if (!morphActor) FATAL("CMimic::processMorph - can't process morph unless we've started morph!");
    morphProgress += dt / kMorphSeconds;
    if (morphProgress >= 1.0f - kProgressSlack) {
        morphProgress = 1.0f;
        gMissionActors->makeUniqueActorName(morphActor);
        gMissionActors->addActor(morphActor);
        // Cleared before the mimic is marked for deletion, since the destructor would otherwise
        // destroy the monster the mission now owns. process also takes the null pointer as the
        // sign that the morph is over.
        morphActor = nullptr;
        gMissionActors->markActorToDelete(this, 1);
        return;
    }
    for (CDeformableModelInstance* body : {&modelInstance, &morphActor->modelInstance}) {
        if (!body->getMotionList()) continue;
        float remaining = dt;
        // advance may use up only part of the time, so it is repeated until none is left. The
        // limit of 64 keeps a motion that consumes no time from hanging the frame.
        for (int pass = 0; pass < 64 && remaining > 0.0f; ++pass)
            body->advance(&remaining);
    }
    if (!morphReady) return;
    morph.animateFromInstance(0, 0, &modelInstance);
    morph.animateFromInstance(1, 0, &morphActor->modelInstance);
    // Model 0 has just been refilled from the unreversed body, so x must be negated again on each
    // step.
    negateMorphX(morph.models[0]);
}

int CMimic::render() {
    // drawSecondPass picks one of the two passes, so the mimic is drawn in only one of them;
    // beginMorph moves it to the second.
    return drawSecondPass ? 0 : draw();
}

int CMimic::renderSecondPass() {
    return drawSecondPass ? draw() : 0;
}

int CMimic::draw() {
    if (drawnIntoBackground) return 0;
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) {
        if (morphProgress < 0.0f) {
            const int32_t wasMirrored = gRenderer->mirrored;
            // Toggled, not simply set: if the scene is already being drawn mirrored, the two
            // reflections cancel. The old value is put back afterwards.
            gRenderer->setMirrored(!wasMirrored);
            pushMirroredObjectMatrix();
            drawBody();
            gRenderer->popTransform();
            gRenderer->setMirrored(wasMirrored);
        } else {
            // No reversed matrix here, because model 0's points already have x negated and the
            // target must not be mirrored.
            drawMorph(morphProgress);
        }
    }
    popTransform();
    return visible;
}

void CMimic::drawBody() {
    if (!modelInstance.modelPtr) return;
    modelInstance.render(-1, kStandardMode, 1, 0);
    if (coat.vertexCount > 0) coat.render(&modelInstance);
    // A hero of this type wears a hat that is not part of his body model, so his own hat is drawn
    // on the mimic's head.
    auto* drifter = static_cast<CDrifter*>(asActorOfType(localHero(), CDrifter::actorType.hash));
    if (drifter && drifter->hat.modelPtr) {
        CXForm onHead;
        xformFromAngles(onHead, CVector(0, 0.719333f, 0.185f), CVector(0, kPi, 0));
        // The hat's fixed place on the head, including a half turn about y, is applied first and
        // the head bone's pose after it, so the hat follows the head.
        const CXForm hat = multiplyXForm(onHead, modelInstance.boneMatrices[bones[bHead]]);
        const CVector angles = xformToAngles(hat);
        const float offset[3] = {hat.t(0), hat.t(1), hat.t(2)};
        gRenderer->pushTransform(angles.x, angles.y, angles.z, offset);
        drifter->hat.draw(0.0f, -1);
        gRenderer->popTransform();
    }
    drawStakes();
    if (!gRenderer->isShadowMode() && (gShowMotionInfo || gGameState->characterDebug) &&
        modelInstance.getMotionList())
        modelInstance.drawDebugInfo(this);
}

void CMimic::drawMorph(float blend) {
    if (morphReady) morph.render(blend);
}

void CMimic::renderToBackground(int flag) {
    if (!poolMe) return;
    // From here on draw returns at once, as the background holds the body.
    if (flag) drawnIntoBackground = 1;
    if (!modelInstance.modelPtr) return;
    pushTransform();
    modelInstance.render(-1, kStandardMode, 1, 0);
    if (coat.vertexCount > 0) coat.render(&modelInstance);
    popTransform();
}

CollisionType CMimic::getCollisionInfo(SCollisionInfo* info) {
    // In state 12 nothing collides with the body.
    if (kit::currentState(this) == 12) return eCollisionNone;
    const float height = modelBox.max.y;
    if (info->rayType == eRayExact || info->rayType == eRayLaser) {
        // The queries that test boxes get a wider, taller cylinder.
        info->cylinderRadius = 1.3f;
        info->cylinderBottom = -0.1f;
        info->cylinderTop = height + 0.5f;
    } else {
        // Other queries meet a slimmer cylinder that leaves out the lowest 2 units. At a model
        // height of 6 it spans 2 to 6 with radius 1, against -0.1 to 6.5 with radius 1.3 above.
        info->cylinderRadius = 1.0f;
        info->cylinderBottom = 2.0f;
        info->cylinderTop = height;
    }
    return eCollisionCylinder;
}
