// CVampireBoss: a mission's end opponent who fights in two forms. As a floating man he drifts between four
// way points, summons falling and thrown rocks and his bats, regains hit points and dies only to a holy
// melee weapon; as a giant bat he swoops and bites and, worn down, flees to a way point and turns human
// again. The change between the forms is a timed morph that blends the two bodies and their cloths.
#pragma once

#include "core/character/enemy.h"
#include "core/model/cloth.h"
#include "core/model/deformable_instance.h"
#include "core/model/morph.h"
#include "sound/sfx_handle.h"

class CVampireBoss : public CEnemy {
    DECLARE_ACTOR_TYPE(CVampireBoss)
    static constexpr int kWayPoints = 4;
    static constexpr float kMorphSeconds = 5.0f;

    CDeformableModelInstance batModel;
    CCloth wingCloth;  // worn by batModel
    CCloth capeCloth;  // worn by the human body
    CCloth skirtCloth; // worn by the human body
    int form = 0;      // 0 human, 1 turning into a bat, 2 bat, 3 turning human
    CMorph morph;      // model 0 the human body with cape and skirt, model 1 the bat with its wings
    float morphT = 0.0f;
    float actionTimer = 0.0f; // bat: time left of the approach run; human: time to the next summoning
    float fleeTimer = 10.0f;  // time limit of the current flight leg while fleeing
    int swoopDone = 0;
    SfxHandle hurtSound = 0;
    int batState = 1; // 0 approach, 1 pull away, 2 flee (first leg), 3 flee (second leg)
    int destWayPoint = 0;
    ActorRef wayPoint[kWayPoints];
    int followStatus = 0;

    CVampireBoss();
    ~CVampireBoss() override;
    void setup() override;
    void process(float dt) override;
    int render() override;
    // The set calls it because he is transparent; everything of his is drawn in render, so nothing here
    // (the character's second pass would draw the human body again, over the bat).
    int renderSecondPass() override { return 0; }
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    int getDeathState() override { return 0; }
    CXForm getCarryObjToBodyXForm(int hand) override;

    // The way point farthest from hero and boss together (largest sum of squared distances; the first of
    // equal sums). A missing way point is fatal.
    void chooseDestWayPoint();
    void startMorphToBat();
    void startMorphToHuman();
    // Advances the bat body by dt, playing its wing beats.
    void advanceBatModel(float dt);
    void dropRocks();
    void throwRocks();
    void summonBats();

  private:
    void processHuman(float dt);
    void processTurning(float dt);
    void processBat(float dt);
    void turnTowardHero(float rate);
    void burst();
    void takeHolyBlow(CVantorActor* weapon, CVantorActor* carrier);
    void growBoxByBat();
};
