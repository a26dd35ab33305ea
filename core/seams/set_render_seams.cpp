#include "core/seams/set_render_seams.h"

#include <cstring>
#include <strings.h>

namespace {
CVantorFilter filters[kFilterCacheSize];
int filterCount = 0;
} // namespace

CVantorCamera gSetViewCamera;

CVantorFilter* filterCacheGetFilter(const char* name, int kind) {
    for (int i = 0; i < filterCount; ++i)
        if (filters[i].kind == kind && strcasecmp(filters[i].name, name) == 0) return &filters[i];
    if (filterCount == kFilterCacheSize) return nullptr;
    CVantorFilter& filter = filters[filterCount++];
    std::strncpy(filter.name, name, sizeof filter.name - 1);
    filter.name[sizeof filter.name - 1] = 0;
    filter.kind = kind;
    return &filter;
}

void filterCacheFlush() {
    filterCount = 0;
}

int filterCacheCount() {
    return filterCount;
}
