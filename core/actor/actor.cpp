/*
 * Gives placed actors their common state and default behaviour. The constructor takes the slot
 * that ActorRef relies on and the destructor gives it back. Coordinate transforms combine position
 * with matrix, which is derived from orient, so code that writes orient directly must call
 * updateOrientation before using them. The archive function fills the persistent fields, and setup
 * then rebuilds what depends on them. Several virtual defaults stop with a fatal error because a
 * class that makes them reachable has to supply its own.
 */
#include "core/actor/actor.h"

#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/math/crc32.h"
#include "core/path/path_map.h"
#include "core/set/effects.h"
#include "engine/render/renderer.h"

#include <cstdio>
#include <cstring>
#include <iterator>

SActorType CVantorActor::actorType;
// Static, so shared by the whole class: archive reads it to decide which properties a block holds.
int CVantorActor::loadedVersion = 8;
// The variable exists so that its initialiser registers the class during static initialisation.
[[maybe_unused]] static const SActorType* const registeredCVantorActor = registerActorType(
    &CVantorActor::actorType, "CVantorActor", nullptr, &CVantorActor::loadedVersion, 8, nullptr);

CVantorActor::CVantorActor()
    : name{}, position{0, 0, 0}, setIndex(0), orient{0, 0, 0}, processPriority(100),
      createStatus(kActorAlive), listIndex(0), wasCreated(0), createProb(1.0f), createEvent("none"),
      platform(nullptr), platformMove{0, 0, 0}, platformTurn{0, 0, 0}, drawFirstPass(1), drawSecondPass(0),
      collisionOff(0), dontProcess(0), colorScale{65536, 65536, 65536}, footprintBlood(0),
      footprintBloodKind(0), leafCount(0), lastRenderedPosition{0, 0, 0}, lastRenderedOrient{0, 0, 0},
      renderFlags(31), nextInMission(nullptr), prevInMission(nullptr), particleTimer(0.1f),
      leavesFootprints(1), refSlot(actor_slots::take(this)) {
    // The starting angles are zero, so they need no wrapping; building the matrix here makes the
    // transforms usable before setup. A colorScale of 65536 is 1.0 in 16.16.
    matrix.fromEulerAngles(orient);
}

// Slot 0 stands for no slot. The destructor sets it, so a reference made from an actor after that
// point keeps its default, as one made from null does.
ActorRef::ActorRef(CVantorActor* actor) {
    if (!actor || actor->refSlot == 0) return;
    slot_ = actor->refSlot;
    generation_ = actor_slots::at(slot_).generation;
}

// Derived parts are already gone when this body runs, so a virtual call from here would reach the
// base version.
CVantorActor::~CVantorActor() {
    actor_slots::release(refSlot);
    refSlot = 0;
    pinFollowingSounds();
    createStatus = kActorDestroyed;
    // The five particle systems go with the actor's own storage.
}

void destroyActor(CVantorActor* actor) {
    delete actor;
}

// Wrapping comes first so that the stored angles and the matrix agree: a heading of 3.5 becomes
// about -2.783, the same direction.
void CVantorActor::updateOrientation() {
    orient.x = wrapAngle(orient.x);
    orient.y = wrapAngle(orient.y);
    orient.z = wrapAngle(orient.z);
    matrix.fromEulerAngles(orient);
}

CVector CVantorActor::localToWorld(const CVector& point) const {
    CVector v = matrix.transform(point);
    return {v.x + position.x, v.y + position.y, v.z + position.z};
}

// Undoes localToWorld in reverse order: position is subtracted first, then the transposed matrix,
// the inverse of a pure rotation, turns the point back.
CVector CVantorActor::worldToLocal(const CVector& point) const {
    return matrix.transformTransposed({point.x - position.x, point.y - position.y, point.z - position.z});
}

// Directions have no place, so position stays out; use localToWorld for points.
CVector CVantorActor::localToWorldDir(const CVector& v) const {
    return matrix.transform(v);
}

CVector CVantorActor::worldToLocalDir(const CVector& v) const {
    return matrix.transformTransposed(v);
}

// Passes the angles and not the matrix, so an orient changed without updateOrientation would draw
// differently from what localToWorld computes. Pair it with popTransform.
void CVantorActor::pushTransform() const {
    gRenderer->setObjectPosition(position.x, position.y, position.z);
    gRenderer->pushTransform(orient.x, orient.y, orient.z, nullptr);
}

void CVantorActor::popTransform() const {
    gRenderer->popTransform();
}

void CVantorActor::startParticleSystem(int index, int restart) {
    if (index >= 0 && index < kActorParticleSystems) particleSystems[index].start(restart);
}

void CVantorActor::stopParticleSystem(int index, int fadeOut) {
    if (index >= 0 && index < kActorParticleSystems) particleSystems[index].stop(fadeOut);
}

void CVantorActor::setParticleSystemFade(int index, float from, float to, float seconds) {
    if (index >= 0 && index < kActorParticleSystems) particleSystems[index].setFade(from, to, seconds);
}

// Relies on the virtual getActorType, whose base version is fatal, so the derived class must
// override that.
const char* CVantorActor::getClassName() const {
    gConsole->printf("%s::getClassName()\n", name);
    return getActorType()->name;
}

// The archive function fills orient but not matrix, hence the update here. The base getPathMap
// returns null, which skips the goal.
void CVantorActor::setup() {
    footprintBlood = 0;
    leafCount = 0;
    updateOrientation();
    if (CPathMap* map = getPathMap()) map->setGoal(position, 1);
}

// Eight units on a side, standing on the actor's origin. Ray tests and world boxes use it for box
// collision unless a class overrides it.
CBoundingBox3D CVantorActor::getLocalBox() {
    return {{-4, 0, -4}, {4, 8, 4}};
}

// The base getActionDistance returns -1, meaning no action; a class that offers a distance must
// override this too.
int CVantorActor::processActionButton() {
    FATAL("CVantorActor::processActionButton - should never be called for this base class!");
}

void CVantorActor::setPositionAndOrient(const CVector& newPosition, const CVector& newOrient) {
    position = newPosition;
    orient = newOrient;
    updateOrientation();
}

void CVantorActor::getManualAimInfo(SManualAimInfo* info) {
    info->aimable = 0;
    info->aimOperator = nullptr;
    info->seatZ = -2.0f;
    info->second = 4.0f;
    for (int& v : info->values)
        v = 0;
}

CVantorActor* CVantorActor::getFlies(int a, float b) {
    return effects().getFlies(this, a, b);
}

void CVantorActor::getParticleResponse(SLaserBeamParams* beam) {
    beam->passThrough = 0;
    beam->reflection = 0;
    beam->outgoingAngle = beam->incidence;
}

// Reached from rayIntersect for the custom collision type, so a class using that type must
// override it.
float CVantorActor::customRayIntersect(const CVector&, const CVector&, CVector*) {
    FATAL("CVantorActor::customRayIntersect should not be called for this base class");
}

void CVantorActor::customIntersectCylinderXZ(SCylinderSweep*) {
    FATAL("CVantorActor::customIntersectCylinderXZ should not be called for this base class");
}

float CVantorActor::customGetFloorHeight(const CVector&, float, float) {
    FATAL("CVantorActor::customGetFloorHeight should not be called for this base class");
}

// The order of the fields affects the result. The matrix is left out because it follows from
// orient.
void CVantorActor::addToChecksum(uint32_t& crc) {
    crc32AddString(crc, name);
    crc32AddVector(crc, position);
    crc32AddVector(crc, orient);
    crc32AddInt(crc, wasCreated);
}

SActorType* CVantorActor::getActorType() const {
    FATAL("CVantorActor::getActorType called.  Should never be called for this base class!");
}

// One body serves both saving and loading, so the order of the properties is the block's format. A
// version 5 block holds location, orient and fov; version 6 adds the creation fields after fov;
// version 8 has no fov and ends with the particle systems.
void CVantorActor::archive() {
    // The particle systems' names are fixed (nothing is formatted per actor: the reference check of the
    // long test runs visits every actor each frame).
    static constexpr const char* kDescriptions[] = {"ParticleSystem0", "ParticleSystem1", "ParticleSystem2",
                                                    "ParticleSystem3", "ParticleSystem4"};
    static_assert(std::size(kDescriptions) == kActorParticleSystems);
    // A visit of the references sees only the particle systems' owners of this block (a visit archives at
    // the current version, which lists them).
    if (propertyVisiting()) {
        for (int i = 0; i < kActorParticleSystems; ++i)
            propActorRef(&particleSystems[i].owner, kDescriptions[i]);
        return;
    }
    int version = loadedVersion;
    propLocation(&position, &setIndex, "location");
    propEulerOrient(&orient, "orient");
    if (version < 7) {
        // Older blocks still carry this value, so it is taken in its place and dropped.
        float fov = 0;
        propFloat(&fov, "fov");
    }
    // Blocks before version 6 leave the constructor's values: not created, probability 1.0, event
    // "none".
    if (version >= 6) {
        propInt(&wasCreated, "wasCreated");
        propFloat(&createProb, "createProb");
        propString(createEvent, sizeof createEvent, "createEvent");
    }
    if (version >= 8) {
        for (int i = 0; i < kActorParticleSystems; ++i) {
            propInt(&particleSystems[i].active, kDescriptions[i]);
            propActorRef(&particleSystems[i].owner, kDescriptions[i]);
        }
    }
}
