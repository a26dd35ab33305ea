#include "core/seams/set_render_seams.h"

#include <cstring>
#include <new>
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

CVantorLight::CVantorLight(int width, int height) : mapWidth(width), mapHeight(height) {
    if (width > 0 && height > 0)
        depthMap = new (std::nothrow) uint16_t[static_cast<size_t>(width) * static_cast<size_t>(height)];
}

CVantorLight::~CVantorLight() {
    delete[] depthMap;
}

void CVantorLight::init() {
    on = 1;
    filter = nullptr;
    filterShift = 0;
    filterOffsetU = filterOffsetV = 0;
}

void CVantorLight::setFilter(CVantorFilter* newFilter, int shift, int32_t offsetU, int32_t offsetV) {
    filter = newFilter;
    filterShift = shift;
    filterOffsetU = offsetU;
    filterOffsetV = offsetV;
}

void CVantorCamera::setAmbientLight(float level) {
    if (!(level > 0.0f)) level = 0.0f;
    if (level > 1.0f) level = 1.0f;
    ambient = static_cast<int32_t>(level * 65535.0f);
}
