// CImp: the small, mocking creature that runs at the hero, claws with its right hand or leaps onto him and
// rides there biting; when one imp lands a blow the others chasing the same hero stop to laugh.
#pragma once

#include "core/character/enemy.h"
#include "sound/sfx_handle.h"

class CImp : public CEnemy {
    DECLARE_ACTOR_TYPE(CImp)
    enum EPart { eLArm, eL4Arm, eRArm, eR4Arm, eRThigh, eRShin, eLThigh, eLShin, eAss, eTorso, eHead };
    static constexpr int kParts = 11;
    enum EBone {
        bHead,
        bLHand,
        bRHand,
        bLForeArm,
        bRForeArm,
        bLUpperArm,
        bRUpperArm,
        bLFoot,
        bRFoot,
        bSpine,
        bSpine1,
        bSpine2
    };
    static constexpr int kBones = 12;
    static constexpr int kRideState = 9;

    SfxHandle voiceSound = 0, hurtSound = 0;
    float laughTimer = 0.0f;
    int parts[kParts] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    static int bones[kBones];

    CImp();
    ~CImp() override;
    void setup() override;
    void process(float dt) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    int pushedBy(CVantorActor* pusher, const CVector& point) override;
    CXForm getCarryObjToBodyXForm(int hand) override;

    bool partOn(int part) const { return isPartOn(parts[part]); }

  private:
    void onSignal(int signal);
    void chase(int state, float dt);
    // Counts laughTimer down by dt; at 0 a laugh unless it is already making a sound.
    void laughIn(float dt);
    // Every other imp of the set's enemies after the same victim wants to laugh.
    void othersLaugh();
};
