// A renderer plug-in for tests: it draws nothing and records every call it gets. Built in variants
// whose information block or exports differ (see plugins/CMakeLists.txt).
#pragma once

// Appends "name;" to the call log and returns the call's result (1, or the variant's init result).
int recordCall(const char* name);

extern "C" {
// The calls so far, each followed by ';'.
const char* recordingLog();
void recordingClear();
// The cards APIDLLbuildCardList lists from now on (names copied) and the video memory
// APIDLLgetVideoMemory reports; none and 0 until set.
void recordingSetCards(int count, const char* const* names, const unsigned* vendors, const unsigned* devices,
                       unsigned videoMemory);
// The last polygon call's vertex count.
int recordingLastCount();
}
