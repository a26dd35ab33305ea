/*
 * Holds the 256-colour palette in gPalette and derives from it what turns a colour into a display
 * pixel: the quick map at 8 bits, the channel layout and pixel tables at 16 and 32. The shared
 * state is global, so order matters. A palette has to be in gPalette before loadQuickMap may need
 * to build a map, and before setpal creates the display palette or fills the pixel tables.
 * displayPixel then reads whichever of these suits the current depth.
 */
#include "engine/2d/palette.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/fatal.h"
#include "engine/2d/plugin_2d.h"
#include "engine/file/file.h"
#include "support/stream/stream.h"
#include "wincore/display/frame_buffer.h"

uint8_t gPalette[kPaletteBytes];
uint8_t gDefaultPalette[kPaletteBytes];
uint8_t gQuickMap[kQuickMapSize];
uint16_t gColorTable16[256];
uint32_t gColorTable32[256];
uint16_t gTexturePalette16[256];
uint32_t gTexturePalette32[256];
float gLuminance[256];

uint32_t gRedShift = 16, gRedDivisor = 1, gRedScaleBits = 0;
uint32_t gGreenShift = 8, gGreenDivisor = 1, gGreenScaleBits = 0;
uint32_t gBlueShift = 0, gBlueDivisor = 1, gBlueScaleBits = 0;

// Starts as the 5-6-5 layout, the same values buildPixelTables computes for it: red 0xF800 << 8 is
// 0xF80000, green 0x07E0 << 5 is 0xFC00, blue 0x001F << 3 is 0xF8.
SPixelFormat16 gPixelFormat16 = {{0xF800, 0x07E0, 0x001F}, {0xF80000, 0xFC00, 0xF8}, {8, 5, 3}};

namespace {

// One over the square root of 3, which brings the length of a grey colour vector back to its
// component value: white, about 441.7 long, becomes 255.
constexpr float kLuminanceScale = 0.57735027f;

// Reads up to `size` bytes of a data file into `buffer`; false when the file cannot be opened, or,
// with `exact`, when it does not hold exactly `size` bytes.
bool readArtFile(const char* directory, const char* name, void* buffer, int size, bool exact = false) {
    CInStreamFile in;
    if (!in.openInDir(directory, name)) return false;
    const int got = in.read(buffer, size);
    // The extra get() must report the end of the file, so a longer file fails the exact test as
    // well as a shorter one.
    return !exact || (got == size && in.get() == -1);
}

// Splits a mask into position and precision. For 0xF800 the shift is 11, the field's maximum 31,
// the divisor 255 / 31 = 8 and the scale bits 3.
void channelFromMask(uint32_t mask, uint32_t& shift, uint32_t& divisor, uint32_t& scaleBits) {
    if (!mask) {
        // No such channel: it contributes nothing.
        shift = 0;
        // A divisor of 0 makes scaled() return 0 instead of dividing, and 32 scale bits make
        // buildPixelTables leave the channel's masks empty.
        divisor = 0;
        scaleBits = 32;
        return;
    }
    shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    divisor = 255 / (mask >> shift);
    scaleBits = static_cast<uint32_t>(highestBit(divisor));
}

uint32_t scaled(uint32_t component, uint32_t divisor, uint32_t shift) {
    if (!divisor) return 0;
    return (component / divisor) << shift;
}

} // namespace

// The low bits a 16-bit pixel lacks come back as zeros, so at 5-6-5 the pixel 0xFFFF unpacks to
// 0xF8FCF8, not 0xFFFFFF.
uint32_t unpackPixel16(uint32_t pixel) {
    uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c)
        rgb |= (pixel & gPixelFormat16.mask16[c]) << gPixelFormat16.shift[c];
    return rgb;
}

// Masking before the shift drops the low bits, which would otherwise run into the neighbouring
// field. At 5-6-5, 0xFF8040 gives 0xF800 | 0x0400 | 0x0008 = 0xFC08.
uint16_t packPixel16(uint32_t rgb) {
    uint32_t pixel = 0;
    for (int c = 0; c < 3; ++c)
        pixel |= (rgb & gPixelFormat16.mask32[c]) >> gPixelFormat16.shift[c];
    return static_cast<uint16_t>(pixel);
}

void loadPalette(const char* name) {
    if (!name || !readArtFile("art", name, gPalette, kPaletteBytes)) FATAL("Unable to open VGA palette");
}

void loadDefaultPalette() {
    readArtFile("art", "default.act", gDefaultPalette, kPaletteBytes);
}

void loadQuickMap(const char* name) {
    std::string mapName = name ? name : "";
    size_t dot = mapName.find('.');
    if (dot == std::string::npos) FATAL("hose!");
    // The name is cut at its first dot, so "a.b.act" also gives "a.map". Only this name and the
    // size tie a cached map to its palette.
    mapName = mapName.substr(0, dot) + ".map";
    // A cache of another size (cut by an interrupted first start, say) is stale: built again.
    if (readArtFile("fog", mapName.c_str(), gQuickMap, kQuickMapSize, true)) return;
    buildQuickMap();
    if (!writeFileReplacing("fog", mapName.c_str(), gQuickMap, kQuickMapSize))
        FATAL("Unable to write quick map!");
}

void buildQuickMap() {
    // The luminances come first because findNearestColor compares against gLuminance for each
    // entry it tries.
    for (int i = 0; i < 256; ++i) {
        float r = gPalette[3 * i], g = gPalette[3 * i + 1], b = gPalette[3 * i + 2];
        gLuminance[i] = kLuminanceScale * std::sqrt(r * r + g * g + b * b);
    }
    int k = 0;
    // The nesting must follow quickMapIndex: red steps by 1024 entries, green by 32, blue by 1.
    // Each of the 32 x 32 x 32 cells is matched at its low corner, so components 248 to 255 share
    // the colour found for 248.
    for (int red = 0; red < 256; red += 8)
        for (int green = 0; green < 256; green += 8)
            for (int blue = 0; blue < 256; blue += 8)
                gQuickMap[k++] = static_cast<uint8_t>(findNearestColor(red, green, blue, 10, 229));
    // The search covers only indices 10 to 229, so the darkest cell has to be pointed at index 0
    // by hand.
    gQuickMap[0] = 0;
}

// Finds the entry with the smallest weighted squared distance, with a luminance term added. A
// difference of 10 in green alone adds 59 before that term, in red 30, in blue 11. The strict
// comparison lets the lowest index win a tie, and an empty range returns first.
int findNearestColor(int red, int green, int blue, int first, int last) {
    float luminance =
        std::sqrt(static_cast<float>(red * red + green * green + blue * blue)) * kLuminanceScale;
    if (first < 0) first = 0;
    if (last > 255) last = 255;
    float best = 1e30f;
    int bestIndex = first;
    for (int i = first; i <= last; ++i) {
        double dR = std::abs(red - gPalette[3 * i]);
        double dG = std::abs(green - gPalette[3 * i + 1]);
        double dB = std::abs(blue - gPalette[3 * i + 2]);
        double dL = std::fabs(luminance - gLuminance[i]);
        auto distance = static_cast<float>(0.3 * dR * dR + 0.59 * dG * dG + 0.11 * dB * dB + 0.15 * dL * dL);
        if (distance < best) {
            best = distance;
            bestIndex = i;
        }
    }
    return bestIndex;
}

void setpal() {
    if (gAccelerated) {
        g2DPlugin.setColorTable16(gPalette, gColorTable16);
        buildPixelTables();
        return;
    }
    // The old palette object is released at any depth, so none is left over after a change from 8
    // bits to a deeper mode.
    if (FrameBuffer.ddPalette) {
        platform::releasePalette(FrameBuffer.ddPalette);
        FrameBuffer.ddPalette = nullptr;
    }
    if (FrameBuffer.bitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i)
            FrameBuffer.ddPaletteEntries[i] = {gPalette[3 * i], gPalette[3 * i + 1], gPalette[3 * i + 2], 1};
        FrameBuffer.ddPalette = platform::createPalette(FrameBuffer.ddPaletteEntries);
        if (!FrameBuffer.ddPalette) FATAL("setpal - Unable to create palette object");
        if (platform::attachPalette(FrameBuffer.frontSurface, FrameBuffer.ddPalette) !=
            platform::DisplayResult::Ok)
            FATAL("setpal - Unable to set front buffer palette");
    } else {
        setColorTable16();
    }
}

// The back buffer is locked only to learn its channel masks and is released at once. The masks
// must be set before the tables are built, since the tables use the shifts and divisors.
void setColorTable16() {
    platform::SurfaceLock lock;
    if (platform::lockSurface(FrameBuffer.backSurface, lock) != platform::DisplayResult::Ok)
        FATAL("setColorTable16 - Unable to lock back buffer!");
    if (platform::unlockSurface(FrameBuffer.backSurface) != platform::DisplayResult::Ok)
        FATAL("setColorTable16 - Unable to unlock back buffer!");
    setPixelFormatMasks(lock.format.redMask, lock.format.greenMask, lock.format.blueMask);
    buildPixelTables();
}

void setPixelFormatMasks(uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
    channelFromMask(redMask, gRedShift, gRedDivisor, gRedScaleBits);
    channelFromMask(greenMask, gGreenShift, gGreenDivisor, gGreenScaleBits);
    channelFromMask(blueMask, gBlueShift, gBlueDivisor, gBlueScaleBits);
}

// Fills the table of the current depth only; at 8 bits it changes nothing. At 5-6-5 the entry
// (255, 128, 0) becomes 31 << 11 | 32 << 5 = 0xFC00.
void buildPixelTables() {
    if (FrameBuffer.bitsPerPixel == 16) {
        for (int i = 0; i < 256; ++i)
            gColorTable16[i] = static_cast<uint16_t>(scaled(gPalette[3 * i], gRedDivisor, gRedShift) |
                                                     scaled(gPalette[3 * i + 1], gGreenDivisor, gGreenShift) |
                                                     scaled(gPalette[3 * i + 2], gBlueDivisor, gBlueShift));
        const uint32_t scale[3] = {gRedScaleBits, gGreenScaleBits, gBlueScaleBits};
        const uint32_t shift[3] = {gRedShift, gGreenShift, gBlueShift};
        const uint32_t place32[3] = {16, 8, 0};
        for (int c = 0; c < 3; ++c) {
            uint32_t bits = scale[c] >= 8 ? 0 : 255u >> scale[c];
            gPixelFormat16.mask16[c] = bits << shift[c];
            gPixelFormat16.mask32[c] = scale[c] >= 8 ? 0 : ((bits << scale[c]) << place32[c]);
        }
        // The sums hold for fields packed without gaps, with red on top and blue at bit 0: 5-6-5
        // gives 3 + 2 + 3 = 8, 5 and 3, and 5-5-5 gives 9, 6 and 3. The & 31 turns the 32 of a
        // missing channel into 0 and keeps the shifts valid.
        gPixelFormat16.shift[0] = (gRedScaleBits + gGreenScaleBits + gBlueScaleBits) & 31;
        gPixelFormat16.shift[1] = (gGreenScaleBits + gBlueScaleBits) & 31;
        gPixelFormat16.shift[2] = gBlueScaleBits & 31;
    } else if (FrameBuffer.bitsPerPixel == 32) {
        // Components are shifted without a divisor, so each channel is taken to be a full 8 bits
        // wide.
        for (int i = 0; i < 256; ++i)
            gColorTable32[i] = static_cast<uint32_t>(gPalette[3 * i]) << gRedShift |
                               static_cast<uint32_t>(gPalette[3 * i + 1]) << gGreenShift |
                               static_cast<uint32_t>(gPalette[3 * i + 2]) << gBlueShift;
    }
}

uint32_t displayPixel(uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    switch (FrameBuffer.bitsPerPixel) {
    case 32:
        return r << gRedShift | g << gGreenShift | b << gBlueShift;
    case 16:
        return packPixel16(rgb);
    default:
        return gQuickMap[quickMapIndex(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b))];
    }
}
