#include "core/seams/item_seams.h"

#include "core/actor/inventory.h"
#include "core/actor/property_io.h"
#include "core/seams/hero_seams.h"
#include "platform/system.h"

#include <cstdio>

IMPLEMENT_ACTOR_TYPE(CAmmo, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CKeyActor, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CHealthItem, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CGasMask, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CTrap, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CBattery, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CGun, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CShotgun, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CCrossbow, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CTommyGun, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CElephantGun, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CRifle, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CFlameThrower, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CMelee, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CCross, CMelee, 1)
IMPLEMENT_ACTOR_TYPE(CSimpleCross, CMelee, 1)
IMPLEMENT_ACTOR_TYPE(CDynamite, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CFlashlight, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CLightGun, CWeapon, 1)

namespace {
// The item's own first property: its model.
void archiveItem(CVantorActor* item, CKeyFramedModelInstance* model) {
    item->CVantorActor::archive();
    propKeyFramedModel(model, "modelName");
}
} // namespace

void CAmmo::setWeaponClass(const char* className) {
    if (className != weaponClassName) std::snprintf(weaponClassName, sizeof weaponClassName, "%s", className);
}

int CAmmo::takeRoundForGun(CVantorActor* character) {
    auto* hero = static_cast<CHero*>(asActorOfType(character, CHero::actorType.hash));
    if (ammoCount <= 0 || !hero || !hero->inventories[0].hasItemOfClass("CGun")) return 0;
    --ammoCount;
    return 1;
}

void CAmmo::archive() {
    archiveItem(this, &model);
    propString(weaponClassName, sizeof weaponClassName, "weaponClassName");
    propInt(&ammoCount, "ammoCount");
    propInt(&ammoType, "ammoType");
}

void CKeyActor::archive() {
    archiveItem(this, &model);
    propInt(&keyMask, "keyMask");
}

int CHealthItem::use(CVantorActor* target) {
    if (auto* h = static_cast<CHero*>(asActorOfType(target, CHero::actorType.hash)))
        h->hitPoints = h->hitPoints + hpRestored > 100.0f ? 100.0f : h->hitPoints + hpRestored;
    return --useCount;
}

void CHealthItem::archive() {
    archiveItem(this, &model);
    propInt(&useCount, "useCount");
    propFloat(&hpRestored, "hpRestored");
}

void CGasMask::archive() {
    archiveItem(this, &model);
    propInt(&on, "on");
}

void CTrap::archive() {
    archiveItem(this, &model);
}

void CBattery::archive() {
    archiveItem(this, &model);
    propFloat(&rechargeTime, "rechargeTime");
    propFloat(&dischargeTime, "dischargeTime");
}

void CLightGun::process(float dt) {
    ++processCalls;
    CWeapon::process(dt);
}

void CLightGun::archive() {
    CWeapon::archive();
    propFloat(&charge, "charge");
}

void seamRookBeginWeaponSwitch(CVantorActor* rook) {
    platform::debugOutput("[seam] CRook::beginWeaponSwitch\n");
    (void)rook;
}

int standInPickUpKind(CVantorActor* actor) {
    return isActorOfTypeHash(actor, hashActorTypeName("CHero")) ? 2 : 0;
}

// --- Stand-ins for the main hero (see item_seams.h). ---
IMPLEMENT_ACTOR_TYPE(CAmmoBox, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CLantern, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CShovel, CWeapon, 1)
IMPLEMENT_ACTOR_TYPE(CMeleeAxe, CMelee, 1)

void CAmmoBox::setOpenPct(float fraction) {
    if (!openSoundPlayed) {
        openSoundPlayed = 1;
        playSfx("bagopen.wav");
    }
    openPct = fraction;
}

void CAmmoBox::giveContents(CInventory* inventory) {
    CVantorActor* contents = item.get();
    if (!contents) contents = createActor("CAmmo");
    item = nullptr;
    inventory->addItem(contents, 1);
}

void CAmmoBox::archive() {
    archiveItem(this, &model);
    propActorRef(&item, "item");
}
