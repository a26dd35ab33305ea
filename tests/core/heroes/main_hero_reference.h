// An independent reference for the main heroes' placements: Eigen transforms from Euler angles (heading
// about Y, then pitch about X, then bank about Z), a CXForm read into Eigen and compared element by element.
#pragma once

#include "core/math/xform.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

namespace heroref {

constexpr double kPi = 3.14159265358979323846;
constexpr float kTolerance = 1e-5f;

inline Eigen::Matrix3d euler(double pitch, double heading, double bank) {
    using Eigen::AngleAxisd, Eigen::Vector3d;
    return (AngleAxisd(heading, Vector3d::UnitY()) * AngleAxisd(pitch, Vector3d::UnitX()) *
            AngleAxisd(bank, Vector3d::UnitZ()))
        .toRotationMatrix();
}

inline Eigen::Affine3d pose(const Eigen::Vector3d& at, const Eigen::Matrix3d& rotation) {
    Eigen::Affine3d a = Eigen::Affine3d::Identity();
    a.linear() = rotation;
    a.translation() = at;
    return a;
}

inline Eigen::Affine3d fromXForm(const CXForm& xf) {
    Eigen::Affine3d a = Eigen::Affine3d::Identity();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            a.linear()(i, j) = xf.r(i, j);
        a.translation()(i) = xf.t(i);
    }
    return a;
}

inline void expectXForm(const CXForm& actual, const Eigen::Affine3d& expected) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(actual.r(i, j), expected.linear()(i, j), kTolerance) << i << "," << j;
        EXPECT_NEAR(actual.t(i), expected.translation()(i), kTolerance) << i;
    }
}

} // namespace heroref
