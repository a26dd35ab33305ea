#include "engine/render/renderer.h"

#include <cstring>

#include "core/base/fatal.h"
#include "engine/raster/texture_cache.h"

SCapturedFaces gCapturedFaces;
SCapturedTextures gCapturedTextures;
int32_t CVR::captureMode = 0;

namespace {
void recordCapturedTexture(int32_t hint, const char* name, size_t nameSize) {
    if (!CVR::captureMode) return;
    if (gCapturedTextures.last + 1 >= kMaxCapturedTextures)
        FATAL("CVR::texture - Too many captured textures");
    SLongTextureHandle& entry = gCapturedTextures.textures[++gCapturedTextures.last];
    entry.hint = hint;
    std::memset(entry.name, 0, sizeof entry.name);
    std::memcpy(entry.name, name, nameSize);
    entry.name[sizeof entry.name - 1] = 0;
}
} // namespace

void CVR::texture(STextureHandle* handle) {
    selectTexture(handle);
    recordCapturedTexture(handle->hint, handle->name, sizeof handle->name);
}

void CVR::texture(SLongTextureHandle* handle) {
    selectTexture(handle);
    recordCapturedTexture(handle->hint, handle->name, sizeof handle->name);
}
