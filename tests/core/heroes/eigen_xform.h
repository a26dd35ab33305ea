// An engine transform as an Eigen rotation and translation, for the heroes' checks against independent
// compositions.
#pragma once

#include "core/math/xform.h"

#include <Eigen/Geometry>

inline void xformToEigen(const CXForm& xf, Eigen::Matrix3d* rotation, Eigen::Vector3d* translation) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            (*rotation)(r, c) = xf.r(r, c);
        (*translation)(r) = xf.m[r * 4 + 3];
    }
}
