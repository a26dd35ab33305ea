/*
 * Checks a path of keys: reading it from text, sampling position and rotation at a time t,
 * refusing bad counts, and loading by name from the data folder. The whole part of t picks a key
 * and the fraction is the way to the next one. Most samples are compared with values worked out by
 * hand, the slerp with Eigen's. Reading into a course that already holds keys replaces them, which
 * lets one object serve as looping and then as open.
 */
#include "core/course/course.h"
#include "support/stream/stream.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/course_writer.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/temp_tree.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Turned about y by the angle.
CQuaternion aboutY(float angle) {
    return {std::cos(angle / 2), 0, std::sin(angle / 2), 0};
}

// Each corner is a quarter turn on from the last. From key 3 back to key 0 the quaternions' dot is
// cos(3/4 pi), below zero, so the looping case also checks that the short way round is taken.
std::vector<SCourseKey> square() {
    return {{{0, 0, 0}, aboutY(0)},
            {{4, 0, 0}, aboutY(kPi / 2)},
            {{4, 0, 4}, aboutY(kPi)},
            {{0, 0, 4}, aboutY(1.5f * kPi)}};
}

bool readCourse(CCourse& course, const std::string& text, std::string* error) {
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    return course.read(&in, "test.pth", error);
}

// The same rotation (q and -q are one).
void expectRotation(const CQuaternion& q, const CQuaternion& expected) {
    const float dot = q.w * expected.w + q.x * expected.x + q.y * expected.y + q.z * expected.z;
    // The dot of unit quaternions is the cosine of half the angle between them, so 1e-5 lets
    // through about 0.009 rad.
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << q.w << " " << q.x << " " << q.y << " " << q.z;
}

TEST(Course, SamplesLoopingAndOpenCourses) {
    CCourse course;
    std::string error;
    ASSERT_TRUE(readCourse(course, writeCourseFile(square(), 1), &error)) << error;
    ASSERT_EQ(course.keyCount, 4);
    CVector p;
    CQuaternion q;
    struct SCase {
        float t;
        CVector position;
        float angle;
    };
    auto expectSamples = [&](const std::vector<SCase>& cases) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.t);
            course.sample(c.t, &p, &q);
            EXPECT_NEAR(p.x, c.position.x, 1e-5f);
            EXPECT_NEAR(p.z, c.position.z, 1e-5f);
            expectRotation(q, aboutY(c.angle));
        }
    };
    // A looping course wraps t by its 4 keys: 4.5 becomes 0.5 and -0.5 becomes 3.5. In float,
    // -1e-8 + 4 rounds to 4 itself, one past the last key.
    expectSamples({
        {4.5f, {2, 0, 0}, kPi / 4},      // halfway between keys 0 and 1, one lap on
        {-0.5f, {0, 0, 2}, 1.75f * kPi}, // halfway between keys 3 and 0
        {1.0005f, {4, 0, 0}, kPi / 2},   // a fraction of 0.001 or less: key 1 exactly
        {-1e-8f, {0, 0, 0}, 0},          // wraps onto the count itself: still key 0's place
        {2.25f, {3, 0, 4}, 1.125f * kPi},
    });
    // Compared exactly, because the turn left over from a fraction of 0.0005 (under 0.001 rad) is
    // too small for expectRotation to notice.
    course.sample(1.0005f, &p, &q);
    EXPECT_EQ(p, CVector(4, 0, 0));
    EXPECT_EQ(q.w, course.keys[1].rotation.w);

    ASSERT_TRUE(readCourse(course, writeCourseFile(square(), 0), &error));
    // An open course holds its ends: 10 and 3 both give the last key, -2 and 0 the first.
    expectSamples({{10, {0, 0, 4}, 1.5f * kPi},
                   {3, {0, 0, 4}, 1.5f * kPi},
                   {0, {0, 0, 0}, 0},
                   {-2, {0, 0, 0}, 0},
                   {0.5f, {2, 0, 0}, kPi / 4}});
    CVector angles;
    course.getFrame(1.0f, &p, &angles);
    EXPECT_NEAR(angles.y, kPi / 2, 1e-5f);
    // Times that are not numbers or huge stay on a key.
    ASSERT_TRUE(readCourse(course, writeCourseFile(square(), 1), &error));
    // 1e30 is far outside the range of int, where converting a float is undefined, so such times
    // need handling before a key is picked.
    for (float t : {NAN, INFINITY, 1e30f, -1e30f}) {
        course.sample(t, &p, &q);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(q.w)) << t;
    }
}

TEST(Course, SlerpAgreesWithEigen) {
    const std::vector<SCourseKey> keys = {{{0, 0, 0}, {0.8f, 0.2f, 0.4f, 0.4f}},
                                          {{1, 1, 1}, {0.1f, -0.7f, 0.1f, 0.7f}}};
    std::vector<SCourseKey> unit = keys;
    // The squares already add up to 1 (0.64 + 0.04 + 0.16 + 0.16 for the first key), so this only
    // takes out float rounding.
    for (SCourseKey& k : unit) {
        const float n = std::sqrt(k.rotation.w * k.rotation.w + k.rotation.x * k.rotation.x +
                                  k.rotation.y * k.rotation.y + k.rotation.z * k.rotation.z);
        k.rotation = {k.rotation.w / n, k.rotation.x / n, k.rotation.y / n, k.rotation.z / n};
    }
    CCourse course;
    std::string error;
    ASSERT_TRUE(readCourse(course, writeCourseFile(unit, 0), &error));
    const Eigen::Quaternionf a(unit[0].rotation.w, unit[0].rotation.x, unit[0].rotation.y,
                               unit[0].rotation.z);
    const Eigen::Quaternionf b(unit[1].rotation.w, unit[1].rotation.x, unit[1].rotation.y,
                               unit[1].rotation.z);
    for (float f : {0.1f, 0.25f, 0.5f, 0.9f}) {
        CVector p;
        CQuaternion q;
        course.sample(f, &p, &q);
        const Eigen::Quaternionf e = a.slerp(f, b);
        expectRotation(q, {e.w(), e.x(), e.y(), e.z()});
        EXPECT_NEAR(p.y, f, 1e-6f);
    }
}

TEST(Course, RefusesCountsAndKeepsBadKeysAtRest) {
    CCourse course;
    std::string error;
    struct SCase {
        int count;
        const char* message;
    } refused[] = {{0, "CCourse::load - test.pth: 0 keys"},
                   {-3, "CCourse::load - test.pth: -3 keys"},
                   {100000, "CCourse::load - test.pth: 100000 keys"}};
    for (const SCase& c : refused) {
        // The third argument replaces the count in the text, while the square's four keys stay the
        // same.
        EXPECT_FALSE(readCourse(course, writeCourseFile(square(), 1, c.count), &error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(course.keyCount, 0);
    }
    gConsole->clear();
    std::string text = writeCourseFile(square(), 1);
    // Spoils key 1's position only. The read still succeeds: that key falls back to the origin
    // with no turn, and key 2 is read in step.
    text.replace(text.find("4,0,0,"), 6, "four,0,0,");
    ASSERT_TRUE(readCourse(course, text, &error));
    EXPECT_EQ(course.keys[1].position, CVector(0, 0, 0));
    EXPECT_EQ(course.keys[1].rotation.w, 1.0f);
    EXPECT_EQ(course.keys[2].position, CVector(4, 0, 4));
    EXPECT_TRUE(consoleShows("test.pth line 7: unexpected text"));
}

TEST(Course, LoadsFromDataAndReloads) {
    CTempTree tree;
    tree.write("data/bat.pth", writeCourseFile(square(), 1));
    std::vector<SCourseKey> two = square();
    two.resize(2);
    tree.write("data/Flap.PTH", writeCourseFile(two, 0));
    CCourse course;
    course.load("bat.pth");
    EXPECT_EQ(course.keyCount, 4);
    course.load("flap.pth"); // the first keys are freed
    EXPECT_EQ(course.keyCount, 2);
    EXPECT_EQ(course.loop, 0);
    // Turns the fatal error into an exception, so its text can be checked and the test run goes
    // on.
    ScopedFatalThrow fatal;
    try {
        course.load("none.pth");
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "CCourse::load - can't open data\\none.pth");
    }
}

} // namespace
