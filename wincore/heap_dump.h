// The heap report for debugging. This platform has no heap walk, so the report is the verdict line only.
#pragma once

#include <functional>

// Writes the report through the writer, one piece of text at a time. The stream overload lands with the
// stream classes.
void dumpHeap(const std::function<void(const char* text)>& write);
