// Stand-in for the character's segment hit test (hitTestSegment) until damage and death land. The call goes
// through one replaceable function; the stand-in does nothing.
#pragma once

class CVantorActor;
class CVector;
struct SDamageInfo;

// Offers a blow along start..end to one character. The damage record is the caller's; the hit test works on
// its own copy of it.
using CharacterHitTestFunction = void (*)(CVantorActor* character, const CVector& start, const CVector& end,
                                          const SDamageInfo* damage, int flags);
extern CharacterHitTestFunction gCharacterHitTestSegment;
