// RURU model files and .tex texture lists of any content. A model file (and up to four key files,
// "models\k0".."models\k3") goes through the load check; when it is accepted, a key-frame model is set up
// and blended. A texture list goes through the list's checked core. Fatal texts are outcomes; only
// crashes, leaks and sanitizer reports fail.
//
// Input: a flags byte (bit 0: a texture list, the rest of the input its text), then segments of a 16-bit
// little-endian length and that many bytes: the model, then the key files.
#include <cstdint>
#include <string>

#include "engine/render/ruru_model.h"
#include "engine/render/texture_list.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

bool writeSegment(const std::string& path, const uint8_t* data, size_t size, size_t& at) {
    if (size - at < 2) return false;
    size_t length = data[at] | data[at + 1] << 8;
    at += 2;
    if (length > size - at) length = size - at;
    writeFuzzFile(path, data + at, length);
    at += length;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        installFileHooks();
        ready = true;
    }
    if (size < 1) return 0;
    if (data[0] & 1) {
        static CTextureList list;
        list.parse(reinterpret_cast<const char*>(data + 1), size - 1);
        return 0;
    }
    size_t at = 1;
    if (!writeSegment("models/fz.rur", data, size, at)) return 0;
    for (int key = 0; key < 4; ++key)
        if (!writeSegment("models/k" + std::to_string(key), data, size, at))
            std::remove(("models/k" + std::to_string(key)).c_str());
    clearDataPathCache();

    CFuzzFileGuard files;
    ScopedFatalThrow fatal;
    uint8_t* model = nullptr;
    try {
        model = fetchModel("fz.rur");
        if (*reinterpret_cast<const int32_t*>(model) == 32) {
            auto* record = reinterpret_cast<SKeyFrameRecord*>(model);
            gAnimationClock = static_cast<int32_t>(size * 37);
            animateKeyFrames(record);
            animateKeyFrames(record);
        } else {
            computeModelExtents(model);
            recomputeKeyFrameNormals(model);
        }
    } catch (const FatalErrorException&) {
    }
    try {
        freeModel(model);
    } catch (const FatalErrorException&) {
    }
    gAnimationClock = 0;
    return 0;
}
