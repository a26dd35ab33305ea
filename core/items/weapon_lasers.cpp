// The weapons' laser sights (the actor base draws them) trace their beams through the fire pools' lasers.
#include "core/actor/actor_hooks.h"
#include "core/fire/fire.h"

namespace {
[[maybe_unused]] const bool gLaserTraceLent = (gActorHooks.traceLaserBeam = &traceLaserBeam, true);
} // namespace
