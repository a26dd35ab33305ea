#include "engine/mini3d/mini3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/2d/palette.h"
#include "engine/fixed/render_vertex.h"
#include "engine/plugin/renderer_plugin.h"
#include "wincore/display/frame_buffer.h"

namespace {

struct SMini3DState {
    float viewport[4] = {0, 0, 639, 479};
    float opacity = 1.0f;
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    uint32_t color = 0xFFFFFFFFu;
    float depth2D = 3.0f;
    float nearValue = 1.0f;
    bool blending = false;
    int pluginFlag = 1;
};
SMini3DState gState;

uint32_t byteOf(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

void storeOpacity(float opacity) {
    gState.opacity = opacity;
    gState.color = (gState.color & 0x00FFFFFFu) | byteOf(opacity) << 24;
}

// Writes one 0xAARRGGBB colour into a pixel of the drawing target, blended by its alpha when asked.
void writePixel(int x, int y, uint32_t argb, bool blend) {
    uint8_t* row = FrameBuffer.rows[y];
    if (!row) return;
    uint32_t rgb = argb & 0xFFFFFFu;
    if (FrameBuffer.bitsPerPixel == 32) {
        uint32_t* p = reinterpret_cast<uint32_t*>(row) + x;
        if (blend) {
            const uint32_t a = argb >> 24, old = *p;
            uint32_t out = 0;
            for (int shift : {16, 8, 0}) {
                const uint32_t s = rgb >> shift & 0xFF, d = old >> shift & 0xFF;
                out |= ((s * a + d * (255 - a)) / 255) << shift;
            }
            rgb = out;
        }
        *p = rgb;
    } else if (FrameBuffer.bitsPerPixel == 16) {
        uint16_t* p = reinterpret_cast<uint16_t*>(row) + x;
        if (blend) {
            const uint32_t a = argb >> 24, old = unpackPixel16(*p);
            uint32_t out = 0;
            for (int shift : {16, 8, 0}) {
                const uint32_t s = rgb >> shift & 0xFF, d = old >> shift & 0xFF;
                out |= ((s * a + d * (255 - a)) / 255) << shift;
            }
            rgb = out;
        }
        *p = packPixel16(rgb);
    }
}

// Software road: one screen triangle in its first vertex's colour, sampled at pixel positions (x, y),
// a sample on a left or top edge inside, on a right or bottom edge outside.
void drawTriangle(const SMini3DScreenVertex& a, const SMini3DScreenVertex& b, const SMini3DScreenVertex& c) {
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0.0f) return;
    const SMini3DScreenVertex* v[3] = {&a, &b, &c};
    if (area < 0) std::swap(v[1], v[2]);
    const int left = std::max(0, static_cast<int>(std::ceil(std::min({a.x, b.x, c.x}))));
    const int right =
        std::min(FrameBuffer.width - 1, static_cast<int>(std::floor(std::max({a.x, b.x, c.x}))));
    const int top = std::max(0, static_cast<int>(std::ceil(std::min({a.y, b.y, c.y}))));
    const int bottom = std::min(std::min(FrameBuffer.height, kMaxScreenRows) - 1,
                                static_cast<int>(std::floor(std::max({a.y, b.y, c.y}))));
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            bool inside = true;
            for (int e = 0; e < 3 && inside; ++e) {
                const SMini3DScreenVertex& p = *v[e];
                const SMini3DScreenVertex& q = *v[(e + 1) % 3];
                const float edge =
                    (q.x - p.x) * (static_cast<float>(y) - p.y) - (q.y - p.y) * (static_cast<float>(x) - p.x);
                // Top-left rule: a sample exactly on an edge belongs to a top or left edge only.
                const bool topLeft = (q.y == p.y && q.x > p.x) || q.y < p.y;
                inside = edge > 0 || (edge == 0 && topLeft);
            }
            if (inside) writePixel(x, y, a.color, gState.blending);
        }
}

} // namespace

void CMini3D::init() {
    gState = SMini3DState{};
    gState.viewport[2] = static_cast<float>(FrameBuffer.width - 1);
    gState.viewport[3] = static_cast<float>(FrameBuffer.height - 1);
}

void CMini3D::shutdown() {
    gState = SMini3DState{};
}

void CMini3D::setViewport(const float viewport[4]) {
    std::memcpy(gState.viewport, viewport, sizeof gState.viewport);
}
void CMini3D::getViewport(float viewport[4]) {
    std::memcpy(viewport, gState.viewport, sizeof gState.viewport);
}
void CMini3D::setOpacity(float opacity) {
    storeOpacity(opacity);
}
float CMini3D::getOpacity() {
    return gState.opacity;
}
void CMini3D::enableBlending() {
    gState.blending = true;
}
void CMini3D::disableBlending() {
    gState.blending = false;
}
void CMini3D::setPluginFlag(int flag) {
    gState.pluginFlag = flag;
}
void CMini3D::flip() {
    gState.depth2D = 3.0f;
}

void CMini3D::lockFrame() {
    apiLockFrame();
}
void CMini3D::unlockFrame() {
    apiUnlockFrame(0);
}

void CMini3D::setColor(uint32_t rgb) {
    gState.red = static_cast<float>(rgb >> 16 & 0xFF) / 255.0f;
    gState.green = static_cast<float>(rgb >> 8 & 0xFF) / 255.0f;
    gState.blue = static_cast<float>(rgb & 0xFF) / 255.0f;
    gState.color = (rgb & 0xFFFFFFu) | byteOf(gState.opacity) << 24;
}
void CMini3D::setColorRGB(float r, float g, float b) {
    gState.red = r;
    gState.green = g;
    gState.blue = b;
    gState.color = byteOf(gState.opacity) << 24 | byteOf(r) << 16 | byteOf(g) << 8 | byteOf(b);
}
void CMini3D::setColorRGBA(float a, float r, float g, float b) {
    gState.red = r;
    gState.green = g;
    gState.blue = b;
    if (a != gState.opacity) gState.opacity = a;
    gState.color = byteOf(a) << 24 | byteOf(r) << 16 | byteOf(g) << 8 | byteOf(b);
}
void CMini3D::setColorARGB(uint32_t argb) {
    gState.red = static_cast<float>(argb >> 16 & 0xFF) / 255.0f;
    gState.green = static_cast<float>(argb >> 8 & 0xFF) / 255.0f;
    gState.blue = static_cast<float>(argb & 0xFF) / 255.0f;
    const float alpha = static_cast<float>(argb >> 24) / 255.0f;
    if (alpha != gState.opacity) gState.opacity = alpha;
    gState.color = argb;
}
uint32_t CMini3D::getColor() {
    return gState.color;
}
void CMini3D::getColorRGBA(float* a, float* r, float* g, float* b) {
    if (a) *a = gState.opacity;
    if (r) *r = gState.red;
    if (g) *g = gState.green;
    if (b) *b = gState.blue;
}

float CMini3D::next2DDepth() {
    gState.depth2D -= 0.01f;
    if (gState.depth2D < gState.nearValue) gState.depth2D = gState.nearValue;
    return gState.depth2D;
}

void CMini3D::fillRect(int x0, int y0, int x1, int y1) {
    const float* vp = gState.viewport;
    if (static_cast<float>(x0) < vp[0]) x0 = static_cast<int>(vp[0]);
    if (static_cast<float>(x1) > vp[2]) x1 = static_cast<int>(vp[2]);
    if (x1 < x0) return;
    if (static_cast<float>(y0) < vp[1]) y0 = static_cast<int>(vp[1]);
    if (static_cast<float>(y1) > vp[3]) y1 = static_cast<int>(vp[3]);
    if (y1 < y0) return;
    const float z = next2DDepth();
    const float w = 1.0f / z;
    const float left = static_cast<float>(x0) - 0.5f, right = static_cast<float>(x1) + 0.5f;
    const float top = static_cast<float>(y0) - 0.5f, bottom = static_cast<float>(y1) + 0.5f;
    const SMini3DScreenVertex quad[4] = {
        {left, top, z, w, gState.color, 0, 0.5f, 0.5f},
        {right, top, z, w, gState.color, 0, 0.5f, 0.5f},
        {right, bottom, z, w, gState.color, 0, 0.5f, 0.5f},
        {left, bottom, z, w, gState.color, 0, 0.5f, 0.5f},
    };
    static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
    polyList(quad, 4, kQuad, 2);
}

void CMini3D::drawPixel(int x, int y) {
    fillRect(x, y, x, y);
}
void CMini3D::drawHLine(int x0, int y, int x1) {
    fillRect(x0, y, x1, y);
}
// Two columns wide, x and x + 1.
void CMini3D::drawVLine(int x, int y0, int y1) {
    fillRect(x, y0, x + 1, y1);
}
void CMini3D::drawRect(int x0, int y0, int x1, int y1) {
    drawHLine(x0, y0, x1);
    drawHLine(x0, y1, x1);
    drawVLine(x0, y0, y1);
    drawVLine(x1, y0, y1);
}

void CMini3D::polyList(const SMini3DScreenVertex* vertices, int count, const uint16_t* indices,
                       int triangles) {
    if (!vertices || !indices || count <= 0 || triangles <= 0) return;
    if (gAccelerated && gState.pluginFlag && gApiTable.APIDLLpolyListD3DTL) {
        gApiTable.APIDLLpolyListD3DTL(vertices, count, indices, triangles, 0);
        return;
    }
    for (int t = 0; t < triangles; ++t) {
        const uint16_t i0 = indices[3 * t], i1 = indices[3 * t + 1], i2 = indices[3 * t + 2];
        if (i0 >= count || i1 >= count || i2 >= count) continue;
        if (gAccelerated) {
            // Without the plug-in's screen list each triangle goes as a polygon of its own.
            SRenderVertex corners[3] = {};
            for (int k = 0; k < 3; ++k) {
                const SMini3DScreenVertex& s = vertices[indices[3 * t + k]];
                corners[k].screenX = static_cast<int32_t>(std::lround(s.x * 65536.0f));
                corners[k].screenY = static_cast<int32_t>(std::lround(s.y * 65536.0f));
                corners[k].z = static_cast<int32_t>(gClearDepth);
                corners[k].shade = static_cast<int32_t>(s.color >> 16 & 0xFF);
                corners[k].green = static_cast<int32_t>(s.color >> 8 & 0xFF);
                corners[k].blue = static_cast<int32_t>(s.color & 0xFF);
            }
            apiDrawPolygon(3, corners, 0);
            continue;
        }
        drawTriangle(vertices[i0], vertices[i1], vertices[i2]);
    }
}
