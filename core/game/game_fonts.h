// The game's current text font: the normal font (the medium bitmap font) or the small one (the tiny
// font). The game loop chooses it by the screen height; starting a mission and loading a saved game
// make the normal font current and give the previous one back when they end. Main thread only.
#pragma once

class CBitFont;

// The current font; null before the fonts are made.
CBitFont* currentGameFont();
void setCurrentGameFont(CBitFont* font);
void useNormalFont();
void useSmallFont();
