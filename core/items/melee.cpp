/*
 * Gives the striking weapons their damage, hit sounds, pick-up answer and saved settings.
 * getDamageInfo fills the record for a strike and takes its amount from the virtual getShotDamage,
 * while damageDealt picks the sound by the kind of strike and target. The axe and the cross differ
 * from CMelee only in the values their constructors set. The shovel derives from CWeapon directly,
 * so it has none of CMelee's sounds, strength fields or pick-up rule.
 */
#include "core/items/melee.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/character/character.h"
#include "core/character/hero.h"
#include "core/items/gun.h"
#include "core/math/random.h"

#include <cstdio>

IMPLEMENT_ACTOR_TYPE(CMelee, CWeapon, 7)
IMPLEMENT_ACTOR_TYPE(CMeleeAxe, CMelee, 1)
IMPLEMENT_ACTOR_TYPE(CSimpleCross, CMelee, 1)
IMPLEMENT_ACTOR_TYPE(CShovel, CWeapon, 1)

CMelee::CMelee() {
    model.setModelName("melee.kfm");
    weaponKind = 6;
    shotStyle = 0;
    piercing = 0;
    laserRange = 5.0f;
    autoFire = 0;
    canAttachLight = 0;
    ammoCount = 0;
    mass = 5.0f;
}

void CMelee::setSounds(const char* thrust, const char* swing, const char* other) {
    // Each name is cut to 99 characters plus the terminator if it is longer than the buffer.
    std::snprintf(thrustHitCharacterSound, sizeof thrustHitCharacterSound, "%s", thrust);
    std::snprintf(swingHitCharacterSound, sizeof swingHitCharacterSound, "%s", swing);
    std::snprintf(hitOtherSound, sizeof hitOtherSound, "%s", other);
}

void CMelee::getDamageInfo(int strike, SDamageInfo* info, CVantorActor* target) {
    CVantorActor::getDamageInfo(strike, info, target);
    // The amount is rolled on each call, so two records for the same strike can differ. The base
    // call comes first because these three fields replace its values.
    info->amount = getShotDamage();
    info->factor = dismemberProb;
    info->effect = meleeAmmoType;
}

void CMelee::damageDealt(int strike, SDamageInfo*, CVantorActor* target) {
    if (!target) return;
    if (asCharacter(target))
        gunSound(this, strike == 1 ? thrustHitCharacterSound : swingHitCharacterSound);
    else
        gunSound(this, hitOtherSound);
}

int CMelee::canBePickedUpBy(CVantorActor* actor) {
    return canGoInInventory && isActorOfTypeHash(actor, CHero::actorType.hash) ? 2 : 3;
}

void CMelee::archive() {
    // Taken before the base class runs, so the tests below use the value found on entry.
    const int version = loadedVersion;
    CWeapon::archive();
    // Fields newer than the file keep the values they already have: a version 3 file sets the
    // strengths but leaves dismemberProb alone. A new field needs a new version and its own test.
    if (version > 1) propInt(&allowedAttackTypes, "allowedAttackTypes");
    if (version > 2) {
        propFloat(&strengthLo, "strengthLo");
        propFloat(&strengthHi, "strengthHi");
        propInt(&canAttachLight, "canAttachLight");
    }
    if (version > 3) propFloat(&dismemberProb, "dismemberProb");
    if (version > 4) propInt(&canGoInInventory, "canGoInInventory");
    // The weapon base wrote its own "ammoType" line above; this one is the melee effect.
    if (version > 5) propInt(&meleeAmmoType, "ammoType");
    if (version > 6) {
        propString(thrustHitCharacterSound, sizeof thrustHitCharacterSound, "thrustHitCharacterSound");
        propString(swingHitCharacterSound, sizeof swingHitCharacterSound, "swingHitCharacterSound");
        propString(hitOtherSound, sizeof hitOtherSound, "hitOtherSound");
    }
}

int CMelee::fire() {
    // Kept fatal: a hero's attack code never fires a melee weapon, so a call is a program fault.
    FATAL("CMelee::fire - should never be called...");
}

float CMelee::getShotDamage() {
    return randomFloat(strengthLo, strengthHi);
}

// CMelee's constructor has already run, so only the values that differ are set here.
CMeleeAxe::CMeleeAxe() {
    model.setModelName("ax2.kfm");
    weaponKind = 8;
    strengthLo = 25.0f, strengthHi = 50.0f;
    dismemberProb = 0.0f;
    setSounds("axeimpactflesh0?.wav", "axeimpactflesh0?.wav", "axeimpactwood0?.wav");
}

CSimpleCross::CSimpleCross() {
    model.setModelName("cross1.kfm");
    weaponKind = 13;
    strengthLo = 5.0f, strengthHi = 10.0f;
    dismemberProb = 0.0f;
    setSounds("shovel?.wav", "shvl-f?.wav", "shvl-s?.wav");
}

CShovel::CShovel() {
    model.setModelName("shoveit.kfm");
    weaponKind = 7;
    ammoType = -1;
    ammoCount = 0;
    laserRange = 5.0f;
    piercing = 0;
    autoFire = 0;
}

// Unlike CMelee::fire, a call here is reported and the program goes on.
int CShovel::fire() {
    gConsole->printf("Warning: called fire() for melee weapon %s\n", name);
    return 0;
}

float CShovel::getShotDamage() {
    // The range is fixed in code, so it cannot be set from a file as CMelee's can.
    return randomFloat(10.0f, 15.0f);
}
