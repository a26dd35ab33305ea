// CRook's left-arm aiming (the player's pitch and the best visible target point of an enemy or armed
// trigger) and the gun raise that lifts the pistol arm when a character or a wall stands close in front.
#include "core/actor/weapon.h"
#include "core/heroes/main_hero_common.h"
#include "core/heroes/rook.h"

void CRook::autoAimArm(int hand, float dt) {
    if (hand != 0) return;
    mainHeroAutoAimArm(*this, gRookClass, 0, leftArmAim, weapon.get(), dt);
}

int CRook::armLockState() const {
    return mainHeroLockState(leftArmAim);
}

void CRook::updateGunRaise(float dt, int wanted) {
    // A pistol or the flashlight always wants the raise; no weapon never does.
    if (CWeapon* worn = actorAs<CWeapon>(weapon.get())) {
        if (worn->weaponKind == 0 || worn->weaponKind == 5) wanted = 1;
    } else {
        wanted = 0;
    }
    mainHeroUpdateGunRaise(*this, gRookClass, gunRaise, wanted, dt);
}
