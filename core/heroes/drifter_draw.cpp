// CDrifter's drawing: the character, the predicted path of a throw, the worn weapon with its laser sight,
// the second pistol in his left hand, and the light he holds out (at his head or in his right hand); in the
// second pass the character's and the weapon's own passes.
#include "core/actor/inventory.h"
#include "core/actor/weapon.h"
#include "core/heroes/drifter.h"
#include "core/heroes/main_hero_common.h"
#include "engine/render/renderer.h"

namespace {

constexpr int kKindRevolver = 0;
constexpr int kKindLongGun = 1;
constexpr int kActionShotgunRecoil = 8;

} // namespace

int CDrifter::render() {
    if (!CCharacter::render()) return 0;
    if (layerWeight(kDLayerTossAim) > 0.99f) mainHeroDrawThrowPath(*this, weapon.get(), getThrowVector());

    const bool bodyOn = isPartOn(0);
    CWeapon* worn = actorAs<CWeapon>(weapon.get());
    if (bodyOn && worn && hands[0].actor != worn && hands[1].actor != worn) {
        const bool sight = layerWeight(drifterAimState(worn->weaponKind)) > 0.95f ||
                           (worn->weaponKind == kKindLongGun && layerActionIndex == kActionShotgunRecoil);
        worn->render();
        if (sight) worn->drawLaserSight();
        if (worn->weaponKind == kKindRevolver) {
            // The second pistol: the same revolver drawn again at the left hand.
            placeWornWeapon(1);
            worn->render();
            if (sight) worn->drawLaserSight();
        }
        placeWornWeapon(0);
    }

    CWeapon* light = inventories[0].getActiveLight();
    if (lightHoldMode != 0 && bodyOn && light) {
        // Held out at his head (a worn light) or in his right hand.
        const bool atHead = lightHoldMode == 2;
        CXForm hold;
        if (atHead)
            xformFromAngles(hold, CVector(0.00605f, 0.28361f, 0.53764f), CVector(-0.14046f, -3.0786f, 0.0f));
        else
            xformFromAngles(hold, CVector(0.51262f, -0.02026f, 0.13071f), CVector(1.16195f, 0.36807f, 0.04896f));
        const int bone = atHead ? gDrifterBones.head : gDrifterBones.rHand;
        const CXForm placed = multiplyXForm(hold, modelInstance.boneMatrices[bone]);
        const CVector angles = xformToAngles(placed);
        const CVector at = getXFormTranslation(placed);
        const float offset[3] = {at.x, at.y, at.z};
        pushTransform();
        gRenderer->pushTransform(angles.x, angles.y, angles.z, offset);
        light->model.draw(0.0f, -1);
        gRenderer->popTransform();
        popTransform();
    }
    if (!bodyOn && !gRenderer->isShadowMode() && clothList.count > 0) clothList.clear();
    return 1;
}

int CDrifter::renderSecondPass() {
    CCharacter::renderSecondPass();
    if (CVantorActor* worn = weapon.get()) worn->renderSecondPass();
    return 1;
}
