// CMini3D, the small float 3D layer the toolkit and the bitmap fonts draw through: its colour and
// opacity, the viewport, the 2D depth and the 2D primitives, drawn as screen-space quads through the
// screen polygon list, so the same calls draw in software and through the renderer plug-in.
// Main thread only.
#pragma once

#include <cstdint>

#include "plugins/renderer_api.h"

// A screen-space vertex: the plug-in boundary's 32-byte screen vertex.
using SMini3DScreenVertex = SApiScreenVertex;

class CMini3D {
  public:
    static void init();
    static void shutdown();

    static void setViewport(const float viewport[4]); // x0, y0, x1, y1
    static void getViewport(float viewport[4]);
    static void setOpacity(float opacity);
    static float getOpacity();
    static void enableBlending();
    static void disableBlending();
    static void setPluginFlag(int flag);
    static void flip();
    // Lends the plug-in's frame to the software drawing code around drawing into it (nothing in
    // software mode); the present keeps what was drawn.
    static void lockFrame();
    static void unlockFrame();

    static void setColor(uint32_t rgb);
    static void setColorRGB(float r, float g, float b);
    static void setColorRGBA(float a, float r, float g, float b);
    static void setColorARGB(uint32_t argb);
    static uint32_t getColor();
    static void getColorRGBA(float* a, float* r, float* g, float* b);

    static void fillRect(int x0, int y0, int x1, int y1);
    static void drawPixel(int x, int y);
    static void drawHLine(int x0, int y, int x1);
    static void drawVLine(int x, int y0, int y1);
    static void drawRect(int x0, int y0, int x1, int y1);

    // The screen overload: vertices already in pixels, triangles as index triples.
    static void polyList(const SMini3DScreenVertex* vertices, int count, const uint16_t* indices,
                         int triangles);

    // The depth the next 2D primitive gets.
    static float next2DDepth();
};
