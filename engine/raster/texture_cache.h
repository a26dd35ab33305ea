// The texture cache: up to 1024 square textures loaded from "art" (8-bit with an .act palette and an
// optional .opa opacity map, or 32-bit BGRA) or handed in from memory, and the current texture that
// the span routines read through the texture globals below. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/2d/display_list.h"

constexpr int kTextureSlots = 1024;
constexpr int kTextureNameSize = 64;

struct STextureSlot {
    int32_t side;
    char name[kTextureNameSize];
    uint8_t* pixels8;   // side x side palette indices
    uint8_t* opacity;   // side x side opacity bytes
    uint8_t* palette;   // 768 bytes: red, green, blue
    uint32_t* pixels32; // side x side texels, bytes blue, green, red, alpha
    uint32_t age;       // clock at the last selection
    int32_t locked;     // memory textures are never evicted
    int32_t pluginHandle;
};

// What a texture file would load as, or why it would not: the checked core of CTextureCache::load.
struct STextureLoad {
    std::string error; // the fatal text, empty on success
    int32_t side = 0;
    uint8_t* pixels8 = nullptr;
    uint8_t* opacity = nullptr;
    uint8_t* palette = nullptr;
    uint32_t* pixels32 = nullptr;
    void release(); // frees what was read (the cache takes the buffers over on success)
};

class CTextureCache {
  public:
    int32_t wrapped = 0;
    STextureSlot slots[kTextureSlots] = {};
    int32_t used = 0;
    uint32_t clock = 0;
    int32_t greyscale = 0; // nothing sets it; load turns palettes grey when on

    // The slot holding name (case-blind), trying hint first; -1 when none.
    int find(int hint, const char* name) const;
    // A cleared slot: the next unused one, or once all were used the least recently selected unlocked
    // one (slot 0 when all are locked). Fatal when the cache wraps while frozen.
    int findFreeSlot();
    // Loads art\name into a free slot and returns it; every failure is fatal.
    int load(const char* name);
    // Reads art\name and its companions without touching the cache.
    static STextureLoad readTextureFiles(const char* name);
    // Publishes the slot in the texture globals; mode 0 select, 1 update, 2 force a 32-bit update.
    // The plug-in, when accelerated, is told with the caller's reference (handle).
    void select(int slot, int mode, const void* handle = nullptr);
    int addMemoryTexture(const char* name, int side, uint8_t* pixels8, uint8_t* palette, uint8_t* opacity);
    int addMemoryTexture32(const char* name, int side, uint32_t* pixels32);
    void replaceWithMemoryTexture(int slot, const char* name, int side, uint8_t* pixels8, uint8_t* palette,
                                  uint8_t* opacity);
    void replaceWithMemoryTexture32(int slot, const char* name, int side, uint32_t* pixels32);
    void upload(int slot, const void* handle);
    void selectTextureByHandle(int hint, const char* name);
    void flush();
    void reloadAll();
    int getCount() const { return used; }
    void formatStats(char* buffer) const;
    void printReport(std::FILE* stream, int side) const;

  private:
    void clearSlot(int slot);
};

extern CTextureCache* gTextureCache;
extern int gTextureCacheFrozen;

// The current texture, as select publishes it.
extern int32_t gTextureSide;
extern const uint8_t* gTexturePixels; // bytes; 32-bit texels when gTextureTrueColor
extern const uint8_t* gTextureOpacity;
extern const uint8_t* gTexturePalette;
extern int32_t gTextureTrueColor;
extern uint32_t gTexelShiftU, gTexelShiftV, gTexelMaskU, gTexelMaskV, gTextureSideLog2;
extern int32_t gTextureCacheSlot;
extern int32_t gPluginTextureWord;

void initTexture();
void close3DTextures(); // flush, free and clear gTextureCache (the texture half of close3D)

// Makes the handle's texture current (loading it when missing) and returns the address past the record.
const uint8_t* selectTexture(STextureHandle* handle);
const uint8_t* selectTexture(SLongTextureHandle* handle);
// Caller-supplied buffers, which the cache then owns. The side must be a power of two in 32..2048.
void setTexture(STextureHandle* handle, int side, uint8_t* pixels8, uint8_t* palette, uint8_t* opacity);
void setTexture32(STextureHandle* handle, int side, uint32_t* pixels32);
void selectAndUploadTexture(STextureHandle* handle);
void flushTextureCache();
void freezeTextureCache();
void reloadTextures();
const SLongTextureHandle* getCurrentTextureRecord();
void getTextureCacheStats(char* buffer);
void cacheTextureAtFullSize(STextureHandle* handle, const char* name);
void setTexturePluginWord(int32_t value);
// The built-in white texture that stands in when the current texture's buffers are freed.
void selectWhiteTexture();
