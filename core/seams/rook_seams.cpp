/*
 * Moves a pushed box directly, counting each push, and reports no active light.
 */
#include "core/seams/rook_seams.h"

#include "core/heroes/rook.h"

SRookSeamRecord gRookSeamRecord;

void seamBoxActorPush(CVantorActor* box, const CVector&, const CVector& displacement) {
    ++gRookSeamRecord.boxPushes;
    box->position += displacement;
}

CVantorActor* seamInventoryActiveLight(CInventory*, int* on) {
    *on = 0;
    return nullptr;
}
