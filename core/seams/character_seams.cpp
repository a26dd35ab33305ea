/*
 * Supplies the default functions behind the replaceable character hit-test and query pointers.
 */
#include "core/seams/character_seams.h"

#include "core/actor/actor.h"
#include "core/actor/damage_info.h"

namespace {
void noHitTest(CVantorActor*, const CVector&, const CVector&, const SDamageInfo*, int) {}

int pointInsideHitTest(CVantorActor* character, const CVector& worldPoint, float margin,
                       SDamageInfo* damage) {
    // The inside test works in the character's own space, so the world point is converted first.
    if (character->isPointInside(character->worldToLocal(worldPoint), margin)) return 1;
    // A miss clears the caller's own record, so the amount must be set again before testing
    // another character.
    damage->amount = 0.0f;
    return 0;
}

int answerZero(CVantorActor*) {
    return 0;
}
} // namespace

CharacterHitTestFunction gCharacterHitTestSegment = noHitTest;
CharacterHitTestPointFunction gCharacterHitTestPoint = pointInsideHitTest;
CharacterQueryFunction gCharacterIgnoresShots = answerZero;
CharacterQueryFunction gCharacterBloodKind = answerZero;
