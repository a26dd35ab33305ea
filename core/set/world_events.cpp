#include "core/set/world_events.h"

namespace {
class CNoWorldEvents final : public CWorldEvents {};
constinit CNoWorldEvents gNoWorldEvents;
constinit CWorldEvents* gWorldEvents = &gNoWorldEvents;
} // namespace

CWorldEvents& worldEvents() {
    return *gWorldEvents;
}

void setWorldEvents(CWorldEvents* lent) {
    gWorldEvents = lent ? lent : &gNoWorldEvents;
}
