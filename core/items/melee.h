// The hand weapons that strike instead of shooting: CMelee (a sword by default) and its variants the axe
// and the simple cross, and the shovel. A hero's attack strikes through dealDamage; the weapon fills the
// damage record and answers a hit with a sound.
#pragma once

#include "core/actor/weapon.h"

constexpr int kMeleeSoundSize = 100;

class CMelee : public CWeapon {
    DECLARE_ACTOR_TYPE(CMelee)
    int allowedAttackTypes = 3; // the attack kinds a hero may use (read through classifyShape)
    float strengthLo = 10.0f, strengthHi = 15.0f;
    float dismemberProb = 0.5f; // the damage record's sever factor
    int canGoInInventory = 1;   // 0: carried in the hand only
    int meleeAmmoType = 0;      // the record's effect (5 sets the target on fire)
    char thrustHitCharacterSound[kMeleeSoundSize] = "swordimpactflesh0?.wav";
    char swingHitCharacterSound[kMeleeSoundSize] = "swordimpactflesh0?.wav";
    char hitOtherSound[kMeleeSoundSize] = "swordimpactrock0?.wav";

    CMelee();

    int classifyShape() override { return allowedAttackTypes; }
    // The base record (blade, blood 0.4, the weapon and its carrier), then a fresh amount, the sever factor
    // and the effect.
    void getDamageInfo(int strike, SDamageInfo* info, CVantorActor* target) override;
    // Attack kind 1 on a character: the thrust sound; another kind: the swing sound; any other actor: the
    // other sound; no target: none.
    void damageDealt(int strike, SDamageInfo* info, CVantorActor* target) override;
    // 2 to a hero when the weapon goes into the inventory, else 3 (into the hand).
    int canBePickedUpBy(CVantorActor* actor) override;
    void archive() override;
    // A melee weapon is never fired: fatal.
    int fire() override;
    float getShotDamage() override;
    void drawLaserSight() override {}

  protected:
    void setSounds(const char* thrust, const char* swing, const char* other);
};

class CMeleeAxe : public CMelee {
    DECLARE_ACTOR_TYPE(CMeleeAxe)
    CMeleeAxe();
};

class CSimpleCross : public CMelee {
    DECLARE_ACTOR_TYPE(CSimpleCross)
    CSimpleCross();
};

class CShovel : public CWeapon {
    DECLARE_ACTOR_TYPE(CShovel)
    CShovel();
    // A console warning; 0.
    int fire() override;
    float getShotDamage() override;
    void drawLaserSight() override {}
};
