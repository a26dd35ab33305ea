// The set's camera records (C3DSCamera: one pre-rendered view each) and light records (C3DSLight: a
// spot light with an engine light and animated filter, or an omni light), the fog block they share with
// the set, and their readers of the set file's text.
#pragma once

#include "core/camera/fog.h" // SFogBlock
#include "core/math/vector.h"

#include <cstdint>

class CSetText;
class CVantorLight;
class CVantorCamera;
class CVantorFilter;

constexpr int kMaxSetCameras = 250;
constexpr int kMaxSetLights = 200;
constexpr int kMaxLightFilters = 32;
constexpr int kMaxShadowMapSize = 1200; // the engine's row tables hold 1200 rows

// Reads a fog block: comment, "%d,%d,%d", comment, "%f,%f,%f", "%f,%f", and "%f" temperature from version
// 26 (else 50.0).
void readFogBlock(CSetText& text, SFogBlock* fog, int version);
// The same read into a view's fog settings.
void readFogParams(SFogSettings* settings, CSetText& text, int version);

class C3DSCamera {
  public:
    char name[256];
    CVector position;
    CVector angles;
    float viewMatrix[10]; // three rows, then one word copied with them
    int32_t panning;
    float fieldOfView;
    float ambient;
    int32_t cameraGroup;
    int32_t useSetEnvironment;
    SFogBlock fog;
    int32_t reverbPreset;
    CVector viewBoxMin, viewBoxMax;
    int32_t pvsCount;
    int32_t* pvsList; // owned
    int32_t directorGroup;
    int32_t enabled;

    C3DSCamera();
    ~C3DSCamera();
    C3DSCamera(const C3DSCamera&) = delete;
    C3DSCamera& operator=(const C3DSCamera&) = delete;

    // Frees the PVS list and clears every field, then the defaults.
    void reset();
    void freePvsList();
    // One record of the set file at `version`; setFog is copied when the camera uses the set's environment.
    void read(CSetText& text, int version, const SFogBlock& setFog);
    // "%d" count, then count lines "\t%d". A negative count is fatal; the list ends early at a line that
    // does not read.
    void readPvsList(CSetText& text);
    // Keeps only the entries below cubeCount; names the camera on the console when some went.
    void dropPvsOutside(int cubeCount);
    // Points the view camera at this record.
    void apply(CVantorCamera* view) const;
    // 1 when the sphere overlaps the view box (camera space), else 0.
    int isInViewBox(const CVector& point, float radius) const;
};

class C3DSLight {
  public:
    int32_t type; // 0 spot, 1 omni
    char name[256];
    CVector position;
    CVector angles;
    float fieldOfView;
    float depthScale;
    float spread;
    uint8_t visibleFrom[kMaxSetCameras];
    int32_t screenBox[kMaxSetCameras][4];
    float color[3];
    float colorExtra; // read and kept
    float radius, radiusSquared, inverseRadius;
    float blinkOnTime, blinkPeriod, blinkClock;
    int32_t filterCount;
    int32_t filterKind;
    char filterNames[kMaxLightFilters][40];
    float filterTimes[kMaxLightFilters];
    int32_t filterShifts[kMaxLightFilters];
    int32_t filterAnimated;
    int32_t scrollSpeedU, scrollSpeedV;   // 16.16
    int32_t scrollOffsetU, scrollOffsetV; // 16.16
    int32_t shadowMapWidth, shadowMapHeight;
    CVantorFilter* filterHandles[kMaxLightFilters];
    int32_t currentFilter;
    float filterClock;

    C3DSLight() { reset(); }
    // The construction defaults.
    void reset();
    // One record of the set file at `version`. Counts beyond their tables and camera numbers outside
    // 0..249 are fatal (fileName names the file).
    void read(CSetText& text, int version);
    // Makes the engine light (owned by the caller). Shadow maps outside 1..1200 are fatal.
    CVantorLight* create();
    // Gives the engine light this record's place, orientation, field of view, depth scale (16.16), spread
    // and name, and its own filter buffer when the filter animates.
    void updateEngineLight(CVantorLight* light) const;
    // One frame of filter animation and blink for the engine light; inView: the light is among the
    // current camera's static lights.
    void process(CVantorLight* light, int inView);
    void advanceFilter(CVantorLight* light);
    void setFilterFrame(int index, CVantorLight* light);
    void addFilter(const char* filterName, float frameTime, int shift);
};
