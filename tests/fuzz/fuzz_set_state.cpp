// Fuzzes the set's saved-game block: the first byte is the set's camera count (0..255), the rest the
// block. The checked reader must refuse or read without crashing; a block it reads must read the same
// after the set writes it back.
#include "core/set/set.h"
#include "core/set/set_state.h"
#include "support/stream/stream.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CVantorSet* set = new CVantorSet();
    if (size < 1) return 0;
    const int cameras = data[0] % (kMaxSetCameras + 1);
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    SSetStateBlock block;
    std::string error;
    bool badVersion = false;
    if (!readSetStateBlock(&in, cameras, &block, &error, &badVersion)) {
        if (error.empty()) std::abort();
        return 0;
    }
    set->cameraCount = cameras;
    for (int i = 0; i < cameras; ++i)
        set->cameras[i].enabled = i < static_cast<int>(block.enabled.size()) ? block.enabled[i] : 1;
    COutStreamMemory out;
    set->saveState(&out);
    CInStreamMemory back(reinterpret_cast<const char*>(out.bytes()), static_cast<int>(out.written()));
    SSetStateBlock again;
    if (!readSetStateBlock(&back, cameras, &again, &error, &badVersion)) std::abort();
    for (size_t i = 0; i < block.enabled.size(); ++i)
        if (again.enabled[i] != block.enabled[i]) std::abort();
    return 0;
}
