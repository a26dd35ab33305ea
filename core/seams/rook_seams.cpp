#include "core/seams/rook_seams.h"

#include "core/actor/weapon.h"
#include "core/heroes/rook.h"
#include "platform/system.h"

SRookSeamRecord gRookSeamRecord;

void seamBoxActorPush(CVantorActor* box, const CVector&, const CVector& displacement) {
    ++gRookSeamRecord.boxPushes;
    box->position += displacement;
}

int seamMeleeCanGoInInventory(CWeapon*) {
    return gRookSeamRecord.meleeStorable;
}

void seamCrossReleaseBlast(CWeapon*) {
    platform::debugOutput("[seam] CCross::releaseBlast\n");
    ++gRookSeamRecord.crossBlasts;
}

void seamDynamiteLightFuse(CWeapon* dynamite) {
    platform::debugOutput("[seam] CDynamite::lightFuse\n");
    ++gRookSeamRecord.fusesLit;
    gRookSeamRecord.burningFuse = static_cast<CVantorActor*>(dynamite);
}

int seamDynamiteIsFuseBurning(CWeapon* dynamite) {
    return dynamite && gRookSeamRecord.burningFuse == static_cast<CVantorActor*>(dynamite) ? 1 : 0;
}

void seamDynamiteSetThrowVelocity(CWeapon*, const CVector& velocity) {
    if (gRookSeamRecord.throwVelocity) *gRookSeamRecord.throwVelocity = velocity;
}

CVantorActor* seamInventoryActiveLight(CInventory*, int* on) {
    *on = 0;
    return nullptr;
}
