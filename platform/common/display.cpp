// Surfaces live in memory; the front surface of the primary chain is what the window shows.
#include "platform/display.h"

#include "platform/common/backend.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>

namespace platform {

struct Palette {
    std::array<PaletteEntry, 256> entries{};
};

// One image of a chain. A primary and its back buffers point to each other by raw pointer while
// DisplayState owns them all, so a chain is made and released as a whole.
struct Surface {
    Surface* primary = nullptr;  // itself for a primary surface
    std::vector<Surface*> backs; // primary only: the back buffers in flip order
    std::vector<uint8_t> memory;
    int width = 0, height = 0, pitch = 0;
    PixelFormat format;
    // While set, flipSurface refuses the chain, so the pointer handed out by lockSurface keeps
    // addressing this surface's memory.
    bool locked = false;
    // The memory is kept when this is set; only locking, flipping, showing and attaching a palette
    // are refused until restoreSurface clears it.
    bool lost = false;
    Palette* palette = nullptr; // primary only
};

namespace {
// Only the frame fields and the present count have a mutex; surfaces, palettes and mode are read
// and written without one, so the calls that use them belong on one thread.
struct DisplayState {
    bool deviceOpen = false;
    int width = 0, height = 0;
    PixelFormat format;
    std::vector<std::unique_ptr<Surface>> surfaces;
    std::vector<std::unique_ptr<Palette>> palettes;
    // The memory of the last released chain, kept for a chain of the same size made next: memory
    // touched already is cleared far faster than fresh memory is first written.
    std::vector<std::vector<uint8_t>> spareMemory;
    bool refusedDepth[33] = {};
    int failCreations = 0;
    bool failBackBuffers = false;
    std::mutex frameMutex;
    PresentedFrame frame;     // the last one shown (frameMutex)
    PresentedFrame nextFrame; // the presenting thread's, filled while `frame` stays readable
    bool framePresented = false;
    int presents = 0;
};
DisplayState& state() {
    static DisplayState s;
    return s;
}

constexpr int kMaxModeSize = 4096;

PixelFormat formatFor(int bitsPerPixel) {
    PixelFormat f;
    f.bitsPerPixel = bitsPerPixel;
    switch (bitsPerPixel) {
    case 16:
        f.redMask = 0xF800, f.greenMask = 0x07E0, f.blueMask = 0x001F;
        break;
    case 24:
    case 32:
        f.redMask = 0xFF0000, f.greenMask = 0x00FF00, f.blueMask = 0x0000FF;
        break;
    default:
        break;
    }
    return f;
}

// Compares addresses and never reads through the pointer, so a stale one can be passed in.
// Functions that take a caller's Surface call this before touching its fields.
bool alive(const Surface* s) {
    if (!s) return false;
    for (const auto& p : state().surfaces)
        if (p.get() == s) return true;
    return false;
}

bool alive(const Palette* p) {
    if (!p) return false;
    for (const auto& q : state().palettes)
        if (q.get() == p) return true;
    return false;
}

// Makes a zeroed surface in the current mode and leaves the chain links to the caller. The pointer
// returned stays good as the list grows, because the list holds unique_ptrs and the Surface itself
// does not move.
Surface* newSurface() {
    DisplayState& st = state();
    auto s = std::make_unique<Surface>();
    s->width = st.width;
    s->height = st.height;
    s->format = st.format;
    int rowBytes = st.width * (st.format.bitsPerPixel / 8);
    // Rows are padded so that drawing code has to honour the pitch.
    s->pitch = ((rowBytes + 63) & ~63) + 64;
    const size_t bytes = static_cast<size_t>(s->pitch) * st.height;
    // Only the total size has to match, since pitch and format are set afresh above.
    auto spare = std::find_if(st.spareMemory.begin(), st.spareMemory.end(),
                              [&](const std::vector<uint8_t>& m) { return m.size() == bytes; });
    if (spare != st.spareMemory.end()) {
        s->memory = std::move(*spare);
        st.spareMemory.erase(spare);
        std::fill(s->memory.begin(), s->memory.end(), uint8_t{0});
    } else {
        s->memory.assign(bytes, 0);
    }
    st.surfaces.push_back(std::move(s));
    return st.surfaces.back().get();
}

void convertRow32(const uint8_t* row, uint32_t* out, int width) {
    for (int x = 0; x < width; ++x) {
        uint32_t p;
        std::memcpy(&p, row + 4 * x, 4);
        out[x] = p & 0xFFFFFF; // the byte above the colour is not shown
    }
}

// The row's padding (at least 64 bytes past every row) lets the last pixel read a fourth byte.
void convertRow24(const uint8_t* row, uint32_t* out, int width) {
    for (int x = 0; x < width; ++x) {
        uint32_t p;
        // Steps by three bytes but reads four; the mask below drops the next pixel's first byte.
        std::memcpy(&p, row + 3 * x, 4);
        out[x] = p & 0xFFFFFF;
    }
}

// RGB 565 (the one 16-bit format of the display modes), in arithmetic the compiler spreads over vector lanes:
// (v * 527 + 23) >> 6 and (v * 259 + 33) >> 6 are v * 255 / 31 and v * 255 / 63 rounded to nearest.
void convertRow565(const uint8_t* row, uint32_t* out, int width) {
    for (int x = 0; x < width; ++x) {
        uint16_t p;
        std::memcpy(&p, row + 2 * x, 2);
        // Full red, 31, gives (31 * 527 + 23) >> 6 = 255, so 0xF800 comes out as 0xFF0000.
        const uint32_t red = ((p >> 11) * 527u + 23u) >> 6;
        const uint32_t green = (((p >> 5) & 63u) * 259u + 33u) >> 6;
        const uint32_t blue = ((p & 31u) * 527u + 23u) >> 6;
        out[x] = red << 16 | green << 8 | blue;
    }
}

void convertRow8(const uint8_t* row, uint32_t* out, int width, const uint32_t* colours) {
    for (int x = 0; x < width; ++x)
        out[x] = colours[row[x]];
}

// Converts the primary's front memory into the next presented frame, hands it to the backend and
// keeps it; the two frame buffers take turns, so a present allocates nothing once the size holds.
void present(Surface* primary) {
    // nextFrame is filled without the mutex because readers only copy `frame`.
    DisplayState& st = state();
    PresentedFrame& frame = st.nextFrame;
    frame.width = primary->width;
    frame.height = primary->height;
    frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
    const PixelFormat& f = primary->format;
    // Stays all zero without a palette, so an 8-bit surface is then shown black.
    std::array<uint32_t, 256> colours{};
    if (f.bitsPerPixel == 8 && primary->palette)
        for (size_t i = 0; i < 256; ++i) {
            // The palette is read at each present, so a change by setPaletteEntries is seen only
            // from the next one.
            const PaletteEntry& e = primary->palette->entries[i];
            colours[i] = static_cast<uint32_t>(e.red) << 16 | static_cast<uint32_t>(e.green) << 8 | e.blue;
        }
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* row = primary->memory.data() + static_cast<size_t>(y) * primary->pitch;
        uint32_t* out = frame.pixels.data() + static_cast<size_t>(y) * frame.width;
        switch (f.bitsPerPixel) {
        case 8:
            convertRow8(row, out, frame.width, colours.data());
            break;
        case 16:
            convertRow565(row, out, frame.width);
            break;
        case 24:
            convertRow24(row, out, frame.width);
            break;
        default:
            convertRow32(row, out, frame.width);
            break;
        }
    }
    // Called before the mutex is taken, so a slow backend does not hold up readPresentedFrame on
    // another thread.
    detail::backend().present(frame);
    std::lock_guard lock(st.frameMutex);
    std::swap(st.frame, st.nextFrame);
    st.framePresented = true;
    ++st.presents;
}

void releaseAllSurfaces() {
    DisplayState& st = state();
    st.surfaces.clear();
    st.palettes.clear();
    st.spareMemory.clear();
}
} // namespace

bool openDisplayDevice() {
    state().deviceOpen = true;
    return true;
}

// Surfaces go first, then the mode they were made in; the last presented frame and the present
// count outlive the device until resetDisplay.
void closeDisplayDevice() {
    releaseAllSurfaces();
    restoreDisplayMode();
    state().deviceOpen = false;
}

bool displayDeviceOpen() {
    return state().deviceOpen;
}

bool setDisplayMode(int width, int height, int bitsPerPixel) {
    DisplayState& st = state();
    if (!st.deviceOpen) return false;
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;
    // The check above limits the depth to 32 at most, so it is a valid index here.
    if (st.refusedDepth[bitsPerPixel]) return false;
    // At the limit, a 32-bit surface has a pitch of 16448 bytes and takes about 67 MB, within the
    // int arithmetic of newSurface.
    if (width <= 0 || height <= 0 || width > kMaxModeSize || height > kMaxModeSize) return false;
    // A mode change takes the memory of every surface of the old mode.
    for (auto& s : st.surfaces)
        s->lost = true;
    // Surfaces already made keep their old size and format; restoreSurface compares those with
    // these values. A refused mode returns before this point and changes nothing.
    st.width = width;
    st.height = height;
    st.format = formatFor(bitsPerPixel);
    return true;
}

void restoreDisplayMode() {
    DisplayState& st = state();
    st.width = st.height = 0;
    st.format = PixelFormat{};
}

PixelFormat displayPixelFormat() {
    return state().format;
}

Surface* createPrimarySurface(int backBufferCount, SurfaceMemory) {
    DisplayState& st = state();
    if (!st.deviceOpen || st.format.bitsPerPixel == 0) return nullptr;
    if (backBufferCount < 1 || backBufferCount > 2) return nullptr;
    if (st.failCreations > 0) {
        --st.failCreations;
        return nullptr;
    }
    Surface* primary = newSurface();
    primary->primary = primary;
    for (int i = 0; i < backBufferCount; ++i) {
        Surface* back = newSurface();
        back->primary = primary;
        primary->backs.push_back(back);
    }
    // Buffers the new chain did not take are freed here rather than held on.
    st.spareMemory.clear();
    return primary;
}

Surface* backBuffer(Surface* primary) {
    if (state().failBackBuffers) return nullptr;
    if (!alive(primary) || primary->primary != primary || primary->backs.empty()) return nullptr;
    return primary->backs.front();
}

// Takes a primary only: a back buffer is ignored, since it goes with its chain. An attached
// palette is not released with it.
void releaseSurface(Surface* surface) {
    if (!alive(surface) || surface->primary != surface) return;
    auto& list = state().surfaces;
    // Copied, because the erase below destroys the surface and its own list while the chain is
    // still being searched.
    std::vector<Surface*> chain = surface->backs;
    chain.push_back(surface);
    auto& spare = state().spareMemory;
    spare.clear();
    for (Surface* s : chain)
        spare.push_back(std::move(s->memory));
    std::erase_if(list, [&](const std::unique_ptr<Surface>& s) {
        return std::find(chain.begin(), chain.end(), s.get()) != chain.end();
    });
}

DisplayResult lockSurface(Surface* surface, SurfaceLock& lock) {
    // Reset before the checks, so a failed call does not leave the values of an earlier lock.
    lock = SurfaceLock{};
    if (!alive(surface) || surface->locked) return DisplayResult::Failed;
    if (surface->lost) return DisplayResult::SurfaceLost;
    surface->locked = true;
    lock.pixels = surface->memory.data();
    lock.pitch = surface->pitch;
    lock.width = surface->width;
    lock.height = surface->height;
    lock.format = surface->format;
    return DisplayResult::Ok;
}

DisplayResult unlockSurface(Surface* surface) {
    if (!alive(surface) || !surface->locked) return DisplayResult::Failed;
    surface->locked = false;
    // The surface can be lost while locked, so the lock is dropped before this test; otherwise a
    // restored surface would stay locked for good.
    if (surface->lost) return DisplayResult::SurfaceLost;
    // Drawing on the primary is shown at once; a back buffer waits for flipSurface.
    if (surface->primary == surface) present(surface);
    return DisplayResult::Ok;
}

// The checks all come before the first move, so a refused flip leaves the chain as it was.
DisplayResult flipSurface(Surface* primary) {
    if (!alive(primary) || primary->primary != primary || primary->backs.empty())
        return DisplayResult::Failed;
    if (primary->locked) return DisplayResult::Failed;
    for (Surface* b : primary->backs)
        if (b->locked) return DisplayResult::Failed;
    if (primary->lost) return DisplayResult::SurfaceLost;
    for (Surface* b : primary->backs)
        if (b->lost) return DisplayResult::SurfaceLost;
    // The surfaces keep their identity; their memory moves one step along the chain.
    std::vector<uint8_t> shown = std::move(primary->backs.front()->memory);
    // With primary A and backs B and C, the primary ends with B and the backs with C and A; with
    // one back the loop does nothing and the two swap.
    for (size_t i = 0; i + 1 < primary->backs.size(); ++i)
        primary->backs[i]->memory = std::move(primary->backs[i + 1]->memory);
    primary->backs.back()->memory = std::move(primary->memory);
    primary->memory = std::move(shown);
    present(primary);
    return DisplayResult::Ok;
}

DisplayResult restoreSurface(Surface* surface) {
    if (!alive(surface)) return DisplayResult::Failed;
    DisplayState& st = state();
    // A surface of another mode cannot come back.
    if (surface->width != st.width || surface->height != st.height ||
        surface->format.bitsPerPixel != st.format.bitsPerPixel)
        return surface->lost ? DisplayResult::SurfaceLost : DisplayResult::Ok;
    // The old pixels are still there, since losing a surface does not free its memory. A primary
    // brings its back buffers with it, while a back buffer comes back alone.
    surface->lost = false;
    if (surface->primary == surface)
        for (Surface* b : surface->backs)
            b->lost = false;
    return DisplayResult::Ok;
}

Palette* createPalette(const PaletteEntry entries[256]) {
    if (!entries) return nullptr;
    auto p = std::make_unique<Palette>();
    std::copy(entries, entries + 256, p->entries.begin());
    state().palettes.push_back(std::move(p));
    return state().palettes.back().get();
}

void setPaletteEntries(Palette* palette, int first, int count, const PaletteEntry* entries) {
    if (!alive(palette) || !entries || first < 0 || count <= 0 || first >= 256) return;
    // A `first` of 250 with a count of 10 writes 6 entries; `entries` starts at the colour for
    // `first`, not at colour 0.
    count = std::min(count, 256 - first);
    std::copy(entries, entries + count, palette->entries.begin() + first);
}

DisplayResult attachPalette(Surface* primary, Palette* palette) {
    if (!alive(primary) || primary->primary != primary) return DisplayResult::Failed;
    if (palette && !alive(palette)) return DisplayResult::Failed;
    if (primary->lost) return DisplayResult::SurfaceLost;
    primary->palette = palette;
    return DisplayResult::Ok;
}

void releasePalette(Palette* palette) {
    if (!alive(palette)) return;
    // Detached from each surface first, or the next present would read freed entries.
    for (auto& s : state().surfaces)
        if (s->palette == palette) s->palette = nullptr;
    std::erase_if(state().palettes, [&](const std::unique_ptr<Palette>& p) { return p.get() == palette; });
}

bool readPresentedFrame(PresentedFrame& frame) {
    DisplayState& st = state();
    // The copy is made under the mutex, so present cannot swap the buffers halfway.
    std::lock_guard lock(st.frameMutex);
    if (!st.framePresented) return false;
    frame = st.frame;
    return true;
}

int presentCount() {
    std::lock_guard lock(state().frameMutex);
    return state().presents;
}

void refuseDisplayDepth(int bitsPerPixel, bool refuse) {
    if (bitsPerPixel >= 0 && bitsPerPixel <= 32) state().refusedDepth[bitsPerPixel] = refuse;
}

void failNextSurfaceCreations(int count) {
    state().failCreations = std::max(0, count);
}

void failBackBufferLookups(bool fail) {
    state().failBackBuffers = fail;
}

void loseAllSurfaces() {
    for (auto& s : state().surfaces)
        s->lost = true;
}

void clearDisplayTestHooks() {
    DisplayState& st = state();
    std::fill(std::begin(st.refusedDepth), std::end(st.refusedDepth), false);
    st.failCreations = 0;
    st.failBackBuffers = false;
}

namespace detail {
// Goes further than closing the device: test settings, the kept frame and the present count are
// cleared too.
void resetDisplay() {
    closeDisplayDevice();
    clearDisplayTestHooks();
    DisplayState& st = state();
    std::lock_guard lock(st.frameMutex);
    st.frame = PresentedFrame{};
    st.nextFrame = PresentedFrame{};
    st.framePresented = false;
    st.presents = 0;
}
} // namespace detail

} // namespace platform
