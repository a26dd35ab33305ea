// The event list answers the world's condition tests and runs its script statements; lent at start-up.
#include "core/event/event_list.h"
#include "core/set/world_events.h"

namespace {
class CListWorldEvents final : public CWorldEvents {
  public:
    int testCondition(const char* condition) override { return gEventList.testCondition(condition); }
    int runScript(const char* statements) override { return gEventList.runScript(statements); }
};
CListWorldEvents gListWorldEvents;
[[maybe_unused]] const bool gListWorldEventsLent = (setWorldEvents(&gListWorldEvents), true);
} // namespace
