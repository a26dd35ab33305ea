#include "support/codec/lzw.h"

#include <array>
#include <cstring>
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

namespace {

constexpr std::array<uint8_t, 256> kReversed = [] {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        for (int bit = 0; bit < 8; ++bit)
            if (i & (1 << bit)) table[static_cast<size_t>(i)] |= static_cast<uint8_t>(0x80 >> bit);
    return table;
}();

constexpr std::array<uint8_t, 256> kOnes = [] {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        for (int bit = 0; bit < 8; ++bit)
            table[static_cast<size_t>(i)] =
                static_cast<uint8_t>(table[static_cast<size_t>(i)] + ((i >> bit) & 1));
    return table;
}();

inline int ones(uint32_t value) {
    return kOnes[value & 0xFF] + kOnes[(value >> 8) & 0xFF] + kOnes[(value >> 16) & 0xFF] +
           kOnes[value >> 24];
}

inline int highBit(uint32_t value) {
    return 31 - __builtin_clz(value);
}

constexpr int kMaxSymbolBits = 8;
constexpr int kMaxEntries = 1 << 24; // codes and prefixes fit the hash slots' 24-bit fields
constexpr size_t kBlockSize = 16384;

int clampSymbolBits(int bits) {
    return bits < 1 ? 1 : bits > kMaxSymbolBits ? kMaxSymbolBits : bits;
}

// Truncated binary against `limit` (the largest code that can occur), the bits read most
// significant first: while the code agrees with the limit, positions where the limit has 0 are
// skipped; the first position where the code has 0 under a 1 of the limit ends that phase and
// every lower bit follows as it is. So a code below the limit is as many 1s as the limit has
// above that position, then the code's bits from that position down.
inline uint8_t* putCode(uint8_t* out, uint64_t& bits, int& bitCount, uint32_t code, uint32_t limit) {
    uint32_t sequence;
    int n;
    if (code == limit) {
        n = ones(limit);
        sequence = (1u << n) - 1;
    } else {
        const int split = highBit(code ^ limit);
        const int above = ones(limit >> (split + 1));
        n = above + split + 1;
        sequence = ((1u << above) - 1) << (split + 1) | (code & ((2u << split) - 1));
    }
    bits = bits << n | sequence;
    bitCount += n;
    while (bitCount >= 8) {
        bitCount -= 8;
        *out++ = kReversed[(bits >> bitCount) & 0xFF]; // the stream's first bit is a byte's bit 0
    }
    return out;
}

// The code at the front of `window` (`width` bits, the bit length of `limit`, zero-filled past the
// bits held), and in `n` the bits it takes.
inline uint32_t takeCode(uint32_t window, uint32_t limit, int width, int& n) {
    const uint32_t zeros = ~window & ((1u << width) - 1);
    const int leadingOnes = zeros ? width - 1 - highBit(zeros) : width;
    const int limitOnes = ones(limit);
    if (leadingOnes >= limitOnes) {
        n = limitOnes;
        return limit;
    }
    // The 0 that ends the agreeing phase sits under the limit's (leadingOnes + 1)-th 1.
    uint32_t rest = limit;
    for (int i = 0; i < leadingOnes; ++i)
        rest &= ~(1u << highBit(rest));
    const int split = highBit(rest);
    n = leadingOnes + 1 + split;
    return (limit & ~((2u << split) - 1)) | ((window >> (width - n)) & ((1u << split) - 1));
}

} // namespace

// ---- blocks

int SCodecBlock::fill(CInStream* input) {
    begin = end = 0;
    if (bytes.empty()) bytes.resize(kBlockSize);
    const int got = input->read(bytes.data(), static_cast<int>(bytes.size()));
    if (got == -1 || got == 0) return 0;
    if (got < 0 || static_cast<size_t>(got) > bytes.size()) return -1;
    end = static_cast<size_t>(got);
    return got;
}

// The two stream kinds answer a block write differently (a memory stream stores what fits and
// answers 0, a file answers the count written), so each is asked in its own terms; any other
// output takes the bytes one at a time.
int SCodecBlock::drain(COutStream* output) {
    while (begin < end) {
        const int count = static_cast<int>(end - begin);
        int moved;
        if (auto* memory = dynamic_cast<COutStreamMemory*>(output)) {
            const int before = memory->tell();
            const int result = memory->write(bytes.data() + begin, count);
            if (result == -1) return 2;
            if (result != 0) return 0;
            moved = memory->tell() - before;
        } else if (auto* file = dynamic_cast<COutStreamFile*>(output)) {
            moved = file->write(bytes.data() + begin, count);
            if (moved < 0) return 0;
        } else {
            const int result = output->put(bytes[begin]);
            if (result == -1) return 2;
            if (result != 0) return 0;
            moved = 1;
        }
        if (moved < 0 || moved > count) return 0;
        if (moved == 0) return 2;
        begin += static_cast<size_t>(moved);
    }
    begin = end = 0;
    return 1;
}

// ---- dictionary

void CLZWDictionary::init(int maximumEntries, int bits, bool index) {
    bits = clampSymbolBits(bits);
    if (maximumEntries < (1 << bits)) maximumEntries = 1 << bits;
    if (maximumEntries > kMaxEntries) maximumEntries = kMaxEntries;
    // At most a quarter of the slots are used; the symbol picks one stretch of them, the prefix a
    // place in it (the short strings, most often looked up, stay close together).
    size_t slotCount = 0;
    int shift = 0;
    if (index) {
        int slotBits = 1;
        while ((size_t(1) << slotBits) < 4 * static_cast<size_t>(maximumEntries))
            ++slotBits;
        slotCount = size_t(1) << slotBits;
        shift = slotBits > bits ? slotBits - bits : 0;
    }
    if (maximumEntries != maxEntries || entries.empty() || slots.size() != slotCount) {
        entries.clear();
        slots.clear();
        entrySlots.clear();
        try {
            entries.resize(static_cast<size_t>(maximumEntries));
            slots.resize(slotCount);
            entrySlots.resize(slotCount ? static_cast<size_t>(maximumEntries) : 0);
        } catch (const std::bad_alloc&) {
            FATAL("CLZWDictionary::init - out of memory");
        }
        maxEntries = maximumEntries;
    } else if (indexed) {
        clearSlots(); // what the last use added, under its own symbol size
    }
    count = 0; // nothing left in the slots
    indexed = index;
    slotMask = slotCount ? slotCount - 1 : 0;
    hashShift = shift;
    symbolBits = bits;
    reset();
}

void CLZWDictionary::reset() {
    if (indexed) clearSlots();
    count = 1 << symbolBits;
    for (int i = 0; i < count; ++i)
        entries[static_cast<size_t>(i)] = {-1, 1, static_cast<uint8_t>(i)};
    codeBits = symbolBits;
}

// Few entries: their slots are cleared one by one; many: the whole table.
void CLZWDictionary::clearSlots() {
    const int roots = 1 << symbolBits;
    if (count <= roots) return;
    if (static_cast<size_t>(count - roots) * 16 > slots.size()) {
        std::memset(slots.data(), 0, slots.size() * sizeof(slots[0]));
        return;
    }
    for (int entry = roots; entry < count; ++entry)
        slots[entrySlots[static_cast<size_t>(entry)]] = 0;
}

int CLZWDictionary::add(int symbol, int prefix) {
    if (count >= maxEntries) {
        reset();
        return 1;
    }
    if ((count & (count - 1)) == 0) ++codeBits;
    const SEntry& parent = entries[static_cast<size_t>(prefix)];
    entries[static_cast<size_t>(count)] = {prefix, parent.length + 1, static_cast<uint8_t>(symbol)};
    if (indexed) {
        // A string added twice keeps one slot, which names the newer entry.
        const uint64_t key = slotKey(symbol, prefix);
        size_t slot = slotOf(symbol, prefix);
        const size_t step = probeStep(slot);
        while (slots[slot] != 0 && (slots[slot] >> 24) != key)
            slot = (slot - step) & slotMask;
        slots[slot] = key << 24 | static_cast<uint64_t>(count);
        entrySlots[static_cast<size_t>(count)] = static_cast<uint32_t>(slot);
    }
    ++count;
    return 0;
}

int CLZWDictionary::findChild(int symbol, int prefix) const {
    if (prefix < 0) return symbol;
    if (!indexed) {
        for (int entry = count - 1; entry >= (1 << symbolBits); --entry)
            if (entries[static_cast<size_t>(entry)].prefix == prefix &&
                entries[static_cast<size_t>(entry)].symbol == symbol)
                return entry;
        return -1;
    }
    const uint64_t key = slotKey(symbol, prefix);
    const size_t first = slotOf(symbol, prefix), step = probeStep(first);
    for (size_t slot = first; slots[slot] != 0; slot = (slot - step) & slotMask)
        if ((slots[slot] >> 24) == key) return static_cast<int>(slots[slot] & 0xFFFFFF);
    return -1;
}

// ---- compressor

CLZWCompress::CLZWCompress(int maximumEntries, int bits)
    : maxEntries(maximumEntries), symbolBits(clampSymbolBits(bits)), symbolMask((1 << symbolBits) - 1) {}

// Each generation's slots are told from the older ones' by its number; when the numbers run out
// the table is cleared once and they start again.
void CLZWCompress::newGeneration() {
    if (++generation > 0xFF) {
        std::memset(table.data(), 0, table.size() * sizeof(table[0]));
        generation = 1;
    }
    count = 1 << symbolBits;
}

void CLZWCompress::begin() {
    if (maxEntries < (1 << symbolBits)) maxEntries = 1 << symbolBits;
    if (maxEntries > kMaxEntries) maxEntries = kMaxEntries;
    // At most a quarter of the slots are used. The symbol picks a stretch of them and the prefix a place
    // in it, so the short strings, looked up most often, stay close together.
    int tableBits = 1;
    while ((size_t(1) << tableBits) < 4 * static_cast<size_t>(maxEntries))
        ++tableBits;
    if (table.size() != size_t(1) << tableBits || entryKeys.size() != static_cast<size_t>(maxEntries)) {
        try {
            table.assign(size_t(1) << tableBits, 0);
            entryKeys.assign(static_cast<size_t>(maxEntries), 0);
        } catch (const std::bad_alloc&) {
            FATAL("CLZWCompress::begin - out of memory");
        }
        generation = 0;
    }
    tableMask = table.size() - 1;
    tableShift = tableBits > symbolBits ? tableBits - symbolBits : 0;
    newGeneration();
    in.begin = in.end = out.begin = out.end = 0;
    out.bytes.resize(kBlockSize);
    bits = 0;
    bitCount = 0;
    firstSymbol = current = previous = -1;
    freeSlot = SIZE_MAX;
    begun = true;
}

// Each code stands for the longest dictionary string that continues the input. The entry
// (previous code + first symbol of the current string) is added only after the current string's
// code has been written, so a string is never encoded with the entry its own code creates.
// Stops at the input's end or when the output block has no room left for a whole code.
void CLZWCompress::compressRun(const uint8_t*& inputAt, const uint8_t* const inputEnd) {
    const uint8_t* input = inputAt;
    uint8_t* output = out.bytes.data() + out.end;
    uint8_t* const outputLimit = out.bytes.data() + out.bytes.size() - 8; // room for a whole code
    uint32_t* const slots = table.data();
    uint32_t* const keys = entryKeys.data();
    const size_t mask = tableMask;
    const int shift = tableShift, symbolShift = symbolBits, maximum = maxEntries;
    const uint32_t symbols = static_cast<uint32_t>(symbolMask);
    uint32_t live = generation;
    // Locals throughout: the byte stores below could otherwise alias every member.
    int entries = count;
    size_t free = freeSlot;
    uint64_t pending = bits;
    int pendingCount = bitCount;
    int code = current, first = firstSymbol, last = previous;
    if (code < 0 && input < inputEnd) code = first = *input++ & symbolMask;
    while (input < inputEnd && output < outputLimit) {
        const uint32_t symbol = *input++ & symbols;
        const uint32_t key = uint32_t(code) << symbolShift | symbol;
        size_t slot = ((size_t(symbol) << shift) ^ size_t(code)) & mask;
        uint32_t held = slots[slot];
        bool found = false;
        if ((held >> 24) == live) {
            found = keys[held & 0xFFFFFF] == key;
            if (!found) {
                // A collision probes backwards by an odd step that depends on where it started.
                const size_t step = (mask + 1 - slot) | 1;
                do {
                    slot = (slot - step) & mask;
                    held = slots[slot];
                } while ((held >> 24) == live && !(found = keys[held & 0xFFFFFF] == key));
            }
        }
        if (found) {
            code = static_cast<int>(held & 0xFFFFFF);
            continue;
        }
        output = putCode(output, pending, pendingCount, static_cast<uint32_t>(code),
                         static_cast<uint32_t>(entries - 1));
        if (last < 0) {
            last = code;
        } else if (entries >= maximum) {
            newGeneration();
            entries = count;
            live = generation;
            last = -1;
        } else {
            // The entry's own lookup failed at the last code, ending at `free`; unless the entry
            // added then took that slot, it goes there without a second search. That entry may
            // have been this same string (the add comes one code late): the newer code replaces it.
            const uint32_t addKey = uint32_t(last) << symbolShift | uint32_t(first);
            size_t at = free;
            if (at > mask || (slots[at] >> 24) == live) {
                at = ((size_t(first) << shift) ^ size_t(last)) & mask;
                const size_t step = (mask + 1 - at) | 1;
                while ((slots[at] >> 24) == live && keys[slots[at] & 0xFFFFFF] != addKey)
                    at = (at - step) & mask;
            }
            slots[at] = live << 24 | static_cast<uint32_t>(entries);
            keys[entries] = addKey;
            ++entries;
            last = code;
        }
        free = slot;
        code = first = static_cast<int>(symbol);
    }
    count = entries;
    bits = pending;
    bitCount = pendingCount;
    firstSymbol = first;
    previous = last;
    freeSlot = free;
    current = code;
    inputAt = input;
    out.end = static_cast<size_t>(output - out.bytes.data());
}

void CLZWCompress::compressHeld() {
    const uint8_t* input = in.bytes.data() + in.begin;
    compressRun(input, in.bytes.data() + in.end);
    in.begin = static_cast<size_t>(input - in.bytes.data());
}

int CLZWCompress::process(CInStream* input, COutStream* output) {
    if (!begun) begin();
    for (;;) {
        const int drained = out.drain(output);
        if (drained != 1) return drained;
        if (in.held() == 0) {
            const int got = in.fill(input);
            if (got < 0) return 0;
            if (got == 0) return 1;
        }
        compressHeld();
    }
}

int CLZWCompress::processBytes(const uint8_t* data, size_t size, COutStream* output) {
    if (!begun) begin();
    const uint8_t* const end = data + size;
    for (;;) {
        const int drained = out.drain(output);
        if (drained != 1) return drained;
        if (in.held() != 0) { // what process() took from a stream comes first
            compressHeld();
            continue;
        }
        if (data == end) return 1;
        compressRun(data, end);
    }
}

int CLZWCompress::finish(COutStream* output) {
    if (!begun) begin();
    const int drained = out.drain(output);
    if (drained != 1) return drained;
    uint8_t* end = out.bytes.data();
    if (current >= 0) {
        end = putCode(end, bits, bitCount, static_cast<uint32_t>(current), static_cast<uint32_t>(count - 1));
        current = -1;
    }
    if (bitCount > 0) {
        *end++ = kReversed[(bits << (8 - bitCount)) & 0xFF]; // padded with zero bits
        bitCount = 0;
    }
    out.end = static_cast<size_t>(end - out.bytes.data());
    return out.drain(output);
}

// ---- decompressor

CLZWDecompress::CLZWDecompress(int maximumEntries, int bits)
    : maxEntries(maximumEntries), symbolBits(clampSymbolBits(bits)) {}

void CLZWDecompress::begin() {
    dictionary.init(maxEntries, symbolBits, false);
    in.begin = in.end = out.begin = out.end = 0;
    out.bytes.resize(4 * kBlockSize);
    bits = 0;
    bitCount = 0;
    previous = -1;
    begun = true;
}

// A code is taken only when all its bits are held, so an input that ends inside a code keeps
// those bits for the next call, and the zero bits that pad the last byte are never a code unless
// they hold a whole one.
bool CLZWDecompress::expandHeld() {
    if (out.held() == 0) out.begin = out.end = 0;
    const uint8_t* input = in.bytes.data() + in.begin;
    const uint8_t* const inputEnd = in.bytes.data() + in.end;
    uint8_t* output = out.bytes.data() + out.end;
    uint8_t* outputEnd = out.bytes.data() + out.bytes.size();
    CLZWDictionary::SEntry* const entries = dictionary.entries.data();
    const int maximum = dictionary.maxEntries;
    int count = dictionary.count, width = dictionary.codeBits;
    uint64_t window = bits;
    int held = bitCount;
    bool needInput = false;
    for (;;) {
        while (held <= 56 && input < inputEnd) {
            window = window << 8 | kReversed[*input++];
            held += 8;
        }
        const uint32_t front = static_cast<uint32_t>(
            (held >= width ? window >> (held - width) : window << (width - held)) & ((1u << width) - 1));
        int n;
        const uint32_t code = takeCode(front, static_cast<uint32_t>(count - 1), width, n);
        if (n > held) {
            needInput = true;
            break;
        }
        const int length = entries[code].length;
        if (length > outputEnd - output) {
            if (output != out.bytes.data()) break; // room comes when the output takes what is held
            out.bytes.resize(static_cast<size_t>(length));
            output = out.bytes.data();
            outputEnd = output + out.bytes.size();
        }
        held -= n;
        // The prefix links lead from the last symbol to the first.
        int entry = static_cast<int>(code);
        for (uint8_t* at = output + length; at > output;) {
            *--at = entries[entry].symbol;
            entry = entries[entry].prefix;
        }
        if (previous < 0) {
            previous = static_cast<int>(code);
        } else if (count >= maximum) {
            dictionary.reset();
            count = dictionary.count;
            width = dictionary.codeBits;
            previous = -1;
        } else {
            entries[count] = {previous, entries[previous].length + 1, output[0]};
            if ((count & (count - 1)) == 0) ++width;
            ++count;
            previous = static_cast<int>(code);
        }
        output += length;
    }
    dictionary.count = count;
    dictionary.codeBits = width;
    bits = window;
    bitCount = held;
    in.begin = static_cast<size_t>(input - in.bytes.data());
    out.end = static_cast<size_t>(output - out.bytes.data());
    return needInput;
}

int CLZWDecompress::process(CInStream* input, COutStream* output) {
    if (!begun) begin();
    for (;;) {
        const bool needInput = expandHeld();
        const int drained = out.drain(output);
        if (drained != 1) return drained;
        if (needInput) {
            const int got = in.fill(input);
            if (got < 0) return 0;
            if (got == 0) return 1;
        }
    }
}

int CLZWDecompress::finish(COutStream* output) {
    if (!begun) begin();
    return out.drain(output);
}
