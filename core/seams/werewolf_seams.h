// Stand-in for the werewolf until the enemies issue builds it (it deletes this file): registered under its
// name with the chain that a bear trap sets and reads, saved as the chain's two properties, no behaviour.
#pragma once

#include "core/character/enemy.h"

class CWerewolf : public CEnemy {
    DECLARE_ACTOR_TYPE(CWerewolf)
    ActorRef chainAnchor; // the actor holding the werewolf's chain; none when free
    float chainLength = 5.0f;
    void archive() override;
};
