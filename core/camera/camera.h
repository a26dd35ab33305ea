// The set camera: CCameraView (a viewpoint) and CVantorCamera, which owns the backdrop picture and its
// saved depth, runs the frame protocol (screen shake, dirty rectangles, nested background scenes),
// projects through its cached fixed-point view, and relights, fogs and composes the backdrop each frame.
// One camera per set; everything here runs on the main thread.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

constexpr int kMaxCameraHeight = 480;
constexpr int kMaxGridWidth = 320;
constexpr int kGridRows = 240;
constexpr int kMaxDirtyRects = 256;
constexpr int kViewSlots = 8;
constexpr int kBufferSlack = 4112;

struct SDirtyRect {
    int32_t x0, x1, y0, y1; // inclusive
};

// A 16.16 screen point (sx, sy) with its view depth z in fixed units, or a fixed-unit world point.
struct SFixedPoint {
    int32_t x, y, z;
    bool operator==(const SFixedPoint&) const = default;
};

struct SViewSlot {
    int32_t eye[3];
    int32_t view[9];
    int32_t inverse[9];
};

// The renderer's fixed-point view (eye, angles, rotation, inverse, projection scale), as saved by
// beginBackgroundScene and isBoxVisible.
struct SCameraViewState {
    int32_t t[3], cameraPos[3], cameraAngles[3], e[3];
    int32_t v[9], inverseV[9];
    int32_t zoom;
};
SCameraViewState saveRendererView();
void restoreRendererView(const SCameraViewState& state);

// The renderer's camera set from floats: position x 256 truncated; the matrix through its Euler
// angles, its entries x 65536 and the projection scales of the current 3D window.
void setRendererCameraPosition(const CVector& position);
void setRendererCameraMatrix(const CMatrix& m);
void setRendererCameraOrientation(const CVector& angles);

// Whether any of the six faces of the box whose corners are the renderer's vertices 0..7 passes the set's
// pixel-count visibility test (screen-space culling on for the test).
int boxFacesVisible();
// Whether the quad over the renderer's vertex slots passes the set's pixel-count visibility test.
bool isQuadVisible(const int slots[4]);
// The face test isQuadVisible asks: the set lends its own (a mirror view and the light debug view answer
// for themselves) at start-up; until then, and after a null lend, the renderer's test answers.
struct SPolyRecord;
using FaceVisibleTest = bool (*)(const SPolyRecord* poly);
void setFaceVisibleTest(FaceVisibleTest test);

class CCameraView {
  public:
    CVector position{0.0f, 0.0f, 0.0f};
    CMatrix orientation{{1, 0, 0, 0, 1, 0, 0, 0, 1}}; // its third column is the viewing axis
    float orientationExtra = 0.0f;                    // copied with the orientation
    float fieldOfView = 28.0f;

    virtual ~CCameraView() = default;
    virtual void setObjectFog(const CVector* point, int extra);
    virtual int32_t fogValueAt(const int32_t point[3], int extra);
    virtual int isBoxVisible(const int32_t corners[8][3]);
    virtual void saveView(int slot);
};

class CVantorLight;
struct SPointLight;
struct SPointLightRecord;
struct SRenderVertex;

class CVantorCamera : public CCameraView {
  public:
    char name[256] = {};
    float farDepth = 999.9f;
    int32_t width = 0, height = 0;
    int32_t gridStep = 1, gridWidth = 0, gridHeight = 0;
    uint32_t* background = nullptr;
    uint32_t* savedDepth = nullptr;
    uint8_t* backgroundBlock = nullptr;
    uint8_t* savedDepthBlock = nullptr;
    int32_t collecting = 0;
    int32_t eye[3] = {};
    int32_t view[9] = {};
    int32_t inverse[9] = {};
    int32_t xScale = 0, yScale = 0, xCentre = 0, yCentre = 0;
    int32_t dirtyCount = 0;
    SDirtyRect dirty[kMaxDirtyRects] = {};
    int32_t viewport[4] = {};
    int32_t sceneOpen = 0;
    int32_t ambient = 0; // 0..65535
    SViewSlot slots[kViewSlots] = {};
    struct {
        int32_t eye[3];
        CVector position;
        int32_t view[9];
    } pushed = {};

    CVantorCamera() = default;
    ~CVantorCamera() override;
    CVantorCamera(const CVantorCamera&) = delete;
    CVantorCamera& operator=(const CVantorCamera&) = delete;

    // Buffers for a frame of the height (clamped to 480): W = 4H / 3, the grid halved until <= 320
    // wide. Fatal when a buffer cannot be had.
    void init(int height);
    void freeBuffers();
    void initScene();
    void clearBackground(uint32_t value);
    void saveZBuffer();
    void restoreZBuffer();
    void setAmbientLight(float level); // 0..1 (clamped) -> 0..65535
    void startShake(float amplitude, float attack, float sustain, float decay);

    void beginScene(int collect);
    void endScene(int keep);
    void beginBackgroundScene();
    void endBackgroundScene(int copy);
    // Copies the saved depth back under last frame's dirty rectangles; call before beginScene.
    void restoreDirtyRects();
    void addDirtyRect(int x0, int x1, int y0, int y1);

    SFixedPoint getScreenPoint(int column, int row) const;
    SFixedPoint screenToWorld(const SFixedPoint& screen) const;
    SFixedPoint slotScreenToWorld(const SFixedPoint& screen, int slot) const;
    // (0, 0, 0) behind the eye or outside the view pyramid.
    SFixedPoint projectPoint(const int32_t world[3]) const;
    SFixedPoint projectPointMainView(const int32_t world[3]) const;
    SFixedPoint screenToView(const SFixedPoint& screen) const;
    SFixedPoint viewToWorld(const SFixedPoint& viewPoint) const;
    // A view-space vector (fixed) turned into world axes through the current view slot's inverse.
    SFixedPoint rotateToWorld(const int32_t vector[3]) const;
    // Unit world direction of the camera's view ray through the pixel.
    CVector getPixelRay(int column, int row) const;
    // World position (world units) of the surface drawn at the pixel, from the depth buffer.
    CVector getPixelWorldPos(int column, int row) const;
    // Saves eye, position and view matrix, then stands the camera at the point with its view turned by
    // the rotation: an offset from the point is turned by the rotation before the old view applies.
    void pushView(const CVector& point, const CMatrix& rotation);
    void popView();
    // The float point x 256 (rounded) as an object point into the renderer's vertex slot; its clip word.
    uint32_t transformFloatVertex(int slot, float x, float y, float z);
    // The vertex's colour becomes the background pixel under its screen position (each channel << 8),
    // or 0 when the vertex lies outside the view or the frame.
    void sampleBackground(SRenderVertex* vertex) const;
    int isBoxInFrustum(const CVector& position, const CVector& angles, const CVector& boxMin,
                       const CVector& boxMax);
    int isSphereInFrustum(const CVector& point, float radius) const;
    int isBoxVisible(const int32_t corners[8][3]) override;
    void saveView(int slot) override;
    void getViewBounds(CVector& boxMin, CVector& boxMax) const;

    // Fog (fog.cpp).
    void setObjectFog(const CVector* point, int extra) override;
    int32_t fogValueAt(const int32_t point[3], int extra) override;
    void resetFogGrid();

    // Backdrops and the fog cache (backdrop.cpp).
    void loadImage(const char* fileName);
    void buildFogCache();

    // Light buffer (light_buffer.cpp).
    void precomputePixelGeometry();
    void precomputeLight(CVantorLight* light, const SDirtyRect* gridRect);
    void precomputeDirectionalLight(const CVector* direction, float intensity);
    int isLightVisible(const CVantorLight* light) const;
    // Smallest lit row start, largest lit row end, first and last lit row of a precomputed light;
    // (9999, 0, 9999, 0) when nothing is lit.
    SDirtyRect getLightBounds(const CVantorLight* light) const;
    void clearLightBuffer();
    void addStaticLight(const CVantorLight* light);
    void addShadowLight(CVantorLight* light);
    // One grid row of addShadowLight over the spans already rasterised.
    void addShadowLightRow(CVantorLight* light, int row);
    void addPointLight(SPointLight* light, int mirror);
    // One grid row of the uncached point-light add over the spans already rasterised.
    void addPointLightRow(SPointLight* light, int row);
    // The shadowed, cached point-light steps: the levels of one row's span into the record, and one
    // cell's shadow ray toward the light's grid position (column, row, depth).
    void cachePointLightRow(SPointLightRecord& record, SPointLight* light, int row, const int32_t* lightGrid);
    int isPixelShadowed(int column, int row, const int32_t lightGrid[3]) const;
    void addDirectionalLight();
    int32_t lightIntensityAt(const int32_t point[3], CVantorLight* light, const CVector* normal);

    // Composition (compose.cpp).
    void renderBackdrop();
    static void setGamma(int32_t gamma);

  protected:
    // Marks the scene open with this camera current (and collecting rectangles when asked), pushes a 3D
    // window over the whole frame and empties the rectangle list.
    void openScene(int collect);
    // Copies the renderer's current fixed-point view into the camera (every later projection uses it).
    void cacheView();

  private:
    SFixedPoint project(const int32_t world[3], const int32_t* eyePoint, const int32_t* matrix) const;
};

// Module state shared by all cameras.
extern CVantorCamera* gCurrentCamera; // the camera whose scene is open
extern CVantorCamera* gRectCollector; // the camera collecting dirty rectangles
extern int gCameraGridLevel;          // grid halvings of the last init
extern int gBackgroundDepth;          // nesting of beginBackgroundScene

struct SScreenShake {
    int32_t phase = 3; // 0 attack, 1 sustain, 2 decay, 3 finished
    int32_t amplitude = 0x10000;
    int32_t attackTime = 0, sustainTime = 200 * 65536, decayTime = 0;
    int32_t attackCounter = 0, sustainCounter = 0, decayCounter = 0;
    int32_t jitterAccumulator = 0;
    int32_t jitterX = 0, jitterY = 0;
};
extern SScreenShake gScreenShake;
// One step of the shake's envelope and jitter by dt (16.16 seconds), as beginScene does it.
void advanceScreenShake(int32_t dt, int height);
