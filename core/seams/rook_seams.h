// Seams of the main hero into what other issues build: the box prop's push and the inventory's active
// light (the inventory has no getActiveLight yet). Each is a one-line stand-in; calls are counted in
// gRookSeamRecord, where tests read them.
#pragma once

class CRook;
class CVantorActor;
class CInventory;
class CVector;

struct SRookSeamRecord {
    int boxPushes = 0;
    void reset() { *this = SRookSeamRecord(); }
};
extern SRookSeamRecord gRookSeamRecord;

// Pushes a box prop by the pusher's displacement (world): the box moves by it.
void seamBoxActorPush(CVantorActor* box, const CVector& point, const CVector& displacement);

// The inventory's carried light and whether it is on: none (the light rules of the layer choice rest).
CVantorActor* seamInventoryActiveLight(CInventory* inventory, int* on);
