#include "core/seams/character_seams.h"

namespace {
void noHitTest(CVantorActor*, const CVector&, const CVector&, const SDamageInfo*, int) {}
} // namespace

CharacterHitTestFunction gCharacterHitTestSegment = noHitTest;
