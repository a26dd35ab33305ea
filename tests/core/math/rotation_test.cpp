// Rotations, transforms and quaternions: worked values, round trips, fatals, and a cross-check
// against an independent implementation (Eigen) over random cases.
#include "core/math/matrix.h"
#include "core/math/quaternion.h"
#include "core/math/xform.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr float kPi = 3.1415927410125732f;
constexpr float kHalfPi = 1.5707963267948966f;

void expectNear(const CVector& a, const CVector& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The reference rotation in double precision. With column vectors the rightmost factor acts first:
// bank about z, then pitch about x, then heading about y.
Eigen::Matrix3d eigenRotation(const CVector& angles) {
    using Eigen::AngleAxisd, Eigen::Vector3d;
    return (AngleAxisd(angles.y, Vector3d::UnitY()) * AngleAxisd(angles.x, Vector3d::UnitX()) *
            AngleAxisd(angles.z, Vector3d::UnitZ()))
        .toRotationMatrix();
}

// Eigen's constructor takes w first, although it stores the coefficients as x, y, z, w.
Eigen::Quaterniond toEigen(const CQuaternion& q) {
    return {q.w, q.x, q.y, q.z};
}

// Four normal draws scaled to length 1 are spread evenly over all rotations, so no direction is
// favoured.
CQuaternion unitQuat(std::mt19937& rng) {
    std::normal_distribution<float> n;
    CQuaternion q{n(rng), n(rng), n(rng), n(rng)};
    float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return {q.w / len, q.x / len, q.y / len, q.z / len};
}

// Angles with pitch strictly inside (-pi/2, pi/2), heading and bank in [-pi, pi].
CVector randomAngles(std::mt19937& rng) {
    // The limits stop short of pi (3.1416) and pi/2 (1.5708), so a round trip cannot come back as
    // the same turn with the other sign or fall into gimbal lock.
    std::uniform_real_distribution<float> turn(-3.1f, 3.1f), tilt(-1.5f, 1.5f);
    return CVector(tilt(rng), turn(rng), turn(rng));
}

// A sine and cosine outside [-1, 1] or not quite matching must still give a usable angle: (0.9,
// -2.0) counts as cosine -1 and yields pi. For (-0.5, -0.866), asin gives -0.5236, pi minus that
// is 3.6652, and taking off a full turn leaves -2.6180.
TEST(AngleFromSinCos, Branches) {
    struct Case {
        double s, c;
        float angle;
    } cases[] = {
        {0.7, -0.714, 2.3662f}, // asin branch, cosine negative
        {-0.8, 0.6, -0.9273f},  // acos branch, sine negative
        {0.0, 1.0, 0.0f},       {1.0, 0.0, kHalfPi}, {-1.0, 0.0, -kHalfPi},    {0.0, -1.0, kPi},
        {0.9, -2.0, kPi},       {-0.9, 2.0, 0.0f},   {-0.5, -0.866, -2.6180f}, // asin branch past -pi wraps
                                                                               // back into range
    };
    for (const Case& c : cases)
        EXPECT_NEAR(angleFromSinCos(c.s, c.c), c.angle, 1e-4f) << c.s << "," << c.c;
}

TEST(CMatrix, IdentityHeadingAndGimbal) {
    CMatrix m;
    m.fromEulerAngles(gZeroVector);
    // The nine values are stored row by row, so the diagonal is at 0, 4 and 8.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m.m[i], i % 4 == 0 ? 1.0f : 0.0f);
    expectNear(m.toEulerAngles(), gZeroVector, 0.0f);

    m.fromEulerAngles(CVector(0, kPi, 0));
    expectNear(m.transform(CVector(0, 0, 1)), CVector(0, 0, -1), 1e-6f);
    // A positive pitch looks down: forward gets y = -sin(0.3), about -0.296.
    m.fromEulerAngles(CVector(0.3f, 0.5f, 0));
    expectNear(m.transform(CVector(0, 0, 1)),
               CVector(std::sin(0.5f) * std::cos(0.3f), -std::sin(0.3f), std::cos(0.5f) * std::cos(0.3f)),
               1e-6f);

    // Pitch pi/2 (looking straight down): bank folds into heading.
    m.fromEulerAngles(CVector(kHalfPi, 0.9f, 0.2f));
    // Element 5 is row 1, column 2, which holds minus the sine of the pitch.
    EXPECT_FLOAT_EQ(m.m[5], -1.0f);
    CVector a = m.toEulerAngles();
    EXPECT_NEAR(a.x, kHalfPi, 1e-6f);
    EXPECT_EQ(a.z, 0.0f);
    // At this pitch heading and bank turn about the same line, so only their difference survives:
    // 0.9 - 0.2 = 0.7 comes back as heading, with bank 0.
    EXPECT_NEAR(a.y, 0.9f - 0.2f, 1e-5f);
}

TEST(CMatrix, RoundTripsAndAgreesWithEigen) {
    std::mt19937 rng(1);
    for (int i = 0; i < 3000; ++i) {
        const CVector angles = randomAngles(rng);
        CMatrix m;
        m.fromEulerAngles(angles);
        const Eigen::Matrix3d ref = eigenRotation(angles);
        for (int k = 0; k < 9; ++k)
            ASSERT_NEAR(m.m[k], ref(k / 3, k % 3), 2e-6) << i;
        // Heading and bank are read from entries scaled by the cosine of the pitch, only about
        // 0.07 at pitch 1.5. Rounding errors grow accordingly, hence the wider tolerance.
        expectNear(m.toEulerAngles(), angles, 2e-3f);

        const CVector v(0.3f, -1.2f, 2.0f);
        // The transpose undoes a pure rotation, which the loop below also asks of the general
        // inverse.
        expectNear(m.transformTransposed(m.transform(v)), v, 1e-5f);
        CMatrix inv = m;
        inv.invert();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(inv.m[r * 3 + c], m.m[c * 3 + r], 1e-5f);

        CMatrix other;
        other.fromEulerAngles(randomAngles(rng));
        // The second factor goes through toEulerAngles and back, so this tolerance also has to
        // absorb the error of the angle extraction. The order shows that multiply applies the
        // other matrix first.
        const Eigen::Matrix3d product = ref * eigenRotation(other.toEulerAngles());
        const CMatrix ab = m.multiply(other);
        for (int k = 0; k < 9; ++k)
            ASSERT_NEAR(ab.m[k], product(k / 3, k % 3), 1e-4);
    }
}

// EXPECT_EXIT runs the call in a child process and matches its error output, so the fatal exit
// does not end the test program. In the second matrix row 1 is twice row 0, which makes the
// determinant exactly 0 although no row is empty.
TEST(CMatrixDeath, SingularInverseIsFatal) {
    CMatrix zero{};
    EXPECT_EXIT(zero.invert(), ::testing::ExitedWithCode(1), "CMatrix::invert - Singular matrix");
    CMatrix flat = {{1, 2, 3, 2, 4, 6, 0, 1, 0}};
    EXPECT_EXIT(flat.invert(), ::testing::ExitedWithCode(1), "Singular matrix");
}

TEST(CXForm, CompositionInverseAndAngles) {
    std::mt19937 rng(2);
    for (int i = 0; i < 500; ++i) {
        CXForm a, b;
        xformFromAngles(a, CVector(1, 2, 3), randomAngles(rng));
        xformFromAngles(b, CVector(-4, 0.5f, 2), randomAngles(rng));
        const CVector p(0.7f, -0.2f, 1.9f);
        // multiplyXForm(a, b) applies a first and then b, the reverse of CMatrix::multiply, where
        // the argument acts first.
        expectNear(transformPoint(p, multiplyXForm(a, b)), transformPoint(transformPoint(p, a), b), 1e-5f);
        expectNear(transformPoint(transformPoint(p, a), inverse(a)), p, 1e-5f);
        EXPECT_NEAR(xformDeterminant(a), 1.0, 1e-5);

        const CVector angles = randomAngles(rng);
        CXForm view, scaled;
        xformFromAngles(scaled, gZeroVector, angles);
        expectNear(xformToAngles(scaled), angles, 2e-3f);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                scaled.r(r, c) *= 2.0f; // scaled rows give the same angles
        expectNear(xformToAngles(scaled), angles, 2e-3f);
        // The view transform is the inverse of the world transform built from the same position
        // and angles, yet viewXFormToAngles gives back the original angles and not those of the
        // inverse.
        viewXFormFromAngles(view, CVector(5, 6, 7), angles);
        expectNear(viewXFormToAngles(view), angles, 2e-3f);
        CXForm world;
        xformFromAngles(world, CVector(5, 6, 7), angles);
        expectNear(transformPoint(transformPoint(p, world), view), p, 1e-4f);
    }
}

// Each row moves the point (3, 1, 1). A mirror at x = 2 gives 2 * 2 - 3 = 1; the plane with normal
// (2, 0, 0) and distance 4 is that same plane, since 2x = 4. A quarter turn about y takes (x, y,
// z) to (z, y, -x).
TEST(CXForm, ConstructionTable) {
    const CVector p(3, 1, 1);
    struct Case {
        CXForm xf;
        CVector expected;
    } cases[] = {
        {xformMirrorX(2), {1, 1, 1}},
        {xformMirrorY(-1), {3, -3, 1}},
        {xformMirrorZ(0.5f), {3, 1, 0}},
        {xformMirrorPlane(CVector(2, 0, 0), 4), {1, 1, 1}}, // the plane x = 2, unnormalised normal
        {xformTranslation(CVector(1, 2, 3)), {4, 3, 4}},
        {xformUniformScale(2), {6, 2, 2}},
        {xformScale(CVector(1, 2, 3)), {3, 2, 3}},
        {xformFromRotationY(kHalfPi), {1, 1, -3}},
        {xformFromRotationX(kHalfPi), {3, -1, 1}},
        {xformFromRotationZ(kHalfPi), {-1, 3, 1}},
    };
    for (const Case& c : cases)
        expectNear(transformPoint(p, c.xf), c.expected, 1e-5f);

    CXForm xf;
    xformFromAngles(xf, CVector(1, 2, 3), CVector(0.1f, 0.2f, 0.3f));
    // Clearing happens on a copy because the checks below still need the translation in xf.
    CXForm rotOnly = xf;
    xformClearTranslation(rotOnly);
    expectNear(getXFormTranslation(rotOnly), gZeroVector, 0);
    xformSetRotationIdentity(xf);
    expectNear(transformPoint(gZeroVector, xf), CVector(1, 2, 3), 0);
    // xformRotate uses only the 3x3 part; with the translation added this would be (2, 2, 3).
    expectNear(xformRotate(xf, CVector(1, 0, 0)), CVector(1, 0, 0), 0);
    // The rotation is the identity by now, so the inverse translation is simply the negated one.
    expectNear(xformInverseTranslation(xf), CVector(-1, -2, -3), 1e-6f);
}

TEST(CXForm, MatrixMaintenance) {
    CXForm xf;
    xformFromAngles(xf, gZeroVector, CVector(0.4f, -1.0f, 2.0f));
    const CXForm clean = xf;
    EXPECT_LT(xformOrthogonalityError(xf), 1e-10);
    // Skew two rows and triple the third, so that both the angles between rows and their lengths
    // are off.
    xf.r(0, 1) += 0.05f;
    xf.r(2, 0) -= 0.03f;
    for (int c = 0; c < 3; ++c)
        xf.r(1, c) *= 3.0f;
    EXPECT_GT(xformOrthogonalityError(xf), 1e-4);
    CXForm kept = xf;
    xformOrthonormalize(xf, false);
    EXPECT_LT(xformOrthogonalityError(xf), 1e-10);
    EXPECT_NEAR(xformDeterminant(xf), 1.0, 1e-6);
    // The skew cannot be undone exactly: the repaired matrix may differ from the clean one by
    // about the 0.05 that was added.
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(xf.m[k], clean.m[k], 0.06f);
    // With true the rows become perpendicular but keep their lengths, so row 1 stays about 3 long
    // until xformNormalizeRows brings the determinant back to 1.
    xformOrthonormalize(kept, true);
    EXPECT_NEAR(
        std::sqrt(kept.r(1, 0) * kept.r(1, 0) + kept.r(1, 1) * kept.r(1, 1) + kept.r(1, 2) * kept.r(1, 2)),
        3.0f, 0.05f);
    xformNormalizeRows(kept);
    EXPECT_NEAR(xformDeterminant(kept), 1.0, 1e-6);
}

TEST(CXFormDeath, SingularInverseIsFatal) {
    CXForm flat;
    xformSetIdentity(flat);
    flat.r(2, 2) = 0.0f;
    // The expected text is a regular expression, so the parentheses must be escaped.
    EXPECT_EXIT(inverse(flat), ::testing::ExitedWithCode(1), "inverse\\(\\) - Singular matrix");
    EXPECT_EXIT(xformInvert(flat), ::testing::ExitedWithCode(1), "Singular matrix");
    // A zero normal defines no plane and ends in the same fatal error.
    EXPECT_EXIT(xformMirrorPlane(gZeroVector, 1.0f), ::testing::ExitedWithCode(1), "Singular matrix");
}

TEST(CQuaternion, WorkedCases) {
    CQuaternion id;
    quatSetIdentity(id);
    const CQuaternion neg = quatInverse(id);
    // The inverse of the identity comes out with w = -1. A quaternion and its negative are the
    // same rotation, so code comparing them must allow for either sign.
    EXPECT_EQ(neg.w, -1.0f);
    const CXForm same = quatToXForm(neg); // the same identity rotation
    // The transform has three rows of four with the translation last in each, which puts the
    // diagonal at 0, 5 and 10.
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(same.m[k], (k % 5 == 0) ? 1.0f : 0.0f, 1e-7f);

    const CQuaternion a = quatFromAngles(CVector(0.3f, 1.0f, -0.4f));
    const CQuaternion b = quatFromAngles(CVector(-0.2f, 2.0f, 0.1f));
    // Outside 0 to 1 slerp does not extrapolate: it returns the nearer end unchanged, so these
    // compare exactly.
    for (float t : {-0.2f, 0.0f})
        EXPECT_EQ(quatSlerp(a, b, t).w, a.w);
    for (float t : {1.0f, 1.5f})
        EXPECT_EQ(quatSlerp(a, b, t).x, b.x);
    // The negated a is the same rotation, so half way must still be a. Blending without first
    // aligning the signs would cancel to zero here.
    const CQuaternion back = quatSlerp(a, CQuaternion{-a.w, -a.x, -a.y, -a.z}, 0.5f);
    EXPECT_NEAR(back.w, a.w, 1e-6f);
    EXPECT_NEAR(back.y, a.y, 1e-6f);

    float angle;
    CVector axis;
    quatToAxisAngle(quatFromAxisAngle(1.2f, CVector(0, 0.6f, 0.8f)), &angle, &axis);
    EXPECT_NEAR(angle, 1.2f, 1e-5f);
    expectNear(axis, CVector(0, 0.6f, 0.8f), 1e-5f);
    // The identity has no axis; the result is angle 0 with a zero vector, so callers cannot count
    // on a unit axis. Either output pointer may be null.
    quatToAxisAngle(id, &angle, &axis);
    EXPECT_EQ(angle, 0.0f);
    expectNear(axis, gZeroVector, 0);
    quatToAxisAngle(id, nullptr, nullptr);

    // Single-axis quaternions match the single-axis transforms.
    struct Axis {
        CQuaternion q;
        CXForm xf;
    } axes[] = {{quatFromAngleX(0.7f), xformFromRotationX(0.7f)},
                {quatFromAngleY(0.7f), xformFromRotationY(0.7f)},
                {quatFromAngleZ(0.7f), xformFromRotationZ(0.7f)}};
    for (const Axis& c : axes) {
        const CXForm got = quatToXForm(c.q);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(got.r(r, col), c.xf.r(r, col), 1e-6f);
    }
}

TEST(CQuaternion, AgreesWithEigenAndRoundTrips) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 3000; ++i) {
        const CVector angles = randomAngles(rng);
        const CQuaternion q = quatFromAngles(angles);
        // xform -> quaternion -> xform, and the quaternion of the angles matches the matrix of them.
        CXForm xf;
        // The translation is there to show that quatFromXForm looks only at the rotation part.
        xformFromAngles(xf, CVector(1, 2, 3), angles);
        const CXForm fromQ = quatToXForm(q);
        const CXForm back = quatToXForm(quatFromXForm(xf));
        const Eigen::Matrix3d ref = eigenRotation(angles);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                ASSERT_NEAR(fromQ.r(r, c), ref(r, c), 2e-6);
                ASSERT_NEAR(back.r(r, c), ref(r, c), 2e-5);
            }
        expectNear(quatToAngles(q), angles, 2e-3f);
        const CQuaternion inv = quatFromAnglesInverse(angles);
        const CQuaternion none = quatMultiply(q, inv);
        // The product of a rotation and its inverse may be either form of the identity, w = 1 or w
        // = -1. For a unit quaternion |w| = 1 leaves nothing for x, y and z, so w alone is enough.
        ASSERT_NEAR(std::fabs(none.w), 1.0f, 1e-5f);

        // quatMultiply(a, b) applies a first: Eigen's b * a.
        const CQuaternion a = unitQuat(rng), b = unitQuat(rng);
        const CQuaternion p = quatMultiply(a, b);
        const Eigen::Quaterniond e = toEigen(b) * toEigen(a);
        ASSERT_NEAR(p.w, e.w(), 1e-5);
        ASSERT_NEAR(p.x, e.x(), 1e-5);
        ASSERT_NEAR(p.y, e.y(), 1e-5);
        ASSERT_NEAR(p.z, e.z(), 1e-5);
        CQuaternion inPlace = a;
        quatMultiplyInPlace(inPlace, b);
        ASSERT_EQ(inPlace.w, p.w);

        // Slerp against Eigen's (which also takes the shorter arc).
        const float t = unit(rng);
        const CQuaternion s = quatSlerp(a, b, t);
        const Eigen::Quaterniond es = toEigen(a).slerp(t, toEigen(b));
        // The two results may be the same rotation with opposite signs; a negative dot product
        // shows that, and flipping one side makes the components comparable.
        const double sign = (s.w * es.w() + s.x * es.x() + s.y * es.y() + s.z * es.z()) < 0 ? -1.0 : 1.0;
        ASSERT_NEAR(s.w, sign * es.w(), 2e-4);
        ASSERT_NEAR(s.x, sign * es.x(), 2e-4);
        ASSERT_NEAR(s.y, sign * es.y(), 2e-4);
        ASSERT_NEAR(s.z, sign * es.z(), 2e-4);
    }
}

// Both ends have the same angles at first, so the blend must leave the rotation alone while the
// translation goes half way, from (0, 0, 0) and (2, 4, -6) to (1, 2, -3).
TEST(InterpolateXForm, BlendsRotationAndTranslation) {
    CXForm a, b;
    xformFromAngles(a, CVector(0, 0, 0), CVector(0.2f, 0.5f, 0.1f));
    xformFromAngles(b, CVector(2, 4, -6), CVector(0.2f, 0.5f, 0.1f));
    const CXForm mid = interpolateXForm(a, b, 0.5f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(mid.r(r, c), a.r(r, c), 1e-5f);
    expectNear(getXFormTranslation(mid), CVector(1, 2, -3), 1e-6f);
    EXPECT_EQ(interpolateXForm(a, b, 0.0f).m[3], a.m[3]);
    // Element 3 is the x translation: t = 2 stops at b's value 2 and does not run on to 4.
    EXPECT_EQ(interpolateXForm(a, b, 2.0f).m[3], b.m[3]);

    // Now only the heading differs, 0.5 against 1.5, so half way is a heading of 1.0 with pitch
    // and bank unchanged. Averaging the matrix entries would not give a rotation.
    xformFromAngles(b, gZeroVector, CVector(0.2f, 1.5f, 0.1f));
    const CXForm half = interpolateXForm(a, b, 0.5f);
    const Eigen::Quaterniond ea(eigenRotation(xformToAngles(a))), eb(eigenRotation(xformToAngles(b)));
    const Eigen::Matrix3d ref = ea.slerp(0.5, eb).toRotationMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(half.r(r, c), ref(r, c), 1e-4);
}

} // namespace
