// CMimic: the hero's double behind a mirror. It wears the local hero's model and coat, copies his pose every
// frame and stands at his mirror image behind a plane actor, drawn mirror-reversed; once armed it steps out,
// walks at him and kicks, then morphs within one second into a monster of another class, which takes its
// place in the mission. One-player games only.
#pragma once

#include "core/character/enemy.h"
#include "core/model/cloth.h"
#include "core/model/morph.h"

constexpr int kMimicBones = 17;
constexpr int kMimicTextSize = 100;

class CMimic : public CEnemy {
    DECLARE_ACTOR_TYPE(CMimic)

    // The bone slots of the class-wide table.
    enum {
        bHead,
        bLClavicle,
        bRClavicle,
        bLUpperArm,
        bRUpperArm,
        bLForeArm,
        bRForeArm,
        bLFoot,
        bRFoot,
        bLThigh,
        bRThigh,
        bLCalf,
        bRCalf,
        bLHand,
        bRHand,
        bSpine2,
        bSpine
    };
    static int bones[kMimicBones]; // class-wide, filled by every set-up

    char mirrorCondition[kMimicTextSize] = "";
    char attackCondition[kMimicTextSize] = "";
    CCloth coat;
    int attackMode = 0; // 0 waiting, 1 armed, 2 attacking
    ActorRef mirrorPlaneActor;
    char morphActorType[kMimicTextSize] = "CGhoul";
    CMorph morph;                 // model 0 the mimic's mirrored mesh, model 1 the target's
    float morphProgress = -1.0f;  // 0..1 while morphing
    TActorRef<CEnemy> morphActor; // made at set-up; the mission's once handed over

    CMimic();
    ~CMimic() override;

    void setup() override;
    void process(float dt) override;
    int render() override;
    int renderSecondPass() override;
    void renderToBackground(int flag) override;
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    void archive() override;
    int getDeathState() override { return 0; }

    // Hands the morph actor the mimic's place and starts the one-second blend; fatal without one.
    void beginMorph();
    // Runs the blend; at its end the morph actor joins the mission and the mimic is queued for deletion.
    void processMorph(float dt);

    // Copies the local hero's pose and coat and, with a plane actor, takes his mirror image's place.
    void mirrorHero();
    void stepOut();

  protected:
    // The body, coat, hat and stakes inside the mirrored transform; the morph at its blend. Tests record
    // the renderer's state here.
    virtual void drawBody();
    virtual void drawMorph(float blend);

  private:
    // In a network game: takes the mimic out of play (once with its console line) and answers true.
    bool leftOutOfNetworkGame();
    int draw();
    void attack(float dt);
    bool inMirrorZone();
    void footstep(int bone);
    int morphReady = 0; // both snapshots were taken
};
