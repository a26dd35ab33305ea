// CDrifter's revolvers: one worn at each holster, and the left arm pointed by hand (manual aim) at the spot
// where the worn revolver's line of fire hits.
#include "core/actor/weapon.h"
#include "core/base/fatal.h"
#include "core/heroes/drifter.h"
#include "core/set/set.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;
constexpr float kAimRange = 1000.0f;

CXForm revolverInHand(int hand) {
    // A revolver: turned a quarter about Y (toward the hand's side) and about X, at the class position.
    const CVector& at = hand == 0 ? gDrifterLeftHandGun : gDrifterRightHandGun;
    const CXForm turn = multiplyXForm(xformFromRotationY(hand == 0 ? -kPi / 2.0f : kPi / 2.0f),
                                      xformFromRotationX(kPi / 2.0f));
    return multiplyXForm(turn, xformTranslation(at));
}

} // namespace

void CDrifter::placeWornWeapon(int flag) {
    CWeapon* worn = static_cast<CWeapon*>(asActorOfType(weapon.get(), CWeapon::actorType.hash));
    if (!worn || worn->weaponKind != 0 || hands[0].actor == worn || hands[1].actor == worn) return;
    const int hand = flag ? 0 : 1;
    CXForm body = multiplyXForm(revolverInHand(hand), modelInstance.boneMatrices[hands[hand].bone]);
    CXForm hero;
    xformFromAngles(hero, position, orient);
    const CXForm world = multiplyXForm(body, hero);
    worn->setPositionAndOrient(getXFormTranslation(world), xformToAngles(world));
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
