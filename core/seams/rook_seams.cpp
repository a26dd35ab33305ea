#include "core/seams/rook_seams.h"

#include "core/heroes/rook.h"

SRookSeamRecord gRookSeamRecord;

namespace {
constexpr float kWaistHeight = 2.0f; // an object placed this far above the feet is taken at the waist
} // namespace

void seamRookUpdateLayerActions(CRook*) {
    ++gRookSeamRecord.layerActions;
}

void seamRookHandleActionButton(CRook* rook) {
    ++gRookSeamRecord.actionButtons;
    if (!rook->controls.fire || rook->heroActionType == eHeroActionNone) return;
    if (rook->heroActionType == eHeroActionPickUp) {
        CVantorActor* object = rook->heroActionTarget;
        rook->clearHeroAction();
        if (!object) return;
        rook->controls.fire = 0;
        rook->objectToPickUp = object;
        rook->actionPending = kPendingPickUp;
        const CBoundingBox3D box = object->getLocalBox();
        const CVector centre = rook->worldToLocal(object->localToWorld((box.min + box.max) * 0.5f));
        rook->modelInstance.setDesiredState(centre.y > kWaistHeight ? kRookPickUpWaist : kRookPickUpGround,
                                            1);
        return;
    }
    rook->CHero::doHeroAction();
    rook->controls.fire = 0;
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
