// CMirela: a companion hero who fights with two blades fixed to her arms, heals slowly by herself, wears a
// simulated cape and hair, and draws her blades a second time, brighter, when the fog is light.
#pragma once

#include "core/heroes/companion.h"
#include "core/model/cloth.h"
#include "sound/sfx_handle.h"

class CMirela : public CCompanionHero {
    DECLARE_ACTOR_TYPE(CMirela)
    int strikeSide = 0; // 0: the next strike is state 15, 1: state 14
    CCloth cape;
    CCloth hair;
    SfxHandle crySfx = 0;
    int leftBladePart = -1;
    int rightBladePart = -1;

    CMirela();
    ~CMirela() override;
    const SCompanionTraits& traits() const override;
    void setup() override;
    void process(float dt) override;
    int render() override;
    // No creature can start grabbing her.
    int startGettingGrabbed(CVantorActor*, int) override { return 0; }
    // The blade bone to its first child (the tip) as a segment: 15 of blade damage to every other character
    // it crosses; "Can't find mirela's parent bone" when the blade has no child.
    void strike(int bladeBone);

  protected:
    void handleSignal(int signal) override;
    int attackState(int wanted) override;
    void moveStepFrame(float dt) override;
    bool keepsMoveAfterMoving() const override { return true; }
    void deathAfterFlies() override;
    void hurtExtras() override;
    // One draw of her as a character (both passes go through it); 1 when drawn.
    virtual int drawAsCharacter();
    // The cape and the hair in her transform.
    virtual void drawCloths();
};

extern const SCompanionTraits kMirelaTraits;
