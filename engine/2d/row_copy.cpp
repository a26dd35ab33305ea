/*
 * Converts rows of palette indices to display pixels: a plain copy at 8 bits, a lookup in the
 * texture palette tables at 16 and 32. The selectors return a function pointer that does not
 * follow later depth changes, so a caller has to select again after one. The tables must already
 * hold pixels in the display's format.
 */
#include "engine/2d/row_copy.h"

#include <cstring>

#include "engine/2d/palette.h"
#include "wincore/cpu.h"
#include "wincore/display/frame_buffer.h"

namespace {

// Aligns the destination to 32 bytes, moves whole 32-byte blocks from the last to the first, then the
// tail; the bytes written are those of a plain forward copy of non-overlapping rows.
void blockCopy(uint8_t* d, const uint8_t* s, int count) {
    if (count <= 0) return;
    // With the destination 20 bytes past a boundary and a count of 100, the head is 12 bytes, then
    // come two blocks and a tail of 24.
    auto misalign = static_cast<int>(reinterpret_cast<uintptr_t>(d) & 31);
    if (misalign) {
        int head = 32 - misalign;
        // A row that ends before the next boundary is finished by the head alone.
        if (head > count) head = count;
        std::memcpy(d, s, static_cast<size_t>(head));
        d += head;
        s += head;
        count -= head;
        if (!count) return;
    }
    int blocks = count / 32;
    for (int b = blocks - 1; b >= 0; --b)
        std::memcpy(d + 32 * b, s + 32 * b, 32);
    int done = blocks * 32;
    std::memcpy(d + done, s + done, static_cast<size_t>(count - done));
}

} // namespace

void rowCopy8(void* destination, const uint8_t* source, int count) {
    blockCopy(static_cast<uint8_t*>(destination), source, count);
}

// Writes the same bytes as rowCopy8, so the choice between them never shows on screen.
void rowCopy8MMX(void* destination, const uint8_t* source, int count) {
    blockCopy(static_cast<uint8_t*>(destination), source, count);
}

// The count is in pixels, so the destination needs twice as many bytes. Any source byte is a valid
// index into the 256 entries.
void rowToPixels16(void* destination, const uint8_t* source, int count) {
    auto* d = static_cast<uint16_t*>(destination);
    for (int i = 0; i < count; ++i)
        d[i] = gTexturePalette16[source[i]];
}

void rowToPixels16Paired(void* destination, const uint8_t* source, int count) {
    auto* d = static_cast<uint16_t*>(destination);
    int i = 0;
    // A single leading pixel brings the destination to a 4-byte boundary. Six pixels starting 2
    // bytes off go as 1, 2, 2 and 1.
    if (count > 0 && (reinterpret_cast<uintptr_t>(d) & 3)) {
        d[0] = gTexturePalette16[source[0]];
        i = 1;
    }
    for (; i + 1 < count; i += 2) {
        // The left pixel goes in the low half, which a little-endian machine stores first.
        uint32_t pair = gTexturePalette16[source[i]] | static_cast<uint32_t>(gTexturePalette16[source[i + 1]]) << 16;
        std::memcpy(d + i, &pair, 4);
    }
    if (i < count) d[i] = gTexturePalette16[source[i]];
}

void rowToPixels32(void* destination, const uint8_t* source, int count) {
    auto* d = static_cast<uint32_t*>(destination);
    for (int i = 0; i < count; ++i)
        d[i] = gTexturePalette32[source[i]];
}

RowCopyRoutine selectRowCopy() {
    switch (FrameBuffer.bitsPerPixel) {
    case 8:
        return selectRowCopy8();
    case 16:
        return rowToPixels16;
    default:
        return rowToPixels32;
    }
}

RowCopyRoutine selectRowCopy8() {
    return gHasMMX ? rowCopy8MMX : rowCopy8;
}

RowCopyRoutine selectRowCopy16() {
    return rowToPixels16;
}

RowCopyRoutine selectRowCopy32() {
    return rowToPixels32;
}
