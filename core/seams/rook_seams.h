// Seams of the main hero into classes other issues build: the box prop's push, the melee, cross and
// dynamite services and the inventory's active light. Each is a one-line stand-in; calls are counted in
// gRookSeamRecord, where tests read them.
#pragma once

class CRook;
class CVantorActor;
class CInventory;
class CVector;
class CWeapon;

struct SRookSeamRecord {
    int boxPushes = 0;
    int crossBlasts = 0, fusesLit = 0;
    int meleeStorable = 0;               // what every melee weapon answers for "canGoInInventory"
    CVantorActor* burningFuse = nullptr; // the last dynamite lit
    CVector* throwVelocity = nullptr;    // where a thrown dynamite's flight vector is written (tests)
    void reset() { *this = SRookSeamRecord(); }
};
extern SRookSeamRecord gRookSeamRecord;

// Pushes a box prop by the pusher's displacement (world): the box moves by it.
void seamBoxActorPush(CVantorActor* box, const CVector& point, const CVector& displacement);

// The weapon classes' own services until their issues land: a melee weapon's "canGoInInventory"
// (gRookSeamRecord.meleeStorable), the cross's blast (counted), the dynamite's fuse (the last one lit
// burns) and its flight vector (written to gRookSeamRecord.throwVelocity when set).
int seamMeleeCanGoInInventory(CWeapon* melee);
void seamCrossReleaseBlast(CWeapon* cross);
void seamDynamiteLightFuse(CWeapon* dynamite);
int seamDynamiteIsFuseBurning(CWeapon* dynamite);
void seamDynamiteSetThrowVelocity(CWeapon* dynamite, const CVector& velocity);
// The inventory's carried light and whether it is on (none until the light classes land).
CVantorActor* seamInventoryActiveLight(CInventory* inventory, int* on);
