// TrueType text over FreeType: the installed-font index, faces, measuring and rendering.
#include "platform/truetype.h"

#include "platform/common/bound_library.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

// clang-format off
#define MORVALE_FREETYPE_FUNCTIONS(X)                                                                        \
    X(FT_Init_FreeType) X(FT_New_Face) X(FT_Done_Face) X(FT_Set_Pixel_Sizes) X(FT_Select_Charmap)            \
    X(FT_Load_Char)
// clang-format on

namespace platform {
namespace {
// FreeType, opened at the first font looked up (platform/common/bound_library.h).
MORVALE_BOUND_TABLE_TYPE(SFreeType, MORVALE_FREETYPE_FUNCTIONS)
// FreeType 2's soname; its number counts the library's ABI, not FREETYPE_MAJOR.
static_assert(FREETYPE_MAJOR == 2);
MORVALE_BOUND_TABLE(SFreeType, freetype, "libfreetype.so.6", MORVALE_FREETYPE_FUNCTIONS)
} // namespace

// A face opened at one pixel size, with the file it came from. Both ascent and descent are counted
// as positive pixels from the baseline, and their sum is the height of measured and rendered text.
struct TrueTypeFont {
    FT_Face face = nullptr;
    std::string path;
    int ascent = 0, descent = 0;
};

namespace {

constexpr const char* kFallbackFamily = "dejavu sans";
constexpr const char* kFallbackFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Wider cells are cut: no caller draws text of this width.
constexpr int kMaxTextWidth = 65536;

struct IndexedFont {
    std::string family;   // lower case
    std::string fullName; // family and style, lower case
    int rank = 0;         // 0 regular style, 1 other upright style, 2 bold or italic
    std::string path;
};

// Guards the library handle, the index and the use of opened faces. Loading a character overwrites
// the face's single glyph slot, so a load and the reading of its result must happen under one
// lock. The functions ending in Locked expect it to be held.
std::mutex gMutex;
FT_Library gLibrary = nullptr;
bool gIndexBuilt = false;
std::vector<IndexedFont> gIndex;

std::string lowerCase(const char* text) {
    std::string result = text ? text : "";
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

FT_Library library() {
    // The loaded test comes first because the init function can be called only through an opened
    // library. A failed init leaves null, which callers take as "no fonts".
    if (!gLibrary && (!freetype().loaded || freetype().FT_Init_FreeType(&gLibrary) != 0)) gLibrary = nullptr;
    return gLibrary;
}

bool isFontFile(const std::filesystem::path& path) {
    std::string extension = lowerCase(path.extension().string().c_str());
    return extension == ".ttf" || extension == ".otf" || extension == ".ttc";
}

int styleRank(FT_Face face) {
    // The flags outrank the name: a face flagged bold or italic gets 2 whatever its style is
    // called. The name then only parts the plain styles from other upright ones, such as a light
    // or condensed cut.
    if (face->style_flags & (FT_STYLE_FLAG_BOLD | FT_STYLE_FLAG_ITALIC)) return 2;
    std::string style = lowerCase(face->style_name);
    if (style.empty() || style == "regular" || style == "book" || style == "roman" || style == "normal")
        return 0;
    return 1;
}

void addFolder(FT_Library lib, const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return;
    auto options = std::filesystem::directory_options::skip_permission_denied;
    std::vector<std::filesystem::path> files;
    // The error-code forms keep the walk from throwing. A failed step ends the loop, and the files
    // gathered so far are still indexed.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, options, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) && isFontFile(it->path())) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end()); // a stable choice among equal candidates
    for (const auto& file : files) {
        FT_Face face = nullptr;
        // Only face 0 of a collection is indexed, the same one openTrueTypeFont opens, since a
        // path is all the index hands on. A file FreeType can't read is passed over.
        if (freetype().FT_New_Face(lib, file.c_str(), 0, &face) != 0) continue;
        if (face->family_name && FT_IS_SCALABLE(face))
            gIndex.push_back({lowerCase(face->family_name),
                              lowerCase(face->family_name) + " " + lowerCase(face->style_name),
                              styleRank(face), file.string()});
        freetype().FT_Done_Face(face);
    }
}

void buildIndex(FT_Library lib) {
    if (gIndexBuilt) return;
    // Set before the scan, so the folders are walked once per process; a font installed later is
    // not seen until the next run.
    gIndexBuilt = true;
    // The order counts: lookUp keeps the first of equally ranked faces, so a system font wins over
    // the same family in the home folder. XDG_DATA_HOME takes the place of ~/.local/share, while
    // ~/.fonts is searched either way.
    addFolder(lib, "/usr/share/fonts");
    addFolder(lib, "/usr/local/share/fonts");
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome)
        addFolder(lib, std::filesystem::path(dataHome) / "fonts");
    else if (home && *home)
        addFolder(lib, std::filesystem::path(home) / ".local/share/fonts");
    if (home && *home) addFolder(lib, std::filesystem::path(home) / ".fonts");
}

// A family name (the regular style preferred) or a full name of family and style.
std::string lookUp(const std::string& name) {
    const IndexedFont* best = nullptr;
    // With a bold face (rank 2) met first and the regular one (rank 0) later, the regular one
    // replaces it; a second regular face does not, as the comparison is strict. Full names are
    // tried only when no family matches.
    for (const auto& font : gIndex)
        if (font.family == name && (!best || font.rank < best->rank)) best = &font;
    if (!best)
        for (const auto& font : gIndex)
            if (font.fullName == name) return font.path;
    return best ? best->path : std::string();
}

// Tries the asked name, then the fallback family, then the fallback file, and returns an empty
// path when all three fail or FreeType is not available. An unknown name therefore still gives a
// usable font where the fallback is installed.
std::string findLocked(const char* faceName) {
    FT_Library lib = library();
    if (!lib) return {};
    buildIndex(lib);
    std::string path = lookUp(lowerCase(faceName));
    if (path.empty()) path = lookUp(kFallbackFamily);
    std::error_code error;
    if (path.empty() && std::filesystem::is_regular_file(kFallbackFile, error)) path = kFallbackFile;
    return path;
}

// Windows code page 1252 to Unicode; 0x80 .. 0x9F differ from Latin-1 (unassigned codes stay).
uint32_t codePoint(unsigned char c) {
    // Indexed by c - 0x80: byte 0x93 reads entry 19 and gives 0x201C, a left double quote.
    static const uint16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                       0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c;
}

// The hinting target can change a glyph's advance, so measuring and rendering must use the same
// flags or the text would not fit its image.
FT_Int32 loadFlags(bool smooth) {
    return smooth ? FT_LOAD_TARGET_NORMAL : (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
}

int textWidthLocked(TrueTypeFont* font, const char* text, bool smooth) {
    long width = 0;
    for (const char* p = text; *p; ++p) {
        if (freetype().FT_Load_Char(font->face, codePoint(static_cast<unsigned char>(*p)),
                                    loadFlags(smooth)) != 0)
            continue;
        // Advances are in 1/64 pixel and each is rounded by itself: 480 (7.5 pixels) gives 8, 464
        // (7.25) gives 7. The pen in renderTrueTypeText moves by the same sum.
        width += (font->face->glyph->advance.x + 32) >> 6;
        // Also bounds the coverage buffer that renderTrueTypeText sizes from this width.
        if (width > kMaxTextWidth) return kMaxTextWidth;
    }
    return static_cast<int>(std::max(0L, width));
}

} // namespace

std::string findTrueTypeFile(const char* faceName) {
    std::lock_guard<std::mutex> lock(gMutex);
    return findLocked(faceName);
}

// Returns null for a height outside 1 to 1000, when no font file is found, or when the face can't
// be scaled. The caller owns the result and gives it back to closeTrueTypeFont.
TrueTypeFont* openTrueTypeFont(const char* faceName, int pixelHeight) {
    if (pixelHeight < 1 || pixelHeight > 1000) return nullptr;
    std::lock_guard<std::mutex> lock(gMutex);
    std::string path = findLocked(faceName);
    if (path.empty()) return nullptr;
    FT_Face face = nullptr;
    if (freetype().FT_New_Face(library(), path.c_str(), 0, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face) ||
        freetype().FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
        freetype().FT_Done_Face(face);
        return nullptr;
    }
    // codePoint yields Unicode values, so the characters must be looked up in the face's Unicode
    // map.
    freetype().FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    auto* font = new TrueTypeFont;
    font->face = face;
    font->path = path;
    // Both are rounded up so that no partial row is lost: an ascender of 910 units gives 15
    // pixels. The descender is negative below the baseline, so -230 gives 4.
    font->ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    font->descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    return font;
}

void closeTrueTypeFont(TrueTypeFont* font) {
    if (!font) return;
    std::lock_guard<std::mutex> lock(gMutex);
    freetype().FT_Done_Face(font->face);
    delete font;
}

std::string trueTypeFontPath(const TrueTypeFont* font) {
    return font ? font->path : std::string();
}

bool measureTrueTypeText(TrueTypeFont* font, const char* text, TextSize& size) {
    size = {};
    if (!font || !text) return false;
    std::lock_guard<std::mutex> lock(gMutex);
    // Measured with the monochrome flags, as drawTrueTypeText draws; a smooth rendering of the
    // same text may differ in width.
    size.width = textWidthLocked(font, text, false);
    size.height = font->ascent + font->descent;
    return true;
}

bool renderTrueTypeText(TrueTypeFont* font, const char* text, bool smooth, TextImage& image) {
    image = {};
    if (!font || !text) return false;
    std::lock_guard<std::mutex> lock(gMutex);
    image.width = textWidthLocked(font, text, smooth);
    image.height = font->ascent + font->descent;
    image.ascent = font->ascent;
    image.coverage.assign(static_cast<size_t>(image.width) * image.height, 0);
    long pen = 0;
    for (const char* p = text; *p && pen < image.width; ++p) {
        if (freetype().FT_Load_Char(font->face, codePoint(static_cast<unsigned char>(*p)),
                                    FT_LOAD_RENDER | loadFlags(smooth)) != 0)
            continue;
        FT_GlyphSlot glyph = font->face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        const int rows = static_cast<int>(bitmap.rows), columns = static_cast<int>(bitmap.width);
        const int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
        for (int r = 0; r < rows; ++r) {
            // bitmap_top is the height of the glyph's top row above the baseline: with an ascent
            // of 15 and a top of 11, row 0 lands on y = 4. Rows and columns outside the image are
            // skipped.
            const int y = image.ascent - glyph->bitmap_top + r;
            if (y < 0 || y >= image.height) continue;
            // A negative pitch means the rows are stored bottom up, so row 0 is then read from the
            // last one in memory.
            const unsigned char* row =
                bitmap.buffer + static_cast<long>(bitmap.pitch >= 0 ? r : rows - 1 - r) * pitch;
            for (int c = 0; c < columns; ++c) {
                const long x = pen + glyph->bitmap_left + c;
                if (x < 0 || x >= image.width) continue;
                int value = 0;
                // One bit per pixel, highest bit first: column 10 is bit 0x20 of byte 1. Gray
                // levels are stretched to 0 .. 255.
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    value = (row[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
                else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                    value = bitmap.num_grays > 1 ? row[c] * 255 / (bitmap.num_grays - 1) : 0;
                uint8_t& out = image.coverage[static_cast<size_t>(y) * image.width + x];
                // Neighbouring glyph boxes may overlap; the larger value is kept so that the empty
                // part of one does not erase the other.
                out = static_cast<uint8_t>(std::max<int>(out, value));
            }
        }
        pen += (glyph->advance.x + 32) >> 6;
    }
    return true;
}

// The pitch counts pixels, not bytes. Both ink and background are painted, but only inside the
// text's box cut to the target; pixels beyond it are left alone. The size reported is that of the
// whole text, before the cut.
bool drawTrueTypeText(TrueTypeFont* font, const char* text, uint32_t ink, uint32_t background,
                      uint32_t* pixels, int width, int height, int pitch, TextSize* size) {
    if (size) *size = {};
    if (!pixels || width <= 0 || height <= 0 || pitch < width) return false;
    TextImage image;
    if (!renderTrueTypeText(font, text, false, image)) return false;
    const int columns = std::min(width, image.width), rows = std::min(height, image.height);
    for (int y = 0; y < rows; ++y) {
        uint32_t* out = pixels + static_cast<size_t>(y) * pitch;
        const uint8_t* in = image.coverage.data() + static_cast<size_t>(y) * image.width;
        for (int x = 0; x < columns; ++x)
            out[x] = in[x] >= 128 ? ink : background;
    }
    if (size) *size = {image.width, image.height};
    return true;
}

} // namespace platform
