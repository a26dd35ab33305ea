// The set frame's and scene's steps reported by name, for a recorder a test installs to see their order.
// It only records: nothing is drawn or decided through it.
#pragma once

using SetRenderTrace = void (*)(const char* step);
extern SetRenderTrace gSetRenderTrace;
// Passes the step's name to gSetRenderTrace when one is installed.
void setRenderTrace(const char* step);
