// CHero: the abstract base of the playable characters: the control record that steers it, its own path
// map, three inventories, invulnerability after a hit, the action button with the interactions it leaves
// pending (hero_action.cpp), grab reactions and the hero's property block; plus the hero-list queries.
#pragma once

#include "core/actor/inventory.h"
#include "core/character/character.h"
#include "core/character/hero_controls.h"
#include "core/path/path_map.h"

constexpr int kHeroInventories = 3;
constexpr int kHeroVersion = 17;

enum HeroActionType {
    eHeroActionNone = 0,
    eHeroActionActorSpecific = 1,
    eHeroActionTalkToCharacter = 2,
    eHeroActionOpenDoor = 3,
    eHeroActionPickUp = 4,
    eHeroActionPlaceObject = 5,
    eHeroActionPullLever = 7,
    eHeroActionPushObject = 8,
    eHeroActionAimTurret = 9,
};
constexpr int kMaxHeroActionType = 11; // canDoHeroAction refuses anything above

// What the pending action goes to: the door's move type for eHeroActionOpenDoor, the destination for
// eHeroActionPlaceObject.
struct SHeroActionDest {
    int moveType = 0;
    ActorRef actor;
};

class CHero : public CCharacter {
    DECLARE_ACTOR_TYPE(CHero)
    float invulnerableTime = 0.0f; // non-zero (either sign): no hit tests answer
    int controlType = 2;           // 0 local player, 1 network player, 2 AI
    SPlayerControls controls;
    CPathMap pathMap;
    int aimMode = 0;
    CInventory inventories[kHeroInventories]; // the first holds the items
    int isWearingGasMask = 0;
    int isWearingGoggles = 0;
    int heroActionType = eHeroActionNone;
    ActorRef heroActionTarget;
    ActorRef heroActionActor;
    SHeroActionDest heroActionDest;
    float actionSearchTimer = 0.0f; // seconds since the last search; 1e30 after clearHeroAction
    ActorRef doorToOpen;
    ActorRef objectToPickUp;
    ActorRef pushedObject;
    ActorRef leverToPull;
    ActorRef ladderToClimb;
    ActorRef operatedTurret;
    ActorRef activeInteraction;
    CVector putDownPos{0, 0, 0};
    CVector putDownOrient{0, 0, 0};
    int AITask = 2; // 0 stand, 1 follow, 2 kill, 3 guard, 4 suspend
    int HeroInventoryIndex = 0;
    int lightHoldMode = 0; // how a hero holds his light; not saved

    CHero();
    ~CHero() override; // clears every hero-list slot that points to this hero

    void setup() override;
    int isMoving() override;
    int isPointInside(const CVector& localPoint, float margin) override;
    int intersectSegment(const CVector& a, const CVector& b, CVector* outHit) override;
    CPathMap* getPathMap() override { return &pathMap; }
    void archive() override;
    void kill(int kind, const CVector* direction, float force) override;
    int ignoresShots() override { return 1; }
    int isFoe(CVantorActor* actor) override;
    int canBeGrabbed(CVantorActor* by) override; // type 0
    int startGettingGrabbed(CVantorActor* by, int type) override;
    int stopGettingGrabbed() override;

    // The hero's own virtual operations, in their fixed order.
    virtual void resetInventory();                                             // 83
    virtual void setWeaponDrawn(int drawn) = 0;                                // 84
    virtual int isWeaponDrawn() = 0;                                           // 85
    virtual void resetForMission();                                            // 86
    virtual void toggleHeadView();                                             // 87
    virtual int canPickUp(CVantorActor* actor, int kind, float* bestDistance); // 88
    virtual void doHeroAction();                                               // 89
    virtual int canDoHeroAction(int type);                                     // 90
    virtual void setInventoryIndex(int index);                                 // 91

    // Grab test with a type: any non-zero type can grab; type 0 needs a "GETGRABBED" motion state.
    int canBeGrabbedWithType(CVantorActor* grabber, int type);
    void removeKeys(int mask);
    void setHeroTask(int task);

    // The action button (hero_action.cpp). The searches answer 1 when they found (and recorded) an action.
    void clearHeroAction();
    // An action whose actor (or place) was freed since the search is given up: cleared, and true.
    bool giveUpFreedAction();
    int findHeroAction(int flag);
    int findActorSpecificAction();
    int findCharacterToTalkTo();
    int findObjectToPickUp(const char* classExpression);
    int findDoorToOpen(int flag);
    int findLeverToPull();
    int findObjectToPush();
    int findTurretToAim();
    int findPlaceForObject();
    void openDoorWithKey();
    int toggleLeverNow();
    int pickUpPendingObject(int hand);
    void stowHeldItem(int hand);
    int useCurrentItem();
    void stopPushing();
    void releaseTurret();
    // The nearest live, awake enemy with target points by dx^2 + (2 dy)^2 + dz^2; distance gets the root
    // of the winner's value (9999.9 with none).
    CVantorActor* findAimTarget(float* distance);
};

CHero* asHero(CVantorActor* actor);

// The local hero's death state (0 alive, 1 dying, 2 dead); 0 when there is no local hero.
int localHeroDeathState();

// The hero of the list with the smallest 3D distance to the point (the first of equals); fatal
// "closestHeroToPoint - no heros!" when the list is empty.
CHero* closestHeroToPoint(const CVector& point);
// 1 when some hero is closer than radius (3D).
int isHeroNearPoint(const CVector& point, float radius);
// 1 when some hero is within halfHeight vertically and closer than radius horizontally.
int isHeroInCylinder(const CVector& point, float radius, float halfHeight);
