// CMortlock: a creature of scripted scenes that moves only when the mission script walks it and, when its
// condition turns true, morphs over four seconds from its animated body into a key-framed model.
#pragma once

#include "core/character/enemy.h"
#include "core/model/keyframed_manager.h"
#include "core/model/morph.h"

class CMortlock : public CEnemy {
    DECLARE_ACTOR_TYPE(CMortlock)
    static constexpr float kMorphSeconds = 4.0f;

    CKeyFramedModelInstance morphModel; // "question.kfm"
    int morphing = 0;
    float morphTimer = 0.0f; // seconds into the morph, at most kMorphSeconds
    CMorph morph;            // model 0 the body, model 1 morphModel
    char morphEvent[100] = "bigAlien";
    int conditionHeld = 0; // the condition held last frame: a morph starts when it turns true

    CMortlock();
    void setup() override;
    void process(float dt) override;
    int render() override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
};
