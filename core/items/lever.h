// CLever: a lever, light switch or elevator button whose key-framed model follows its position from 0
// (off) to 1 (on); pulled by heroes, set by scripts, linked to other levers, raising on and off lists.
#pragma once

#include "core/actor/actor.h"
#include "core/event/rule_list.h"
#include "core/model/keyframed_manager.h"

class CLever : public CVantorActor {
    DECLARE_ACTOR_TYPE(CLever)
    CKeyFramedModelInstance model;
    int leverType = 0;
    float param = 0.0f;
    char onEvent[100] = "";
    char offEvent[100] = "";
    char sound[100] = "";
    int momentaryFlag = 1;
    ActorRef linkedLever; // only a CLever is followed
    int endVertexIndex = 23;
    int moving = 0;
    float moveToPct = 0.0f;
    CRuleList rules;
    int allowedSides = 2; // 0 only the +z side, 1 only the -z side, 2 both
    int enableCollision = 1;

    CLever();
    // Binds the model; an empty sound becomes "lever-metal.wav" unless the model is "elevbutton.kfm". A
    // linked actor that is not a lever is reported and ignored.
    void setup() override;
    // The travel at 6 a second (sound on leaving an end), links, and the resting lists of a lever that is
    // not momentary.
    void process(float dt) override;
    int render() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override {
        return enableCollision ? eCollisionBox : eCollisionNone;
    }
    void archive() override;

    // Jumps to value: events and sound by the ends crossed, then the linked levers (a ring stops where a
    // lever already holds the value).
    void setParam(float value);
    void toggle();
    // The world point of the model's end vertex at the frame param picks; the position when the vertex is
    // outside the model or no model is bound.
    CVector getEndVertexPosition();
    int isSideAllowed(const CVector& point);

  private:
    CLever* linked();
    void driveLinks(float value);
    int frameOf(float value) const;
};
