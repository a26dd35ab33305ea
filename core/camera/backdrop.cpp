/*
 * Loads a camera's backdrop and builds the fog cache that goes with it. Loading takes the palette,
 * then the fog, then the picture of palette indices, and from these fills the camera's background
 * at its own resolution and a 256x256 texture. Building traces fog along a ray per grid cell,
 * delta-codes each frame and compresses them into one stream. Reader and builder share the file
 * layout, the frame count rule and the delta arithmetic, so a change to one needs the same change
 * in the other.
 */
#include "core/camera/backdrop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/camera/camera.h"
#include "core/camera/compose.h"
#include "core/camera/fog.h"
#include "core/camera/light_buffer.h"
#include "engine/2d/palette.h"
#include "engine/file/file.h"
#include "engine/raster/texture_cache.h"
#include "support/codec/lzw.h"
#include "wincore/display/frame_buffer.h"

// 256 red, green, blue triples; buildBackdropColors must run again after a change here.
uint8_t gBackdropPalette[768];
uint32_t gBackdropColors[256];
// One palette index per pixel, in rows of 640.
uint8_t gBackdropImage[kBackdropWidth * kBackdropHeight];
uint8_t gBackdropThumbnail[256 * 256];

namespace {
STextureHandle gBackdropTexture = [] {
    STextureHandle h;
    std::strcpy(h.name, "BACKGND.RAW");
    return h;
}();

// Bit 7 is ignored and bit 6 is the sign: 0x3F gives 63, 0x40 gives -64 and 0x7F gives -1.
int signExtend7(uint8_t code) {
    return (code & 0x40) ? static_cast<int>(code & 0x7F) - 128 : code & 0x7F;
}

// Reads the whole file found in the directory; false when it is not there.
bool readWholeFile(const char* directory, const char* name, std::vector<uint8_t>& out) {
    std::FILE* f = openFile(directory, name, "rb");
    if (!f) return false;
    const int64_t size = getFileSize(directory, name);
    out.clear();
    if (size > 0) {
        out.resize(static_cast<size_t>(size));
        // Shrinks to the bytes actually read, so a short read leaves no padding; an empty file
        // still counts as found.
        out.resize(std::fread(out.data(), 1, out.size(), f));
    }
    std::fclose(f);
    return true;
}

// Reads up to size bytes of the named file from backdrop, else art; the rest of out is zeroed.
bool readBackdropPart(const char* name, uint8_t* out, size_t size) {
    if (!isPlainViewName(name)) return false;
    std::vector<uint8_t> bytes;
    if (!readWholeFile("backdrop", name, bytes) && !readWholeFile("art", name, bytes)) return false;
    // A longer file is cut to size without a message; a shorter one is padded and reported.
    const size_t n = bytes.size() < size ? bytes.size() : size;
    std::memcpy(out, bytes.data(), n);
    std::memset(out + n, 0, size - n);
    if (n < size && gConsole)
        gConsole->printf("%s is short: %d of %d bytes, the rest is black\n", name, int(n), int(size));
    return true;
}

// The name with its extension (from the first dot) replaced; false without a dot.
bool withExtension(const char* name, const char* extension, char* out) {
    const char* dot = std::strchr(name, '.');
    if (!dot) return false;
    const size_t stem = static_cast<size_t>(dot - name);
    // The extra 1 is for the terminator; out must hold kMaxPath characters.
    if (stem + std::strlen(extension) + 1 > kMaxPath) return false;
    std::memcpy(out, name, stem);
    std::strcpy(out + stem, extension);
    return true;
}

uint32_t colourByte(uint32_t c, int i) {
    return (c >> (8 * i)) & 0xFF;
}
} // namespace

// Each error's format takes one %s, the file name, so callers must pass exactly that argument.
const char* fogCacheErrorFormat(EFogCacheError error) {
    switch (error) {
    case EFogCacheError::empty:
        return "Hell froze loading %s";
    case EFogCacheError::tooBig:
        return "%s too big to fit in decompress buffer";
    case EFogCacheError::decode:
        return "Error decompressing %s";
    default:
        return "";
    }
}

// Accepts a bare file name, which keeps the file inside the directory it is joined to. Any ".." is
// refused, even in the middle as in "a..b".
bool isPlainViewName(const char* name) {
    if (!name || !name[0]) return false;
    if (std::strchr(name, '\\') || std::strchr(name, '/') || std::strchr(name, ':')) return false;
    return std::strstr(name, "..") == nullptr;
}

// The data is the density grid, then the frames, either raw or as a three-byte tag and a
// compressed delta stream. The grid is filled before the frames are checked, so it has changed
// even when an error is returned. The frame count is not stored and must come from the caller.
EFogCacheError readFogCache(const uint8_t* data, size_t size, bool hasFog, int frameCount, uint8_t* grid,
                            uint8_t (*frames)[320 * 240]) {
    const size_t gridBytes = size < kFogGridCells ? size : kFogGridCells;
    std::memcpy(grid, data, gridBytes);
    std::memset(grid + gridBytes, 0, kFogGridCells - gridBytes);
    if (!hasFog) {
        // Without fog all frame slots are cleared, not just frameCount of them, and whatever
        // follows the grid is ignored.
        std::memset(frames, 0, static_cast<size_t>(kFogFrames) * kFogFrameBytes);
        return EFogCacheError::none;
    }
    if (frameCount < 1 || frameCount > kFogFrames) return EFogCacheError::decode;
    const size_t need = static_cast<size_t>(frameCount) * kFogFrameBytes;
    // The size test comes first so that the tag is not read past the end; both tags lead to the
    // same decoding.
    const bool coded = size >= kFogGridCells + 3 && (std::memcmp(data + kFogGridCells, "LZW", 3) == 0 ||
                                                     std::memcmp(data + kFogGridCells, "EFD", 3) == 0);
    if (!coded) {
        if (size < kFogGridCells + need) return EFogCacheError::decode;
        std::memcpy(frames, data + kFogGridCells, need);
        return EFogCacheError::none;
    }
    const int64_t compressed = static_cast<int64_t>(size) - (kFogGridCells + 3);
    if (compressed < 1) return EFogCacheError::empty;
    if (compressed > kFogCompressedLimit) return EFogCacheError::tooBig;
    // One static decoder serves every call, so calls must not overlap and begin() has to precede
    // each stream.
    static CLZWDecompress decoder(kFogLzwEntries, kFogSymbolBits);
    decoder.begin();
    int available = static_cast<int>(compressed);
    int room = static_cast<int>(need);
    // The room is exact: a stream that expands further (a stray last code) fills it and stops there.
    decoder.processMemoryToMemory(data + kFogGridCells + 3, available, frames, room, 0);
    // Room left over means that the stream ended before all the frames were filled.
    if (room != 0) return EFogCacheError::decode;
    for (int f = 0; f < frameCount; ++f)
        for (int y = 0; y < 240; ++y) {
            uint8_t* row = frames[f] + y * 320;
            const uint8_t* previous = f ? frames[f - 1] + y * 320 : nullptr;
            // Undoes the deltas in place. The sum restarts on each row and the previous frame is
            // already decoded, so frames must go in ascending order. In frame 0, codes 5 and 0x7F
            // make sums 5 and 4, hence pixels 20 and 16.
            int s = 0;
            for (int x = 0; x < 320; ++x) {
                s += signExtend7(row[x]);
                row[x] = static_cast<uint8_t>(4 * s + (previous ? previous[x] : 0));
            }
        }
    return EFogCacheError::none;
}

// Codes one frame as steps along each row of its difference from the previous frame, in units of
// 4. It also writes the frame that decoding will give; passing that one as the next call's
// previous keeps rounding errors from building up over the frames.
void deltaCodeFogFrame(const uint8_t* values, const uint8_t* previous, int w, int h, int8_t* codes,
                       uint8_t* frame) {
    for (int y = 0; y < 240; ++y) {
        int a = 0;
        for (int x = 0; x < 320; ++x) {
            const int i = y * 320 + x;
            // Cells outside w by h are coded as zero, so a full 320x240 frame is produced for any
            // grid size.
            const int value = x < w && y < h ? values[i] : 0;
            const int v = value - (previous ? previous[i] : 0);
            int b = (v >> 2) - a;
            // The limits fit the signed 7-bit code, and a larger step is spread over several
            // pixels. In a first frame, values 255, 0, 0 give codes 63, -32, -31 and pixels 252,
            // 124, 0.
            b = b < -32 ? -32 : b > 63 ? 63 : b;
            codes[i] = static_cast<int8_t>(b);
            a += b;
            frame[i] = static_cast<uint8_t>(4 * a + (previous ? previous[i] : 0));
        }
    }
}

void buildBackdropColors() {
    for (int i = 0; i < 256; ++i) {
        const uint32_t r = gBackdropPalette[3 * i], g = gBackdropPalette[3 * i + 1],
                       b = gBackdropPalette[3 * i + 2];
        // At 32 bits the channels follow the display's shifts; otherwise red is the high byte, so
        // 255, 128, 0 packs to 0xFF8000.
        gBackdropColors[i] = FrameBuffer.bitsPerPixel == 32
                                 ? r << gRedShift | g << gGreenShift | b << gBlueShift
                                 : r << 16 | g << 8 | b;
    }
}

// Samples the nearest pixel of a 640x480 image: u = 255 reads column 637 and v = 255 reads row
// 478. The thumbnail is filled even when there is no texture cache.
void makeBackdropTexture(const uint8_t* image) {
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u)
            gBackdropThumbnail[v * 256 + u] = image[(v * 480 / 256) * 640 + u * 640 / 256];
    if (!gTextureCache) return;
    // The texture gets heap copies of its own, which are not freed here once setTexture has them.
    auto* pixels = static_cast<uint8_t*>(std::malloc(sizeof gBackdropThumbnail));
    auto* palette = static_cast<uint8_t*>(std::malloc(sizeof gBackdropPalette));
    if (!pixels || !palette) {
        std::free(pixels);
        std::free(palette);
        return;
    }
    std::memcpy(pixels, gBackdropThumbnail, sizeof gBackdropThumbnail);
    std::memcpy(palette, gBackdropPalette, sizeof gBackdropPalette);
    setTexture(&gBackdropTexture, 256, pixels, palette, nullptr);
    selectAndUploadTexture(&gBackdropTexture);
}

// The palette and picture are sought in "backdrop" and then "art", and if either is missing the
// load ends there without an error. The fog file is sought in "backdrop" alone, and without it the
// current fog data stays.
void CVantorCamera::loadImage(const char* fileName) {
    char name[kMaxPath];
    if (!withExtension(fileName, ".ACT", name)) FATAL("CVantorCamera::loadImage - no extention");
    if (!readBackdropPart(name, gBackdropPalette, sizeof gBackdropPalette)) return;
    if (!withExtension(fileName, ".fog", name)) FATAL("CVantorCamera::loadImage - no ext");
    std::vector<uint8_t> bytes;
    if (isPlainViewName(name) && readWholeFile("backdrop", name, bytes)) {
        const bool hasFog = gFogGrid.densityScale != 0;
        const bool still = gFogGrid.drift[0] == 0 && gFogGrid.drift[1] == 0 && gFogGrid.drift[2] == 0;
        // Fog that does not drift needs a single frame. The file holds no count, so this must
        // match the choice in buildFogCache.
        const int n = still ? 1 : kFogFrames;
        if (hasFog) gFog.frameCount = n;
        const EFogCacheError error =
            readFogCache(bytes.data(), bytes.size(), hasFog, n, gFogGrid.density, gFog.frames);
        if (error != EFogCacheError::none) fatalError(fogCacheErrorFormat(error), name);
    }
    if (!readBackdropPart(fileName, gBackdropImage, sizeof gBackdropImage)) return;
    buildBackdropColors();
    if (background) {
        const int w = width, h = height;
        if (h == 480) {
            for (int i = 0; i < 640 * 480; ++i)
                background[i] = gBackdropColors[gBackdropImage[i]];
        } else if (h == 240) {
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x) {
                    const uint8_t* p = gBackdropImage + (2 * y) * 640 + 2 * x;
                    // Clearing the low two bits before the shift keeps them out of the
                    // neighbouring channel. Each channel is then at most 63, so four add up to at
                    // most 252 and cannot carry.
                    auto q = [](uint32_t c) { return (c & 0xFCFCFC) >> 2; };
                    background[y * 320 + x] = q(gBackdropColors[p[0]]) + q(gBackdropColors[p[1]]) +
                                              q(gBackdropColors[p[640]]) + q(gBackdropColors[p[641]]);
                }
        } else {
            // The weights are summed, not multiplied, so their total is not the fixed (157286400 / W) / H
            // (which brightens the picture by half); each pixel is divided by its own total.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Source positions in 1/256 pixel: 163840 is 640 * 256 and 122880 is 480 *
                    // 256. At w = 512, x = 1 gives sx = 320, which is column 1 and fraction 64.
                    const int sx = x * 163840 / w, sy = y * 122880 / h;
                    // The far corner lies just under one step further on. For w = 512 it adds 318,
                    // so x = 1 gives 638: column 2, fraction 126, hence wl = 191 and wr = 126.
                    const int sx2 = sx + 163200 / w, sy2 = sy + 122400 / h;
                    const int wl = 255 - (sx & 255), wr = sx2 & 255, wt = 255 - (sy & 255), wb = sy2 & 255;
                    auto at = [&](int px, int py) {
                        px = px > 639 ? 639 : px;
                        py = py > 479 ? 479 : py;
                        return gBackdropColors[gBackdropImage[py * 640 + px]];
                    };
                    const uint32_t tl = at(sx >> 8, sy >> 8), tr = at(sx2 >> 8, sy >> 8),
                                   bl = at(sx >> 8, sy2 >> 8), br = at(sx2 >> 8, sy2 >> 8);
                    // Equals the sum of the four corner weights used below, in which each of wl,
                    // wr, wt and wb appears twice.
                    const int64_t d = 2 * (wl + wr) + 2 * (wt + wb);
                    uint32_t pixel = 0;
                    for (int i = 0; i < 3; ++i) {
                        int64_t v = (colourByte(tl, i) * (wt + wl) + colourByte(tr, i) * (wt + wr) +
                                     colourByte(bl, i) * (wl + wb) + colourByte(br, i) * (wr + wb)) /
                                    d;
                        pixel |= static_cast<uint32_t>(v > 255 ? 255 : v) << (8 * i);
                    }
                    background[y * w + x] = pixel;
                }
        }
    }
    makeBackdropTexture(gBackdropImage);
    std::memset(gSmoothedLight, 0, sizeof gSmoothedLight);
    // Shrinks the fog frames from 320x240 to 256x192 in place, keeping rows 320 apart. The source
    // is never before the target (row 4 reads row 5), so no pixel is overwritten before it is
    // read. This must follow decoding, whose deltas refer to full-size frames.
    if (FrameBuffer.height == 384)
        for (int f = 0; f < gFog.frameCount; ++f)
            for (int r = 0; r < 192; ++r)
                for (int c = 0; c < 256; ++c)
                    gFog.frames[f][r * 320 + c] = gFog.frames[f][(r * 240 / 192) * 320 + c * 320 / 256];
}

// Writes the view's fog cache unless one exists; an existing file is kept, so delete it to have
// changed fog rebuilt. The fog's time state is reset in either case.
void CVantorCamera::buildFogCache() {
    gFog.refresh = 1;
    gFog.index = 0;
    gFog.fraction = 0;
    gFogGrid.offset[0] = gFogGrid.offset[1] = gFogGrid.offset[2] = 0;
    const bool still = gFogGrid.drift[0] == 0 && gFogGrid.drift[1] == 0 && gFogGrid.drift[2] == 0;
    const int n = still ? 1 : kFogFrames;
    gFog.frameCount = n;
    char fileName[kMaxPath];
    std::snprintf(fileName, sizeof fileName, "%s.fog", name);
    char path[kMaxPath + 16];
    std::snprintf(path, sizeof path, "backdrop\\%s", fileName);
    if (!isPlainViewName(name)) FATAL("Can't create %s", path);
    if (std::FILE* f = openFile("backdrop", fileName, "rb")) {
        std::fclose(f);
        return;
    }
    // The whole cache is gathered in memory, so an encoding error ends the program before anything
    // is written.
    COutStreamMemory out;
    // The grid is written even without fog; the file then ends here, which readFogCache accepts
    // when its caller also reports no fog.
    out.write(gFogGrid.density, kFogGridCells);
    if (gFogGrid.densityScale != 0) {
        out.write("EFD", 3);
        // The eye goes to the ray tracer in 1/256 units, so 1.5 becomes 384.
        const int32_t eyePoint[3] = {static_cast<int32_t>(position.x * 256.0f),
                                     static_cast<int32_t>(position.y * 256.0f),
                                     static_cast<int32_t>(position.z * 256.0f)};
        // The entry count and symbol width must match the decoder's. One encoder runs through all
        // the frames, so they form a single stream that is finished after the loop.
        CLZWCompress encoder(kFogLzwEntries, kFogSymbolBits);
        encoder.begin();
        std::vector<uint8_t> values(kFogFrameBytes);
        std::vector<int8_t> codes(kFogFrameBytes);
        for (int f = 0; f < n; ++f) {
            setFogGridTime(&gFogGrid, f, 0);
            std::fill(values.begin(), values.end(), 0);
            for (int y = 1; y < gridHeight; ++y)
                for (int x = 1; x < gridWidth; ++x) {
                    const int i = y * 320 + x;
                    const int32_t depth = gLightCells.depth[i];
                    int v = 255;
                    if (depth != 0x7FFFFFFF) {
                        // Scales the fog so that 16384 becomes 255 and 8192 becomes 127. The limit
                        // 0x400000 is 256 << 14, the first value whose shifted result would not
                        // fit a byte.
                        const int64_t s = 255 * static_cast<int64_t>(fogAlongRay(
                                                    &gFogGrid, eyePoint, gLightCells.world[i], depth));
                        v = s < 0x400000 ? static_cast<int>(s >> 14) : 255;
                    }
                    values[i] = static_cast<uint8_t>(v);
                }
            // Row 0 and column 0 get no ray of their own: they take the neighbouring value.
            for (int y = 1; y < gridHeight; ++y)
                values[y * 320] = values[y * 320 + 1];
            // Must follow the column fill, because the corner copies the first value of row 1.
            for (int x = 0; x < gridWidth; ++x)
                values[x] = values[320 + x];
            // Predicts from the decoded form of the previous frame, not its traced values, as the
            // reader will. It also leaves gFog.frames ready for use without loading the file.
            deltaCodeFogFrame(values.data(), f ? gFog.frames[f - 1] : nullptr, gridWidth, gridHeight,
                              codes.data(), gFog.frames[f]);
            // Keeps the low seven bits: -1 becomes 0x7F, which signExtend7 turns back into -1.
            for (auto& c : codes)
                c = static_cast<int8_t>(c & 0x7F);
            int available = kFogFrameBytes;
            if (encoder.processFromMemory(codes.data(), available, &out) != 1)
                FATAL("Error compressing %s", path);
            if (available != 0) FATAL("Not all bytes consumed compressing %s", path);
        }
        if (encoder.finish(&out) != 1) FATAL("Error writing compressed file %s", path);
    }
    if (!writeFileReplacing("backdrop", fileName, out.bytes(), out.written())) FATAL("Can't create %s", path);
}
