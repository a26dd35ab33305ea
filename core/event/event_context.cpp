/*
 * Keeps the game's context and the one in use, so a newly lent game context takes over only while
 * no other is installed.
 */
#include "core/event/event_context.h"

namespace {
constinit CEventContext* gGameContext = nullptr;
constinit CEventContext* gContext = nullptr;
} // namespace

void lendGameEventContext(CEventContext* context) {
    if (gContext == gGameContext) gContext = context;
    gGameContext = context;
}

CEventContext* eventContext() {
    return gContext;
}

CEventContext* setEventContext(CEventContext* context) {
    CEventContext* previous = gContext;
    gContext = context ? context : gGameContext;
    return previous;
}
