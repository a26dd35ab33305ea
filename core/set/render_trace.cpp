/*
 * Hands each step name to the installed recorder, or drops it.
 */
#include "core/set/render_trace.h"

SetRenderTrace gSetRenderTrace = nullptr;

void setRenderTrace(const char* step) {
    if (gSetRenderTrace) gSetRenderTrace(step);
}
