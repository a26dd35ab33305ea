/*
 * Supplies the out-of-line vector work: length, fixed-point conversion, the angles of a direction,
 * angle wrapping and checksums.
 */
#include "core/math/vector.h"

#include "core/math/crc32.h"

#include <cmath>
#include <cstring>

const CVector gZeroVector(0.0f, 0.0f, 0.0f);

float CVector::length() const {
    long double sum = (long double)x * x + (long double)y * y + (long double)z * z;
    return (float)std::sqrt(sum);
}

void CVector::toFixed(int32_t out[3]) const {
    out[0] = (int32_t)std::lrint(x * 256.0);
    out[1] = (int32_t)std::lrint(y * 256.0);
    out[2] = (int32_t)std::lrint(z * 256.0);
}

float floatSqrt(const float* value) {
    return std::sqrt(*value);
}

CVector directionToAngles(const CVector& d) {
    constexpr double kHalfPi = 1.5707963267948966;
    // Kept apart so that a vertical direction has heading 0, and the zero vector gets pitch +pi/2
    // where atan2(0, 0) would give 0.
    if (d.x == 0.0f && d.z == 0.0f) return CVector(d.y > 0.0f ? -kHalfPi : kHalfPi, 0.0f, 0.0f);
    double heading = std::atan2((double)d.x, (double)d.z);
    // Positive pitch looks down, hence the minus: d = (0, 1, 1) gives -pi/4.
    double pitch = -std::atan2((double)d.y, std::sqrt((double)d.x * d.x + (double)d.z * d.z));
    return CVector((float)pitch, (float)heading, 0.0f);
}

float wrapAngle(float a) {
    constexpr float kPi = 3.1415927410125732f;
    constexpr double kInvTurn = 0.15915494309644432;
    constexpr double kTurn = 6.283185307;
    if (a < -kPi) {
        double n = std::floor(((double)a + kPi) * -kInvTurn);
        return (float)(a + (n + 1.0) * kTurn);
    }
    if (a > kPi) {
        // n + 1 whole turns bring a into range in one step: for a = 10, (10 - pi) / (2 pi) is
        // 1.09, so n is 1 and 10 - 2 * 6.2832 gives -2.566.
        double n = std::floor(((double)a - kPi) * kInvTurn);
        return (float)(a - (n + 1.0) * kTurn);
    }
    return a;
}

void crc32AddVector(uint32_t& crc, const CVector& v) {
    // Byte order of the stored value, least significant first, whatever the host.
    const float parts[3] = {v.x, v.y, v.z};
    uint8_t bytes[12];
    for (int i = 0; i < 3; ++i) {
        // The checksum sees the bit pattern, so 0.0 and -0.0 differ here although they compare
        // equal.
        uint32_t bits;
        std::memcpy(&bits, &parts[i], 4);
        for (int k = 0; k < 4; ++k)
            bytes[i * 4 + k] = (uint8_t)(bits >> (8 * k));
    }
    crc32AddBuffer(crc, bytes, 12);
}
