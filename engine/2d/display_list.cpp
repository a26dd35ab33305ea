/*
 * Works out the byte size of a display-list record from its opcode, so that a reader can step to
 * the next record, and tests whether a polygon lies wholly beyond a common clip boundary. A size
 * is either fixed by the opcode or built from a base plus a count word read from the record.
 * Negative or oversized counts and unknown opcodes end in FATAL.
 */
#include "engine/2d/display_list.h"

#include <cstring>

#include "core/base/fatal.h"

int32_t gDepthMode = DM_NONE;

bool isPolygonTriviallyRejected(const SRenderVertex* const* vertices, int count) {
    // With no vertices the mask would stay all ones and the polygon would read as rejected.
    if (count <= 0) return false;
    uint32_t common = 0xFFFFFFFFu;
    for (int i = 0; i < count; ++i)
        common &= static_cast<uint32_t>(vertices[i]->screenX);
    // A single vertex without kClipOutside clears that bit, so the polygon is kept.
    return (common & kClipOutside) && (common & 0x1F);
}

namespace {
int32_t wordAt(const void* record, int offset) {
    // memcpy reads the word whatever the alignment of the record.
    int32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}
// base + unit x the count word at `offset`; a negative count, or one whose size passes 32 bits, is
// refused rather than walked.
int countedSize(const void* record, int base, int unit, int offset) {
    const int32_t count = wordAt(record, offset);
    const int64_t size = base + static_cast<int64_t>(unit) * count;
    if (count < 0 || size > INT32_MAX) FATAL("RURUSize: Bad count : %d (type %d)", count, wordAt(record, 0));
    return static_cast<int>(size);
}
} // namespace

int RURUSize(const void* record) {
    int32_t opcode = wordAt(record, 0);
    switch (opcode) {
    case 0:
        return 4;
    case 1:
        return 16;
    case 2:
    case 3:
        return countedSize(record, 12, 12, 8);
    case 4:
        return countedSize(record, 12, 8, 8);
    case 5:
    case 6:
    case 7:
    case 8:
    case 15:
    case 21:
    case 25:
    case 26:
    case 27:
    case 33:
    case 36:
    case 37:
    case 46:
    case 47:
    case 59:
        // A count of 3 gives 24 + 4 x 3 = 36 bytes.
        return countedSize(record, 24, 4, 4);
    case 9:
        return 32;
    case 10:
    case 11:
    case 18:
    case 20:
    case 61:
        return 8;
    case 12:
        return 28;
    case 13:
        return 24;
    case 14:
    case 17:
    case 24:
    case 30:
    case 34:
    case 41:
    case 51:
    case 52:
    case 56:
    case 62:
    case 65:
    case 66:
        return countedSize(record, 24, 12, 4);
    case 16:
        return 20;
    case 22:
        return countedSize(record, 8, 4, 4);
    case 23:
        return 12;
    case 29:
        // The frame count sits at byte 8; 4 frames give 28 + 32 x 4 = 156 bytes.
        return countedSize(record, 28, 32, 8);
    case 31:
        return countedSize(record, 12, 4, 8);
    case 32:
        return 344;
    case 38:
        return 15712;
    case 64:
        return 72;
    default:
        FATAL("RURUSize: Bad type : %d", opcode);
    }
}
