/*
 * Accepts a non-empty name without separators or colon that is neither "." nor "..".
 */
#include "engine/file/plain_name.h"

#include <cstring>

bool isPlainDataName(const char* name) {
    if (!name || !name[0]) return false;
    if (std::strchr(name, '\\') || std::strchr(name, '/') || std::strchr(name, ':')) return false;
    return std::strcmp(name, "..") != 0 && std::strcmp(name, ".") != 0;
}
