// Seam: the renderer front end (its switches, object placement and face drawing) and the shadow-map
// lights are built with the 3D rendering work. Until then these stand-ins give fixed answers.
#pragma once

#include "engine/fixed/render_vertex.h"

#include <cstdint>

// The renderer's switches. Stand-ins: remembered, nothing else.
void rendererSetClipping(bool on);
void rendererSetPlaneCulling(bool on);
void rendererSetScreenSpaceCulling(bool on);

// The current object's origin in 1/256 units (set by the renderer's object placement). Stand-in: 0.
void rendererObjectOrigin(int32_t out[3]);

// A face plane: unit normal times 65536 and distance in 1/256 units.
struct SFacePlane {
    int32_t nx, ny, nz, d;
};
// True when the plane faces the eye. Stand-in: always (as with screen-space culling on).
bool facePlaneVisible(const SFacePlane& plane);

// Draws a polygon of vertex-table slots with the render mode. Stand-in: draws nothing.
void rendererTexturedPoly(int count, const int* slots, const SFacePlane& plane, int mode);

// The current shadow-map light's rectangle test: 1 lit, 0 not lit, -1 no current light.
// Stand-in: no current light.
int rendererLightRectLit(int left, int right, int top, int bottom);
