// Course files: the checked reader, then samples and frames at times inside, around and far beyond the
// keys, looping or not.
#include "core/base/console.h"
#include "core/course/course.h"
#include "support/stream/stream.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

// Aborts when a refused read gives no error text or leaves a key count, or when an accepted one
// has no keys. The course is static, so each read meets what the previous input left in it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    gConsole->clear();
    CInStreamMemory in(data, static_cast<int>(size));
    static CCourse course;
    std::string error;
    if (!course.read(&in, "fuzz.pth", &error)) {
        if (error.empty() || course.keyCount != 0) std::abort();
        return 0;
    }
    if (course.keyCount < 1 || !course.keys) std::abort();
    const float count = static_cast<float>(course.keyCount);
    // With 4 keys the times include -4.5, 3, 3.999999 and 4. Adding the count to -1e-8f rounds to
    // exactly the count, so wrapping a tiny negative time that way lands on the end, not before
    // it.
    for (float t : {-1e30f, -count - 0.5f, -1e-8f, 0.0f, 0.0005f, 0.5f, count - 1.0f, count - 1e-6f, count,
                    1e30f, NAN}) {
        for (int loop = 0; loop < 2; ++loop) {
            course.loop = loop;
            CVector position, angles;
            CQuaternion rotation;
            course.sample(t, &position, &rotation);
            course.getFrame(t, &position, &angles);
        }
    }
    return 0;
}
