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

void seamRookAutoAimArm(CRook*, int) {
    ++gRookSeamRecord.autoAims;
}

void seamRookUpdateGunRaise(CRook*, int) {
    ++gRookSeamRecord.gunRaises;
}

int seamRookRender(CRook* rook) {
    return rook->CCharacter::render();
}

int seamRookRenderSecondPass(CRook* rook) {
    return rook->CCharacter::renderSecondPass();
}

void seamBoxActorPush(CVantorActor* box, const CVector&, const CVector& displacement) {
    ++gRookSeamRecord.boxPushes;
    box->position += displacement;
}
