// CCharacter: the actor with a skinned, animated body that every hero, monster and story character derives
// from: hit points, two carrying hands, the movement model, the scripted walk, look-at and gesture layers,
// the face, body fires and stakes, cloth and a follow-slot table. Abstract; subclasses write process.
#pragma once

#include "core/actor/actor.h"
#include "core/character/follow_slots.h"
#include "core/math/xform.h"
#include "core/model/cloth.h"
#include "core/model/deformable_instance.h"
#include "sound/sfx_handle.h"

class CBodyPartMesh;
class CFlame;
class CKeyFramedModelInstance;
class CPathMap;
class CWayPoint;

constexpr int kCharacterTextSize = 100;
constexpr int kCharacterHands = 2;
constexpr int kMaxLayerActions = 22;
constexpr int kLayerActionNameSize = 32;
constexpr int kCollisionDebugRows = 5;
constexpr int kMaxStakes = 5;
constexpr int kMaxFires = 50;
constexpr int kFaceFrames = 4;
constexpr float kNoFloor = 9999.0f; // floorHeight while no floor is known
constexpr float kGravity = -32.0f;  // units per second squared
constexpr float kWalkFar = 1.0e30f; // walkFarDistance with no far limit

// One carrying hand: the bone it follows and what it holds, posed relative to that bone.
struct SCarryHand {
    int bone = -1;
    int part = -1; // cut off (visibility 0): the hand can no longer pick up
    ActorRef actor;
    CXForm attach{};        // the held actor relative to the bone, taken at pick-up
    float blendRate = 0.0f; // 1 / blend time; 0 for no blend
    float blend = 0.0f;     // 0..1 from the pick-up pose to the goal; 1 done
    int hasTarget = 0;
    CXForm target{}; // the target pose relative to the bone
};

// One transition of the layered actions: a motion that goes from one layer state to another.
struct SLayerAction {
    int fromState = 0;
    int toState = 0;
    char motionName[kLayerActionNameSize] = "";
    int kind = 0; // > 0 only from -> to, < 0 only to -> from, 0 both ways
    int motionNumber = 0;
    int frameCount = 0;
    float duration = 0.0f; // seconds
};

// A fire burning on the body: at an offset in its bone's space.
struct SFire {
    int part = 0;
    int bone = 0;
    CVector offset{0, 0, 0};
    float intensity = 0.5f; // at most 3.0
};

// A stake stuck in the body, relative to its bone.
struct SStake {
    int part = 0;
    int bone = 0;
    CXForm transform{};
};

class CCharacter : public CVantorActor {
    DECLARE_ACTOR_TYPE(CCharacter)

    CDeformableModelInstance modelInstance;
    int drawnIntoBackground = 0;
    int fallsWithGravity = 1;
    int onGround = 0;
    float floorHeight = kNoFloor;
    float pendingTurn = 0.0f;     // radians
    CVector pendingMove{0, 0, 0}; // actor space: x sideways, y up, z forward
    CVector speedVector{0, 0, 0}; // world units per second
    float moveStep = 0.0f;
    float turnStep = 0.0f;
    float turnRate = 6.2831853f; // radians per second
    float cinematicTurnRate = 6.2831853f;
    float ghostTurnRate = 3.1415927f;
    float hitPoints = 100.0f;
    float maxHitPoints = 100.0f;
    int healthBarMode = 0; // 0 none, 1 when hit, 2 every frame
    char descriptiveName[kCharacterTextSize] = "";
    SCarryHand hands[kCharacterHands];
    char talkToMeEvent[kCharacterTextSize] = "";
    ActorRef grabbedBy;
    int grabbedType = 0;
    // The scripted walk.
    ActorRef scriptDest;
    float walkStopDistance = 3.0f;
    float walkFarDistance = kWalkFar;
    float walkTimeout = -1.0f; // < 0: none
    int walkState = 0;         // 0 idle or arrived, 1 walking, 2 running, 3 failed
    ActorRef scriptDoor;
    CVector doorStandOffset{0, 0, 2.0f};
    // The gesture layer.
    int gestureBranchRoot = -1;
    int gestureMotion = -1;
    float gestureTime = 0.0f;
    // The look-at layer.
    ActorRef lookTarget;
    ActorRef lookAtTarget;
    float lookYaw = 0.0f;
    float lookPitch = 0.0f;
    float lookWeight = 0.0f;
    int lookAtHeadBone = -1;
    float glanceTimer = 0.0f;
    // Way-point wandering.
    ActorRef wanderGoal;
    ActorRef wanderNext;
    float wanderTimer = 0.0f;
    CBoundingBox3D modelBox{};
    int bloodKind = 0;
    int etheralFlag = 0;
    int spectralFlag = 0;
    int invulnerableFlag = 0;
    float talkTimer = 0.0f;
    float sizeScale = 1.0f;
    int renderedThisFrame = 0;
    int burnable = 1;
    // The layer actions.
    int layerActionCount = 0;
    SLayerAction layerActions[kMaxLayerActions];
    int layerActionIndex = 0;
    float layerBlend = 0.0f;
    CClothList clothList;
    // Set by a character whose own set-up loads and fits its cloth again once it is posed (the main hero):
    // setup() then fits none, which would be thrown away, and only puts the wearer's pose back as a fit does.
    bool clothFittedAfterSetup = false;
    // Breathing.
    float breathPuffTimer = 0.0f;
    float breathPhaseTimer = 0.0f;
    int breathPaused = 0;
    // Contact triangles of the last collision move (the debug display).
    CVector sweepDebug[kCollisionDebugRows][3] = {};
    CVector floorDebug[kCollisionDebugRows][3] = {};
    // Stepping aside.
    float dodgeTimer = 0.0f;
    CVector dodgePoint{0, 0, 0};
    float dodgeDistance = 0.0f;
    float soundCooldown = 0.0f;
    SFollowSlotTable followSlots;
    TActorRef<CCharacter> followee;
    // Sizes; radius, stepHeight and collisionTop are scaled by sizeScale when used.
    float floorProbe = 1.0f;
    float radius = 2.0f;
    float activityHeight = 20.0f;
    float activityRadius = 50.0f;
    float stepHeight = 2.0f;
    float collisionTop = -999.0f; // below stepHeight: the model height
    // Stakes.
    int stakeCount = 0;
    SStake stakes[kMaxStakes];
    // Fires; flame i draws fire i. The flames are the character's own.
    int fireCount = 0;
    int fireKind = 0;
    float fireSpreadRate = 2.0f;
    SFire fires[kMaxFires];
    CFlame* flames[kMaxFires] = {};
    SfxHandle loopSound = 0;
    int bodyBurntAway = 0;
    float burntAwayTimer = 0.0f;
    float electrocuteTimer = 0.0f;
    float layerCost[kMaxLayerActions][kMaxLayerActions] = {};
    // The face: frames 0..3; headPart -2 not looked up yet, -1 none.
    int leftEyeFrame = 0;
    int rightEyeFrame = 0;
    int mouthFrame = 0;
    int blinkClosed = 0;
    float blinkTimer = 6.0f;
    float mouthTimer = 0.0f;
    int headPart = -2;
    int eyePartsLeft[kFaceFrames] = {};
    int eyePartsRight[kFaceFrames] = {};
    int mouthParts[kFaceFrames] = {};
    // Phantom eyes.
    CVector phantomEyeOffsetLeft{-0.097f, 0.328f, 0.24f};
    CVector phantomEyeOffsetRight{0.097f, 0.328f, 0.24f};
    int phantomEyeBone = -1;
    int PhantomEyesActive = 0;
    float phantomEyeSizeStart = 0.0f;
    float phantomEyeSizeEnd = 1.0f;
    float phantomEyeDuration = 1.0f;
    float phantomEyeTimer = 0.0f;
    CVector PhantomEyeColor{0, 0, 1.0f};
    CVector phantomEyeAnglesLeft{0, 0, 0};
    CVector phantomEyeAnglesRight{0, 0, 0};

    // The shared stake model "stake_b.kfm", drawn for every stake of every character.
    static CKeyFramedModelInstance& stakeModel();

    CCharacter();
    ~CCharacter() override;

    // Overrides of the actor base.
    void setup() override;
    void markUsedModels() override;
    void releaseModels() override;
    int render() override;
    int renderSecondPass() override;
    void renderToBackground(int flag) override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    int isMoving() override;
    void setPositionAndOrient(const CVector& newPosition, const CVector& newOrient) override;
    void dropHeldActor(CVantorActor* actor) override;
    CVantorActor* getFlies(int a, float b) override;
    void getParticleResponse(SLaserBeamParams* beam) override;
    void addToChecksum(uint32_t& crc) override;
    void archive() override;

    // The character's own virtual operations, in their fixed order.
    virtual int hurt(int kind, float amount);                                          // 56
    virtual void kill(int kind, const CVector* direction, float force);                // 57
    virtual int ignoresShots();                                                        // 58
    virtual int isFoe(CVantorActor* actor);                                            // 59
    virtual int canBeGrabbed(CVantorActor* by);                                        // 60
    virtual int startGettingGrabbed(CVantorActor* by, int type);                       // 61
    virtual int stopGettingGrabbed();                                                  // 62
    virtual CVantorActor* getGrabber();                                                // 63
    virtual int stopGrabbing();                                                        // 64
    virtual int releaseGrabbed(CVantorActor* actor);                                   // 65
    virtual int hitTestPoint(const CVector& point, float margin, SDamageInfo* damage); // 66
    virtual int hitTestSegment(const CVector& a, const CVector& b, SDamageInfo* damage,
                               CVector* outPoint);                                         // 67
    virtual int takeHit(SDamageInfo* damage);                                              // 68
    virtual int getDeathState();                                                           // 69
    virtual int pushedBy(CVantorActor* pusher, const CVector& point);                      // 70
    virtual int getPushTarget(CVector* outPoint);                                          // 71
    virtual int getPartValue(int part);                                                    // 72
    virtual void setDoorToOpen(CVantorActor* door);                                        // 73
    virtual void openDoorNow();                                                            // 74
    virtual int isDoorDone();                                                              // 75
    virtual void releaseHand(int hand, const CVector* releaseVector);                      // 76
    virtual CXForm getCarryObjToBodyXForm(int hand);                                       // 77
    virtual void walkTo(CVantorActor* destination, float stopDistance, float farDistance); // 78
    virtual void turnToFace(CVantorActor* target);                                         // 79
    virtual void setWalkTimeout(float seconds);                                            // 80
    virtual int hasReachedDest();                                                          // 81
    virtual int setCharacterModel(const char* modelName, const char* clothName);           // 82

    // The frame: updateCommon first (false: nothing else this frame), animate last.
    int updateCommon(float dt);
    void animate(float dt);

    // Movement and collision.
    void applyGravity(float dt);
    void moveWithCollision(const CVector& move); // actor space
    void turnTowardPoint(const CVector& point);
    void applyPendingTurn();
    void setTurnRate(float dt);
    void setOrientation(const CVector& newOrient);
    int isInMotion();
    // 0 nothing to do, 1 or 2 stepping aside.
    int getOutOfHerosWay(float dt);
    // The collision cylinder above the feet (scaled): bottom, top and radius.
    float cylinderBottomOffset() const;
    float cylinderTopOffset() const;

    // Walking and path following.
    // 1 arrived within the tolerances, 0 on the way, -1 when the path map has no direction.
    int walkToPoint(const CVector& destination, CPathMap* pathMap, const CVector& offset,
                    float distanceTolerance, float angleTolerance);
    void followActor(CVantorActor* target, float nearDistance, float farDistance, int* state);
    int processWalkTo(float dt);
    int wanderWayPoints(float dt, const char* pattern);
    CWayPoint* pickRandomWayPoint(const char* pattern);
    CWayPoint* nextWayPointToward(CWayPoint* goal);

    // Hands and carrying.
    void pickupObjectNow(int hand, CVantorActor* actor, float blendTime, const CXForm* target);
    void computePickup(int hand, float blendTime, const CXForm* target);
    void releaseBothHands();
    int isCarrying() const;
    void updateCarriedActors(float dt);

    // Animation layers, look-at, face and motion events.
    int setGesture(const char* motionName);
    void updateGesture(float dt);
    void applyGesture();
    void setLookAtTarget(CVantorActor* target);
    void updateLookAt(float dt, int noLook);
    void applyLookAt();
    void addLayerAction(int fromState, int toState, const char* motionName, int kind);
    void buildLayerCostTable();
    int advanceLayerAction(float* time, int targetState);
    void chooseNextLayerAction(int targetState);
    float getLayerActionWeight(int state);
    void applyLayerAction(float weight, int rootBone);
    void setEyes(int which, int frame, float holdTime);
    void setMouth(int frame, float holdTime);
    void clearFaceTimers();
    void updateFace();
    void copyFacePart(int part);
    void setPhantomEyes(int active, float sizeStart, float sizeEnd, float duration, float r, float g,
                        float b);
    void updatePhantomEyes(float dt);
    void emitBreath(float dt);
    void handleMotionEvent(int signal);

    // Drawing.
    void drawModel();
    void drawStakes();
    void drawBurnGlow();
    void drawElectrocution();
    void drawPhantomEyes();
    void drawCollisionDebug();

    // Body fire, stakes, bleeding and dismemberment.
    void igniteAtPoint(const CVector& point, float value, int kind, float spreadRate, int force);
    void addFireAtBone(int bone);
    void updateBodyFire(float dt);
    void addStake();
    void bleedFromStakes();
    void bleedAtBone(int part, int bone, float chance);
    void spurtBloodAtBone(int part, int bone, float chance);
    void severPart(int part, const CVector* impulse, int status);
    void moveAttachmentsToBodyPart(CBodyPartMesh* bodyPart, int part, int status);
    void explodeIntoParts(const CVector* direction, float force, int status);
    void explode(const CVector* direction, float force);
    void shatter();
    SfxHandle playSoundLimited(const char* sfx);

    // The model's name; empty when the character has none.
    const char* modelName() const { return modelInstance.getModelName(); }
    bool hasModel() const { return modelInstance.getModelName()[0] != 0; }
    void refreshModelBox();
    // A bone of the body by name (case ignored); -1 without a model or that bone.
    int findBodyBone(const char* boneName) const;
    // A point in a bone's space taken through the built bone matrices and the character to world space.
    CVector boneToWorld(int bone, const CVector& pointInBone) const;
    // Kills the looping sound (the burning loop) and forgets its handle.
    void stopLoopSound();
    // Finds the face parts by name once (updateFace).
    void lookUpFaceParts();
    // A model part that exists and has not been cut off.
    bool isPartOn(int part) const;
    int boneHasFire(int bone) const;
    // Whether a model part lists the bone among its own (end bones without geometry are in none).
    int boneInAPart(int bone) const;
    // The weight the playing gesture blends with now: fading in over its first 0.3 s to at most 0.85 and
    // out over its last 0.3 s.
    float gestureWeight() const;
    // Moves fire index's flame to its point in world space with the size of its intensity.
    void placeFlame(int index);
    // The follow-slot wedges, circles and names (a debug display).
    void drawFollowSlots();
    // The half size of the phantom eyes now: the end size once the timer ran out or with no duration.
    float phantomEyeSize() const;
    // Body (actor) space to world space: the rotation and the position.
    CXForm bodyToWorld() const;
    // Stake index's transform in body space (through its bone).
    CXForm stakeToBody(int index) const;
};

// The actor the last collision move ran into; null when it hit only the set (or nothing).
extern ActorRef lastCollisionActor;

// The character the actor is, or null.
CCharacter* asCharacter(CVantorActor* actor);
