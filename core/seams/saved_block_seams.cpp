#include "core/seams/saved_block_seams.h"

#include "core/fire/fire.h"

#include "platform/system.h"

#include <string>

namespace {
void trace(const char* what) {
    platform::debugOutput((std::string("[seam] ") + what + "\n").c_str());
}
} // namespace

void seamGoreReset() {
    trace("gore reset");
}
int seamGoreSave(COutStream*) {
    return 1;
}
void seamGoreLoad(CInStream*) {}
void seamEffectsReset() {
    gFire.reset();
}
int seamEffectsSave(COutStream*) {
    return 1;
}
// The block is written empty until the craters' block lands; loading it still empties the pools.
void seamEffectsLoad(CInStream*) {
    gFire.reset();
}
