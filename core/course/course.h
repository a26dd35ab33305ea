// Courses: pre-recorded paths of key frames (a position and a rotation each) read from a text file in
// "data" and sampled at a fractional key time, positions blended linearly and rotations by slerp.
#pragma once

#include "core/math/quaternion.h"
#include "core/math/vector.h"

#include <cstdint>
#include <string>

class CInStream;

struct SCourseKey {
    CVector position;
    CQuaternion rotation; // w, x, y, z
};

class CCourse {
  public:
    int32_t keyCount = 0;
    SCourseKey* keys = nullptr;
    int32_t loop = 1; // time wraps around the course

    CCourse() = default;
    ~CCourse();
    CCourse(const CCourse&) = delete;
    CCourse& operator=(const CCourse&) = delete;

    void freeKeys();
    // Frees the old keys and makes `count` keys at position 0 with the identity rotation.
    void allocMemory(int count);
    // Reads data\<name>; an unopenable or refused file is fatal.
    void load(const char* name);
    // The checked core: false with the problem in *error (the course then has no keys). A key count below 1
    // or more than the text can hold is refused; a key line that does not read keeps position 0 and the
    // identity rotation, with a console line.
    bool read(CInStream* in, const char* name, std::string* error);
    // Time is counted in keys: key i at time i. With no keys both outputs are left as they are.
    void sample(float t, CVector* position, CQuaternion* rotation) const;
    void getFrame(float t, CVector* position, CVector* angles) const;
};
