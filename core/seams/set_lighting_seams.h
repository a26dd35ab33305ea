// Seams of the set's lighting into mirrors, which are built with their own subsystem.
// Each stand-in notes itself once with a "[seam]" line.
#pragma once

#include "core/math/matrix.h"
#include "core/math/vector.h"

#include <cstdint>

struct SMirror;
struct SPolyRecord;

// SMirror::reflectPoint / reflectNormal for a visible mirror; false when the mirror is not visible (the
// stand-in's answer for every mirror).
bool seamMirrorReflect(SMirror* mirror, int32_t point[3], int32_t* normal);
// A flat polygon, a visibility test and indexed polygon lists through a mirror clipped to its planes.
// Stand-ins: straight through the renderer.
int seamMirrorFlatPoly(SMirror* mirror, const SPolyRecord* poly);
bool seamMirrorPolygonVisible(SMirror* mirror, const SPolyRecord* poly);
void seamMirrorPolygonList(SMirror* mirror, const uint16_t* lists, int count, int stride, int32_t mode);
