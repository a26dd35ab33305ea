// Stand-in for the shared maths (vectors, rotation matrices, boxes, angle wrap) until core/math lands;
// only what the actor base needs, to be replaced by the real headers.
#pragma once

#include <cmath>

struct CVector {
    float x, y, z;
    bool operator==(const CVector&) const = default;
};

inline float wrapAngle(float a) {
    const double pi = 3.1415927410125732;
    if (a < -pi)
        return static_cast<float>(a + (std::floor((a + pi) * -0.15915494309644432) + 1) * 6.283185307);
    if (a > pi) return static_cast<float>(a - (std::floor((a - pi) * 0.15915494309644432) + 1) * 6.283185307);
    return a;
}

struct CMatrix {
    float m[9];
    void fromEulerAngles(const CVector& angles) {
        float sx = std::sin(angles.x), cx = std::cos(angles.x);
        float sy = std::sin(angles.y), cy = std::cos(angles.y);
        float sz = std::sin(angles.z), cz = std::cos(angles.z);
        m[0] = sy * sx * sz + cy * cz, m[1] = sy * sx * cz - cy * sz, m[2] = sy * cx;
        m[3] = cx * sz, m[4] = cx * cz, m[5] = -sx;
        m[6] = cy * sx * sz - sy * cz, m[7] = cy * sx * cz + sy * sz, m[8] = cy * cx;
    }
    CVector transform(const CVector& v) const {
        return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                m[6] * v.x + m[7] * v.y + m[8] * v.z};
    }
    CVector transformTransposed(const CVector& v) const {
        return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                m[2] * v.x + m[5] * v.y + m[8] * v.z};
    }
};

struct CBoundingBox3D {
    CVector min, max;
};

#include "core/math/crc32.h"

#include <cstdint>

// Adds the 12 bytes of x, y and z, each least significant byte first.
inline void crc32AddVector(uint32_t& crc, const CVector& v) {
    crc32AddBuffer(crc, &v.x, 4);
    crc32AddBuffer(crc, &v.y, 4);
    crc32AddBuffer(crc, &v.z, 4);
}
