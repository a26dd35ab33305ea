// CNPC: the story characters the scripts walk around. A character with its own path map (so others can
// walk to it) and a frame that plays the walk, run and stand motions of the scripted walk; it can be shot
// only when allowed, and plays hurt, damage, shot and death motions.
#pragma once

#include "core/character/character.h"
#include "core/path/path_map.h"

class CNPC : public CCharacter {
    DECLARE_ACTOR_TYPE(CNPC)

    CPathMap pathMap;
    int shootMe = 0; // 0: shots pass through
    int poolMe = 0;  // the dead body has left its blood pool and is drawn into the background
    float speed;     // motion factor, 0.9..1.1

    CNPC();

    void setup() override;
    void process(float dt) override;
    int render() override;
    int renderSecondPass() override;
    void renderToBackground(int flag) override;
    CPathMap* getPathMap() override { return &pathMap; }
    void archive() override;
    int ignoresShots() override { return !shootMe; }
    int takeHit(SDamageInfo* damage) override;

    // Makes one of "<base>_1", "<base>_2", ... (chosen at random) or else the plain name the desired motion
    // state; false when the body has no such state.
    int playRandomMotion(const char* baseName);

    // The dead body's blood pool, laid once at the root bone when the body is off any platform: 1 when laid
    // now.
    int layBloodPoolWhenDead();

  private:
    // The state when the body has it; false otherwise.
    int playState(const char* stateName);
};
