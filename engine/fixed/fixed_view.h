// The fixed-point 3D layer: sine and cosine tables, the camera (gFixedView) with its view rotation,
// projection of camera-space vertices with clip words, the matrix and 3D-window stacks, intSqrt and
// fixed-point normalising. Angles are 16-bit (65536 a turn), values 16.16, positions 1/256 units.
// The projection scale and centre and the viewport are ClipWindow's (engine/fixed/clip_window.h): one copy,
// which the 3D-window stack saves and restores. All state is global and belongs to the main thread.
#pragma once

#include "engine/fixed/clip_window.h"
#include "engine/fixed/render_vertex.h"

#include <cstdint>

// The 64-bit product shifted right by 16, truncated to 32 bits.
inline int32_t fm(int32_t a, int32_t b) {
    return (int32_t)(uint32_t)(((int64_t)a * b) >> 16);
}

void initSinCosTables();
void freeSinCosTables();
int32_t fixedSin(int angle);
int32_t fixedCos(int angle);

constexpr int kMatrixStackSize = 10;
constexpr int kWindowStackSize = 10;

struct SFixedMatrixSlot {
    int32_t t[3], e[3], v[9];
};

struct SFixedWindowSlot {
    int32_t cameraPos[3], cameraAngles[3], e[3];
    SClipWindow clip; // the viewport with its projection
    int32_t zoom;
};

struct SFixedView {
    int32_t t[3];            // camera position in the current frame; every transform subtracts it
    int32_t cameraPos[3];    // as last given
    int32_t cameraAngles[3]; // 16-bit angles, as last given
    int32_t e[3];            // a direction carried into object space by object pushes
    int32_t v[9];            // view rotation, 16.16, row by row
    int32_t savedV[9];
    int32_t inverseV[9];
    int32_t zoom;            // 16.16, 65536 = 1.0
    int32_t objectAngles[3]; // of the last object push
    SFixedMatrixSlot matrixStack[kMatrixStackSize];
    int matrixDepth;
    SFixedWindowSlot windowStack[kWindowStackSize];
    int windowDepth;
};

extern SFixedView gFixedView;
// The size of the frame the view is drawn into, in pixels; the display lends it at start-up (static
// initialisation). Unset, buildViewMatrix leaves the aspect and viewport scaling out.
extern void (*gViewFrameSize)(int32_t* width, int32_t* height);

void setCameraPosition(int32_t x, int32_t y, int32_t z); // T is not touched
void getCameraPosition(int32_t out[3]);
void setCameraAngles(int a, int b, int c); // stores them and rebuilds the view matrix
void getCameraAngles(int32_t out[3]);
// V = R(a, b, c) with the x axis mirrored and corrected for the pixel aspect, scaled by the viewport
// and the zoom; then updateInverseViewMatrix.
void buildViewMatrix(int a, int b, int c);
void updateInverseViewMatrix();
// The object rotation R(a, b, c) that buildViewMatrix starts from, 16.16 row by row.
void fixedRotation(int a, int b, int c, int32_t out[9]);

// Camera-space point of p (1/256 units): the transpose of V applied to p - T.
void worldToCamera(const int32_t p[3], int32_t out[3]);
int32_t cameraDepth(const int32_t p[3]);

// Fills the vertex's clip word, or its inverse depth and screen position when it is in front and
// inside. Returns the clip word, 0 when the vertex was projected.
uint32_t projectCameraVertex(SRenderVertex& v);
void projectVertexUnclipped(SRenderVertex& v);
// The same on a slot of the renderer's vertex table (slots outside the table are ignored).
uint32_t projectVertex(int slot);
void projectVertexUnclipped(int slot);
// point: x, y, z in world units x 256 (object space, or world space for transformWorldPoint). The
// projection is ClipWindow's. Returns the clip word, 0 when the point was projected.
uint32_t transformObjectPoint(SRenderVertex* vertex, const int32_t point[3]);
uint32_t transformWorldPoint(SRenderVertex* vertex, const int32_t point[3]);
// transformObjectPoint of p into the slot; returns its clip word, 0 when it was projected.
uint32_t projectPointToVertex(int slot, const int32_t p[3]);

// Makes an object's local frame current: the object stands at P turned by R(a, b, c).
void pushObjectTransform(int a, int b, int c, int32_t px, int32_t py, int32_t pz);
void pushMatrix();
void popMatrix();
void pushTranslation(int32_t x, int32_t y, int32_t z);
void popTranslation();
// Saves the window state (camera, ClipWindow, zoom) and opens a 3D window: setClipWindow (x, y,
// x + width, y + height); the zoom becomes 1.0. pop3DWindow restores all of it, ClipWindow included.
void push3DWindow(int x, int y, int width, int height);
void pop3DWindow();

// Exact integer square root (floor); n below 1 is fatal.
int64_t intSqrt(int64_t n);
// To length 65534 in integer arithmetic (a zero vector is fatal, as intSqrt(0)).
void normalizeFixedVector(int32_t v[3]);
// To length 65535 in double arithmetic; a zero vector stays zero.
void normalizeFixedVectorFP(int32_t v[3]);
int32_t fixedDistance(const int32_t a[3], const int32_t b[3]);
int32_t fixedLength(const int32_t v[3]);
// Projected height in pixels of size s at the origin of the current frame; -1 behind the camera.
int32_t projectedSize(int32_t s);
