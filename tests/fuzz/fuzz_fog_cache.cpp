// Fog caches and fog lines: the first byte picks the view (fog or none, one frame or sixteen, and whether
// the rest is a .fog file or the fog lines of a set text at version 25 or 26).
#include "core/camera/backdrop.h"
#include "core/camera/fog.h"
#include "core/set/set_records.h"
#include "core/set/set_text.h"
#include "support/stream/stream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 21)) return 0;
    const uint8_t mode = data[0];
    ++data, --size;
    if (mode & 4) {
        CInStreamMemory in(data, static_cast<int>(size));
        CSetText text(&in, "fuzz.set");
        SFogSettings settings;
        readFogParams(&settings, text, (mode & 8) ? 26 : 25);
        return 0;
    }
    static std::vector<uint8_t> grid(kFogGridCells), frames(static_cast<size_t>(kFogFrames) * kFogFrameBytes);
    const int frameCount = (mode & 2) ? 16 : 1;
    const EFogCacheError error = readFogCache(data, size, mode & 1, frameCount, grid.data(),
                                              reinterpret_cast<uint8_t(*)[kFogFrameBytes]>(frames.data()));
    if (error == EFogCacheError::none && !(mode & 1))
        for (uint8_t b : frames)
            if (b) std::abort(); // a view without fog has no fog frames
    return 0;
}
