// The renderer front end: CVantorRenderer (one instance, gRenderer) is the one door through which cameras,
// models, effects and mirrors draw polygons of transformed gRenderVertices. Each drawing entry point picks
// the RenderMode, DepthMode and span routine (or their shadow-mode forms), runs its plane and rejection
// tests and hands the polygon to the clipper and rasteriser; the face capture sorts translucent triangles
// for a replay. CVR::texture is the capture-aware texture selection. Main thread only.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "engine/2d/display_list.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/span.h"

constexpr int kMaxPolyIndices = 16;
constexpr int kMaxCapturedFaces = 5000;
constexpr int kMaxCapturedTextures = 100;
constexpr int kMaxVisibleFaces = 2000;

struct SCapturedFace {
    int32_t texture; // index into gCapturedTextures, -1 for none
    int32_t mode;    // RenderMode
    int32_t nearest; // smallest z of the three vertices
    SPackedTri tri;
};

struct SCapturedFaces {
    int32_t count = 0;
    SCapturedFace faces[kMaxCapturedFaces];
};

struct SCapturedTextures {
    int32_t last = -1; // index of the last captured texture
    SLongTextureHandle textures[kMaxCapturedTextures];
};

extern int32_t gPolyIndices[kMaxPolyIndices];
extern SCapturedFaces gCapturedFaces;
extern SCapturedTextures gCapturedTextures;
extern const void* gVisibleFaces[kMaxVisibleFaces];
extern int32_t gObjectPosition[3]; // the current object's origin, world units x 256
// The eye relative to the current object's origin: the fixed view's own vector, which object pushes
// move and turn and transformObjectPoint subtracts, so the plane test and the transforms agree.
extern int32_t (&gEyeInObject)[3];

// The fixed-point view as one block of 36 words, saved and restored whole (mirrors draw a second view
// inside the first): ClipWindow's xScale, yScale, xCentre, yCentre; the eye position; the camera
// angles; ClipWindow's left, right, top, bottom; the eye in the object; the view rotation; its
// inverse; the projection scale.
struct SViewState {
    int32_t words[36];
};

// The object's origin; gEyeInObject = the camera position minus it.
void setObjectPos(const int32_t position[3]);
// The back-face test: visible when screen-space culling is on, the plane is four zero words, or the plane
// normal . gEyeInObject (64-bit) is greater than its distance.
bool facePlaneVisible(const SPolyPrefix* plane);
// gGlobalOpacity from a 16.16 level (0 below 0, 255 from 1.0) and the grey the bit fonts blend with.
void setShadeLevel(int32_t level);
extern uint32_t gTextShadeColour; // g x 0x010101, g the opacity
void setAdditiveBlend(int on);

class CVantorRenderer {
  public:
    SRenderVertex* vertices = gRenderVertices;
    int32_t shadowMode = 0;
    int32_t projectionMode = 0;
    int32_t planeCulling = 1;
    int32_t clipping = 1;
    int32_t viewIndexBits = 0;
    int32_t mirrored = 0;
    int32_t captureMode = 0; // 0 draw, 1 capture for back-to-front replay, 2 front-to-back
    int32_t keepVertexUV = 0;
    int32_t scaleX = 0x10000;
    int32_t scaleY = 0x10000;

    // Flags.
    void setShadowMode(int on);
    int isShadowMode() const { return shadowMode; }
    void setClipping(int on);
    void setPlaneCulling(int on) { planeCulling = on; }
    void setScreenSpaceCulling(int on);
    void setMirrored(int m) { mirrored = m; }
    void setViewIndex(int i);
    int getViewIndex() const;
    void setColor(int r, int g, int b);
    void setLineColor(int32_t colour);
    void setShade(int32_t level) { setShadeLevel(level); }
    void setShadeFloat(float f) { setShadeLevel(static_cast<int32_t>(f * 65535)); }
    void setAdditive(int on) { setAdditiveBlend(on); }
    void setProjectionMode(int m);
    // Select the texture and send its pixels again (after they changed in memory).
    void refreshTexture(STextureHandle* handle);
    void uploadTexture(STextureHandle* handle);

    // Object placement.
    void setObjectPositionFixed(int32_t x, int32_t y, int32_t z);
    void setObjectPosition(float x, float y, float z); // world units, x 256 truncated
    void pushTransformFixed(const int32_t angles[3], const int32_t* offset);
    // Radians (x 32768 / pi, truncated, passed as x, z, y) and a world offset (x 256, truncated) or none.
    void pushTransform(float ax, float ay, float az, const float* offset);
    void pushMatrix();
    void popTransform();

    // Camera and projection over the fixed-point view.
    void setCameraPositionFixed(int32_t x, int32_t y, int32_t z);
    void setCameraPosition(const CVector& position); // world units, x 256 truncated
    void getCameraPositionFixed(int32_t out[3]) const;
    CVector getCameraPosition() const; // world units
    void setCameraAnglesFixed(int a, int b, int c);
    void getCameraAnglesFixed(int32_t out[3]) const;
    CVector getCameraAngles() const; // radians (x, y, z) from the fixed (x, z, y)
    void setCameraOrientation(const CVector& euler);
    // The view rotation from a float rotation: angles, entries x 65536, camera x and y scaled for the
    // projection and the 3D window's aspect, and the inverse.
    void setCameraMatrix(const CMatrix& m);
    void setFieldOfView(float fov);
    float getFieldOfView() const;
    void setProjectionScale(float s); // the projection scale = 65536 / s
    void setViewport(int x, int y, int w, int h);
    void restoreViewport();
    void saveViewState(SViewState& state) const;
    void restoreViewState(const SViewState& state);

    // Lighting.
    void setAmbientLight(float level); // 0 .. 1.0
    void setLightDirectionFixed(const int32_t v[3]);
    void setLightDirection(const CVector& v); // a unit vector, x 65536
    void lightVertex(int index, const int32_t normal[3]);

    // Drawing entry points: 1 when the polygon went to the clipper, 0 when it was culled, rejected or
    // too large (more than 16 vertices, or an index outside gRenderVertices), which leaves the modes alone.
    int flatPoly(const SPolyRecord* poly);
    int flatFace(const SFaceRecord* face);
    int depthFace(const SFaceRecord* face);
    int vantorZFacetCount(const SFaceRecord* face); // the pixels drawn
    bool isFaceVisible(const SPolyRecord* poly);
    int perspectiveFace(const SFaceRecord* face);
    int copyPoly(const SPolyRecord* poly);
    int texturedPoly(const SPolyRecord* poly, int32_t mode);
    int texturedFace(const SFaceRecord* face, int32_t mode);
    int drawPackedTri(const SPackedTri* tri, int32_t mode);
    int litPoly(const SPolyRecord* poly);
    int litFace(const SFaceRecord* face);
    int litPackedTri(const SPackedTri* tri);
    int decalFace(const SFaceRecord* face);
    int cutoutFace(const SFaceRecord* face);
    int alphaPolyZ(const SPolyRecord* poly);
    int alphaFaceZ(const SFaceRecord* face);
    int translucentPolyZ(const SPolyRecord* poly);
    int translucentFaceZ(const SFaceRecord* face);
    int alphaPoly(const SPolyRecord* poly);
    int alphaFace(const SFaceRecord* face);
    int translucentPoly(const SPolyRecord* poly);
    int translucentFace(const SFaceRecord* face);
    int overlayPoly(const SPolyRecord* poly);
    int overlayFace(const SFaceRecord* face);
    int spanFuncPoly(const SPolyRecord* poly, SpanRoutine callback);

    // Lists.
    void drawTriList(const SFaceRecord* faces, int count, int32_t mode);  // 60-byte triangles
    void drawFaceList(const SFaceRecord* faces, int count, int32_t mode); // 72-byte faces of 3 or 4
    void drawFaceArray(const uint8_t* faces, int count, int stride, int32_t mode);
    void vantorGZFacetList(const SPackedTri* tris, int count, int32_t mode);
    // `count` lists of 16-bit vertex indices, each `stride` entries long or ended early by 0xFFFF
    // (lists of fewer than 3 or more than 16 vertices, or indexing outside the table, are skipped).
    // Fatal while capturing.
    void drawIndexedPolygons(const uint16_t* lists, int count, int stride, int32_t mode);

    // A clipped, depth-tested 3D line between two gRenderVertices entries in the line colour.
    void drawLine(int a, int b);
    // Whether a transformed vertex is in front of the depth buffer (its depth is converted in place as
    // DM_VERTEX_RECIPROCAL). In shadow mode the drawing target is a light's 16-bit map, not a depth
    // buffer of this kind: the answer is only whether the vertex was projected.
    bool isVertexVisible(SRenderVertex& vertex) const;

    // Capture.
    void beginCapture(int order);
    void endCapture();
    void captureTriRecord(const SFaceRecord* face, int32_t mode);
    void captureFaceRecord(const SFaceRecord* face, int32_t mode);

    int clipAndFillPoly(int count, const int32_t* indices);

  private:
    int32_t lineColour_ = 0;
};

extern CVantorRenderer* gRenderer;

// texturedPoly over a polygon of vertex slots (at most 16) with the plane (normal x 65535, distance; all
// zero: never culled).
int drawTexturedSlots(int count, const int* slots, const int32_t plane[4], int32_t mode);

// Test hook: while set, CVR::texture reports the name of each texture it selects.
extern void (*gTextureSelectHook)(const char* name);

class CVR {
  public:
    // Selects the texture (loading it into the cache when missing); while capturing also stores its hint
    // and name as the next captured texture (fatal past 100 in one capture).
    static void texture(STextureHandle* handle);
    static void texture(SLongTextureHandle* handle);
    // Stores the triangle as the next captured face unless it is rejected (clipping on) or faces away
    // (clipping off); fatal when 5000 are held.
    static void captureFace(const SPackedTri* tri, int32_t mode);
};
