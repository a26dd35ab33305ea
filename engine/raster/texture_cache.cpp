/*
 * Keeps textures in a fixed table of slots and publishes the current one through globals that the
 * span routines read. A handle is resolved by its slot hint, then by a search on its name, then by
 * loading from art; select then copies the slot's pointers into the globals, sets the texel
 * addressing, and either builds the palette tables for software drawing or calls the raster
 * plugin. Slots own their malloc'ed buffers, and the globals only borrow them, so freeing a
 * current buffer first switches to the built-in white texture. Without a cache, as before
 * initTexture or after close3DTextures, selecting by handle does nothing.
 */
#include "engine/raster/texture_cache.h"

#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <strings.h>

#include "core/base/fatal.h"
#include "engine/2d/palette.h"
#include "engine/file/file.h"
#include "engine/ini/settings.h"
#include "engine/raster/raster_plugin.h"
#include "engine/raster/rasterizer.h"
#include "wincore/display/frame_buffer.h"

CTextureCache* gTextureCache = nullptr;
// Read by findFreeSlot at the moment the table first fills; flushTextureCache clears it.
int gTextureCacheFrozen = 0;

// These change together, in select or selectWhiteTexture. The pointers are borrowed from a slot or
// from the static white arrays and must not be freed through these names.
int32_t gTextureSide = 0;
const uint8_t* gTexturePixels = nullptr;
const uint8_t* gTextureOpacity = nullptr;
const uint8_t* gTexturePalette = nullptr;
int32_t gTextureTrueColor = 0;
// Derived from the side by setAddressing; texelIndex adds the masked u and v parts to get an
// offset into the pixels.
uint32_t gTexelShiftU = 0, gTexelShiftV = 0, gTexelMaskU = 0, gTexelMaskV = 0, gTextureSideLog2 = 0;
// The slot last chosen through a handle, kept for getCurrentTextureRecord.
int32_t gTextureCacheSlot = 0;
int32_t gPluginTextureWord = 1;
SRasterPlugin gRasterPlugin;

namespace {

constexpr int kWhiteSide = 32;
// Static storage leaves every texel at index 0, so only the palette has to be filled to make the
// texture white.
uint8_t gWhitePixels[kWhiteSide * kWhiteSide];
uint8_t gWhitePalette[768];

// The side of a texel file: 8-bit or 32-bit column of the length table; 0 when not in it.
int sideFromLength(long length, bool eightBit) {
    // The length alone is ambiguous: 4096 bytes is a 64 x 64 texture of 8-bit texels, but a 32 x
    // 32 one of 32-bit texels. The caller must therefore know the format first.
    for (int side = 32; side <= 1024; side *= 2) {
        long texels = static_cast<long>(side) * side;
        if (length == (eightBit ? texels : texels * 4)) return side;
    }
    return 0;
}

// Memory textures may reach 2048, one size beyond the largest side sideFromLength accepts for
// files.
bool isPowerOfTwoSide(int side) {
    return side >= 32 && side <= 2048 && (side & (side - 1)) == 0;
}

// A name from data stays inside art: "..", a root, a drive or a separator leading out is not found.
bool staysInArt(const char* name) {
    if (!name[0] || name[0] == '\\' || name[0] == '/' || std::strchr(name, ':')) return false;
    // Only a whole path component of two dots is refused: "a\..\b" fails, while "a..b" passes
    // because its dots do not start a component.
    for (const char* p = name; *p; ++p)
        if (p[0] == '.' && p[1] == '.' && (p == name || p[-1] == '\\' || p[-1] == '/') &&
            (p[2] == 0 || p[2] == '\\' || p[2] == '/'))
            return false;
    return true;
}

// out must have room for kMaxPath bytes.
void companionName(char* out, const char* name, const char* extension) {
    std::snprintf(out, kMaxPath, "%s", name);
    replaceExtension(out, extension);
}

// Reads exactly size bytes of art\name; false when it cannot be opened or is shorter.
bool readExactly(const char* name, void* buffer, long size) {
    std::FILE* f = openFile("art", name, "rb");
    if (!f) return false;
    // A file longer than size still passes, its tail unread; a palette file of more than 768 bytes
    // relies on this.
    size_t got = std::fread(buffer, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    return got == static_cast<size_t>(size);
}

void* allocOrNull(long size) {
    return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
}

// The null test matters: a slot without opacity would otherwise match a null gTextureOpacity and
// force the white texture needlessly.
bool pointsInto(const void* global, const void* buffer) {
    return buffer && global == buffer;
}

// Frees the slot's buffers; the texture globals that pointed at them fall back to the white texture.
void freeSlotBuffers(STextureSlot& s) {
    // Must come before the frees, or the globals would dangle. One match is enough, as
    // selectWhiteTexture replaces all of the pointers together.
    if (pointsInto(gTexturePixels, s.pixels8) || pointsInto(gTexturePixels, s.pixels32) ||
        pointsInto(gTextureOpacity, s.opacity) || pointsInto(gTexturePalette, s.palette))
        selectWhiteTexture();
    std::free(s.pixels8);
    std::free(s.opacity);
    std::free(s.palette);
    std::free(s.pixels32);
    // Nulled so that clearing the slot again frees nothing twice.
    s.pixels8 = s.opacity = s.palette = nullptr;
    s.pixels32 = nullptr;
}

void copyName(char* out, const char* name) {
    std::snprintf(out, kTextureNameSize, "%s", name);
}

// One repeat of the texture spans 2^24 in u and v. For side 256, k is 8, giving shifts 16 and 8
// and masks 255 and 0xFF00: v lands already multiplied by the side, so no multiplication is needed
// per pixel. A side outside 32 to 2048 leaves the previous addressing in place; at 2048 the v
// shift is down to 2.
void setAddressing(int side) {
    if (side < 32 || side > 2048) return;
    uint32_t k = 0;
    while ((1 << k) < side)
        ++k;
    gTexelShiftU = 24 - k;
    gTexelShiftV = 24 - 2 * k;
    gTexelMaskU = static_cast<uint32_t>(side - 1);
    gTexelMaskV = static_cast<uint32_t>(side - 1) * static_cast<uint32_t>(side);
    gTextureSideLog2 = k;
}

// A zero divisor gives 0 instead of a division fault. With divisor 8 and shift 11, 255 becomes 31
// << 11 = 0xF800.
uint32_t componentTo16(uint32_t component, uint32_t divisor, uint32_t shift) {
    return divisor ? (component / divisor) << shift : 0;
}

// 0x00RRGGBB words from red, green, blue bytes, four at a time; false without SSSE3.
__attribute__((target("ssse3"))) bool packPaletteWords(const uint8_t* palette, uint32_t* out) {
    // The processor is asked once, on the first call. The target attribute confines SSSE3 code to
    // this function, so it must not go past this test on a processor without it.
    static const bool available = __builtin_cpu_supports("ssse3");
    if (!available) return false;
    // Each group picks bytes 2, 1, 0 of a colour, and -1 writes a zero byte. Stored little-endian,
    // the bytes 0x10, 0x20, 0x30 become 0x00102030.
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    int i = 0;
    // Each load takes 16 bytes for 12; the last four entries are done one by one to stay inside.
    for (; i < 252; i += 4) {
        // The last load, at i = 248, ends at byte 760 of the 768; one at i = 252 would end at 772.
        const __m128i rgb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(palette + 3 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_shuffle_epi8(rgb, order));
    }
    for (; i < 256; ++i)
        out[i] = static_cast<uint32_t>(palette[3 * i]) << 16 |
                 static_cast<uint32_t>(palette[3 * i + 1]) << 8 | palette[3 * i + 2];
    return true;
}

// Fills the global colour tables, which hold one palette at a time, so they are valid only for the
// texture selected last.
void buildTexturePalettes(const uint8_t* palette) {
    // The common layouts first: selecting a texture rebuilds its colours every time.
    if (FrameBuffer.bitsPerPixel == 32 && gRedShift == 16 && gGreenShift == 8 && gBlueShift == 0 &&
        packPaletteWords(palette, gTexturePalette32))
        return;
    // Reached for other channel layouts, other depths, or processors without SSSE3.
    for (int i = 0; i < 256; ++i) {
        uint32_t r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
        if (FrameBuffer.bitsPerPixel == 32) {
            gTexturePalette32[i] = r << gRedShift | g << gGreenShift | b << gBlueShift;
        } else {
            gTexturePalette16[i] = static_cast<uint16_t>(componentTo16(r, gRedDivisor, gRedShift) |
                                                         componentTo16(g, gGreenDivisor, gGreenShift) |
                                                         componentTo16(b, gBlueDivisor, gBlueShift));
            // On targets that are not 32-bit this table is filled as well, always as 0x00RRGGBB
            // whatever the screen's shifts.
            gTexturePalette32[i] = r * 65536 + g * 256 + b;
        }
    }
}

// The reference's name, cut at its field.
template <size_t N> std::string handleName(const char (&field)[N]) {
    // The field may be full with no terminator, so the length is bounded by its size.
    return std::string(field, strnlen(field, N));
}

// Returns the address just past the handle in every case, even when nothing is selected, so a
// caller can step over the record.
template <typename Handle> const uint8_t* selectByReference(Handle* handle) {
    if (gShadowMode || !gTextureCache) return reinterpret_cast<const uint8_t*>(handle + 1);
    std::string name = handleName(handle->name);
    if (name.empty()) return reinterpret_cast<const uint8_t*>(handle + 1);
    // Only the low 16 bits of the hint count. A stale hint is harmless, because find compares the
    // name before accepting it.
    int slot = gTextureCache->find(handle->hint & 0xFFFF, name.c_str());
    // Mode 0 tells the plugin to select a texture that was already cached; mode 1, after a load,
    // hands it the new data.
    int mode = 0;
    if (slot < 0) {
        slot = gTextureCache->load(name.c_str());
        mode = 1;
    }
    // Written back so that the next lookup succeeds on its first comparison.
    handle->hint = slot;
    gTextureCacheSlot = slot;
    gTextureCache->select(slot, mode, handle);
    return reinterpret_cast<const uint8_t*>(handle + 1);
}

} // namespace

// Used on the failure paths of readTextureFiles. After a successful read, load passes the pointers
// to a slot, which then owns them.
void STextureLoad::release() {
    std::free(pixels8);
    std::free(opacity);
    std::free(palette);
    std::free(pixels32);
    pixels8 = opacity = palette = nullptr;
    pixels32 = nullptr;
}

// Names compare without regard to case. The hinted slot is tried first, then the slots in use are
// scanned in order; -1 means not cached.
int CTextureCache::find(int hint, const char* name) const {
    if (hint >= 0 && hint < kTextureSlots && strcasecmp(slots[hint].name, name) == 0) return hint;
    for (int i = 0; i < used; ++i)
        if (strcasecmp(slots[i].name, name) == 0) return i;
    return -1;
}

// Resets the whole record, the lock included, so a caller that wants the slot locked must set that
// again afterwards.
void CTextureCache::clearSlot(int slot) {
    freeSlotBuffers(slots[slot]);
    slots[slot] = STextureSlot{};
}

int CTextureCache::findFreeSlot() {
    int slot;
    // Slots are handed out in order until the table is full. The call that takes the last one sets
    // wrapped, and eviction starts with the next call.
    if (!wrapped) {
        slot = used++;
        if (used >= kTextureSlots) {
            used = kTextureSlots;
            wrapped = 1;
            if (gTextureCacheFrozen)
                FATAL("CTextureCache::findFreeSlot - Cache has wrapped, but is supposed to be frozen");
        }
    } else {
        // Takes the unlocked slot with the smallest age, the one selected longest ago: with ages
        // 7, 3 (locked) and 5, the third goes. If all are locked, slot 0 is reused despite its
        // lock.
        slot = -1;
        for (int i = 0; i < kTextureSlots; ++i)
            if (!slots[i].locked && (slot < 0 || slots[i].age < slots[slot].age)) slot = i;
        if (slot < 0) slot = 0;
    }
    // An evicted texture's buffers are freed here, so the caller gets an empty slot to fill.
    clearSlot(slot);
    return slot;
}

// The presence of a .act companion decides the format: with it, 8-bit texels plus palette and
// optional opacity; without it, 32-bit texels. On failure error holds the message and no buffer is
// left allocated.
STextureLoad CTextureCache::readTextureFiles(const char* name) {
    STextureLoad out;
    char buffer[kMaxPath + 128];
    // The name must fit the slot's field with its terminator; copyName would cut a longer one and
    // find would then miss it.
    if (std::strlen(name) >= kTextureNameSize) {
        std::snprintf(buffer, sizeof buffer, "Texture name is too big : %s", name);
        out.error = buffer;
        return out;
    }
    // A name that leads out of art is reported just like a missing file.
    const int length = staysInArt(name) ? getFileSize("art", name) : -1;
    if (length < 0) {
        std::snprintf(buffer, sizeof buffer, "CTextureCache::load - Can't get file info on %s", name);
        out.error = buffer;
        return out;
    }
    char actName[kMaxPath], opaName[kMaxPath];
    companionName(actName, name, ".act");
    companionName(opaName, name, ".opa");
    const int actLength = getFileSize("art", actName);
    // Both failure helpers release the buffers before returning out, so the returned copy holds no
    // freed pointers.
    const auto badLength = [&](const char* file, long fileLength) {
        std::snprintf(buffer, sizeof buffer, "CTextureCache::load - Bad texture length : %s,%ld", file,
                      fileLength);
        out.error = buffer;
        out.release();
        return out;
    };
    const auto outOfMemory = [&] {
        out.error = "CTextureCache::load - Out of memory";
        out.release();
        return out;
    };
    if (actLength >= 0) {
        out.side = sideFromLength(length, true);
        if (!out.side) return badLength(name, length);
        // A longer palette file is accepted, and only its first 768 bytes are read.
        if (actLength < 768) return badLength(actName, actLength);
        const long texels = static_cast<long>(out.side) * out.side;
        const int opaLength = getFileSize("art", opaName);
        // The opacity file may be absent, but if present it must hold exactly one byte per texel.
        if (opaLength >= 0 && opaLength != texels) return badLength(opaName, opaLength);
        out.palette = static_cast<uint8_t*>(allocOrNull(768));
        out.pixels8 = static_cast<uint8_t*>(allocOrNull(texels));
        if (opaLength >= 0) out.opacity = static_cast<uint8_t*>(allocOrNull(texels));
        if (!out.palette || !out.pixels8 || (opaLength >= 0 && !out.opacity)) return outOfMemory();
        if (!readExactly(actName, out.palette, 768)) return badLength(actName, actLength);
        if (out.opacity && !readExactly(opaName, out.opacity, texels)) return badLength(opaName, opaLength);
        if (!readExactly(name, out.pixels8, texels)) return badLength(name, length);
    } else {
        // Here the length counts four bytes per texel, so 65536 bytes means side 128.
        out.side = sideFromLength(length, false);
        if (!out.side) return badLength(name, length);
        out.pixels32 = static_cast<uint32_t*>(allocOrNull(length));
        if (!out.pixels32) return outOfMemory();
        if (!readExactly(name, out.pixels32, length)) return badLength(name, length);
    }
    return out;
}

int CTextureCache::load(const char* name) {
    // Every file is checked before a slot is taken, so a bad file costs no slot.
    STextureLoad loaded = readTextureFiles(name);
    if (!loaded.error.empty()) FATAL("%s", loaded.error.c_str());
    // Only the palette is changed, so 32-bit textures keep their colours. Red 200, green 100, blue
    // 50 gives 60 + 59 + 5.5, truncated to 124.
    if (greyscale && loaded.palette)
        for (int i = 0; i < 256; ++i) {
            uint8_t* p = loaded.palette + 3 * i;
            auto grey = static_cast<uint8_t>(0.30 * p[0] + 0.59 * p[1] + 0.11 * p[2]);
            p[0] = p[1] = p[2] = grey;
        }
    // This may evict another texture. The slot takes over the loaded buffers; making it current is
    // left to the caller, through select.
    int slot = findFreeSlot();
    STextureSlot& s = slots[slot];
    copyName(s.name, name);
    s.side = loaded.side;
    s.pixels8 = loaded.pixels8;
    s.opacity = loaded.opacity;
    s.palette = loaded.palette;
    s.pixels32 = loaded.pixels32;
    return slot;
}

// Mode 0 selects a texture the plugin has had before, and any other mode sends it the data. Mode 2
// also forces the 32-bit path.
void CTextureCache::select(int slot, int mode, const void* handle) {
    STextureSlot& s = slots[slot];
    gTextureSide = s.side;
    const bool trueColor = s.pixels32 || mode == 2;
    if (trueColor) {
        gTexturePixels = reinterpret_cast<const uint8_t*>(s.pixels32);
        gTextureOpacity = nullptr;
        gTexturePalette = nullptr;
        gTextureTrueColor = 1;
    } else {
        gTexturePixels = s.pixels8;
        gTextureOpacity = s.opacity;
        gTexturePalette = s.palette;
        gTextureTrueColor = 0;
        // Only software drawing reads colours from these tables. Without a palette they keep their
        // earlier contents.
        if (!gAccelerated && s.palette) buildTexturePalettes(s.palette);
    }
    setAddressing(s.side);
    // A higher age means more recently selected, which is what eviction in findFreeSlot goes by.
    s.age = clock++;
    if (!gAccelerated) return;
    if (trueColor) {
        if (mode == 0)
            gRasterPlugin.selectTextureBGRA(handle, s.side, s.pixels32);
        else
            gRasterPlugin.updateTextureBGRA(handle, s.side, s.pixels32);
    } else if (mode == 0) {
        gRasterPlugin.selectTexture(handle, s.side, s.pixels8, s.palette, s.opacity);
    } else {
        gRasterPlugin.updateTexture(handle, s.side, s.pixels8, s.palette, s.opacity);
    }
}

// The cache takes over the buffers and later releases them with free, so they must come from
// malloc.
int CTextureCache::addMemoryTexture(const char* name, int side, uint8_t* pixels8, uint8_t* palette,
                                    uint8_t* opacity) {
    int slot = findFreeSlot();
    replaceWithMemoryTexture(slot, name, side, pixels8, palette, opacity);
    return slot;
}

int CTextureCache::addMemoryTexture32(const char* name, int side, uint32_t* pixels32) {
    int slot = findFreeSlot();
    replaceWithMemoryTexture32(slot, name, side, pixels32);
    return slot;
}

// The slot's old buffers are freed before the new ones are stored, so the arguments must not be
// the buffers this slot already holds.
void CTextureCache::replaceWithMemoryTexture(int slot, const char* name, int side, uint8_t* pixels8,
                                             uint8_t* palette, uint8_t* opacity) {
    clearSlot(slot);
    STextureSlot& s = slots[slot];
    copyName(s.name, name);
    s.side = side;
    s.pixels8 = pixels8;
    s.palette = palette;
    s.opacity = opacity;
    // Locked because there may be no file to load it from again; eviction passes over it while an
    // unlocked slot remains.
    s.locked = 1;
}

void CTextureCache::replaceWithMemoryTexture32(int slot, const char* name, int side, uint32_t* pixels32) {
    clearSlot(slot);
    STextureSlot& s = slots[slot];
    copyName(s.name, name);
    s.side = side;
    // The 8-bit pointers stay null after clearSlot, and a non-null pixels32 is what select and
    // upload test for the format.
    s.pixels32 = pixels32;
    s.locked = 1;
}

// Sends the data again without changing the globals or the slot's age.
void CTextureCache::upload(int slot, const void* handle) {
    if (!gAccelerated) return;
    const STextureSlot& s = slots[slot];
    if (s.pixels32)
        gRasterPlugin.updateTextureBGRA(handle, s.side, s.pixels32);
    else
        gRasterPlugin.updateTexture(handle, s.side, s.pixels8, s.palette, s.opacity);
}

void CTextureCache::selectTextureByHandle(int hint, const char* name) {
    // The hint is trusted as a slot index here; name serves only the message and is not compared.
    if (hint < 0 || hint >= used)
        FATAL("CTextureCache::selectTextureByHandle - Out of range : %d,%s", hint, name);
    gRasterPlugin.selectTextureByHandle(slots[hint].pluginHandle, 0);
}

// Clears every slot, locked ones included, and restarts the numbering, so hints held in handles go
// stale and are caught by the name comparison in find.
void CTextureCache::flush() {
    for (int i = 0; i < kTextureSlots; ++i)
        clearSlot(i);
    used = 0;
    clock = 0;
    wrapped = 0;
    gRasterPlugin.resetTextureCache();
}

// Sends each texture to the plugin again from the buffers in memory, without reading files. As a
// side effect the ages are renewed in slot order and the last slot is left selected.
void CTextureCache::reloadAll() {
    static SLongTextureHandle record;
    for (int i = 0; i < used; ++i) {
        record.hint = i;
        copyName(record.name, slots[i].name);
        select(i, 1, &record);
    }
}

void CTextureCache::formatStats(char* buffer) const {
    if (wrapped) {
        std::strcpy(buffer, "Texture cache has wrapped.  Make it bigger, please.");
        return;
    }
    // Counter k stands for side 32 << k, so 32 to 1024; a texture of side 2048 shows up only in
    // the total.
    int count[6] = {};
    for (int i = 0; i < used; ++i)
        for (int k = 0; k < 6; ++k)
            if (slots[i].side == (32 << k)) ++count[k];
    std::sprintf(buffer, "Total: %d, 32: %d, 64: %d, 128: %d, 256: %d, 512: %d, 1024: %d", used, count[0],
                 count[1], count[2], count[3], count[4], count[5]);
}

// A non-zero side lists the textures of that size by name; zero sums the memory of all buffers
// instead.
void CTextureCache::printReport(std::FILE* stream, int side) const {
    if (side) {
        int count = 0;
        for (int i = 0; i < used; ++i)
            count += slots[i].side == side;
        std::fprintf(stream, "%d %dx%d textures\n", count, side, side);
        for (int i = 0; i < used; ++i)
            if (slots[i].side == side) std::fprintf(stream, "%s\n", slots[i].name);
        return;
    }
    long total = 0;
    for (int i = 0; i < used; ++i) {
        const STextureSlot& s = slots[i];
        // An 8-bit texture of side 256 without opacity counts 65536 + 768 = 66304 bytes.
        const long texels = static_cast<long>(s.side) * s.side;
        if (s.pixels8) total += texels;
        if (s.opacity) total += texels;
        if (s.palette) total += 768;
        if (s.pixels32) total += texels * 4;
    }
    std::fprintf(stream, "Total system mem usage : %d bytes\n", static_cast<int>(total));
}

void initTexture() {
    gTextureCache = new (std::nothrow) CTextureCache;
    if (!gTextureCache) FATAL("initTexture - out of memory!");
    selectWhiteTexture();
}

void close3DTextures() {
    if (!gTextureCache) return;
    // Flushing first frees the slots' buffers and leaves the globals on the static white arrays,
    // which outlive the cache.
    gTextureCache->flush();
    delete gTextureCache;
    gTextureCache = nullptr;
}

// Changes the globals only: the plugin is not told, and gTextureCacheSlot keeps its value.
void selectWhiteTexture() {
    std::memset(gWhitePalette, 255, sizeof gWhitePalette);
    gTextureSide = kWhiteSide;
    gTexturePixels = gWhitePixels;
    gTextureOpacity = nullptr;
    gTexturePalette = gWhitePalette;
    gTextureTrueColor = 0;
    if (!gAccelerated) buildTexturePalettes(gWhitePalette);
    setAddressing(kWhiteSide);
}

const uint8_t* selectTexture(STextureHandle* handle) {
    return selectByReference(handle);
}

const uint8_t* selectTexture(SLongTextureHandle* handle) {
    return selectByReference(handle);
}

namespace {

template <typename Store>
void setMemoryTexture(STextureHandle* handle, int side, const char* caller, int mode, Store store) {
    // On these early returns the buffers remain the caller's; once store has run, the slot owns
    // them.
    if (gShadowMode || !gTextureCache) return;
    std::string name = handleName(handle->name);
    if (name.empty()) return;
    if (!isPowerOfTwoSide(side)) FATAL("%s - Bad texture side : %s,%d", caller, name.c_str(), side);
    // A name not yet cached gives -1, which tells store to take a new slot rather than replace
    // one.
    int slot = gTextureCache->find(handle->hint & 0xFFFF, name.c_str());
    slot = store(slot, name.c_str());
    handle->hint = slot;
    gTextureCacheSlot = slot;
    // Callers pass mode 1 or 2, so the plugin always receives the new data, even when the name was
    // already cached.
    gTextureCache->select(slot, mode, handle);
}

} // namespace

void setTexture(STextureHandle* handle, int side, uint8_t* pixels8, uint8_t* palette, uint8_t* opacity) {
    setMemoryTexture(handle, side, "setTexture", 1, [&](int slot, const char* name) {
        if (slot < 0) return gTextureCache->addMemoryTexture(name, side, pixels8, palette, opacity);
        gTextureCache->replaceWithMemoryTexture(slot, name, side, pixels8, palette, opacity);
        return slot;
    });
}

void setTexture32(STextureHandle* handle, int side, uint32_t* pixels32) {
    setMemoryTexture(handle, side, "setTexture32", 2, [&](int slot, const char* name) {
        if (slot < 0) return gTextureCache->addMemoryTexture32(name, side, pixels32);
        gTextureCache->replaceWithMemoryTexture32(slot, name, side, pixels32);
        return slot;
    });
}

void selectAndUploadTexture(STextureHandle* handle) {
    selectTexture(handle);
    // The same conditions under which selectTexture leaves the hint unset, so it must not be used
    // as a slot.
    if (gShadowMode || !gTextureCache || !handle->name[0]) return;
    gTextureCache->upload(handle->hint & 0xFFFF, handle);
}

void flushTextureCache() {
    if (gTextureCache) gTextureCache->flush();
    // Unfrozen even without a cache, so the table can be filled afresh.
    gTextureCacheFrozen = 0;
}

void freezeTextureCache() {
    gTextureCacheFrozen = 1;
}

void reloadTextures() {
    if (gTextureCache) gTextureCache->reloadAll();
}

const SLongTextureHandle* getCurrentTextureRecord() {
    // One shared record: the next call overwrites it, so a caller that keeps the result must copy
    // it.
    static SLongTextureHandle record;
    record.opcode = 13;
    record.hint = gTextureCacheSlot;
    record.name[0] = 0;
    if (gTextureCache && gTextureCacheSlot >= 0 && gTextureCacheSlot < kTextureSlots)
        copyName(record.name, gTextureCache->slots[gTextureCacheSlot].name);
    return &record;
}

void getTextureCacheStats(char* buffer) {
    // Without a cache the buffer is left untouched.
    if (gTextureCache) gTextureCache->formatStats(buffer);
}

void setTexturePluginWord(int32_t value) {
    gPluginTextureWord = value;
}

// In the general case, loads an 8-bit texture and caches it doubled to twice its side, under the
// name already in the handle. With no name given, or with useAGPFlag set, it is selected at its
// own size.
void cacheTextureAtFullSize(STextureHandle* handle, const char* name) {
    if (!name) {
        selectTexture(handle);
        return;
    }
    if (useAGPFlag) {
        std::snprintf(handle->name, sizeof handle->name, "%s", name);
        selectTexture(handle);
        return;
    }
    const int length = staysInArt(name) ? getFileSize("art", name) : -1;
    int side = 0;
    // Only 8-bit lengths are recognised, so 16384 bytes means side 128 here, never a 32-bit
    // texture of side 64.
    if (length == 4096 || length == 16384 || length == 65536)
        side = length == 4096 ? 64 : length == 16384 ? 128 : 256;
    if (!side) FATAL("cacheTextureAtFullSize - %s is not a 64, 128, or 256 texture", name);
    char actName[kMaxPath], opaName[kMaxPath];
    companionName(actName, name, ".ACT");
    companionName(opaName, name, ".OPA");
    const long texels = static_cast<long>(side) * side;
    auto* palette = static_cast<uint8_t*>(std::malloc(768));
    auto* pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(texels)));
    uint8_t* opacity = nullptr;
    // Unlike in readTextureFiles, an opacity file of the wrong length is ignored rather than
    // reported.
    const bool hasOpacity = getFileSize("art", opaName) == texels;
    if (hasOpacity) opacity = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(texels)));
    auto* big = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(texels * 4)));
    uint8_t* bigOpacity =
        hasOpacity ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(texels * 4))) : nullptr;
    if (!palette || !pixels || !big || (hasOpacity && (!opacity || !bigOpacity)))
        FATAL("cacheTextureAtFullSize - Out of memory");
    if (getFileSize("art", actName) < 768 || !readExactly(actName, palette, 768))
        FATAL("cacheTextureAtFullSize - Can't open %s", actName);
    if (!readExactly(name, pixels, texels))
        FATAL("cacheTextureAtFullSize - Can't open texture %s, but for some reason, I got it's length", name);
    // An opacity file that cannot be read is dropped, and the texture goes on without it.
    if (hasOpacity && !readExactly(opaName, opacity, texels)) {
        std::free(bigOpacity);
        bigOpacity = nullptr;
    }
    const int big2 = side * 2;
    for (int y = 0; y < big2; ++y)
        for (int x = 0; x < big2; ++x) {
            // Each source texel fills a 2 x 2 block. With side 64, x = 5 and y = 3 read texel 1 *
            // 64 + 2 = 66 and write entry 3 * 128 + 5 = 389.
            const long from = static_cast<long>(y / 2) * side + x / 2;
            big[static_cast<long>(y) * big2 + x] = pixels[from];
            if (bigOpacity) bigOpacity[static_cast<long>(y) * big2 + x] = opacity[from];
        }
    std::free(pixels);
    std::free(opacity);
    if (gShadowMode || !gTextureCache || !handle->name[0]) {
        // setTexture would leave the buffers with us.
        std::free(big);
        std::free(bigOpacity);
        std::free(palette);
        return;
    }
    // The doubled buffers and the palette now belong to the cache and must not be freed here.
    setTexture(handle, big2, big, palette, bigOpacity);
}
