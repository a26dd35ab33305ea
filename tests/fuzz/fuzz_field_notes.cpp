// Fuzzes the field-notes journal: the first byte picks the source parser (then, as the check mode does,
// the layout of every entry, hidden ones included) or the saved-game block's reader. Fatal errors of the
// source (over-long names, full sections, full pages) are outcomes.
#include "core/font/font_set.h"
#include "core/font/vfont.h"
#include "core/journal/field_notes.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/font_writer.h"

#include <cstdint>
#include <string>

namespace {
// A small hand font made in memory: glyphs 33..126 of widths 3..6 and heights 6..9.
CBitFont* makeFont() {
    static SFontPicture picture;
    SMarkerBand band;
    band.rows = 9;
    int width = 1;
    for (int c = 33; c <= 126; ++c) {
        band.widths.push_back(3 + c % 4);
        band.heights.push_back(6 + c % 4);
        width += 3 + c % 4 + 1;
    }
    picture = makeMarkerPicture(width, {band});
    auto* font = new CBitFont;
    char error[256];
    font->findGlyphs(picture.pixels.data(), picture.width, picture.height, 33, 0, "fuzz", error,
                     sizeof error);
    font->setSpaceWidth(4);
    return font;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CBitFont* font = makeFont();
    if (size < 1) return 0;
    gHandFont = font;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    if (data[0] & 1) {
        SFieldNotesBlock block;
        readFieldNotesBlock(&in, block);
        return 0;
    }
    ScopedFatalThrow fatal;
    try {
        gFieldNotes.reset();
        std::string error;
        if (gFieldNotes.parse(&in, "fuzz.txt", error)) {
            gFieldNotes.showAll = 1;
            gFieldNotes.paginate(&error);
        }
    } catch (const FatalErrorException&) {
    }
    gFieldNotes.reset();
    return 0;
}
