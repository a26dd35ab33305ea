// Seams of the set's lighting into point lights and mirrors, which are built with their own subsystems.
// Each stand-in notes itself once with a "[seam]" line.
#pragma once

#include "core/math/matrix.h"
#include "core/math/vector.h"

#include <cstdint>

struct SPointLight;
struct SMirror;
struct SPolyRecord;

// SPointLight::getIntensity: 16.16 intensity at a point (1/256 units), normal 16.16 or none. Stand-in:
// intensity x (1 - d^2 / r^2) inside the radius, no normal test.
int32_t seamPointLightIntensity(const SPointLight* light, const int32_t point[3], const int32_t* normal);
// SPointLight::touchesBox: the light's sphere against an object box (the object's frame).
bool seamPointLightTouchesBox(const SPointLight* light, const CVector& origin, const CMatrix& orientation,
                              const CVector& boxMin, const CVector& boxMax);
// SMirror::reflectPoint / reflectNormal for a visible mirror; false when the mirror is not visible (the
// stand-in's answer for every mirror).
bool seamMirrorReflect(SMirror* mirror, int32_t point[3], int32_t* normal);
// A flat polygon, a visibility test and indexed polygon lists through a mirror clipped to its planes.
// Stand-ins: straight through the renderer.
int seamMirrorFlatPoly(SMirror* mirror, const SPolyRecord* poly);
bool seamMirrorPolygonVisible(SMirror* mirror, const SPolyRecord* poly);
void seamMirrorPolygonList(SMirror* mirror, const uint16_t* lists, int count, int stride, int32_t mode);
