/*
 * Handles the chain after the base enemy's properties, with no version test, so both apply at
 * every version.
 */
#include "core/seams/werewolf_seams.h"

#include "core/actor/property_io.h"

IMPLEMENT_ACTOR_TYPE(CWerewolf, CEnemy, 6)

void CWerewolf::archive() {
    CEnemy::archive();
    propActorRef(&chainAnchor, "chainAnchor");
    propFloat(&chainLength, "chainLength");
}
