// The PBG set reader: the input's first byte picks frames per entry (1-4), whether the data is skipped
// and whether the set is remapped through its palette; the rest is "art/fz.pbg". What loads is looked
// up, dropped and reloaded on demand and drawn: nothing is read or written outside a buffer; fatal texts
// are outcomes. The files live below the current directory (tests/fuzz/fuzz_files.h).
#include <cstdint>
#include <cstdlib>

#include "engine/surface/pkbmpset.h"
#include "engine/2d/draw2d.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        installFileHooks();
        uint8_t palette[768];
        for (int i = 0; i < 768; ++i)
            palette[i] = static_cast<uint8_t>(255 - i / 3);
        return writeFuzzFile("art/fz.act", palette, sizeof palette);
    }();
    if (!ready || size < 1) return 0;
    const int framesPerEntry = data[0] % 4 + 1;
    const int skip = (data[0] >> 2) & 1;
    const int remap = (data[0] >> 3) & 1;
    if (!writeFuzzFile("art/fz.pbg", data + 1, size - 1)) return 0;

    static uint8_t frame[32 * 24];
    mapFrameBuffer(frame, 32, 24, 8, 0);
    CFuzzFileGuard files;
    ScopedFatalThrow fatal;
    try {
        CPackedBitmapSet set;
        set.loadPbg("fz.pbg", remap, framesPerEntry, skip);
        for (int i = 0; i < set.count() && i < 16; ++i) {
            CPackedBitmap& bitmap = set[i];
            if (!bitmap.data()) continue;
            if (bitmap.getWidth() > 256 || bitmap.getHeight() > 256) continue;
            for (int y = -1; y <= bitmap.getHeight(); y += 3)
                for (int x = -1; x <= bitmap.getWidth(); x += 3)
                    if (bitmap.getPixel(x, y) > 255) std::abort();
            bitmap.drawClipped(-3, -2, 0, 0, 31, 23);
        }
        if (set.count() > 0) {
            set[0].freeData();
            set.ensureLoaded(0);
        }
        set.memoryUsed();
    } catch (const FatalErrorException&) {
    }
    unmapFrameBuffer();
    return 0;
}
