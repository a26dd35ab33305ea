// The sky: a textured dome (a cap and 16 x 3 bands) centred over the world grid and large enough to hold
// it, drawn with the current renderer state; and SOrbitCamera, the developer's keyboard-driven camera
// that circles a target point. Main thread only.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "engine/2d/display_list.h"

struct SSky {
    int32_t shade = 0;
    STextureHandle texture = makeTexture("NITESKY.RAW");
    float rotation = 0.0f; // radians added to every azimuth

    static STextureHandle makeTexture(const char* name);
};

extern SSky gSky;
extern CVector gSkyCentre; // world units
extern float gSkyRadius;   // world units

// Centre and radius of the dome over a world box: centre (mid x, min y, mid z), radius 1.414 x the
// largest of the half width, the height and the half depth.
void setSkyBounds(const CVector& minCorner, const CVector& maxCorner);
// The object point (x 256, truncated) of dome vertex ring j (0..16), elevation step k (0..3).
void skyVertexPoint(const SSky& sky, int ring, int step, int32_t out[3]);
void skyVertex(const SSky& sky, int ring, int step, int slot);
// Draws the dome around the world grid with the named texture and shade.
void drawSky(SSky* sky, const char* name, int32_t shade);

struct SOrbitCamera {
    float homeDistance = 12.0f, homeZoom = 1.0f, homePitch = 0.0f, homeYaw = 0.0f, homePanX = 0.0f,
          homePanY = 0.0f;
    CVector target{0.0f, 0.0f, 0.0f};
    float pitch = 0.0f, yaw = 0.0f, distance = 12.0f, panX = 0.0f, panY = 0.0f, zoom = 1.0f;

    // Control flags: 1 pitch, 2 yaw, 4 distance, 8 pan, 16 zoom.
    SOrbitCamera() { reset(31); }
    void reset(int flags);
    // Moves by the held keys over the game's frame time, then limits.
    void handleKeys(int flags);
    void limit();
    // The renderer looks from the orbit camera.
    void apply();
};

extern SOrbitCamera gOrbitCamera;
