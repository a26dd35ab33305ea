#include "core/seams/rook_seams.h"

#include "core/heroes/rook.h"

SRookSeamRecord gRookSeamRecord;

void seamRookUpdateLayerActions(CRook*) {
    ++gRookSeamRecord.layerActions;
}

int seamRookTryStartToss(CRook*) {
    ++gRookSeamRecord.tossStarts;
    return 0;
}

void seamRookHandleFireButton(CRook*) {
    ++gRookSeamRecord.fireButtons;
}

void seamRookWeaponProcess(CRook*) {
    ++gRookSeamRecord.weaponProcesses;
}

void seamBoxActorPush(CVantorActor* box, const CVector&, const CVector& displacement) {
    ++gRookSeamRecord.boxPushes;
    box->position += displacement;
}
