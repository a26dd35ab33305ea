// The set's lighting services: the per-frame light lists kept beside the set (dynamic, point, view point,
// and the current camera's static and omni lights), the lighting frame of the object being drawn with its
// lazily selected lights, and the 65536-entry intensity table. The services themselves are CVantorSet
// methods (declared in core/set/set.h, built in core/set/set_lighting.cpp). Main thread only.
#pragma once

#include "core/math/matrix.h"
#include "core/math/vector.h"

#include <cstdint>

class CVantorLight;
class C3DSLight;
struct SPointLight;
struct SMirror;

constexpr int kMaxDynamicLights = 4;
constexpr int kMaxPointLights = 100;
constexpr int kMaxViewPointLights = 100;
constexpr int kMaxStaticLights = 96;
constexpr int kMaxOmniLights = 199;
constexpr int kMaxPackedNormals = 4000;

struct SViewPointLight {
    SPointLight* light;
    int32_t view; // 0 the main view, n the (n-1)-th mirror
};

// A spot light of the set seen from the current camera: its master engine light, its record and the
// record's screen box for the camera.
struct SStaticLight {
    CVantorLight* light;
    C3DSLight* record;
    int32_t screenBox[4];
};

// The light lists. The set frame empties the dynamic, point and view point lists every frame (actors and
// effects refill them while they are processed); a camera change rebuilds the static and omni lists.
struct SSetLights {
    int32_t dynamicCount = 0;
    CVantorLight* dynamic[kMaxDynamicLights] = {};
    int32_t pointCount = 0;
    SPointLight* point[kMaxPointLights] = {};
    int32_t viewPointCount = 0;
    SViewPointLight viewPoint[kMaxViewPointLights] = {};
    int32_t staticCount = 0;
    SStaticLight statics[kMaxStaticLights] = {};
    int32_t omniCount = 0;
    C3DSLight* omni[kMaxOmniLights] = {};
    int32_t lightsChanged = 0; // the next render rebuilds the backdrop's light buffer
    int32_t prePass = 0;       // a camera change's first background actor pass: vertices get colour 0

    // Empties the dynamic, point and view point lists (the start of a frame).
    void clearFrameLights();
    // Empties every list (a camera change, a set load).
    void clearAll();
};
extern SSetLights gSetLights;

enum LightingFrameMode {
    eLightsSelected = 0, // the selection below is current
    eLightsAll = 1,      // no frame: world space, every light
    eLightsCulled = 2,   // cull the lights against the frame's box
};

// The frame of the object being lit and, once a light query asked for it, its light selection.
struct SLightingFrame {
    CVector origin{0, 0, 0};
    CVector angles{0, 0, 0};
    CVector boxMin{0, 0, 0}, boxMax{0, 0, 0}; // object space
    CMatrix orientation{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    int32_t mode = eLightsAll;
    // The selection.
    int32_t spotCount = 0;
    CVantorLight* spots[kMaxDynamicLights + kMaxStaticLights] = {};
    int32_t omniCount = 0;
    C3DSLight* omni[kMaxOmniLights] = {};
    int32_t pointCount = 0;
    SPointLight* points[kMaxPointLights + kMaxViewPointLights] = {};
    int32_t omniColor[3] = {}; // per channel 0..0xFFFF, valid when omniCount > 0
};
extern SLightingFrame gLightingFrame;

// Intensity (0..0xFFFF) to its displayed value; CVantorSet::setGamma rebuilds it (gamma 1.0 until then).
const int32_t* lightIntensityTable();

// Test hook: while set, each model service of the set (batch transform and lighting, face, triangle and
// facet lists, colour runs, projected bounds) reports its call here before it does its work as always.
struct SModelServiceCall {
    enum Kind { eRotate, eLight, eFaces, eTris, eFacets, eColorRun, eBounds } kind;
    int count;                  // vertices (rotate, light, run, bounds) or faces
    int first;                  // a colour run's first vertex
    int faceKind;               // a lit batch's face kind
    bool normals;               // a lit batch came with vertex normals
    const void* faces;          // the face list drawn or lit
    int32_t mode;               // a list's render mode
    const int32_t (*points)[3]; // a transformed or lit batch's object points
};
extern void (*gModelServiceHook)(const SModelServiceCall& call);

// The omni colour at a world point (world units) from the omni lights given: what a frame evaluates at
// its reference point. Exposed for the water's tint and for tests.
void omniColorAt(const CVector& point, C3DSLight* const* omni, int count, int32_t out[3]);
