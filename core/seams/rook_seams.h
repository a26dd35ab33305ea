// Seams of the main hero into his actions and weapons until that issue lands (it replaces these calls in
// core/heroes/ and removes this file): the layer-action choice, the fire button, the start of a throw, the
// worn weapon's frame, arm aiming, the gun raise, and drawing. Each gives the character's behaviour or
// nothing. Calls are counted in gRookSeamRecord, where tests read them.
#pragma once

class CRook;
class CVantorActor;
class CVector;

struct SRookSeamRecord {
    int layerActions = 0, tossStarts = 0, fireButtons = 0, weaponProcesses = 0;
    int boxPushes = 0;
    void reset() { *this = SRookSeamRecord(); }
};
extern SRookSeamRecord gRookSeamRecord;

// The layer-action choice (draw, holster, drop): nothing.
void seamRookUpdateLayerActions(CRook* rook);
// The start of a throw of held dynamite: none starts.
int seamRookTryStartToss(CRook* rook);
// The fire button and the worn weapon's frame: nothing.
void seamRookHandleFireButton(CRook* rook);
void seamRookWeaponProcess(CRook* rook);
// Pushes a box prop by the pusher's displacement (world): the box moves by it.
void seamBoxActorPush(CVantorActor* box, const CVector& point, const CVector& displacement);
