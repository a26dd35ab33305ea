// CDrifter's aiming: both arms turned toward the player's pitch and the best visible target, the gun raise,
// the worn weapon at either hand's placement, and the left arm pointed by hand (manual aim) at the spot
// where the worn revolver's line of fire hits.
#include "core/actor/weapon.h"
#include "core/base/fatal.h"
#include "core/heroes/drifter.h"
#include "core/heroes/main_hero_common.h"
#include "core/set/set.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;
constexpr float kAimRange = 1000.0f;

} // namespace

void CDrifter::placeWornWeapon(int flag) {
    mainHeroPlaceWornWeapon(*this, gDrifterClass, weapon.get(), flag, leftArmAim.v[2], carryFromFarSide);
}

void CDrifter::autoAimArm(int hand, float dt) {
    if (hand != 0 && hand != 1) return;
    CWeapon* worn = actorAs<CWeapon>(weapon.get());
    // The left pistol aimed by hand is pointed along its own line of fire instead.
    if (hand == 0 && aimMode == 2 && worn && worn->weaponKind == 0) return;
    mainHeroAutoAimArm(*this, gDrifterClass, hand, hand == 0 ? leftArmAim : rightArmAim, weapon.get(), dt);
}

void CDrifter::updateGunRaise(float dt, int wanted) {
    // Only a pistol wants the raise; no weapon never does.
    if (CWeapon* worn = actorAs<CWeapon>(weapon.get())) {
        if (worn->weaponKind == 0) wanted = 1;
    } else {
        wanted = 0;
    }
    mainHeroUpdateGunRaise(*this, gDrifterClass, gunRaise, wanted, dt);
}

void CDrifter::aimLeftPistol() {
    CWeapon* worn = static_cast<CWeapon*>(asActorOfType(weapon.get(), CWeapon::actorType.hash));
    if (!worn) FATAL("CDrifter::aimLeftPistol - no weapon?");
    const CVector muzzle = worn->getMuzzlePoint();
    const CVector from = worn->localToWorld(muzzle);
    const CVector to = from + worn->localToWorldDir(CVector(0, 0, kAimRange));
    gSet->setRayTypeLaser(1, 255, 0, 0);
    gSet->ignore(worn);
    gSet->ignore(this);
    float fraction = gSet->traceRay(from, to);
    gSet->resetRaytraceState();
    if (!(fraction >= 0.0f && fraction <= 1.0f)) fraction = 1.0f;
    const CVector hit = worldToLocal(from + (to - from) * fraction);
    const CVector d = hit - modelInstance.getBonePosition(gDrifterBones.lUpperArm);
    const CVector angles = directionToAngles(d);
    float pitch = angles.x, heading = angles.y;
    const float distance = d.length();
    if (distance > 0.01f) {
        heading = wrapAngle(heading + std::asin(std::clamp(-muzzle.x / distance, -1.0f, 1.0f)));
        pitch = wrapAngle(pitch + std::asin(std::clamp(muzzle.y / distance, -1.0f, 1.0f)));
    }
    pitch = std::clamp(pitch, -60.0f * kDegrees, 70.0f * kDegrees);
    heading = std::clamp(heading, -75.0f * kDegrees, 30.0f * kDegrees);
    leftArmAim.v[0] = leftArmAim.v[2] = pitch;
    leftArmAim.v[1] = leftArmAim.v[3] = heading;
    leftArmAim.v[5] = 1.0f;
}
