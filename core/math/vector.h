// CVector, the float 3-vector of every subsystem, with angle wrapping, direction-to-angles and the
// vector's CRC-32. Euler angles travel in a CVector too: x pitch, y heading, z bank (radians).
#pragma once

#include <cstdint>

class CVector {
  public:
    float x, y, z;

    // The default constructor leaves the components unset.
    CVector() = default;
    constexpr CVector(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    // Square root of the summed squares, summed and rooted in extended precision.
    float length() const;
    void clear() { x = y = z = 0.0f; }
    // Each component times 256, rounded to the nearest integer (the fixed-point layer's 1/256 units).
    void toFixed(int32_t out[3]) const;

    CVector operator+(const CVector& b) const { return {x + b.x, y + b.y, z + b.z}; }
    CVector operator-(const CVector& b) const { return {x - b.x, y - b.y, z - b.z}; }
    CVector operator-() const { return {-x, -y, -z}; }
    CVector operator*(float k) const { return {x * k, y * k, z * k}; }
    CVector& operator+=(const CVector& b) {
        x += b.x, y += b.y, z += b.z;
        return *this;
    }
    CVector& operator-=(const CVector& b) {
        x -= b.x, y -= b.y, z -= b.z;
        return *this;
    }
    bool operator==(const CVector&) const = default;
};

// (0, 0, 0), set before main and never written: the origin, no movement, no offset.
extern const CVector gZeroVector;

float floatSqrt(const float* value);

// Euler angles (pitch, heading, bank = 0) that turn the forward axis (0, 0, 1) onto d. A direction
// with no horizontal part looks straight up or down (the zero vector gives pitch +pi/2).
CVector directionToAngles(const CVector& d);

// The same direction expressed in [-pi, pi]; -pi and pi stay as they are. Any number of turns.
float wrapAngle(float a);

// Adds the 12 bytes of v (x, y, z, each least significant byte first) to the running CRC.
void crc32AddVector(uint32_t& crc, const CVector& v);
