// The mist of the vampire bride and the bat man: dissolving into smoke puffs from every bone, waiting
// unseen until nobody stands near the spot it chose, re-forming there; and the translucent drawing of the
// body while it dissolves or re-forms (never in a mirror).
#pragma once

#include "core/character/enemy.h"

namespace vampire_mist {

constexpr float kClearRadius = 5.0f; // nobody within this of the spot lets it re-form

// mistState: 0 solid, 1 dissolving, 2 gone, 3 re-forming.
enum EMistStep { eMistGoing, eMistAppeared, eMistSolid };

// One frame of states 1 to 3: dissolving (vanishTimer up to 1.0, then gone) and re-forming (down to 0,
// then solid) with smoke from every bone; gone, it waits for the spot to clear, then stands at newPos
// facing its victim. Answers eMistAppeared in the frame it stands at newPos, eMistSolid in the frame it
// is solid again.
EMistStep step(CEnemy* body, int& mistState, float& vanishTimer, const CVector& newPos, float dt);
// Whether no living character of the set other than body is within kClearRadius of the spot.
bool spotIsClear(const CVantorActor* body, const CVector& spot);

// The body's render: nothing in a mirror view, while gone, in shadow mode while not solid, or drawn into
// the background; otherwise, when its box is visible, solid (unless hidden) or translucent at
// 1 - vanishTimer (dissolving) or 0.5 - vanishTimer (re-forming), captured for depth sorting. The motion
// debug text and target points follow while that display is on. Answers whether the box was visible.
int render(CCharacter* body, int mistState, float vanishTimer, bool hidden);

} // namespace vampire_mist
