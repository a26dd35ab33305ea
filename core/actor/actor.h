// CVantorActor: the base of every placed object of a mission (heroes, monsters, items, props, markers),
// with its fields, its 56 virtual operations and their default bodies, transforms and checksum.
#pragma once

#include "core/actor/actor_type.h"
#include "core/actor/laser_params.h"
#include "core/math/bounding_box.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/particle/simple_particle_system.h"
#include "core/set/actor_ref.h"
#include "core/set/collision_type.h"
#include "sound/sfx_handle.h"

#include <cstdint>

class CHero;
class CInStream;
class CInventory;
class COutStream;
class CPathMap;
struct SCollisionInfo;
struct SCylinderSweep;
struct SDamageInfo;
struct SPlayerControls;

constexpr int kActorNameSize = 32;
constexpr int kActorCreateEventSize = 100;
constexpr int kActorParticleSystems = 5;
constexpr int kMaxTargetPoints = 10;
constexpr int kActorAlive = 0x78A123;
constexpr int kActorDestroyed = 0x495FD67;

// What rayIntersect reports of a hit besides its fraction; the four ints are -1 without an exact mesh test.
struct SActorRayHit {
    CVector normal; // world space
    int triangleCode;
    int lod;
    int triangle;
    int part; // the bone that dominates the triangle hit
};

// What a turret-like actor tells the hero's seat search (getManualAimInfo).
struct SManualAimInfo {
    int aimable;
    CVantorActor* aimOperator;
    float seatZ; // actor-space z of the operator's seat at (0, 0, seatZ)
    float second;
    int values[4];
};

class CVantorActor {
  public:
    char name[kActorNameSize];
    CVector position;
    int setIndex;
    CVector orient; // pitch (x), heading (y), bank (z) in radians, kept in [-pi, pi]
    CMatrix matrix; // rotation built from orient
    int processPriority;
    int createStatus;
    int listIndex;
    int wasCreated;
    float createProb;
    char createEvent[kActorCreateEventSize];
    ActorRef platform;
    CVector platformMove;
    CVector platformTurn;
    int drawFirstPass;
    int drawSecondPass;
    int collisionOff;
    int dontProcess;
    int colorScale[3]; // 16.16 light multipliers, red, green, blue
    int footprintBlood;
    int footprintBloodKind;
    int leafCount;
    CVector lastRenderedPosition;
    CVector lastRenderedOrient;
    int renderFlags;
    CVantorActor* nextInMission;
    CVantorActor* prevInMission;
    CSimpleParticleSystem particleSystems[kActorParticleSystems];
    float particleTimer;
    int leavesFootprints;

    static SActorType actorType;
    static int loadedVersion;

    CVantorActor();
    CVantorActor(const CVantorActor&) = delete;
    CVantorActor& operator=(const CVantorActor&) = delete;

    // Wraps the three angles of orient into [-pi, pi] and rebuilds matrix.
    void updateOrientation();
    CVector localToWorld(const CVector& point) const;
    CVector worldToLocal(const CVector& point) const;
    CVector localToWorldDir(const CVector& v) const;
    CVector worldToLocalDir(const CVector& v) const;
    // Bracket model drawing: the renderer's object position and a pushed rotation by orient.
    void pushTransform() const;
    void popTransform() const;

    // Forward to particle system index (0..4); other indexes are ignored.
    void startParticleSystem(int index, int restart);
    void stopParticleSystem(int index, int fadeOut);
    void setParticleSystemFade(int index, float from, float to, float seconds);

    // The world box the set culls with for a collision type: box and custom types the rotated local box,
    // cylinders the info's cylinder, any other type a point far away (1e8) that overlaps nothing.
    CBoundingBox3D getWorldBox(const SCollisionInfo* info, int collisionType);
    // The segment start..start+delta against this actor tested as collisionType (the local box, the info's
    // cylinder, the custom test, gating an exact model test unless the set's ray state asks for boxes only).
    // Fraction along delta, 2.0 for none. segmentBox (the segment's world box) may be null.
    float rayIntersect(const CVector& start, const CVector& delta, SActorRayHit* hit, SCollisionInfo* info,
                       int collisionType, const CBoundingBox3D* segmentBox);

    // Sounds that follow this actor's position keep playing at its last place from now on (the destructor
    // calls it, so the sound thread never reads a destroyed actor).
    void pinFollowingSounds();

    // Prints "<name>::getClassName()" to the console and returns the class record's name.
    const char* getClassName() const;

    // One property block: save writes it at the current indent, load reads it into this actor.
    void save(COutStream* stream);
    void load(CInStream* stream);

    // The virtual operations, in their fixed order.
    virtual void reserved0() {}
    virtual void reserved1() {}
    virtual void setup();
    virtual void markUsedModels() {}
    virtual void releaseModels() {}
    virtual void process(float) {}
    virtual int render() { return 0; }
    virtual int renderSecondPass() { return 0; }
    virtual void renderToBackground(int) {}
    virtual CBoundingBox3D getLocalBox();
    virtual SfxHandle playFootstep(float strength);
    virtual SfxHandle playFootstepAt(const CVector& localPoint, float strength);
    virtual SfxHandle playGroundSound(const CVector& point, int groundType, float strength);
    virtual SfxHandle playSfx(const char* sfx);
    virtual SfxHandle playSfxFollow(const char* sfx);
    virtual SfxHandle playSfxDelayed(const char* sfx, float delaySeconds);
    virtual SfxHandle playSfxFollowDelayed(const char* sfx, float delaySeconds);
    virtual CollisionType getCollisionInfo(SCollisionInfo*) { return eCollisionBox; }
    virtual float findFloor(float radius, CVector* outPoint);
    virtual int getGroundType() { return 0; }
    virtual int blocksCamera() { return 0; }
    virtual int acceptsBulletHoles() { return 0; }
    virtual void onSetChanged() {}
    virtual int getTargetPoints(CVector*) { return 0; }
    virtual void drawTargetPoints();
    virtual int isMoving() { return 0; }
    // -1.0: the action button does nothing with this actor; target starts as this actor.
    virtual float getActionDistance(CHero*, const CVector&, CVantorActor**) { return -1.0f; }
    virtual int processActionButton();
    virtual void setPositionAndOrient(const CVector& newPosition, const CVector& newOrient);
    virtual void addedToInventory(CInventory*) {}
    virtual int isDormant() { return 0; }
    virtual int classifyShape();
    virtual int dealDamage(int strike);
    virtual void getDamageInfo(int strike, SDamageInfo* info, CVantorActor* target);
    virtual void damageDealt(int, SDamageInfo*, CVantorActor*) {}
    virtual int canBePickedUpBy(CVantorActor*) { return 0; }
    virtual void pickedUp(CVantorActor*) {}
    virtual void dropped(const CVector*) {}
    virtual void dropHeldActor(CVantorActor*) {}
    virtual CVantorActor* getCarrier() { return nullptr; }
    virtual void getManualAimInfo(SManualAimInfo* info);
    virtual int startManualAim(CVantorActor*) { return 0; }
    virtual int updateManualAim(const CVector&, const SPlayerControls*) { return 0; }
    virtual void stopManualAim(CVantorActor*) {}
    virtual CVantorActor* getFlies(int a, float b);
    virtual int isPointInside(const CVector& localPoint, float margin);
    virtual int intersectSegment(const CVector& a, const CVector& b, CVector* outHit);
    virtual void getParticleResponse(SLaserBeamParams* beam);
    virtual float customRayIntersect(const CVector& localStart, const CVector& localDelta,
                                     CVector* outNormal);
    virtual void customIntersectCylinderXZ(SCylinderSweep* sweep);
    virtual float customGetFloorHeight(const CVector& localPoint, float radius, float height);
    virtual CPathMap* getPathMap() { return nullptr; }
    virtual void addToChecksum(uint32_t& crc);
    virtual SActorType* getActorType() const;
    virtual ~CVantorActor();
    virtual void archive();

  private:
    friend class ActorRef;
    uint32_t refSlot; // this actor's slot in the table behind ActorRef
};

// Destroys the actor (null does nothing).
void destroyActor(CVantorActor* actor);
