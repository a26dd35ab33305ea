/*
 * Key frames are read from text into an array the course owns, and a time counted in keys is
 * turned into a blend of two neighbouring keys. load opens the file and makes failure fatal, while
 * read does the parsing and reports problems to its caller. getFrame is sample with the rotation
 * turned into angles.
 */
#include "core/course/course.h"

#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/math/xform.h"
#include "core/set/set_text.h"
#include "support/stream/stream.h"

#include <cmath>
#include <new>

namespace {
// The shortest key line, "0,0,0, 0,0,0,0" and its newline.
constexpr int kShortestKeyLine = 15;

// Measures by seeking to the end and back. -1 means the stream could not tell, and read then skips
// its upper limit on the key count.
int bytesLeft(CInStream* in) {
    const int here = in->tell();
    if (here < 0 || !in->seek(0, 2)) return -1;
    const int end = in->tell();
    in->seek(here, 0);
    return end - here;
}
} // namespace

CCourse::~CCourse() {
    freeKeys();
}

void CCourse::freeKeys() {
    delete[] keys;
    keys = nullptr;
    keyCount = 0;
}

void CCourse::allocMemory(int count) {
    freeKeys();
    // The non-throwing form returns null on failure, which the check below needs.
    keys = new (std::nothrow) SCourseKey[static_cast<size_t>(count > 0 ? count : 0)];
    if (!keys) FATAL("CCourse::allocMemory - out of hunk!");
    for (int i = 0; i < count; ++i) {
        keys[i].position = CVector(0, 0, 0);
        quatSetIdentity(keys[i].rotation);
    }
    keyCount = count;
}

bool CCourse::read(CInStream* in, const char* name, std::string* error) {
    freeKeys();
    CSetText text(in, name);
    text.comment();
    int ignored = 0;
    // The first number is read only to get past it.
    text.ints(&ignored, 1);
    text.comment();
    int header[2] = {0, 1};
    if (!text.ints(header, 2)) {
        *error = std::string("CCourse::load - ") + name + ": no key count";
        return false;
    }
    text.comment();
    const int left = bytesLeft(in);
    // Checked before memory is allocated for the keys. The extra 1 allows a last line without a
    // newline: two shortest keys take 29 bytes, and 29 / 15 + 1 is 2.
    if (header[0] < 1 || (left >= 0 && header[0] > left / kShortestKeyLine + 1)) {
        *error = std::string("CCourse::load - ") + name + ": " + std::to_string(header[0]) + " keys";
        return false;
    }
    allocMemory(header[0]);
    loop = header[1];
    for (int i = 0; i < keyCount; ++i) {
        float v[7];
        if (!text.floats(v, 7)) continue; // the reader named the line
        keys[i].position = CVector(v[0], v[1], v[2]);
        keys[i].rotation = CQuaternion{v[3], v[4], v[5], v[6]};
    }
    return true;
}

void CCourse::load(const char* name) {
    CInStreamFile in;
    if (!in.openInDir("data", name)) FATAL("CCourse::load - can't open data\\%s", name);
    std::string error;
    if (!read(&in, name, &error)) FATAL("%s", error.c_str());
}

void CCourse::sample(float t, CVector* position, CQuaternion* rotation) const {
    if (keyCount < 1 || !keys) return;
    const float count = static_cast<float>(keyCount);
    if (!std::isfinite(t)) t = 0.0f;
    int i0, i1;
    float f;
    if (loop) {
        float wrapped;
        // With 4 keys, time -1 wraps to 3 and 9.5 wraps to 1.5.
        if (t < 0) {
            wrapped = t + count * std::floor(-t / count);
            if (wrapped < 0) wrapped += count;
        } else {
            wrapped = t - count * std::floor(t / count);
        }
        // Rounding can land on the count itself (or, for huge times, anywhere): keep the index on a key.
        if (!(wrapped >= 0.0f)) wrapped = 0.0f;
        i0 = wrapped < count ? static_cast<int>(wrapped) : keyCount - 1;
        if (i0 > keyCount - 1) i0 = keyCount - 1;
        f = wrapped - static_cast<float>(i0);
        if (f > 1.0f) f = 1.0f;
        // The last key blends back into the first: with 4 keys, time 3.5 mixes keys 3 and 0
        // equally.
        i1 = i0 + 1 >= keyCount ? 0 : i0 + 1;
    } else if (t <= 0.0f) {
        i0 = i1 = 0;
        f = 0.0f;
    } else if (t < count - 1.0f) {
        i0 = static_cast<int>(t);
        f = t - static_cast<float>(i0);
        i1 = i0 + 1;
    } else {
        i0 = i1 = keyCount - 1;
        f = 0.0f;
    }
    if (f > 0.001f) {
        *position = keys[i0].position * (1.0f - f) + keys[i1].position * f;
        *rotation = quatSlerp(keys[i0].rotation, keys[i1].rotation, f);
    } else {
        *position = keys[i0].position;
        *rotation = keys[i0].rotation;
    }
}

void CCourse::getFrame(float t, CVector* position, CVector* angles) const {
    CQuaternion rotation;
    // With no keys sample writes nothing, so the angles then come from this identity rotation.
    quatSetIdentity(rotation);
    sample(t, position, &rotation);
    *angles = xformToAngles(quatToXForm(rotation));
}
