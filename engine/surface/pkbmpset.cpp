// Packed bitmap sets: loading from sequences, joined raw files and PBG files, and reloading.
#include "engine/surface/pkbmpset.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/base/fatal.h"
#include "engine/file/file.h"

namespace {

// Keeps an array of packed bitmaps as frames of one set and loads them from numbered files, one
// joined raw file or a PBG file. The set's name decides how reloading works: sequences leave it
// empty and each frame reloads from its own file, while joined and PBG sets store it and go back
// to the shared file. The loaders free the old frames, allocate, fill, and then record the frame
// size and the remap choice, which ensureLoaded uses to bring dropped runs back.
const uint8_t kPbgMagic[4] = {'P', 'B', 'G', 0x1A};

bool hasExtension(const char* name, const char* extension) {
    const char* dot = std::strrchr(name, '.');
    return dot && strcasecmp(dot, extension) == 0;
}

} // namespace

// Only overwrites the members, so frames must be freed first or the array would leak. Clearing the
// name is what makes reload go frame by frame.
void CPackedBitmapSet::init() {
    count_ = 0;
    bitmaps_ = nullptr;
    name_[0] = 0;
    frameWidth_ = frameHeight_ = framesPerEntry_ = 0;
}

bool CPackedBitmapSet::tryAlloc(int count) {
    free();
    // A count of zero or less succeeds with an empty set, so a sequence whose last number is below
    // its first simply loads nothing.
    if (count <= 0) return true;
    bitmaps_ = new (std::nothrow) CPackedBitmap[count];
    if (!bitmaps_) return false;
    count_ = count;
    return true;
}

void CPackedBitmapSet::alloc(int count) {
    if (!tryAlloc(count))
        FATAL("Unable to allocate %u bytes for %u CPackedBitmaps in CPackedBitmapSet::alloc",
              static_cast<unsigned>(count) * kPackedBitmapRecordSize, static_cast<unsigned>(count));
}

// The name, frame size and entry size are kept; only the frames go.
void CPackedBitmapSet::free() {
    delete[] bitmaps_;
    bitmaps_ = nullptr;
    count_ = 0;
}

void CPackedBitmapSet::setName(const char* name) {
    std::snprintf(name_, sizeof name_, "%s", name ? name : "");
}

// Records a size only if all frames share it; a mixed set gets 0 by 0, and so does an empty one.
void CPackedBitmapSet::computeFrameSize() {
    frameWidth_ = count_ ? bitmaps_[0].getWidth() : 0;
    frameHeight_ = count_ ? bitmaps_[0].getHeight() : 0;
    for (int i = 1; i < count_; ++i)
        if (bitmaps_[i].getWidth() != frameWidth_ || bitmaps_[i].getHeight() != frameHeight_) {
            frameWidth_ = frameHeight_ = 0;
            return;
        }
}

void CPackedBitmapSet::loadRawSequence(const char* pattern, int width, int height, int first, int last,
                                       int transparent, int remap) {
    free();
    init();
    alloc(last - first + 1);
    for (int i = 0; i < count_; ++i) {
        char name[kMaxPath];
        // The pattern is a printf format that takes one int, the frame number. Each frame stores
        // the resulting name, from which it can reload by itself.
        std::snprintf(name, sizeof name, pattern, first + i);
        bitmaps_[i].loadRaw(name, width, height, transparent, remap);
    }
    frameWidth_ = width;
    frameHeight_ = height;
    remapped_ = remap;
}

void CPackedBitmapSet::loadPbmSequence(const char* pattern, int first, int last, int remap) {
    free();
    init();
    alloc(last - first + 1);
    for (int i = 0; i < count_; ++i) {
        char name[kMaxPath];
        std::snprintf(name, sizeof name, pattern, first + i);
        bitmaps_[i].loadPbm(name, remap);
    }
    computeFrameSize();
    remapped_ = remap;
}

void CPackedBitmapSet::loadJoinedRAW(const char* name, int frameWidth, int frameHeight, int transparent,
                                     int remap) {
    free();
    const long size = getFileSize("art", name);
    // A negative size leaves the file null, so a failed size query and a failed open end in the
    // same fatal error.
    std::FILE* file = size >= 0 ? openFile("art", name, "rb") : nullptr;
    if (!file) FATAL("Unable to open %s in CPackedBitmapSet::loadJoinedRAW", name);
    const long frameBytes = static_cast<long>(frameWidth) * frameHeight;
    // The size tests come first, so the remainder is never taken by zero. Frames of 64 by 32 are
    // 2048 bytes, and a file of 10240 holds 5.
    if (frameWidth <= 0 || frameHeight <= 0 || size % frameBytes != 0) {
        std::fclose(file);
        FATAL("Size of %s is %lu, must be a multiple of frame size %ux%u in CPackedBitmapSet::loadJoinedRAW",
              name, static_cast<unsigned long>(size), static_cast<unsigned>(frameWidth),
              static_cast<unsigned>(frameHeight));
    }
    alloc(static_cast<int>(size / frameBytes));
    frameWidth_ = frameWidth;
    frameHeight_ = frameHeight;
    uint8_t* frame = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(frameBytes)));
    if (!frame)
        FATAL("Can't allocate %u bytes for RAW buffer in CPackedBitmapSet::loadJoinedRAW",
              static_cast<unsigned>(frameBytes));
    for (int i = 0; i < count_; ++i) {
        if (std::fread(frame, 1, static_cast<size_t>(frameBytes), file) != static_cast<size_t>(frameBytes))
            FATAL("Error reading from %s in CPackedBitmapSet::loadJoinedRAW", name);
        // One buffer serves every frame, since load copies the opaque pixels out of it. The frames
        // get no name of their own; the set's name stands for all.
        bitmaps_[i].load(frame, frameWidth, frameHeight, transparent, 0);
    }
    std::free(frame);
    std::fclose(file);
    setName(name);
    remapped_ = remap;
    if (remap) remapFromAct(name);
}

void CPackedBitmapSet::reloadJoinedRAW(int remap, int which) {
    std::FILE* file = openFile("art", name_, "rb");
    if (!file) FATAL("Unable to open %s in CPackedBitmapSet::reloadJoinedRAW", name_);
    const long frameBytes = static_cast<long>(frameWidth_) * frameHeight_;
    uint8_t* frame =
        frameBytes > 0 ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(frameBytes))) : nullptr;
    if (!frame)
        FATAL("Can't allocate %u bytes for RAW buffer in CPackedBitmapSet::loadJoinedRAW",
              static_cast<unsigned>(frameBytes));
    for (int i = 0; i < count_; ++i) {
        // A negative which picks every frame.
        if (which < 0 || which == i) {
            if (std::fread(frame, 1, static_cast<size_t>(frameBytes), file) !=
                static_cast<size_t>(frameBytes))
                FATAL("Error reading from %s in CPackedBitmapSet::loadJoinedRAW", name_);
            // Refilling keeps the runs' layout and needs no new allocation, but works only while
            // the run block exists.
            if (bitmaps_[i].data())
                bitmaps_[i].refillRuns(frame, frameWidth_);
            else // dropped run data: pack the frame again
                bitmaps_[i].load(frame, frameWidth_, frameHeight_, bitmaps_[i].transparent(), 0);
        } else if (std::fseek(file, frameBytes, SEEK_CUR) != 0) {
            FATAL("Error reading from %s in CPackedBitmapSet::loadJoinedRAW", name_);
        }
    }
    std::free(frame);
    std::fclose(file);
    if (remap) remapFromAct(name_);
}

void CPackedBitmapSet::loadPbg(const char* name, int remap, int framesPerEntry, int skip) {
    free();
    std::FILE* file = openFile("art", name, "rb");
    if (!file) FATAL("Unable to open PBG file %s", name);
    // Closed on every way out, also when a test hook turns a fatal error into an exception.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    uint8_t header[8];
    if (std::fread(header, 1, sizeof header, file) != sizeof header)
        FATAL("IO error reading PBG (possibly corrupt file).");
    const int32_t frames =
        static_cast<int32_t>(static_cast<uint32_t>(header[4]) | static_cast<uint32_t>(header[5]) << 8 |
                             static_cast<uint32_t>(header[6]) << 16 | static_cast<uint32_t>(header[7]) << 24);
    // Every PBM record takes at least its header and two row offsets.
    const long size = getFileSize("art", name);
    // 28 header bytes plus two offsets of 4 make 36, so a file of 116 bytes can hold at most (116
    // - 8) / 36 = 3 records. Testing this before allocating stops a damaged count from asking for
    // a huge array.
    if (std::memcmp(header, kPbgMagic, 4) != 0 || frames <= 0 || (size >= 0 && frames > (size - 8) / 36))
        FATAL("Corrupt data detected reading PBG.");
    if (framesPerEntry < 1) framesPerEntry = 1;
    // Only the first record of each group becomes a frame. Ten records with 4 per entry give 2
    // frames, and the last 2 records are not read.
    if (!tryAlloc(frames / framesPerEntry)) FATAL("Out of memory reading PBG");
    for (int i = 0; i < count_; ++i) {
        bitmaps_[i].readPbm(file, skip);
        for (int k = 1; k < framesPerEntry; ++k) {
            // The other records of the group are read in skipping mode, just to move the file to
            // the next group; their offsets go with the temporary.
            CPackedBitmap discarded;
            discarded.readPbm(file, 1);
        }
    }
    closer.reset();
    for (int i = 0; i < count_; ++i)
        bitmaps_[i].setName(name);
    setName(name);
    remapped_ = remap;
    if (remap) remapFromAct(name);
    computeFrameSize();
    framesPerEntry_ = framesPerEntry;
}

// Deletes the frame array and builds a new one, so pointers to frames taken earlier do not
// survive.
void CPackedBitmapSet::reloadPbg(int remap) {
    char name[kPackedNameSize];
    // Copied because loadPbg writes its name argument into name_, and snprintf must not read from
    // the buffer it is writing.
    std::memcpy(name, name_, sizeof name);
    const int framesPerEntry = framesPerEntry_;
    free();
    loadPbg(name, remap, framesPerEntry, 0);
}

// For a PBG set, which has no effect and the whole file is loaded again. A named set with another
// extension is left alone.
void CPackedBitmapSet::reload(int remap, int which) {
    if (name_[0]) {
        if (hasExtension(name_, ".raw"))
            reloadJoinedRAW(remap, which);
        else if (hasExtension(name_, ".pbg"))
            reloadPbg(remap);
        return;
    }
    for (int i = 0; i < count_; ++i)
        if (which < 0 || which == i) bitmaps_[i].reload(remap);
}

// Does nothing for an index out of range or a frame that still has its runs. Otherwise one missing
// frame brings back the whole set.
void CPackedBitmapSet::ensureLoaded(int index) {
    if (index < 0 || index >= count_ || bitmaps_[index].data()) return;
    // With all runs gone, a raw reload packs every frame afresh instead of refilling some of them.
    for (int i = 0; i < count_; ++i)
        bitmaps_[i].freeData();
    // Uses the remap choice of the last load, so the frames come back with the same colour
    // treatment.
    reload(remapped_, -1);
}

void CPackedBitmapSet::remap(const uint8_t table[256]) {
    for (int i = 0; i < count_; ++i)
        bitmaps_[i].remap(table);
}

void CPackedBitmapSet::remapFromAct(const char* name) {
    for (int i = 0; i < count_; ++i)
        bitmaps_[i].remapFromAct(name);
}

void CPackedBitmapSet::remapOwn() {
    // Frames of a joined or PBG set share the palette found by the set's name; frames of a
    // sequence each use their own name.
    for (int i = 0; i < count_; ++i)
        bitmaps_[i].remapFromAct(name_[0] ? name_ : bitmaps_[i].name());
}

int CPackedBitmapSet::memoryUsed() const {
    // Adds a fixed record size per frame to each frame's own count of offsets and runs.
    int total = count_ * kPackedBitmapRecordSize;
    for (int i = 0; i < count_; ++i)
        total += bitmaps_[i].memoryUsed();
    return total;
}
