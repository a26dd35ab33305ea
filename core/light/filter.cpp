/*
 * Builds, loads and caches the square intensity patterns that lights project, and plays a movie
 * into one of them. Patterns are either computed by makeSpotFilters or read by gFilterCache, which
 * loads a named file once and then shares the object. CVantorLight::setFilter hands a light the
 * texel pointer itself, not a copy, unless the light has a private buffer. The movie relies on
 * that sharing: gFilterFX overwrites texels of the cached screen filter, and lights pointing there
 * see the new frame. makeSpotFilters must run before setSpread, and the screen filter must be
 * cached before advance has anything to write to.
 */
#include "core/light/filter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/camera/light_buffer.h"
#include "engine/file/file.h"
#include "engine/file/plain_name.h"

CVantorFilter gSmallSpotFilters[kSmallSpotFilters];
CVantorFilter gLargeSpotFilters[kLargeSpotFilters];
CFilterCache gFilterCache;
CFilterFX gFilterFX;

namespace {

// A data name that stays in its folder and fits a cache entry.
bool isUsableName(const char* name) {
    return isPlainDataName(name) && std::strlen(name) < static_cast<size_t>(kFilterNameSize);
}

// The whole file, or false when it cannot be opened or read.
bool readWholeFile(const char* directory, const char* name, std::vector<uint8_t>& out) {
    const int64_t size = getFileSize(directory, name);
    if (size < 0) return false;
    std::FILE* f = openFile(directory, name, "rb");
    if (!f) return false;
    out.resize(static_cast<size_t>(size));
    // fread is skipped for an empty file, since an empty vector may have no buffer; such a file
    // still counts as read.
    const size_t got = size ? std::fread(out.data(), 1, out.size(), f) : 0;
    std::fclose(f);
    out.resize(got);
    return got == static_cast<size_t>(size);
}

// Position of the highest set bit: 256 gives 8, 100 gives 6, and anything below 2 gives 0.
int log2Floor(int v) {
    int n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

} // namespace

// Sizes the buffer from width and height, so set both first. The new texels hold no defined values
// until the caller writes them.
void CVantorFilter::allocMemory() {
    freeMemory();
    pixels = new (std::nothrow) uint8_t[static_cast<size_t>(width) * static_cast<size_t>(height)];
    if (!pixels) FATAL("CVantorFilter::allocMemory - Out of memory");
}

void CVantorFilter::freeMemory() {
    delete[] pixels;
    pixels = nullptr;
}

int CVantorFilter::loadFromBytes(const char* fileName, const uint8_t* bytes, size_t size, char* message,
                                 size_t messageSize) {
    // Both the root and the division truncate, so a short tail is tolerated: 4100 bytes give side
    // 64 and 64 rows, while 4160 give 65 rows and are refused. An empty file gets 0 rows without
    // dividing and fails the range test below.
    const int side = static_cast<int>(std::sqrt(static_cast<double>(size)));
    const int64_t rows = side ? static_cast<int64_t>(size) / side : 0;
    if (side != rows) {
        std::snprintf(message, messageSize, "CVantorFilter::load - Non-square filter %dx%d", side,
                      static_cast<int>(rows));
        return 0;
    }
    if (side < 64 || side > 256) {
        std::snprintf(message, messageSize, "CVantorFilter::load - Bad filter size %d", side);
        return 0;
    }
    // Nothing changes before this point, so a refused file leaves the old size and texels in
    // place.
    width = height = side;
    allocMemory();
    for (int i = 0; i < side * side; ++i)
        pixels[i] = static_cast<uint8_t>(bytes[i] >> 2);
    std::snprintf(name, sizeof name, "%s", fileName);
    return 1;
}

void CVantorFilter::load(const char* fileName) {
    std::vector<uint8_t> bytes;
    if (!isUsableName(fileName) || !readWholeFile("art", fileName, bytes))
        FATAL("CVantorFilter::load - Bad filename : %s", fileName ? fileName : "(null)");
    char message[160];
    if (!loadFromBytes(fileName, bytes.data(), bytes.size(), message, sizeof message)) FATAL("%s", message);
}

void CVantorFilter::makeFalloff(float gain, int modulate) {
    if (!modulate || !pixels) allocMemory();
    const int hw = width / 2, hh = height / 2;
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j) {
            // Distance is measured from texel (width / 2, height / 2) in half widths, and the
            // corners clamp to 1, which makes them dark. At gain 1 a fresh texel half way out is
            // 0.5 * 64 = 32.
            const float dx = static_cast<float>(hw - j), dy = static_cast<float>(hh - i);
            float r = std::sqrt(dx * dx + dy * dy) / static_cast<float>(hw);
            if (r > 1.0f) r = 1.0f;
            const float f = (1.0f - r) * gain;
            uint8_t& t = pixels[i * width + j];
            // The centre at gain 1 comes to 64, hence the clamp to 63.
            const int v = modulate ? static_cast<int>(t * f) : static_cast<int>(f * 64.0f);
            t = static_cast<uint8_t>(v > 63 ? 63 : v < 0 ? 0 : v);
        }
}

// Both sets end at gain 1. The small filters keep the default 64 x 64, while the large ones are
// resized first because makeFalloff allocates from width and height.
void makeSpotFilters() {
    for (int k = 0; k < kSmallSpotFilters; ++k)
        gSmallSpotFilters[k].makeFalloff((k + 1) * 0.125f, 0);
    for (int k = 0; k < kLargeSpotFilters; ++k) {
        gLargeSpotFilters[k].width = gLargeSpotFilters[k].height = 256;
        gLargeSpotFilters[k].makeFalloff((k + 1) * 0.25f, 0);
    }
}

CVantorFilter* CFilterCache::getFilter(const char* fileName, int falloff) {
    // A hit returns the filter as first loaded, so falloff counts only on the first request for a
    // name.
    if (CVantorFilter* found = lookupFilter(fileName)) return found;
    if (count >= kFilterCacheSize) FATAL("CFilterCache::getFilter - Too many filters");
    if (!isUsableName(fileName))
        FATAL("CVantorFilter::load - Bad filename : %s", fileName ? fileName : "(null)");
    CVantorFilter* filter = new (std::nothrow) CVantorFilter;
    if (!filter) FATAL("CFilterCache::getFilter - Out of memory");
    std::snprintf(names[count], sizeof names[count], "%s", fileName);
    filters[count++] = filter;
    filter->load(fileName);
    if (falloff) filter->makeFalloff(1.333f, 1);
    return filter;
}

CVantorFilter* CFilterCache::lookupFilter(const char* fileName) const {
    if (!fileName) return nullptr;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(names[i], fileName) == 0) return filters[i];
    return nullptr;
}

// Pointers returned by getFilter, and texel pointers setFilter took from those filters, dangle
// after this.
void CFilterCache::flush() {
    for (int i = 0; i < count; ++i) {
        delete filters[i];
        filters[i] = nullptr;
        names[i][0] = 0;
    }
    count = 0;
}

void CVantorLight::setFilter(const CVantorFilter* filter, int shiftAdjust, int32_t xOffset, int32_t yOffset) {
    if (!filter || !filter->pixels || filter->width < 1 || filter->height < 1) {
        filterPixels = nullptr;
        filterWidth = filterHeight = filterMask = filterRowShift = filterRowShiftCopy = 0;
        std::snprintf(filterName, sizeof filterName, "%s", filter ? filter->name : "");
        return;
    }
    filterPixels = filter->pixels;
    filterWidth = filter->width;
    filterHeight = filter->height;
    filterRowShift = filterRowShiftCopy = log2Floor(filterWidth);
    filterMask = filterWidth - 1;
    std::snprintf(filterName, sizeof filterName, "%s", filter->name);
    // A 256-wide map with a 64-wide filter gives 8 + 8 + 2 = 18, less shiftAdjust. The clamp keeps
    // the count legal for a 32-bit shift.
    int shift = 8 + log2Floor(mapWidth) + log2Floor(256 / filterWidth) - shiftAdjust;
    shift = shift < 0 ? 0 : shift > 31 ? 31 : shift;
    filterUShift = filterVShift = shift;
    // Without a private buffer, or with a filter too big for it, the offsets are ignored and the
    // light keeps the shared texels.
    if (!privateFilter || filterWidth * filterHeight > kPrivateFilterBytes) return;
    const int w = filterWidth, h = filterHeight;
    // Offsets carry 8 fraction bits: 384 is one texel and 128/256. The shift rounds down, so -128
    // becomes texel -1 with fraction 128 and the fraction stays positive.
    const int ix = xOffset >> 8, fx = xOffset & 255, iy = yOffset >> 8, fy = yOffset & 255;
    const auto at = [&](int j, int i) -> int {
        j %= w, i %= h;
        // The remainder of a negative index is negative, so adding the width wraps -1 to w - 1.
        if (j < 0) j += w;
        if (i < 0) i += h;
        return filter->pixels[i * w + j];
    };
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            const int jj = ix + j, ii = iy + i;
            const int top = (255 - fx) * at(jj, ii) + fx * at(jj + 1, ii);
            const int bottom = (255 - fx) * at(jj, ii + 1) + fx * at(jj + 1, ii + 1);
            privateFilter[i * w + j] = static_cast<uint8_t>(((255 - fy) * top + fy * bottom) >> 16);
        }
    // The light now reads its own copy, so later movie frames reach it only through another
    // setFilter call.
    filterPixels = privateFilter;
}

void CVantorLight::setSpread(float s) {
    if (!(s >= 0.0f)) s = 0.0f; // NaN too
    if (s > 1.0f) s = 1.0f;
    spread = s;
    if (mapWidth <= 256)
        setFilter(&gSmallSpotFilters[static_cast<int>(s * 7.0f)], 0, 0, 0);
    else
        setFilter(&gLargeSpotFilters[static_cast<int>(s * 3.0f)], 0, 0, 0);
}

void CVantorLight::allocateFilter() {
    if (privateFilter) return;
    privateFilter = new (std::nothrow) uint8_t[kPrivateFilterBytes];
    if (!privateFilter) FATAL("CVantorLight::allocateFilter - Out of memory");
}

void CFilterFX::freeFrames() {
    delete[] frames;
    frames = nullptr;
    frameCount = 0;
}

int CFilterFX::loadMovieFromBytes(const char* name, const char* countText, const uint8_t* mov, size_t movSize,
                                  int* shortened, char* message, size_t messageSize) {
    // The old movie goes first, so a failed load leaves none to play.
    freeFrames();
    *shortened = 0;
    int count = 0;
    if (!countText || std::sscanf(countText, "%d", &count) != 1 || count < 1) {
        std::snprintf(message, messageSize, "Can't open movie %s.txt", name);
        return 0;
    }
    // Only whole frames count: 20000 bytes hold 2, and the rest is ignored.
    const size_t held = mov ? movSize / kMovieFrameBytes : 0;
    if (held < 1) {
        std::snprintf(message, messageSize, "Can't open movie %s.mov", name);
        return 0;
    }
    if (static_cast<size_t>(count) > held) {
        count = static_cast<int>(held);
        *shortened = 1;
    }
    frames = new (std::nothrow) uint8_t[static_cast<size_t>(count) * kMovieFrameBytes];
    if (!frames) {
        std::snprintf(message, messageSize, "CFilterFX::loadMovie - Out of memory");
        return 0;
    }
    for (size_t i = 0; i < static_cast<size_t>(count) * kMovieFrameBytes; ++i)
        frames[i] = static_cast<uint8_t>(mov[i] >> 3);
    frameCount = count;
    currentFrame = 0.0f;
    return 1;
}

void CFilterFX::loadMovie(const char* name) {
    freeFrames();
    if (!name) {
        // The still picture is read into the texels the lights already point at.
        CVantorFilter* screen = gFilterCache.lookupFilter(kMovieScreenFilter);
        if (!screen || !screen->pixels) return;
        CVantorFilter still;
        still.load(kMovieScreenFilter);
        // The sizes must match because the copy goes into the existing buffer; reallocating it
        // would leave lights pointing at freed texels.
        if (still.width == screen->width && still.height == screen->height)
            std::memcpy(screen->pixels, still.pixels, static_cast<size_t>(still.width) * still.height);
        else if (gConsole)
            gConsole->printf("%s changed size; the screen keeps its picture\n", kMovieScreenFilter);
        return;
    }
    char file[kMaxPath];
    std::vector<uint8_t> text, mov;
    const bool plain = isPlainDataName(name) && std::strlen(name) < static_cast<size_t>(kFilterNameSize);
    std::snprintf(file, sizeof file, "%s.txt", plain ? name : "");
    if (!plain || !readWholeFile(name, file, text)) FATAL("Can't open movie %s.txt", name);
    // The count is parsed with sscanf, which needs a terminated string.
    text.push_back(0);
    std::snprintf(file, sizeof file, "%s.mov", name);
    const bool haveMov = readWholeFile(name, file, mov);
    char message[160];
    int shortened = 0;
    if (!loadMovieFromBytes(name, reinterpret_cast<const char*>(text.data()), haveMov ? mov.data() : nullptr,
                            mov.size(), &shortened, message, sizeof message))
        FATAL("%s", message);
    if (shortened && gConsole) gConsole->printf("Movie %s holds only %d frames\n", name, frameCount);
}

void CFilterFX::advance(float seconds) {
    CVantorFilter* screen = gFilterCache.lookupFilter(kMovieScreenFilter);
    if (!screen || !screen->pixels || !frames) return;
    currentFrame += seconds * kMovieFramesPerSecond;
    // The negated comparison also catches NaN. Running off the end restarts at frame 0 and drops
    // the overshoot: with 10 frames, 9.9 + 0.5 goes to 0, not 0.4.
    if (!(static_cast<float>(frameCount) > currentFrame) || currentFrame < 0.0f) currentFrame = 0.0f;
    // A 128 x 128 screen leaves 16384 - 4096 = 12288 texels, enough for a full frame; a 64 x 64
    // one leaves none and is not touched.
    const int64_t texels = static_cast<int64_t>(screen->width) * screen->height - kMovieFrameOffset;
    if (texels <= 0) return;
    const size_t n = static_cast<size_t>(texels < kMovieFrameBytes ? texels : kMovieFrameBytes);
    const int frame = static_cast<int>(currentFrame);
    std::memcpy(screen->pixels + kMovieFrameOffset, frames + static_cast<size_t>(frame) * kMovieFrameBytes,
                n);
}

void CFilterFX::process() {
    advance(gGameState->frameTime);
}
