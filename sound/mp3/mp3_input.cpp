/*
 * Gives the decoder its bytes in order, from a private copy of a memory block or from a C file
 * handle. Seeks are absolute, and a refused memory seek leaves the position unchanged.
 */
#include "sound/mp3/mp3_input.h"

#include <algorithm>
#include <cstring>

CMP3MemoryInput::CMP3MemoryInput(const void* data, size_t size)
    : bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

int CMP3MemoryInput::read(void* buffer, int count) {
    if (count <= 0 || pos >= bytes.size()) return 0;
    size_t n = std::min(bytes.size() - pos, size_t(count));
    std::memcpy(buffer, bytes.data() + pos, n);
    pos += n;
    return int(n);
}

bool CMP3MemoryInput::seek(long position) {
    // A position equal to the size is accepted: it stands at the end, where read gives 0.
    if (position < 0 || size_t(position) > bytes.size()) return false;
    pos = size_t(position);
    return true;
}

CMP3FileInput::~CMP3FileInput() {
    if (file) std::fclose(file);
}

int CMP3FileInput::read(void* buffer, int count) {
    if (count <= 0) return 0;
    return int(std::fread(buffer, 1, size_t(count), file));
}

bool CMP3FileInput::seek(long position) {
    return std::fseek(file, position, SEEK_SET) == 0;
}

long CMP3FileInput::tell() {
    return std::ftell(file);
}
