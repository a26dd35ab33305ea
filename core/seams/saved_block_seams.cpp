#include "core/seams/saved_block_seams.h"

#include "core/fire/fire.h"

#include "platform/system.h"

#include <string>

namespace {
void trace(const char* what) {
    platform::debugOutput((std::string("[seam] ") + what + "\n").c_str());
}
} // namespace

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
void seamMissionSetActorListsChanged() {}
void seamMissionSwitchSet(const char* setFileName) {
    trace((std::string("CVantorMission::setCurrentSet ") + setFileName).c_str());
}
