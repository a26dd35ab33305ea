// The set's load steps advance the loading indicator; lent to the set at start-up.
#include "core/game/loading_indicator.h"
#include "core/set/load_step.h"

namespace {
void indicatorStep(const char* caption) {
    gLevelIndicator.step(caption, 0);
}
[[maybe_unused]] const bool gIndicatorStepLent = (setLoadStepHook(indicatorStep), true);
} // namespace
