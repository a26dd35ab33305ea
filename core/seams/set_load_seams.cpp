/*
 * Appends one string per call to a single shared list and loads nothing itself. The list only
 * grows here, so a reader who wants a fresh record clears it through the returned reference.
 */
#include "core/seams/set_load_seams.h"

namespace {
void record(const char* name, const char* argument = nullptr) {
    std::string call = name;
    if (argument) call += std::string(":") + argument;
    setLoadSeamCalls().push_back(call);
}
} // namespace

std::vector<std::string>& setLoadSeamCalls() {
    // Built on first use, so a call made during static initialisation still finds a constructed
    // list.
    static std::vector<std::string> calls;
    return calls;
}

void seamShowLoadingText(const char* text) {
    record("loading", text);
}

void seamTrainGroundInit() {
    record("trainGroundInit");
}

void seamTrainGroundClear() {
    record("trainGroundClear");
}

void seamFreeSetModel() {
    record("freeSetModel");
}

void seamLoadSetModel(const char* name) {
    record("loadSetModel", name);
}
