// Packed bitmap sets: an animation or family of packed bitmaps from numbered raw or PBM files, one raw
// file of equal frames joined end to end, or one PBG file; their run data can be dropped and reloaded.
#pragma once

#include "engine/surface/pkbitmap.h"

constexpr int kPackedBitmapRecordSize = 36;

class CPackedBitmapSet {
  public:
    CPackedBitmapSet() = default;
    ~CPackedBitmapSet() { free(); }
    CPackedBitmapSet(const CPackedBitmapSet&) = delete;
    CPackedBitmapSet& operator=(const CPackedBitmapSet&) = delete;

    void init();
    void alloc(int count);
    void free();
    void loadRawSequence(const char* pattern, int width, int height, int first, int last, int transparent,
                         int remap);
    void loadJoinedRAW(const char* name, int frameWidth, int frameHeight, int transparent, int remap);
    void reloadJoinedRAW(int remap, int which);
    void loadPbmSequence(const char* pattern, int first, int last, int remap);
    void loadPbg(const char* name, int remap, int framesPerEntry, int skip);
    void reloadPbg(int remap);
    void reload(int remap, int which);
    // When member `index` has no run data, drops every member's data and reloads the set.
    void ensureLoaded(int index);
    void remap(const uint8_t table[256]);
    void remapFromAct(const char* name);
    void remapOwn();
    int memoryUsed() const;
    void setName(const char* name);

    int count() const { return count_; }
    CPackedBitmap& operator[](int i) { return bitmaps_[i]; }
    const CPackedBitmap& operator[](int i) const { return bitmaps_[i]; }
    const char* name() const { return name_; }
    int frameWidth() const { return frameWidth_; }
    int frameHeight() const { return frameHeight_; }
    int framesPerEntry() const { return framesPerEntry_; }

  private:
    // Frees the set and makes `count` empty members; false when they cannot be allocated.
    bool tryAlloc(int count);

    void computeFrameSize();

    int32_t count_ = 0;
    CPackedBitmap* bitmaps_ = nullptr;
    char name_[kPackedNameSize] = {};
    int32_t frameWidth_ = 0, frameHeight_ = 0;
    int32_t framesPerEntry_ = 0;
    int32_t remapped_ = 0; // the remap flag of the last load, for reloads
};
