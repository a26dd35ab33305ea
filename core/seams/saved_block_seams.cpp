/*
 * Traces a gore reset, while saving reports 1 without touching the stream and loading reads
 * nothing.
 */
#include "core/seams/saved_block_seams.h"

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
