// CMordant: a companion hero with a human and a demon body. One form is his own model instance, the
// other waits in otherForm; a change of form (the draw key, or the shown form's mission condition) plays
// both bodies at the same motion for two seconds while a morph draws the blend, then swaps them. He
// cannot attack; his AI only follows the local hero.
#pragma once

#include "core/heroes/companion.h"
#include "core/model/morph.h"

class CMordant : public CCompanionHero {
    DECLARE_ACTOR_TYPE(CMordant)
    CDeformableModelInstance otherForm;
    int inHumanForm = 1;
    int morphing = 0;
    float morphTimer = 0.0f; // seconds into the change, 0..kMordantMorphSeconds
    char humanToDemonCond[100] = "mordantToDemon";
    char demonToHumanCond[100] = "mordantToHuman";
    CMorph morph;

    CMordant();
    const SCompanionTraits& traits() const override;
    void setup() override;
    void process(float dt) override;
    int render() override;
    void archive() override;
    // He keeps no weapon flag.
    void setWeaponDrawn(int) override {}
    int isWeaponDrawn() override { return 0; }

    void startChange();
    // The blend factor drawn now: 0 all the shown form, 1 all the other.
    float blendFactor() const;

  private:
    void followAI(float dt);
    void mordantControls();
    void changeOfForm(float dt);
    void finishChange();
    void fillMorph();

  protected:
    bool skipsHeadLook() const override { return true; }
};

constexpr float kMordantMorphSeconds = 2.0f;
extern const SCompanionTraits kMordantTraits;
