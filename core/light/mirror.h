// SMirror: a flat quad through which the set draws the scene again from the camera reflected in the
// quad's plane; it holds the reflection, the reflected camera and five clip planes (the quad's plane and
// the four sides seen from the reflected eye), and clips polygons to the quad's inside.
// Main thread only: the scratch arrays and the renderer's scratch slots 19968..19999 are shared.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/math/xform.h"
#include "engine/2d/display_list.h"

constexpr int kMirrorScratchSlot = 19968;
constexpr int kMirrorMaxSourceVertices = 27; // the 32-vector scratch arrays gain one per plane

struct SClipPlane {
    float a, b, c, d; // kept side: a x + b y + c z + d <= 0
    SClipPlane() {}
};

struct SMirror {
    CVector corners[4];
    CXForm reflection;
    CVector reflectedPosition;
    float reflectedFieldOfView = 0.0f;
    CMatrix reflectedMatrix;
    SClipPlane planes[5];
    struct {
        SPolyPrefix prefix;
        int32_t index[32];
    } clipped;

    SMirror();
    ~SMirror() = default;

    void setCorners(const CVector& c0, const CVector& c1, const CVector& c2, const CVector& c3);
    // The reflection, the reflected camera (given to the renderer) and the clip planes for the camera.
    void setup(const CVector& cameraPosition, const CVector& cameraAngles, float fieldOfView);
    void applyCamera();
    // Clips the polygon of vertex slots into `clipped` (slots 19968 and up); true when 3 or more remain.
    // Polygons of more than 27 vertices are not clipped (false). An edge parallel to a plane it crosses
    // is fatal ("Bad clip!").
    bool clipPolygon(const SPolyRecord* poly);
    // The renderer's answer for the clipped polygon; 0 when it is clipped away.
    int drawFlatPoly(const SPolyRecord* poly);
    // Lists of 16-bit vertex slots as CVantorRenderer::drawIndexedPolygons takes them, each clipped to
    // the mirror and drawn in the mode (the clipped vertices carry positions only).
    void drawPolygonList(const uint16_t* lists, int count, int stride, int32_t mode);
    void drawFlatFace(const SFaceRecord* face);
    bool isPolyVisible(const SPolyRecord* poly);
    // The quad into the depth buffer only, 16 times farther along the view rays.
    void maskZBuffer();
    bool isVisible();
    // Mirrored lighting: a point (1/256 units) and a 16.16 normal at a point.
    void reflectPoint(const int32_t point[3], int32_t out[3]) const;
    void reflectNormal(const int32_t point[3], const int32_t normal[3], int32_t out[3]) const;
    const SPolyRecord* clippedPolygon() const { return reinterpret_cast<const SPolyRecord*>(&clipped); }
};
