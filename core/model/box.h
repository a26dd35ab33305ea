// CBox, the small rigid-body simulation behind thrown, dropped and tipped things: an oriented body with
// mass, diagonal inertia and up to 8 contact points, stepped against the floor under it and the world
// grid, put to sleep at rest, and kept in an owner's property text through its state block.
#pragma once

#include "core/math/matrix.h"
#include "core/math/vector.h"

#include <cstdint>

class CInStream;
class COutStream;

constexpr int kMaxScrapePoints = 8;
constexpr float kBoxMaxSpin = 25.132742f; // 8 pi radians per second
constexpr float kBoxNoFloor = -9999.0f;

struct SScrape {
    CVector local;     // box space
    CVector world;     // after the step
    CVector prevWorld; // before the step
    float fraction;    // where along its motion the point hit
    CVector normal;    // surface normal at the hit
};

class CBox {
  public:
    CVector position{0, 0, 0};
    CVector angles{0, 0, 0};
    CMatrix orientation{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    CVector velocity{0, 0, 0};
    CVector localVelocity{0, 0, 0};
    CVector localAcceleration{0, 0, 0};
    CVector force{0, 0, 0};
    CVector angularVelocity{0, 0, 0};
    CVector angularAcceleration{0, 0, 0};
    CVector torque{0, 0, 0};
    float mass = 0;
    float inertia[3] = {};
    CVector size{0, 0, 0};
    int32_t scrapeCount = 0;
    SScrape scrapes[kMaxScrapePoints] = {};
    int32_t active = 0;
    float floorY = 0;

    // Corner contact points of the size; then place.
    void setup(const CVector& position, const CVector& angles, const CVector& size, float weight);
    // count (at most 8) contact points in box space; then place.
    void setupN(const CVector& position, const CVector& angles, int count, const CVector* points,
                float weight);
    // Position, orientation, mass and inertia; all motion zeroed; awake.
    void place(const CVector& position, const CVector& angles, float weight);
    void setVelocities(const CVector* linear, const CVector* angular);
    // Steps of at most 0.0125 s, halving dt as often as needed.
    void simulate(float dt);
    void step(float dt);
    // The state block, each line after the prefix.
    void save(COutStream* stream, const char* prefix = "");
    // Reads a state block; 0 when a line does not read (the box is then as before or set up half-way).
    int load(CInStream* stream);
    // Whether the state can be simulated: a mass above 0 and every position, angle, size and speed finite
    // (a state read from a file may hold none of these; simulating it gives NaN places).
    bool isSimulable() const;
};
