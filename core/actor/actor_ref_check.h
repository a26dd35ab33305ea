// The actor reference check of the long test runs: after every frame, each actor reference that an actor's
// property block lists reads none or an actor that lives. Switched on by MORVALE_CHECK_ACTOR_REFS=1.
#pragma once

#include <string>

class CVantorActor;

// The first reference, over every live actor's block, that holds an actor which is no longer alive, as
// "<owner> property <description>"; empty when there is none. Main thread only, between frames.
std::string findDeadActorReference();
// The same over one actor's block (with the items it carries).
std::string findDeadActorReference(CVantorActor* actor);

// When the check is switched on: fatal on the first such reference. Called once after each frame.
void checkActorReferencesAfterFrame();
