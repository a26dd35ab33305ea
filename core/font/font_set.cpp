// The font set and its settings.
#include "core/font/font_set.h"

#include <new>

#include "core/base/fatal.h"
#include "core/font/os_font.h"
#include "core/font/vfont.h"
#include "support/message/message.h"

// Builds the bitmap fonts from one table and, when gUseOSFonts is set, a second table of
// operating-system fonts that stand in for some of them. initFonts must finish the first table
// before the second, since each OS font is handed to a bitmap font that already exists. freeFonts
// walks the same two tables, so a font added to a table is both made and destroyed. gEdFont is an
// alias and owns nothing.
CBitFont* gMediumFont = nullptr;
CBitFont* gTinyFont = nullptr;
CBitFont* gThemeFont = nullptr;
CBitFont* gDebugFont = nullptr;
CBitFont* gConsoleFont = nullptr;
CBitFont* gMicroFont = nullptr;
CBitFont* gHandFont = nullptr;
CBitFont* gEdFont = nullptr;

CWinFont* gMediumOSFont = nullptr;
CWinFont* gThemeOSFont = nullptr;
CWinFont* gTinyOSFont = nullptr;
CWinFont* gDebugOSFont = nullptr;

namespace {

// The row holds the address of the global pointer, not the font, so initFonts can fill it and
// freeFonts can clear it.
struct SFontSettings {
    CBitFont** font;
    const char* missing; // the fatal text when the font cannot be made
    const char* picture;
    int width, height, background, blended, spaceWidth;
    int yOffsetAscii, yOffsetUpper, yOffsetLower; // characters 32..126, 192..223, 224..255
    int shadowX, shadowY;
};

const SFontSettings kFontSet[] = {
    {&gMediumFont, "Medium font object not allocated!", "morfont.raw", 310, 430, 0, 1, 8, 3, 1, 0, 2, 1},
    {&gTinyFont, "Tiny font object not allocated!", "morsmall.raw", 248, 344, 0, 1, 5, 2, 0, 0, 2, 1},
    {&gThemeFont, "Theme font object not allocated!", "menufont.raw", 250, 575, 0, 1, 8, 3, 0, 1, 2, 1},
    {&gDebugFont, "Debug font object not allocated!", "fnte_pfd.RAW", 148, 236, 0, 1, 4, 3, 0, 0, 1, 1},
    {&gConsoleFont, "Console font object not allocated!", "fnte_f.RAW", 148, 236, 255, 0, 4, 3, 0, 0, 1, 1},
    {&gMicroFont, "Micro font object not allocated!", "micro.raw", 148, 236, 0, 1, 4, 1, 0, 0, 1, 1},
    {&gHandFont, "Hand font object not allocated!", "dochand.raw", 256, 256, 0, 1, 8, 3, 0, 1, 2, 1},
};

// bitmapFont must name a font that kFontSet makes, because initFonts dereferences it without a
// test.
struct SOSFontSettings {
    CWinFont** font;
    CBitFont** bitmapFont;
    const char* missing;
    int height, topSpacing, bottomSpacing;
};

const SOSFontSettings kOSFonts[] = {
    {&gMediumOSFont, &gMediumFont, "initFonts - Can't allocate gMediumOSFont", 14, 2, 2},
    {&gThemeOSFont, &gThemeFont, "initFonts - Can't allocate gThemeOSFont", 18, 0, 0},
    {&gTinyOSFont, &gTinyFont, "initFonts - Can't allocate gTinyOSFont", 12, 0, 0},
    {&gDebugOSFont, &gDebugFont, "initFonts - Can't allocate gDebugOSFont", 10, 0, 0},
};

} // namespace

void initFonts() {
    for (const SFontSettings& settings : kFontSet) {
        // The nothrow form returns null on failure, which lets the row's own message be reported
        // instead of an exception.
        CBitFont* font = new (std::nothrow) CBitFont;
        if (!font) FATAL("%s", settings.missing);
        *settings.font = font;
        font->load(settings.picture, settings.width, settings.height, settings.background);
        if (settings.blended) font->setBlended(1);
        font->setSpaceWidth(settings.spaceWidth);
        // The offsets cover three separate ranges; characters 127 to 191 are not touched here.
        font->setYOffset(settings.yOffsetAscii, 32, 126);
        font->setYOffset(settings.yOffsetUpper, 192, 223);
        font->setYOffset(settings.yOffsetLower, 224, 255);
        font->setShadowOffset(settings.shadowX, settings.shadowY);
        font->setPartialClipping(1);
        // Both rows assign gDebugFont. Its row comes before the console row, so the pointer is
        // already set on either pass.
        if (settings.font == &gDebugFont || settings.font == &gConsoleFont) gEdFont = gDebugFont;
    }
    if (!gUseOSFonts) return;
    for (const SOSFontSettings& settings : kOSFonts) {
        CWinFont* font = new (std::nothrow)
            CWinFont(gOSFontName, settings.height, settings.topSpacing, settings.bottomSpacing);
        if (!font) FATAL("%s", settings.missing);
        *settings.font = font;
        (*settings.bitmapFont)->setSubstitute(font);
    }
}

void freeFonts() {
    for (const SFontSettings& settings : kFontSet) {
        // Bitmap fonts go first, so none outlives the OS font it was given. Deleting null does
        // nothing, which lets this run before initFonts or twice.
        delete *settings.font;
        *settings.font = nullptr;
    }
    // Deleted whenever they exist, so that a flag changed since start-up loses nothing.
    for (const SOSFontSettings& settings : kOSFonts) {
        delete *settings.font;
        *settings.font = nullptr;
    }
    // Cleared but not deleted, as the font it pointed to went with the table above.
    gEdFont = nullptr;
}

void remapMediumFont() {
    // The pointer is null before initFonts and after freeFonts.
    if (gMediumFont) gMediumFont->remapPalette();
}
