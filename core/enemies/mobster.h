// CMobster: the gangster. It guards a post or patrols, taunts a hero it spots, fires short tommy-gun bursts
// while turning its upper body toward the target, punches at close range, fetches a free tommy gun, rides
// in a vehicle and jumps out, and loses limbs to hits.
#pragma once

#include "core/character/enemy.h"
#include "sound/sfx_handle.h"

constexpr int kMobsterParts = 11;
constexpr int kMobsterBones = 12;

class CMobster : public CEnemy {
    DECLARE_ACTOR_TYPE(CMobster)

    // The part slots, in the order of the model's part names.
    enum { eLArm, eL4Arm, eRArm, eR4Arm, eRThigh, eRShin, eLThigh, eLShin, eWaist, eTorso, eHead };
    // The bone slots of the class-wide table.
    enum {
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
    static int bones[kMobsterBones]; // class-wide, filled by every set-up
    static int tauntLines[3];        // the line counter of each taunt kind

    float gunSearchTimer = 0.0f;
    ActorRef gunTarget;
    int sightTauntDone = 0;
    char voiceLetter;
    float tauntTimer = 0.0f;
    int postMode = 0;
    ActorRef ourPost;
    ActorRef vehicle;
    int sideOfCar = 0;
    int holdPosFlag = 0;
    char holdPosCond[100] = "none";
    SfxHandle hitSound = 0;
    SfxHandle tauntSound = 0;
    int deathSoundPlayed = 0;
    SfxHandle screamSound = 0;
    int parts[kMobsterParts] = {};
    float aimWeight = 0.0f;
    float burstTimer = 0.0f;

    CMobster();

    void setup() override;
    void process(float dt) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    CXForm getCarryObjToBodyXForm(int hand) override;
    int takeHit(SDamageInfo* damage) override;
    // Cuts a limb off by the record (see takeHit) and scales the amount by the part hit.
    void dismember(SDamageInfo* damage);
    virtual int mobsterExtra() { return 0; }

    // Starts a burst when the pause has run out: 0.5..1 s, motion 6 with something in hand 0, else 2.
    void startBurst();
    // A taunt of the kind (1 on sighting, 2 before a burst, 3 after one) once the last has run out: the
    // kind's next line that has a sound file; played unless it screams or four mobsters already taunt.
    void taunt(int kind);
    // Turns the upper body toward the victim (frame 6 of the firing motion blended from "Bip01 Spine1" out,
    // then pitch and yaw within pi/4 on foot, pi/2 in a vehicle), aimWeight rising while the aim holds.
    void aimTommyGun(float dt);
    // Walks over to a free tommy gun (5..15 away, height counting to the eighth power) when hand 1 is
    // empty; true while it takes over from the chase.
    bool fetchTommyGun(float dt);
    // Fires each held weapon once if ready, at a full magazine that is put back afterwards.
    void fireHeldWeapons();
    // Places it on its seat of the vehicle (nothing without one).
    void seatInVehicle();
    // Steps out beside its seat, forgets the vehicle and runs.
    void leaveVehicle();

    bool partOn(int slot) const { return parts[slot] >= 0 && isPartOn(parts[slot]); }

  private:
    void placeBesideVehicle(float side);
    void think(int state, float dt);
    void stand(float dt);
    void chase(float dt);
    void punch();
    bool headingWithin(const CVector& point, float limit) const;
};
