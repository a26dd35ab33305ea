#include "support/codec/lzw.h"

#include <algorithm>
#include <new>

#include "core/base/fatal.h"

// ---- bit buffer

int readBits(SBitBuffer& buffer, int n, CInStream* input) {
    uint64_t bits = buffer.bits;
    int count = buffer.bitCount;
    while (count < n) {
        const int byte = input->get();
        if (byte < 0) {
            // Bytes already taken stay in the buffer; nothing of the code is consumed.
            buffer.bits = static_cast<uint32_t>(bits);
            buffer.bitCount = count;
            return byte;
        }
        bits |= uint64_t(byte) << count;
        count += 8;
    }
    const uint32_t value = static_cast<uint32_t>(bits & ((uint64_t(1) << n) - 1));
    buffer.bits = static_cast<uint32_t>(bits >> n);
    buffer.bitCount = count - n;
    return static_cast<int>(value);
}

void unreadBits(SBitBuffer& buffer, int n, uint32_t bits) {
    buffer.bits = (buffer.bits << n) | (bits & ((uint32_t(1) << n) - 1));
    buffer.bitCount += n;
}

int flushBits(SBitBuffer& buffer, COutStream* output) {
    while (buffer.bitCount >= 8) {
        const int result = output->put(static_cast<int>(buffer.bits & 0xFF));
        if (result == -1) return -2;
        if (result != 0) return -3;
        buffer.bits >>= 8;
        buffer.bitCount -= 8;
    }
    return 0;
}

int flushAllBits(SBitBuffer& buffer, COutStream* output) {
    int result = flushBits(buffer, output);
    if (result != 0 || buffer.bitCount == 0) return result;
    const int put = output->put(static_cast<int>(buffer.bits & ((1u << buffer.bitCount) - 1)));
    if (put == -1) return -2;
    if (put != 0) return -3;
    buffer.bits = 0;
    buffer.bitCount = 0;
    return 0;
}

int writeBits(SBitBuffer& buffer, int n, uint32_t value, COutStream* output) {
    if (buffer.bitCount >= 8) {
        const int result = flushBits(buffer, output);
        if (result == -2) return -1;
        if (result != 0) return -3;
    }
    buffer.bits |= (value & ((uint32_t(1) << n) - 1)) << buffer.bitCount;
    buffer.bitCount += n;
    return flushBits(buffer, output);
}

// ---- dictionary

void CLZWDictionary::init(int maximumEntries, int bits) {
    if (maximumEntries < (1 << bits)) maximumEntries = 1 << bits;
    if (maximumEntries != maxEntries || entries.empty()) {
        entries.clear();
        try {
            entries.resize(static_cast<size_t>(maximumEntries));
        } catch (const std::bad_alloc&) {
            FATAL("CLZWDictionary::init - out of memory");
        }
        maxEntries = maximumEntries;
    }
    symbolBits = bits;
    reset();
}

void CLZWDictionary::reset() {
    count = 1 << symbolBits;
    for (int i = 0; i < count; ++i)
        entries[static_cast<size_t>(i)] = {i, -1, -1, -1};
    codeBits = symbolBits;
}

int CLZWDictionary::add(int symbol, int prefix) {
    if (count >= maxEntries) {
        reset();
        return 1;
    }
    if ((count & (count - 1)) == 0) ++codeBits;
    SEntry& parent = entries[static_cast<size_t>(prefix)];
    entries[static_cast<size_t>(count)] = {symbol, prefix, -1, parent.firstChild};
    parent.firstChild = count;
    ++count;
    return 0;
}

int CLZWDictionary::findChild(int symbol, int prefix) const {
    if (prefix < 0) return symbol;
    for (int child = entries[static_cast<size_t>(prefix)].firstChild; child >= 0;
         child = entries[static_cast<size_t>(child)].nextSibling)
        if (entries[static_cast<size_t>(child)].symbol == symbol) return child;
    return -1;
}

// ---- compressor

CLZWCompress::CLZWCompress(int maximumEntries, int bits)
    : maxEntries(maximumEntries), symbolBits(bits), symbolMask((1 << bits) - 1) {}

void CLZWCompress::begin() {
    dictionary.init(maxEntries, symbolBits);
    bitBuffer = {};
    current = pendingCode = previous = nextSymbol = -1;
}

// Truncated binary against limit = count - 1: while the code agrees with the limit, positions
// where the limit has 0 are skipped; the first position where the code has 0 under a 1 of the
// limit ends that phase and every lower bit follows as it is.
int CLZWCompress::writeCode(int code, COutStream* output) {
    const int limit = dictionary.count - 1;
    uint32_t bits = 0;
    int n = 0;
    bool agreeing = true;
    for (int position = dictionary.codeBits - 1; position >= 0; --position) {
        const int codeBit = (code >> position) & 1;
        if (agreeing) {
            if (!((limit >> position) & 1)) continue;
            if (!codeBit) agreeing = false;
        }
        bits |= uint32_t(codeBit) << n++;
    }
    return writeBits(bitBuffer, n, bits, output);
}

int CLZWCompress::process(CInStream* input, COutStream* output) {
    for (;;) {
        if (pendingCode >= 0) {
            const int written = writeCode(current, output);
            if (written == -1) return 2;
            if (written != 0 && written != -2) return 0;
            pendingCode = -1;
            if (previous >= 0 && dictionary.add(firstSymbol, previous))
                previous = -1;
            else
                previous = current;
            firstSymbol = current = nextSymbol;
            nextSymbol = -1;
            if (written == -2) return 2;
        }
        const int byte = input->get();
        if (byte == -1) return 1;
        if (byte < 0) return 0;
        const int symbol = byte & symbolMask;
        const int extended = dictionary.findChild(symbol, current);
        if (extended >= 0) {
            if (current < 0) firstSymbol = symbol;
            current = extended;
        } else {
            nextSymbol = symbol;
            pendingCode = current;
        }
    }
}

int CLZWCompress::finish(COutStream* output) {
    if (current >= 0) {
        const int written = writeCode(current, output);
        if (written == -1) return 2;
        if (written == -2) {
            current = -1;
            return 2;
        }
        if (written != 0) return 0;
        current = -1;
    }
    const int flushed = flushAllBits(bitBuffer, output);
    if (flushed == -2) return 2;
    return flushed == 0 ? 1 : 0;
}

// ---- decompressor

CLZWDecompress::CLZWDecompress(int maximumEntries, int bits) : maxEntries(maximumEntries), symbolBits(bits) {}

void CLZWDecompress::begin() {
    dictionary.init(maxEntries, symbolBits);
    bitBuffer = {};
    current = resumeAt = previous = -1;
    decoded.clear();
}

// Mirrors writeCode; an input that ends inside a code gives every bit back and answers -1, so the
// padding of the last byte is never a code unless it holds a whole one.
int CLZWDecompress::readCode(CInStream* input) {
    const int limit = dictionary.count - 1;
    int code = 0, taken = 0;
    uint32_t takenBits = 0;
    bool agreeing = true;
    for (int position = dictionary.codeBits - 1; position >= 0; --position) {
        if (agreeing && !((limit >> position) & 1)) continue;
        const int bit = readBits(bitBuffer, 1, input);
        if (bit < 0) {
            // Each bit goes back in front, so the last one taken goes back first.
            for (int i = 0; i < taken; ++i)
                unreadBits(bitBuffer, 1, (takenBits >> i) & 1);
            return bit;
        }
        takenBits = (takenBits << 1) | static_cast<uint32_t>(bit);
        ++taken;
        if (agreeing && !bit) agreeing = false;
        code |= bit << position;
    }
    return code;
}

int CLZWDecompress::writeOut(COutStream* output) {
    for (size_t i = static_cast<size_t>(resumeAt); i < decoded.size(); ++i) {
        const int result = output->put(decoded[i]);
        if (result == -1) {
            resumeAt = static_cast<int>(i);
            return 2;
        }
        if (result != 0) return 0;
    }
    resumeAt = -1;
    if (previous >= 0 && dictionary.add(decoded[0], previous))
        previous = -1;
    else
        previous = current;
    current = -1;
    return 1;
}

int CLZWDecompress::process(CInStream* input, COutStream* output) {
    for (;;) {
        if (current < 0) {
            const int code = readCode(input);
            if (code == -1) return 1;
            if (code < 0) return 0;
            current = code;
            // The prefix links lead to a root; the string is gathered leaf first, then turned.
            decoded.clear();
            for (int entry = code; entry >= 0; entry = dictionary.entries[static_cast<size_t>(entry)].prefix)
                decoded.push_back(
                    static_cast<uint8_t>(dictionary.entries[static_cast<size_t>(entry)].symbol));
            std::reverse(decoded.begin(), decoded.end());
            resumeAt = 0;
        }
        const int written = writeOut(output);
        if (written != 1) return written;
    }
}

int CLZWDecompress::finish(COutStream* output) {
    if (current < 0) return 1;
    return writeOut(output);
}
