// SPointLight, a short-lived sphere of light without shadows (muzzle flashes, explosions, torches) that
// its user fills and hands to the set for one frame, and the lens-flare textures of the spot lights' glare.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

struct SPointLight {
    int32_t x = 0, y = 0, z = 0;     // 1/256 world units
    int32_t fixedRadius = 0;         // radius x 256
    int64_t radiusSquared = 0x10000; // 16.16 radius^2 (1/256 units squared), never below 0x10000
    int32_t intensityStep = 0;       // intensity byte x 65536 / (radiusSquared >> 16)
    float radiusSquaredFloat = 0.0f;
    uint8_t intensityByte = 0; // 0..255, set before setRadius
    int32_t kind = 0;          // 0 plain; the backdrop lighting caches shadowed variants by kind
    CVector position{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    float inverseRadius = 0.0f;
    float inverseRadiusSquared = 0.0f;
    int32_t intensity = 0x10000; // 16.16

    void setPosition(const CVector& p);
    // Stores the radius and what derives from it. A radius not above 0 lights nothing.
    void setRadius(float r);
    // The 16.16 intensity at a point (1/256 units), with a 16.16 surface normal facing the light, or none.
    int32_t getIntensity(const int32_t point[3], const int32_t* normal = nullptr) const;
    // Whether the sphere can reach an object's box (object position, its rotation, box corners in its frame).
    bool touchesBox(const CVector& objectPosition, const CMatrix& objectMatrix, const CVector& boxMin,
                    const CVector& boxMax) const;
    // The sphere's spans on the camera's light grid (core/light/light_volume.cpp).
    void rasterizeVolume();
    void drawSphere();
};

// Keeps "HEADLITE.RAW" and the nine lens-flare textures in the texture cache.
void precacheFlareTextures();
// The lens-flare element textures, in table order.
constexpr int kFlareElements = 9;
extern const char* const kFlareTextureNames[kFlareElements];
