// The font set: the seven bitmap fonts made and tuned at start-up, the toolkit's font pointer and
// the four OS fonts made when the message table asks for them. Main thread only.
#pragma once

class CBitFont;
class CWinFont;

extern CBitFont* gMediumFont;
extern CBitFont* gTinyFont;
extern CBitFont* gThemeFont;
extern CBitFont* gDebugFont;
extern CBitFont* gConsoleFont;
extern CBitFont* gMicroFont;
extern CBitFont* gHandFont;
extern CBitFont* gEdFont; // the editor and debug toolkit's font: gDebugFont or gThemeFont

extern CWinFont* gMediumOSFont;
extern CWinFont* gThemeOSFont;
extern CWinFont* gTinyOSFont;
extern CWinFont* gDebugOSFont;

// After the display mode is set: loads the seven pictures from art (fatal when one is missing or
// bad) and, with the message table's OS-font flag, gives four fonts their OS substitutes.
void initFonts();
// Destroys every font and clears every pointer; safe when nothing was made.
void freeFonts();
void remapMediumFont();
