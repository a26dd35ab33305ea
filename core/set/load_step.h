// The steps a set's load reports while a mission loads. The game's loading indicator is lent at start-up
// (setLoadStepHook); until then, and after a null lend, a step does nothing.
#pragma once

using LoadStepHook = void (*)(const char* caption);

void setLoadStepHook(LoadStepHook hook);
// One step of the load, with its caption.
void loadStep(const char* caption);
