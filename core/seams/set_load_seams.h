// Seams of the set load into subsystems not built yet: the loading indicator (game loop), the train ground
// and the set model (models). Each records its call in a list the tests read; the issue that builds the
// subsystem replaces the call.
#pragma once

#include <string>
#include <vector>

// Shows a (translated) text on the loading indicator.
void seamShowLoadingText(const char* text);
void seamTrainGroundInit();
void seamTrainGroundClear();
void seamFreeSetModel();
void seamLoadSetModel(const char* name);

// Every call above in order, as "name" or "name:argument".
std::vector<std::string>& setLoadSeamCalls();
