// Packed bitmaps: packing, PBM files, remapping, pixel look-up and drawing.
#include "engine/surface/pkbitmap.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/surface/ckptutil.h"
#include "core/base/fatal.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/row_copy.h"
#include "engine/file/file.h"
#include "wincore/display/frame_buffer.h"

namespace {

// Stores an 8-bit picture as runs of opaque pixels and remaps, searches, saves and draws those
// runs. A run is a 16-bit start column, a 16-bit length and the pixels, padded to four bytes;
// rowOffsets_ tells where each row's runs begin in data_. Packing and PBM reading both fill this
// pair, and the other methods walk it row by row. Size and offsets can outlive the runs, after
// freeData or a skipping read, so null data_ beside valid offsets is a normal state. Clipped
// drawing narrows its rectangle in stages and ends in drawPart.
const uint8_t kPbmMagic[4] = {'P', 'B', 'M', 0x1A};
const uint8_t kPbgMagic[4] = {'P', 'B', 'G', 0x1A};
const char* const kPbmIoError = "IO error reading PBM (possibly corrupt file).";
const char* const kPbmCorrupt = "Corrupt data detected reading PBM.";
const char* const kPbmOutOfMemory = "Out of memory reading PBM";

// Builds the value byte by byte, low byte first, so neither host byte order nor alignment matters.
// The unsigned casts keep the top byte from being shifted into a sign bit.
int32_t readInt(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void putInt(uint8_t* p, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16), p[3] = static_cast<uint8_t>(v >> 24);
}

uint16_t readShort(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Bytes left in a file from its current position; -1 when unknown.
long remainingBytes(std::FILE* file) {
    // The position is put back before returning, so a caller can check a size and read on. A file
    // that cannot seek gives -1, and callers then rely on the fread count alone.
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end < here ? 0 : end - here;
}

// Size of a stored run: four header bytes plus the pixels rounded up to a multiple of four. Length
// 5 gives 4 + 8 = 12. Every walk over the runs steps by this, so packing and reading must agree on
// it.
int runBytes(int length) {
    return 4 + ((length + 3) & ~3);
}

// Compares from the last dot, ignoring case, so the extension is passed with its dot; a name
// without a dot never matches.
bool hasExtension(const char* name, const char* extension) {
    const char* dot = std::strrchr(name, '.');
    return dot && strcasecmp(dot, extension) == 0;
}

} // namespace

CPackedBitmap::CPackedBitmap(const char* name, int width, int height, int transparent, int remap) {
    loadRaw(name, width, height, transparent, remap);
}

CPackedBitmap::~CPackedBitmap() {
    free();
}

// The name and transparent_ stay, so a bitmap can still be reloaded by name afterwards. Pointers
// are nulled, which makes a second call harmless.
void CPackedBitmap::free() {
    std::free(data_);
    std::free(rowOffsets_);
    data_ = nullptr;
    rowOffsets_ = nullptr;
    width_ = height_ = 0;
}

// Drops the runs but keeps size and offsets, the state from which reloadRaw packs again.
void CPackedBitmap::freeData() {
    std::free(data_);
    data_ = nullptr;
}

// Keeps at most kPackedNameSize - 1 characters. Reloading and remapOwn work from this stored copy.
void CPackedBitmap::setName(const char* name) {
    std::snprintf(name_, sizeof name_, "%s", name ? name : "");
}

void CPackedBitmap::load(const uint8_t* pixels, int width, int height, int transparent, int stride) {
    free();
    // Start and length are stored in 16 bits, which sets the width limit. The old content is
    // already gone here, so a refused size leaves an empty bitmap.
    if (width <= 0 || height <= 0 || width > 0xFFFF) return; // nothing to pack
    if (stride == 0) stride = width;
    transparent_ = transparent;
    width_ = width;
    height_ = height;
    rowOffsets_ = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (static_cast<size_t>(height) + 1)));
    if (!rowOffsets_) FATAL("Unable to allocate memory for rowOffset table in CPackedBitmap::load");
    size_t size = 0, capacity = 0;
    for (int y = 0; y < height; ++y) {
        // The row's first run will land here. With transparent 0, the row 0 0 7 7 7 0 9 0 gives
        // runs (2, 3) and (6, 1) of 8 bytes each, so the next row's offset is 16 higher.
        rowOffsets_[y] = static_cast<int32_t>(size);
        const uint8_t* row = pixels + static_cast<long>(y) * stride;
        int x = 0;
        while (x < width) {
            // Compared as int, so a transparent value outside 0 to 255 matches no pixel and each
            // row becomes one full-width run.
            if (row[x] == transparent) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && row[x] != transparent)
                ++x;
            const int length = x - start;
            const size_t needed = size + runBytes(length);
            if (needed > capacity) {
                // The extra room spares a realloc for every run; the surplus is trimmed at the
                // end.
                capacity = needed + 16384;
                uint8_t* grown = static_cast<uint8_t*>(std::realloc(data_, capacity));
                if (!grown)
                    FATAL("Out of memory packing file \"%s\" on row %u trying to get %u bytes", name_,
                          static_cast<unsigned>(y), static_cast<unsigned>(capacity));
                data_ = grown;
            }
            uint8_t* run = data_ + size;
            run[0] = static_cast<uint8_t>(start), run[1] = static_cast<uint8_t>(start >> 8);
            run[2] = static_cast<uint8_t>(length), run[3] = static_cast<uint8_t>(length >> 8);
            std::memcpy(run + 4, row + start, static_cast<size_t>(length));
            // Zeroes the padding, since writePbm writes the block out as it stands and would
            // otherwise save indeterminate bytes.
            std::memset(run + 4 + length, 0, static_cast<size_t>(runBytes(length) - 4 - length));
            size = needed;
        }
    }
    // The closing entry lets every row end at the next row's offset, the last row included. It is
    // also the total size of the runs; a fully transparent row has two equal offsets.
    rowOffsets_[height] = static_cast<int32_t>(size);
    if (size == 0) {
        std::free(data_);
        // If the trimming realloc fails, the larger block is still valid and simply stays in use.
        data_ = nullptr;
    } else if (uint8_t* exact = static_cast<uint8_t*>(std::realloc(data_, size))) {
        data_ = exact;
    }
}

void CPackedBitmap::loadRaw(const char* name, int width, int height, int transparent, int remap) {
    setName(name);
    uint8_t* pixels = loadBitmapFile(name, nullptr, width * height);
    load(pixels, width, height, transparent, 0);
    setName(name);
    std::free(pixels);
    if (remap) remapOwn();
}

void CPackedBitmap::reloadRaw(int remap) {
    // Copied first because load calls free, which zeroes both members.
    const int width = width_, height = height_;
    uint8_t* pixels = loadBitmapFile(name_, nullptr, width * height);
    if (data_) {
        refillRuns(pixels, width);
    } else {
        // The runs were dropped: pack the picture again.
        load(pixels, width, height, transparent_, width);
    }
    std::free(pixels);
    if (remap) remapOwn();
}

// Overwrites the pixels inside the existing runs without looking for transparent ones. The picture
// must therefore have the same size and the same opaque shape as the one that was packed.
void CPackedBitmap::refillRuns(const uint8_t* pixels, int stride) {
    if (!data_ || !rowOffsets_ || !pixels) return;
    if (stride == 0) stride = width_;
    for (int y = 0; y < height_; ++y)
        for (int32_t at = rowOffsets_[y]; at < rowOffsets_[y + 1];) {
            const int start = readShort(data_ + at), length = readShort(data_ + at + 2);
            std::memcpy(data_ + at + 4, pixels + static_cast<long>(y) * stride + start,
                        static_cast<size_t>(length));
            at += runBytes(length);
        }
}

const char* CPackedBitmap::readPbmCore(std::FILE* file, int skipData) {
    free();
    uint8_t header[kPbmHeaderSize];
    if (std::fread(header, 1, sizeof header, file) != sizeof header) return kPbmIoError;
    const int32_t width = readInt(header + 4), height = readInt(header + 8);
    // Besides the magic and size, two words must be zero and two must equal width - 1 and height -
    // 1, the same layout writePbm produces.
    if (std::memcmp(header, kPbmMagic, 4) != 0 || width <= 0 || height <= 0 || width > 0xFFFF ||
        readInt(header + 12) != 0 || readInt(header + 16) != 0 || readInt(header + 20) != width - 1 ||
        readInt(header + 24) != height - 1)
        return kPbmCorrupt;
    const size_t offsetBytes = sizeof(int32_t) * (static_cast<size_t>(height) + 1);
    const long left = remainingBytes(file);
    // Checked before allocating, so a damaged height in a short file is refused instead of causing
    // a huge allocation.
    if (left >= 0 && static_cast<size_t>(left) < offsetBytes) return kPbmIoError;
    int32_t* offsets = static_cast<int32_t*>(std::malloc(offsetBytes));
    if (!offsets) return kPbmOutOfMemory;
    std::vector<uint8_t> raw(offsetBytes);
    if (std::fread(raw.data(), 1, offsetBytes, file) != offsetBytes) {
        std::free(offsets);
        return kPbmIoError;
    }
    for (int32_t y = 0; y <= height; ++y) {
        offsets[y] = readInt(raw.data() + 4 * y);
        // Offsets must never fall, or a row would end before it begins. Equal neighbours are fine
        // and mean an empty row.
        if (offsets[y] < 0 || (y > 0 && offsets[y] < offsets[y - 1])) {
            std::free(offsets);
            return kPbmCorrupt;
        }
    }
    // From here the object owns the offsets, so the later error returns leave them in place and
    // tryReadPbm clears up through free.
    width_ = width;
    height_ = height;
    rowOffsets_ = offsets;
    const int32_t size = offsets[height];
    if (skipData) {
        // The last offset is the run size, so this lands just behind the record, ready for the
        // next one in a PBG file. The runs themselves go unchecked in this mode.
        if (std::fseek(file, size, SEEK_CUR) != 0) return kPbmIoError;
        return nullptr;
    }
    const long dataLeft = remainingBytes(file);
    if (dataLeft >= 0 && dataLeft < size) return kPbmIoError;
    if (size > 0) {
        data_ = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
        if (!data_) return kPbmOutOfMemory;
        if (std::fread(data_, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size))
            return kPbmIoError;
    }
    // Every run must lie inside its row's bytes and inside the bitmap, in order.
    for (int y = 0; y < height; ++y) {
        int32_t at = offsets[y];
        int nextColumn = 0;
        while (at < offsets[y + 1]) {
            if (offsets[y + 1] - at < 4) return kPbmCorrupt;
            const int start = readShort(data_ + at), length = readShort(data_ + at + 2);
            // Runs may touch but not overlap or go backwards. getPixel and drawPart stop at the
            // first run beyond their column and depend on this order.
            if (start < nextColumn || start + length > width || at + runBytes(length) > offsets[y + 1])
                return kPbmCorrupt;
            nextColumn = start + length;
            at += runBytes(length);
        }
    }
    return nullptr;
}

const char* CPackedBitmap::tryReadPbm(std::FILE* file, int skipData) {
    const char* error = readPbmCore(file, skipData);
    if (error) free();
    return error;
}

void CPackedBitmap::readPbm(std::FILE* file, int skipData) {
    if (const char* error = tryReadPbm(file, skipData)) FATAL("%s", error);
}

void CPackedBitmap::writePbm(std::FILE* file) const {
    // Zero filling supplies the two words that readPbmCore requires to be zero.
    uint8_t header[kPbmHeaderSize] = {};
    std::memcpy(header, kPbmMagic, 4);
    putInt(header + 4, width_);
    putInt(header + 8, height_);
    putInt(header + 20, width_ - 1);
    putInt(header + 24, height_ - 1);
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    for (int y = 0; ok && rowOffsets_ && y <= height_; ++y) {
        uint8_t word[4];
        putInt(word, rowOffsets_[y]);
        ok = std::fwrite(word, 1, 4, file) == 4;
    }
    const size_t size = rowOffsets_ ? static_cast<size_t>(rowOffsets_[height_]) : 0;
    // Offsets that promise runs while data_ is null count as a write error, so a bitmap with
    // dropped runs cannot be saved.
    if (ok && size) ok = data_ && std::fwrite(data_, 1, size, file) == size;
    if (!ok || std::ferror(file)) FATAL("Error writing PBM");
}

void CPackedBitmap::savePbm(const char* path) const {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) FATAL("Unable to create PBM file %s", path);
    writePbm(file);
    // Buffered bytes may reach the disk only on closing, so a full disk can first show up here.
    if (std::fclose(file) != 0) FATAL("Error writing PBM");
}

void CPackedBitmap::loadPbm(const char* name, int remap) {
    std::FILE* file = openFile("art", name, "rb");
    if (!file) FATAL("Unable to open PBM file %s", name);
    readPbm(file, 0);
    std::fclose(file);
    setName(name);
    if (remap) remapOwn();
}

// The extension of the stored name picks the loader; with any other extension the bitmap is left
// as it is.
void CPackedBitmap::reload(int remap) {
    if (hasExtension(name_, ".raw"))
        reloadRaw(remap);
    else if (hasExtension(name_, ".pbm"))
        loadPbm(name_, remap);
}

// Changes the pixels in place, so a second call maps the already mapped values. Run bounds stay
// put: a pixel mapped to the transparent index is still drawn.
void CPackedBitmap::remap(const uint8_t table[256]) {
    if (!data_ || !rowOffsets_) return;
    for (int y = 0; y < height_; ++y)
        for (int32_t at = rowOffsets_[y]; at < rowOffsets_[y + 1];) {
            const int length = readShort(data_ + at + 2);
            for (int i = 0; i < length; ++i)
                data_[at + 4 + i] = table[data_[at + 4 + i]];
            at += runBytes(length);
        }
}

void CPackedBitmap::remapFromAct(const char* name) {
    uint8_t table[256];
    buildRemapTable(name, table);
    remap(table);
}

void CPackedBitmap::remapOwn() {
    remapFromAct(name_);
}

int CPackedBitmap::getPixel(int x, int y) const {
    if (y < 0 || y >= height_ || !rowOffsets_ || !data_) return -1;
    for (int32_t at = rowOffsets_[y]; at < rowOffsets_[y + 1];) {
        const int start = readShort(data_ + at), length = readShort(data_ + at + 2);
        // Runs go left to right, so a start beyond x means x lies in a gap. A negative x ends here
        // too, at the first run.
        if (start > x) return -1;
        if (x < start + length) return data_[at + 4 + (x - start)];
        at += runBytes(length);
    }
    return -1;
}

int CPackedBitmap::memoryUsed() const {
    return 4 * (height_ + 1) + (rowOffsets_ ? rowOffsets_[height_] : 0);
}

void CPackedBitmap::draw(int x, int y) const {
    drawPart(x, y, 0, 0, width_ - 1, height_ - 1);
}

// All bounds are inclusive, and column left of the bitmap lands on screen column x. Rows are
// checked against the screen but columns are not, so the caller must keep them inside the frame.
void CPackedBitmap::drawPart(int x, int y, int left, int top, int right, int bottom) const {
    if (!data_ || !rowOffsets_) return;
    const RowCopyRoutine copy = selectRowCopy();
    const int bytes = FrameBuffer.bitsPerPixel / 8;
    for (int row = std::max(top, 0); row <= bottom && row < height_; ++row) {
        const int screenRow = y + (row - top);
        if (screenRow < 0 || screenRow >= kMaxScreenRows || !FrameBuffer.rows[screenRow]) continue;
        uint8_t* target = FrameBuffer.rows[screenRow];
        for (int32_t at = rowOffsets_[row]; at < rowOffsets_[row + 1];) {
            int start = readShort(data_ + at);
            const int length = readShort(data_ + at + 2);
            const uint8_t* source = data_ + at + 4;
            at += runBytes(length);
            if (start > right) break;
            int end = std::min(start + length - 1, right);
            // Cuts the part left of the rectangle. A run at 10 of length 20 with left 15 and right
            // 22 skips 5 source pixels and draws 15 to 22, 8 pixels. A run wholly left of it gets
            // end < start and is passed over.
            if (start < left) {
                source += left - start;
                start = left;
            }
            if (end >= start)
                copy(target + static_cast<long>(x + (start - left)) * bytes, source, end - start + 1);
        }
    }
}

void CPackedBitmap::drawWindowed(int x, int y, int left, int top, int right, int bottom) const {
    // Moving the screen edge by some pixels moves the bitmap edge by as many, which keeps the
    // picture in place. Window bounds are inclusive: x 90, left 0, right 39 and a window ending at
    // 99 give right 9.
    if (x < ClipWindow.left) {
        left += ClipWindow.left - x;
        x = ClipWindow.left;
    }
    if (y < ClipWindow.top) {
        top += ClipWindow.top - y;
        y = ClipWindow.top;
    }
    if (x + (right - left) > ClipWindow.right) right = left + (ClipWindow.right - x);
    if (y + (bottom - top) > ClipWindow.bottom) bottom = top + (ClipWindow.bottom - y);
    if (right < left || bottom < top || right < 0 || bottom < 0 || left >= width_ || top >= height_) return;
    right = std::min(right, width_ - 1);
    bottom = std::min(bottom, height_ - 1);
    // A negative left means the rectangle begins before the bitmap, so the screen position moves
    // along: x 10 with left -3 becomes x 13 with left 0.
    if (left < 0) {
        x -= left;
        left = 0;
    }
    if (top < 0) {
        y -= top;
        top = 0;
    }
    drawPart(x, y, left, top, right, bottom);
}

void CPackedBitmap::drawClipped(int x, int y, int clipLeft, int clipTop, int clipRight,
                                int clipBottom) const {
    if (!data_ || !rowOffsets_) return;
    if (clipRight < x || clipBottom < y || x + width_ - 1 < clipLeft || y + height_ - 1 < clipTop) return;
    // Turns the clip rectangle, given in screen coordinates, into bitmap columns and rows. At x 10
    // with clip 15 to 20, a 32-wide bitmap draws columns 5 to 10 from x 15. drawWindowed then
    // applies ClipWindow as well.
    drawWindowed(std::max(x, clipLeft), std::max(y, clipTop), std::max(0, clipLeft - x),
                 std::max(0, clipTop - y), std::min(width_ - 1, clipRight - x),
                 std::min(height_ - 1, clipBottom - y));
}

// The stride is in bytes, and the buffer must have room for the whole bitmap, as nothing is
// clipped. Transparent pixels leave the destination untouched. The copy routine follows the given
// depth, not the frame buffer's.
void CPackedBitmap::copyNoClip(void* destination, int stride, int bitsPerPixel) const {
    if (!destination || !data_ || !rowOffsets_) return;
    RowCopyRoutine copy = nullptr;
    switch (bitsPerPixel) {
    case 8:
        copy = selectRowCopy8();
        break;
    case 16:
        copy = selectRowCopy16();
        break;
    case 32:
        copy = selectRowCopy32();
        break;
    default:
        FATAL("CPackedBitmap::copyNoClip - invalid destBitsPerPixel: %d", bitsPerPixel);
    }
    uint8_t* base = static_cast<uint8_t*>(destination);
    for (int y = 0; y < height_; ++y)
        for (int32_t at = rowOffsets_[y]; at < rowOffsets_[y + 1];) {
            const int start = readShort(data_ + at), length = readShort(data_ + at + 2);
            copy(base + static_cast<long>(y) * stride + static_cast<long>(start) * bitsPerPixel / 8,
                 data_ + at + 4, length);
            at += runBytes(length);
        }
}

void CPackedBitmap::copyNoClipAt(void* destination, int stride, int bitsPerPixel, int x, int y) const {
    if (!destination) return;
    // Shifts the start address and lets copyNoClip do the rest: stride 640, 16 bits, x 3 and y 2
    // give 1280 + 6 = 1286 bytes.
    copyNoClip(static_cast<uint8_t*>(destination) + static_cast<long>(y) * stride +
                   static_cast<long>(x) * bitsPerPixel / 8,
               stride, bitsPerPixel);
}

// The count is in PBM records, which must follow directly behind these eight bytes; loadPbg reads
// them in that order.
void writePbgHeader(int count, std::FILE* file) {
    uint8_t header[8];
    std::memcpy(header, kPbgMagic, 4);
    putInt(header + 4, count);
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header) FATAL("Error writing PBG header");
}
