// CMini3D, the small immediate-mode float 3D layer beside the fixed-point front end: viewport, camera,
// a ten-entry matrix stack, colour, opacity, fog, lights, clipping and the indexed vertex lists, drawn
// through the renderer plug-in's float pipeline when accelerated, else by its own transform, clipping and
// scan conversion onto the mini-3D span routines. Its 2D face (rectangles, pixels, lines) draws the
// toolkit and accelerated bitmap text. All state is module-level, one set for the program; main thread
// only.
#pragma once

#include <cstdint>

#include "plugins/renderer_api.h"

struct STextureHandle;

// Input vertex formats (little-endian floats unless said).
struct SMini3DUnlitVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
struct SMini3DLitVertex {
    float x, y, z;
    uint32_t reserved;
    uint32_t color; // 0xAARRGGBB
    uint32_t specular;
    float u, v;
};
struct SMini3DLitFloatVertex {
    float x, y, z;
    float blue, green, red, alpha; // 0 to 1
    float u, v;
};
using SMini3DScreenVertex = SApiScreenVertex; // pixel position, depth, 1/z, colour, specular, u, v
using SMini3DClipVertex = SApiClipVertex;     // the software path's working form
static_assert(sizeof(SMini3DUnlitVertex) == 32 && sizeof(SMini3DLitVertex) == 32 &&
              sizeof(SMini3DLitFloatVertex) == 36);

// Clip flags of a clip vertex.
constexpr uint32_t kMini3DClipRight = 1, kMini3DClipLeft = 2, kMini3DClipBottom = 4, kMini3DClipTop = 8,
                   kMini3DClipBehind = 16, kMini3DClipFar = 32;

constexpr int kMini3DMaxVertices = 10000;
constexpr int kMini3DMaxMirrorTriangles = 3000;
constexpr int kMini3DMaxDynamicLights = 50;
constexpr int kMini3DMaxMaskRows = 1200;

class CMini3D {
  public:
    // --- Life and frame ---
    static void init();     // the 1000 primitive vertices
    static void shutdown(); // frees every buffer
    // n x 32 bytes aligned to 32 (the byte before the result holds the distance to the block start).
    static void* allocVertexBuffer(int count);
    static void free32(void* address);
    static int enterAcceleratedMode();
    static void leaveAcceleratedMode();
    static void flip();
    static void beginScene();
    static void endScene();
    // Lends the plug-in's frame to the software drawing code (nothing in software mode); the present
    // keeps what was drawn.
    static void lockFrame();
    static void unlockFrame();
    static void clear();
    static void clearZBuffer();

    // --- View and camera ---
    static void setViewport(float x0, float y0, float x1, float y1);
    static void setViewport(const float viewport[4]);
    static void getViewport(float viewport[4]);
    static void setNearFar(float nearValue, float farValue);
    static void setCameraPosition(const float position[3]);
    static void getCameraPosition(float position[3]);
    static void getCameraAngles(float angles[3]);
    static void setProjection(float value);
    static void setFieldOfView(float value); // stored / 18
    static float getFieldOfView();
    static void setCameraAngles(const float angles[3]);
    static void setCameraMatrix(const float matrix[9]); // row-major rotation
    static void setObjectPosition(const float position[3]);
    static void getObjectPosition(float position[3]);

    // --- Matrix stack: nine pushes stand on the base entry ---
    static void pushRotation(const float angles[3], const float position[3]);
    static void pushMatrix(const float matrix[9], const float position[3]);
    static void pushTranslation(const float offset[3]);
    static void pushTransform(const float entry[15]);
    static void pushCopy();
    static void popTransform();

    // --- Textures (through the texture cache) ---
    static void selectTexture(STextureHandle* handle);
    static void updateTexture(STextureHandle* handle, int side, uint8_t* pixels, uint8_t* palette,
                              uint8_t* opacity);
    static void updateTexture32(STextureHandle* handle, int side, uint32_t* pixels);
    static void refreshTexture(STextureHandle* handle);
    static void cacheTextureAtFullSize(STextureHandle* handle, const char* name);
    static void flushTextures();
    static void setTextureClamp(int a, int b);
    static int getTextureHandle(const void* handle);
    static void selectTextureByHandle(int a, int b);
    static void selectWhiteTexture();

    // --- Drawing state ---
    static void setRenderMode(uint32_t mode);
    static uint32_t getRenderMode();
    static void setBlendMode(int mode);
    static void setOpacity(float opacity);
    static float getOpacity();
    static void enableBlending();
    static void disableBlending();
    static void setFog(int red, int green, int blue, float start, float end);
    static void enableFog();
    static void disableFog();
    static void enableClipping();
    static void disableClipping();
    static int isClippingEnabled();
    static void setPluginFlag(int flag);
    static void composeRenderMode();

    // --- Lights ---
    static void setLightConstants(float a, float b, float c);
    static void setAmbientLight(float level);
    static void setLightVector(const float direction[3], float intensity);
    static void resetDynamicLights();
    static void addDynamicLight(const float position[3], const float angles[3], float range, float spread,
                                float red, float green, float blue);
    static void dynamicLightHint(const float* position, const float rotation[9], const float cornerA[3],
                                 const float cornerB[3]);

    // --- Transform ---
    static void updateTransform();
    static const float* getTransform(); // the 16 floats after updateTransform

    // --- Lists ---
    static void polyList(const SMini3DUnlitVertex* vertices, int count, const uint16_t* indices,
                         int triangles);
    static void polyList(const SMini3DLitVertex* vertices, int count, const uint16_t* indices, int triangles);
    static void polyList(const SMini3DLitFloatVertex* vertices, int count, const uint16_t* indices,
                         int triangles);
    static void polyList(const SMini3DScreenVertex* vertices, int count, const uint16_t* indices,
                         int triangles);
    // Two-texture lists: only the plug-in draws them (lit selects APIDLLpolyListD3DL2).
    static void polyListMultitexture(const void* vertices, int count, const uint16_t* indices, int triangles,
                                     bool lit);
    static void dotList(const SMini3DLitVertex* vertices, int count);
    static void dotList(const SMini3DScreenVertex* vertices, int count);
    static void lineList(const SMini3DLitVertex* vertices, int count);
    static void lineList(const SMini3DScreenVertex* vertices, int count);
    // Every triple reversed (c, b, a) in the mirror buffer; fatal above 3000 triangles.
    static const uint16_t* mirrorFaces(const uint16_t* indices, int triangles);
    static void setMirrorFaces(int on);

    // --- User clip plane: keeps the side where a x + b y + c z + d > 0 ---
    static void setUserClipPlane(float a, float b, float c, float d);
    static void enableUserClip();
    static void disableUserClip();

    // --- Mask mode: lists only mark covered pixels 0x80000000 in a 32-bit buffer ---
    static void beginMask(int width, int height, uint32_t* buffer, int flag);
    static void endMask();

    // --- Point utilities ---
    static uint32_t clipCodes(const float point[3]);
    static uint32_t clipCodesNearFar(const float point[3]);
    static uint32_t isBehind(const float point[3]);
    static float depthOf(const float point[3]);
    static float projectedSize(float size, const float* point);
    static int isSphereVisible(const float centre[3], float radius);
    static void rotateToView(const float vector[3], float out[3]);
    static void rotateToWorld(const float vector[3], float out[3]);
    static void unproject(float screenX, float screenY, float out[3]);
    static void unprojectWithDepth(const float screen[3], float out[3]);

    // --- 2D primitives ---
    static void setColor(uint32_t rgb);
    static void setColorRGB(float r, float g, float b);
    static void setColorRGBA(float a, float r, float g, float b);
    static void setColorARGB(uint32_t argb);
    static uint32_t getColor();
    static void getColorRGBA(float* a, float* r, float* g, float* b);
    static void fillRect(int x0, int y0, int x1, int y1);
    static void drawPixel(int x, int y);
    static void drawHLine(int x0, int y, int x1);
    static void drawVLine(int x, int y0, int y1); // columns x and x + 1
    static void drawRect(int x0, int y0, int x1, int y1);
    static void drawLine(int x0, int y0, int x1, int y1);
    static float next2DDepth();
};
