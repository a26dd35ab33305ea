// Stand-ins for the character's hit tests, its shot flag and its blood kind until damage and death land.
// Each call goes through one replaceable function; tests install recorders.
#pragma once

class CVantorActor;
class CVector;
struct SDamageInfo;

// Offers a blow along start..end to one character. The damage record is the caller's; the hit test works on
// its own copy of it.
using CharacterHitTestFunction = void (*)(CVantorActor* character, const CVector& start, const CVector& end,
                                          const SDamageInfo* damage, int flags);
extern CharacterHitTestFunction gCharacterHitTestSegment;

// hitTestPoint: 1 when the world point (with the margin) touches the character, which then takes the hit;
// 0 otherwise, and the record's amount is set to 0. Stand-in: the actor's point-inside test, no hit taken.
using CharacterHitTestPointFunction = int (*)(CVantorActor* character, const CVector& worldPoint,
                                              float margin, SDamageInfo* damage);
extern CharacterHitTestPointFunction gCharacterHitTestPoint;
// ignoresShots (stand-in 0) and the blood kind of the character's blood (stand-in 0).
using CharacterQueryFunction = int (*)(CVantorActor* character);
extern CharacterQueryFunction gCharacterIgnoresShots;
extern CharacterQueryFunction gCharacterBloodKind;
