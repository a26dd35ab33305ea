// CRook's drawing: the character with his phantom eyes, the predicted path of a throw, the worn weapon,
// the lantern prop at the flashlight, the laser sight; in the second pass the flashlight's light cone,
// the weapon's own pass and his particles.
#include "core/actor/weapon.h"
#include "core/fire/fire.h"
#include "core/heroes/main_hero_common.h"
#include "core/heroes/rook.h"
#include "core/items/gun.h"
#include "core/light/light_volume.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"

int rookAimState(int kind) {
    switch (kind) {
    case 0:
    case 5:
        return kLayerPistolAim;
    case 1:
        return 11;
    case 2:
        return 9;
    case 4:
        return 10;
    case 6:
    case 7:
    case 8:
    case 13:
        return kLayerMeleeReady;
    case 11:
        return 14;
    default:
        return kLayerEmpty;
    }
}

void CRook::drawThrowPath() {
    if (layerWeight(kLayerTossAim) > 0.99f) mainHeroDrawThrowPath(*this, weapon.get(), getThrowVector());
}

int CRook::render() {
    if (!CCharacter::render()) return 0;
    pushTransform();
    drawPhantomEyes();
    popTransform();
    if (gSet) drawThrowPath();

    CWeapon* worn = actorAs<CWeapon>(weapon.get());
    const bool bodyOn = isPartOn(0);
    if (bodyOn) {
        if (const int flag = wornWeaponPlacement(); flag >= 0) {
            placeWornWeapon(flag);
            worn->render();
        }
        if (flashlightRaise > 0.0f) {
            lantern.setPositionAndOrient(getXFormTranslation(flashlightXForm),
                                         xformToAngles(flashlightXForm));
            lantern.render();
        }
    }
    if (worn && bodyOn && hands[0].actor != worn && hands[1].actor != worn && actorAs<CGun>(worn) &&
        layerWeight(rookAimState(worn->weaponKind)) > 0.95f)
        worn->drawLaserSight();
    if (!bodyOn && !gRenderer->isShadowMode() && clothList.count > 0) clothList.clear();
    return 1;
}

int CRook::renderSecondPass() {
    if (flashlightRaise > 0.0f) drawLightCone(flashlightPos, flashlightOrient, 5.0f, 32.0f);
    if (CVantorActor* worn = weapon.get()) worn->renderSecondPass();
    particleSystems[0].render();
    return 1;
}

CVector CRook::getThrowVector() {
    return mainHeroThrowVector(rightArmAim, tossSpeed);
}
