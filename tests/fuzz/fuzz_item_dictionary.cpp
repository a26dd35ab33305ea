// Fuzzes the readers of "itemlist.txt" (the item dictionary) and "invsize.txt" (the box size).
#include "core/actor/inventory_display.h"
#include "support/stream/stream.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SItemDictionary dictionary;
    CInStreamMemory list(data, static_cast<int>(size));
    const int count = readItemDictionary(&list, &dictionary);
    // The dictionary is static and may still hold entries from an earlier input, so only the first
    // count are checked.
    for (int i = 0; i < count; ++i)
        if (std::strlen(dictionary.entries[i].description) > 255) __builtin_trap();
    // A second stream starts again at the first byte, however far the dictionary reader got.
    CInStreamMemory sizes(data, static_cast<int>(size));
    const SInventorySizes s = readInventorySizes(&sizes);
    // Both sizes must land in 1..1024 whatever the bytes, even for an empty input.
    if (s.width < 1 || s.width > 1024 || s.height < 1 || s.height > 1024) __builtin_trap();
    return 0;
}
