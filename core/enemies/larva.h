// CLarva: the worm that crawls toward the hero while keeping its distance and spits lobbed blobs at it;
// its sounds follow its size (sizeScale).
#pragma once

#include "core/character/enemy.h"
#include "sound/sfx_handle.h"

class CLarva : public CEnemy {
    DECLARE_ACTOR_TYPE(CLarva)
    SfxHandle voiceSound = 0; // the last pain or death sound
    SfxHandle slimeSound = 0; // the crawling sound

    CLarva();
    ~CLarva() override;
    void setup() override;
    void process(float dt) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;

    // "sml" below size 0.3, "med" below 0.7, "big" otherwise.
    static const char* sizeWord(float size);
    // The launch speed of a blob thrown 30 degrees above the horizontal over the horizontal distance r to a
    // point dy above the launch point under gravity 32; 0 when no such arc reaches it.
    static float spitSpeed(float r, float dy);
    // The spit of motion signal 100: a green fireball lobbed at the victim, "larva-blow1.wav".
    void spit();
};
