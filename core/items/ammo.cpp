/*
 * Handles ammunition lying in the world and the bags that hold it. A hero drives a bag through
 * setOpenPct, which moves the frame its render shows, and giveContents then passes on either the
 * stored item or a newly made CAmmo. The ammunition model depends on both weapon class and type,
 * and is chosen only inside setWeaponClass, so a type changed later does not show until that is
 * called again.
 */
#include "core/items/ammo.h"

#include "core/actor/inventory.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/character/hero.h"
#include "core/items/pickup_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// The last number is the newest data version. CAmmoBox::archive tests against it, so a new saved
// field needs a higher number and a matching test.
IMPLEMENT_ACTOR_TYPE(CAmmo, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CAmmoBox, CVantorActor, 4)

namespace {

// The revolver's ammunition by type.
const char* revolverAmmoModel(int type) {
    // Type 0 and types 5 and 6 have no case of their own and share the plain bullet model.
    switch (type) {
    case 1:
        return "holybullet.kfm";
    case 2:
        return "woodbullet.kfm";
    case 3:
        return "silverbullet.kfm";
    case 4:
        return "goldbullet.kfm";
    case 7:
        return "lithiumbullet.kfm";
    case 8:
        return "mercurybullet.kfm";
    default:
        return "bullets6_1.kfm";
    }
}

// The ammunition model of a weapon class (exact names, with case); null keeps the model.
const char* ammoModelFor(const char* className, int type) {
    // Only the revolver and the crossbow look at the type; the other classes have one model each.
    if (std::strcmp(className, "CGun") == 0) return revolverAmmoModel(type);
    if (std::strcmp(className, "CShotgun") == 0) return "shell.kfm";
    if (std::strcmp(className, "CCrossbow") == 0) return type == 1 ? "holystake.kfm" : "stake.kfm";
    if (std::strcmp(className, "CDynamite") == 0) return "dynamitebundle.kfm";
    if (std::strcmp(className, "CTommyGun") == 0) return "tommybullet.kfm";
    if (std::strcmp(className, "CFlameThrower") == 0) return "fgunammo.kfm";
    if (std::strcmp(className, "CElephantGun") == 0) return "eleshell.kfm";
    if (std::strcmp(className, "CLightGun") == 0) return "batterylarge.kfm";
    return nullptr;
}

} // namespace

CAmmo::CAmmo() {
    model.setModelName("bullets6_1.kfm");
}

void CAmmo::setup() {
    model.preCache();
    CVantorActor::setup();
}

void CAmmo::process(float dt) {
    sparkleTimer -= dt;
    if (sparkleTimer > kSparkleGrace) return;
    // The timer is set, not added to, so a long frame yields one sparkle and the lost time is not
    // made up.
    sparkleTimer = 0.1f;
    emitPickUpSparkle(this, model, {0.25f, 0.5f, 0.2f, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}});
}

int CAmmo::render() {
    return drawPickUpModel(this, model, 0.0f);
}

CBoundingBox3D CAmmo::getLocalBox() {
    return model.getModelPtr()->boundingBox;
}

int CAmmo::canBePickedUpBy(CVantorActor* actor) {
    return heroPickUpKind(actor);
}

void CAmmo::setWeaponClass(const char* className) {
    // Copying the field onto itself with snprintf would be an overlapping copy, which is
    // undefined, so that case is skipped. The model is then chosen from the stored, possibly
    // shortened name.
    if (className != weaponClassName) std::snprintf(weaponClassName, sizeof weaponClassName, "%s", className);
    if (const char* name = ammoModelFor(weaponClassName, ammoType)) model.setModelName(name);
    model.preCache();
}

int CAmmo::takeRoundForGun(CVantorActor* character) {
    // The ammunition's own class is not consulted: the callers only offer revolver ammunition.
    auto* hero = static_cast<CHero*>(asActorOfType(character, CHero::actorType.hash));
    // The tests run in this order so that the inventory is reached only through a real hero. Every
    // refusal leaves the count unchanged.
    if (ammoCount <= 0 || !hero || !hero->inventories[0].hasItemOfClass("CGun")) return 0;
    --ammoCount;
    return 1;
}

void CAmmo::archive() {
    CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
    propString(weaponClassName, sizeof weaponClassName, "weaponClassName");
    propInt(&ammoCount, "ammoCount");
    propInt(&ammoType, "ammoType");
}

CAmmoBox::CAmmoBox() {
    model.setModelName("ammobag.kfm");
}

void CAmmoBox::setup() {
    model.preCache();
    CVantorActor::setup();
    openSoundPlayed = 0;
}

float CAmmoBox::openFrame() {
    // NaN is caught first because clamp would let it through. With 21 frames, an openPct of 0.5
    // gives frame 10, and 1.7 is held to 1 and gives frame 20.
    const float open = std::isnan(openPct) ? 0.0f : std::clamp(openPct, 0.0f, 1.0f);
    return static_cast<float>(model.getModelPtr()->frameCount - 1) * open;
}

int CAmmoBox::render() {
    return drawPickUpModel(this, model, openFrame());
}

CBoundingBox3D CAmmoBox::getLocalBox() {
    return model.getModelPtr()->boundingBox;
}

CollisionType CAmmoBox::getCollisionInfo(SCollisionInfo*) {
    return hasCollision ? eCollisionBox : eCollisionNone;
}

int CAmmoBox::canBePickedUpBy(CVantorActor* actor) {
    // The item is not looked at: a bag holding one still needs a count other than 0 to be opened.
    return ammoCount != 0 && isActorOfTypeHash(actor, CHero::actorType.hash) ? 1 : 0;
}

void CAmmoBox::setOpenPct(float fraction) {
    // Stored as given; openFrame does the limiting.
    openPct = fraction;
    // Printed on every call, as the opening hero's frames go by.
    gConsole->printf("Open pct : %f\n", fraction);
    if (openSoundPlayed) return;
    // Set even when no sound is named, so a name filled in later stays silent until the next
    // setup.
    openSoundPlayed = 1;
    if (openSound[0]) playSfx(openSound);
}

// A stored item takes precedence, and its refusal ends the call without offering ammunition
// instead. After success the count is 0, so canBePickedUpBy turns heroes away.
int CAmmoBox::giveContents(CInventory* inventory) {
    if (CVantorActor* contents = item.get()) {
        const int given = inventory->addItem(contents, 1);
        if (!given) return 0;
        // The bag's own count goes with the item: a bag gives one or the other.
        item = nullptr;
        ammoCount = 0;
        return given;
    }
    if (ammoCount == 0) return 0;
    CAmmo* ammo = new (std::nothrow) CAmmo;
    if (!ammo) FATAL("Out of memory");
    // This first call stores the class while the type is still 0, so a silver revolver load
    // briefly has the plain bullet model until the second call below.
    ammo->setWeaponClass(weaponClassName);
    ammo->setCount(ammoCount);
    ammo->ammoType = ammoType;
    ammo->setup();
    ammo->setWeaponClass(ammo->weaponClassName); // the model now follows the type
    std::snprintf(ammo->name, sizeof ammo->name, "%s", "Some_ammo");
    const int given = inventory->addItem(ammo, 1);
    if (!given) {
        // The inventory did not take the new actor, so it is still owned here and must be freed.
        destroyActor(ammo);
        return 0;
    }
    ammoCount = 0;
    return given;
}

void CAmmoBox::archive() {
    const int version = loadedVersion;
    CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
    propString(weaponClassName, sizeof weaponClassName, "weaponClassName");
    propInt(&ammoCount, "ammoCount");
    propInt(&ammoType, "ammoType");
    propFloat(&openPct, nullptr); // written without a description
    // Data older than a field skips it and leaves the member as it was: by default no item, no
    // collision and no sound.
    if (version >= 2) propActorRef(&item, "item");
    if (version >= 3) propInt(&hasCollision, "hasCollision");
    if (version >= 4) propString(openSound, sizeof openSound, "openSound");
}
