// LZW with a bounded dictionary that resets when full and codes written in truncated binary
// (only as many bits as the largest possible code needs). Saved games use (32768, 8), the fog
// cache (65536, 6). Both sides resume after a full output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/codec/codec.h"

// Bits enter and leave a byte from its least significant bit upward.
struct SBitBuffer {
    int bitCount = 0;
    uint32_t bits = 0;
};

// The n bits (n <= 24), or the stream's negative code with the buffer unchanged.
int readBits(SBitBuffer& buffer, int n, CInStream* input);
void unreadBits(SBitBuffer& buffer, int n, uint32_t bits);
// 0 done; -1 output full, nothing kept; -2 output full, the bits kept; -3 error.
int writeBits(SBitBuffer& buffer, int n, uint32_t value, COutStream* output);
int flushBits(SBitBuffer& buffer, COutStream* output);    // whole bytes; same codes
int flushAllBits(SBitBuffer& buffer, COutStream* output); // also a last, zero-padded byte

// Entries 0 .. 2^symbolBits - 1 are the single symbols; each later one is an earlier entry's
// string plus one symbol. An indexed dictionary (the compressor's) also finds an entry by its
// prefix and symbol through a hash table; when one string was added twice, the newer entry wins.
// The compressor's own loop fills only that index, not `entries`.
class CLZWDictionary {
  public:
    struct SEntry {
        int32_t prefix; // -1 for a root
        int32_t length; // symbols in the string
        uint8_t symbol;
    };

    void init(int maximumEntries, int symbolBits, bool indexed = true);
    void reset();
    int add(int symbol, int prefix); // 1 when the dictionary was full and was reset instead
    int findChild(int symbol, int prefix) const;

    int maxEntries = 0;
    int symbolBits = 0;
    int codeBits = 0;
    int count = 0;
    std::vector<SEntry> entries;

  private:
    friend class CLZWCompress;
    static uint64_t slotKey(int symbol, int prefix) {
        return (uint64_t(uint32_t(prefix)) << 8 | uint32_t(symbol)) + 1;
    }
    void clearSlots();
    // The symbol picks a stretch of slots and the prefix a place in it; a collision
    // probes backwards by an odd step that depends on where it started.
    static size_t hashSlot(int symbol, int prefix, int shift, size_t mask) {
        return ((size_t(symbol) << shift) ^ size_t(prefix)) & mask;
    }
    size_t slotOf(int symbol, int prefix) const { return hashSlot(symbol, prefix, hashShift, slotMask); }
    size_t probeStep(size_t slot) const { return (slotMask + 1 - slot) | 1; }

    // Open addressing: key << 24 | code, 0 when empty.
    std::vector<uint64_t> slots;
    std::vector<uint32_t> entrySlots; // where each entry was put
    size_t slotMask = 0;
    int hashShift = 0;
    bool indexed = false;
};

// Holds bytes for one side of a codec: filled from an input stream in blocks, or filled by the
// codec and drained into an output stream in blocks.
struct SCodecBlock {
    std::vector<uint8_t> bytes;
    size_t begin = 0, end = 0;

    size_t held() const { return end - begin; }
    // Reads more input after what is held: the bytes read, 0 at the end, -1 on an error.
    int fill(CInStream* input);
    // Writes what is held: 1 all of it, 2 the output is full (the rest is kept), 0 an error.
    int drain(COutStream* output);
};

// The compressor keeps its own index of the strings (a string's code found by its prefix code and
// last symbol), and keeps it between uses: begin() and a full dictionary's reset only start a new
// generation of it, which makes every slot of the last one free without touching the table.
class CLZWCompress : public CCodec {
  public:
    CLZWCompress(int maximumEntries, int symbolBits);
    void begin() override;
    int process(CInStream* input, COutStream* output) override;
    int finish(COutStream* output) override;
    // Compresses `size` bytes held in memory: the same codes as process() on a stream of them,
    // without copying them into a block first. For an output that takes everything (a growable
    // memory stream, a file): when the output is full (2) or fails (0), the input is not resumed.
    int processBytes(const uint8_t* data, size_t size, COutStream* output);

  private:
    void compressHeld();
    void compressRun(const uint8_t*& input, const uint8_t* inputEnd);
    void newGeneration();

    SCodecBlock in, out;
    // A slot: the generation that wrote it << 24 | a code; a slot of another generation is free.
    // Each code's string is known by its key, prefix code << symbol bits | last symbol.
    std::vector<uint32_t> table;
    std::vector<uint32_t> entryKeys;
    size_t tableMask = 0;
    int tableShift = 0;
    uint32_t generation = 0;
    // The bits not yet in a whole byte, the first of them the most significant.
    uint64_t bits = 0;
    int bitCount = 0;
    int maxEntries, symbolBits, symbolMask;
    int count = 0; // codes given so far, the single symbols included
    int firstSymbol = -1, current = -1, previous = -1;
    size_t freeSlot = SIZE_MAX; // where the lookup of the next entry to add ended
    bool begun = false;
};

class CLZWDecompress : public CCodec {
  public:
    CLZWDecompress(int maximumEntries, int symbolBits);
    void begin() override;
    int process(CInStream* input, COutStream* output) override;
    int finish(COutStream* output) override;

  private:
    // Decodes while whole codes are held and their strings fit; false when a string did not fit.
    bool expandHeld();

    CLZWDictionary dictionary;
    SCodecBlock in, out;
    uint64_t bits = 0; // as in the compressor
    int bitCount = 0;
    int maxEntries, symbolBits;
    int previous = -1;
    bool begun = false;
};
