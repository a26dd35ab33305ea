/*
 * One holder, ready before any dynamic initialiser runs, decides which events worldEvents()
 * returns.
 */
#include "core/set/world_events.h"

#include "core/base/lent_service.h"

namespace {
constinit CLentWithDefault<CWorldEvents> gWorldEvents;
} // namespace

CWorldEvents& worldEvents() {
    return gWorldEvents.inUse();
}

void setWorldEvents(CWorldEvents* lent) {
    gWorldEvents.lend(lent);
}
