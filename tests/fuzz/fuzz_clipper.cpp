// Polygons of arbitrary camera-space vertices and slot lists through the projection and the clipper:
// whatever the numbers, nothing is read or written outside the buffers.
#include "engine/fixed/clipper.h"
#include "engine/fixed/fixed_view.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SRenderVertex table[16];
    static SClippedPolygon out;
    if (size < 2) return 0;
    const bool shade = data[0] & 1;
    const int count = data[1] % (kClipMaxInput + 8); // some counts beyond the limit on purpose
    data += 2, size -= 2;
    for (SRenderVertex& v : table) {
        int32_t xyz[4] = {0, 0, 0, 0};
        const size_t n = size < sizeof xyz ? size : sizeof xyz;
        std::memcpy(xyz, data, n);
        data += n, size -= n;
        v = SRenderVertex{};
        v.x = xyz[0], v.y = xyz[1], v.z = xyz[2], v.shade = xyz[3];
        projectCameraVertex(v);
    }
    int slots[kClipMaxInput + 8];
    for (int i = 0; i < count; ++i)
        slots[i] = i < (int)size ? (int8_t)data[i] % 20 : i % 16;
    const int n = clipPolygonToFrustum(count, slots, table, 16, shade, out);
    if (n < 0 || n > kClipMaxVertices) __builtin_trap();
    return 0;
}
