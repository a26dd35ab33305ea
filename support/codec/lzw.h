// LZW with a bounded dictionary that resets when full and codes written in truncated binary
// (only as many bits as the largest possible code needs). Saved games use (32768, 8), the fog
// cache (65536, 6). Both sides resume after a full output.
#pragma once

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

class CLZWDictionary {
  public:
    struct SEntry {
        int32_t symbol;
        int32_t prefix; // -1 for a root
        int32_t firstChild;
        int32_t nextSibling;
    };

    void init(int maximumEntries, int symbolBits);
    void reset();
    int add(int symbol, int prefix); // 1 when the dictionary was full and was reset instead
    int findChild(int symbol, int prefix) const;

    int maxEntries = 0;
    int symbolBits = 0;
    int codeBits = 0;
    int count = 0;
    std::vector<SEntry> entries;
};

class CLZWCompress : public CCodec {
  public:
    CLZWCompress(int maximumEntries, int symbolBits);
    void begin() override;
    int process(CInStream* input, COutStream* output) override;
    int finish(COutStream* output) override;

  private:
    int writeCode(int code, COutStream* output);

    CLZWDictionary dictionary;
    SBitBuffer bitBuffer;
    int maxEntries, symbolBits, symbolMask;
    int firstSymbol = -1, current = -1, pendingCode = -1, previous = -1, nextSymbol = -1;
};

class CLZWDecompress : public CCodec {
  public:
    CLZWDecompress(int maximumEntries, int symbolBits);
    void begin() override;
    int process(CInStream* input, COutStream* output) override;
    int finish(COutStream* output) override;

  private:
    int readCode(CInStream* input);
    // Writes the pending string from resumeAt: 1 all written, 2 output full, 0 error.
    int writeOut(COutStream* output);

    CLZWDictionary dictionary;
    SBitBuffer bitBuffer;
    int maxEntries, symbolBits;
    int previous = -1, current = -1, resumeAt = -1;
    std::vector<uint8_t> decoded; // the string of `current`, root first
};
