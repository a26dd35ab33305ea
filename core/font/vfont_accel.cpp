// Accelerated bitmap text: the font texture (white texels whose alpha is the picture's opacity file)
// and the glyph quads queued and drawn through the mini-3D layer's screen list.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/fatal.h"
#include "core/font/text_font.h"
#include "core/font/vfont.h"
#include "engine/2d/display_list.h"
#include "engine/file/file.h"
#include "engine/ini/settings.h"
#include "engine/mini3d/mini3d.h"
#include "engine/plugin/renderer_plugin.h"

namespace {

// The opacity file "<picture>.opa" as side x side bytes: read whole with AGP, else each half-width
// row widened by repeating every byte and written twice. Bytes the file lacks stay 0.
std::vector<uint8_t> readOpacity(const char* pictureName, int side, bool agp) {
    char name[kMaxPath];
    std::snprintf(name, sizeof name, "%s", pictureName);
    replaceExtension(name, "opa");
    std::FILE* file = openFile("art", name, "rb");
    if (!file) FATAL("CBitFont::setAcceleration - No opacity file found: %s", name);
    const int64_t size = getFileSize("art", name);
    const size_t want = static_cast<size_t>(agp ? side * side : (side / 2) * (side / 2));
    std::vector<uint8_t> bytes(want, 0);
    const size_t present = static_cast<size_t>(std::max<int64_t>(size, 0));
    if (std::fread(bytes.data(), 1, std::min(want, present), file) < std::min(want, present))
        std::fill(bytes.begin(), bytes.end(), 0);
    std::fclose(file);
    if (agp) return bytes;
    std::vector<uint8_t> wide(static_cast<size_t>(side) * side);
    const int half = side / 2;
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x)
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    wide[static_cast<size_t>(2 * y + dy) * side + 2 * x + dx] =
                        bytes[static_cast<size_t>(y) * half + x];
    return wide;
}

} // namespace

void CBitFont::setAcceleration(int on) {
    freeAcceleratedBuffers();
    accelerated_ = on;
    // The font texture is built only on a display that runs through the renderer plug-in.
    if (!on || !gAccelerated || bitmapCount_ == 0) return;
    const int width = bitmapWidths_[0];
    const bool agp = useAGPFlag != 0;
    const int side = agp ? width : 2 * width;
    if (width <= 0 || side < 32 || side > 2048 || (side & (side - 1))) return;
    const std::vector<uint8_t> opacity = readOpacity(bitmapNames_[0], side, agp);
    auto* texels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(side) * side * 4));
    vertexStorage_ = new (std::nothrow) uint8_t[kFontAccelVertices * 32 + 32];
    indices_ = new (std::nothrow) uint16_t[kFontAccelIndices];
    texture_ = new (std::nothrow) STextureHandle;
    if (!texels || !vertexStorage_ || !indices_ || !texture_)
        FATAL("CBitFont::setAcceleration - Out of memory");
    for (size_t i = 0; i < opacity.size(); ++i)
        texels[i] = static_cast<uint32_t>(opacity[i]) << 24 | 0x00FFFFFFu;
    std::memcpy(texture_->name, bitmapNames_[0], strnlen(bitmapNames_[0], sizeof texture_->name - 1));
    vertices_ = vertexStorage_ + (32 - reinterpret_cast<uintptr_t>(vertexStorage_) % 32) % 32;
    vertexCount_ = indexCount_ = 0;
    // Each glyph's cell: from its place in its picture to one pixel beyond it, over the picture width.
    for (int c = 0; c < 256; ++c) {
        if (!glyphData_[c]) continue;
        const int picture = glyphBitmap_[c];
        const long offset = glyphData_[c] - bitmapPixels_[picture];
        const int pictureWidth = bitmapWidths_[picture] > 0 ? bitmapWidths_[picture] : width;
        const float left = static_cast<float>(offset % pictureWidth),
                    top = static_cast<float>(offset / pictureWidth);
        glyphTexRects_[c][0] = left / static_cast<float>(pictureWidth);
        glyphTexRects_[c][1] = top / static_cast<float>(pictureWidth);
        glyphTexRects_[c][2] =
            (left + static_cast<float>(glyphWidths_[c]) + 1) / static_cast<float>(pictureWidth);
        glyphTexRects_[c][3] =
            (top + static_cast<float>(glyphHeights_[c]) + 1) / static_cast<float>(pictureWidth);
    }
    CMini3D::updateTexture32(texture_, side, texels);
}

int CBitFont::drawAccelerated(const char* text, int x, int y) {
    if (!vertices_ || !indices_) return 0;
    const int width = drawLines(text, x, y, kTextOwnColours, kNoShadow); // queues a quad a glyph
    // Drawn at once, so the text is on the frame before the frame is shown.
    flushAccelerated();
    return width;
}

void CBitFont::queueGlyph(int c, int x, int y) {
    if (vertexCount_ + 4 > kFontAccelVertices - 1 || indexCount_ + 6 > kFontAccelIndices - 1)
        flushAccelerated();
    auto* quads = reinterpret_cast<SMini3DScreenVertex*>(vertices_);
    const float left = static_cast<float>(x) - 0.5f;
    const float top = static_cast<float>(y + glyphYOffsets_[c]) - 0.5f;
    const float right = left + static_cast<float>(glyphWidths_[c] + 1);
    const float bottom = top + static_cast<float>(glyphHeights_[c] + 1);
    const float* rect = glyphTexRects_[c];
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    const float us[4] = {rect[0], rect[2], rect[2], rect[0]}, vs[4] = {rect[1], rect[1], rect[3], rect[3]};
    for (int k = 0; k < 4; ++k)
        quads[vertexCount_ + k] = {
            xs[k], ys[k], acceleratedDepth_, acceleratedReciprocalDepth_, acceleratedColour_, 0,
            us[k], vs[k]};
    for (int k : {0, 1, 2, 0, 2, 3})
        indices_[indexCount_++] = static_cast<uint16_t>(vertexCount_ + k);
    vertexCount_ += 4;
}

void CBitFont::flushAccelerated() {
    if (osFont_ && substitute_) {
        substitute_->flushQueue();
        return;
    }
    if (vertexCount_ == 0 || !texture_) return;
    CMini3D::selectTexture(texture_);
    CMini3D::setRenderMode(0);
    CMini3D::setPluginFlag(0);
    CMini3D::disableClipping();
    CMini3D::disableFog();
    CMini3D::enableBlending();
    CMini3D::polyList(reinterpret_cast<const SMini3DScreenVertex*>(vertices_), vertexCount_, indices_,
                      indexCount_ / 3);
    CMini3D::disableBlending();
    CMini3D::setPluginFlag(1);
    CMini3D::setRenderMode(0xC0);
    vertexCount_ = indexCount_ = 0;
}
