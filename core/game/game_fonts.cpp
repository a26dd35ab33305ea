/*
 * Keeps one pointer to the font in use, which stands in for the medium font while nothing has been
 * chosen.
 */
#include "core/game/game_fonts.h"

#include "core/font/font_set.h"

namespace {
CBitFont* gCurrentFont = nullptr; // null: the normal font
} // namespace

CBitFont* currentGameFont() {
    return gCurrentFont ? gCurrentFont : gMediumFont;
}

void setCurrentGameFont(CBitFont* font) {
    gCurrentFont = font;
}

void useNormalFont() {
    gCurrentFont = gMediumFont;
}

void useSmallFont() {
    gCurrentFont = gTinyFont;
}
