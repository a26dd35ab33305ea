// CZombieDog and CZombieCow: two undead animals on the enemy base, driven by the motion states of their
// bodies. Both stand or patrol, spot the hero, run up to their victim and attack in bursts 2.5 s apart, and
// lie dead in a blood pool. The cow is large and slow and loses its head, udder, back and tail to hits;
// without head or udder it dies at once.
#pragma once

#include "core/character/enemy.h"
#include "sound/sfx_handle.h"

#include <cstdint>

// The square root estimated from the float's bit pattern: (bits >> 1) + (bits of 1.0 >> 1), read back as a
// float. Exact at powers of four; the zombie dog judges its chase distance with it.
float bitPatternSqrt(float x);

// What both animals share: the aim and head bones, the voice, the block and the aim point. Not a class of
// the registry: both register with CEnemy as their parent.
class CZombieAnimal : public CEnemy {
  public:
    int aimBone = -1;  // the aim point's bone
    int headBone = -1; // "Bip01 Head": the strikes start from it
    SfxHandle voiceSound = 0;

    CZombieAnimal(const char* model, float bodyRadius, float probe, const char* aimBoneName);
    ~CZombieAnimal() override;

    void setup() override;
    int getTargetPoints(CVector* out) override;

  protected:
    // The properties both add to the enemy's; version is the class's loaded version.
    void archiveAnimal(int version);

  private:
    const char* aimBoneName;
};

class CZombieDog : public CZombieAnimal {
    DECLARE_ACTOR_TYPE(CZombieDog)

    CZombieDog();

    void process(float dt) override;
    int takeHit(SDamageInfo* damage) override;
    void archive() override;

  private:
    void chase(int state, float dt);
};

class CZombieCow : public CZombieAnimal {
    DECLARE_ACTOR_TYPE(CZombieCow)
    enum EPart { eHead, eNeck, eLFrontLeg, eRFrontLeg, eRBackLeg, eLBackLeg, eTorso, eUdder, eBack, eTail };
    static constexpr int kParts = 10;

    int parts[kParts] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    CZombieCow();

    void setup() override;
    void process(float dt) override;
    int takeHit(SDamageInfo* damage) override;
    void archive() override;

    // The limb filter: the part hit (one of head, udder, back, tail at random when none was named) may be
    // severed; a torso takes the nine others with it; no head or udder makes the hit 9999. The amount is
    // then scaled: 2.5 on the head, 0.5 anywhere else.
    void limbFilter(SDamageInfo* damage);

  private:
    void chase(float dt);
};
