// Internals shared by the actor base's modules.
#pragma once

#include "core/math/vector.h"

// The segment s..s+d (actor space) against the vertical cylinder about the local y axis from bottom to top:
// the fraction of the first contact, 0 when s is inside (normal -d), 2.0 for none. `normal` gets the
// surface normal of the contact.
float intersectCylinderSegment(const CVector& s, const CVector& d, float bottom, float top, float radius,
                               CVector* normal);
