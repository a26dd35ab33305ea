// Seam: the set's polygon visibility test against the depth buffer and its vertex batch transform
// are built with the set lighting services. Until then every polygon counts as visible.
#pragma once

#include <cstdint>

// True when the polygon of vertex-table slots would show in front of the current depth buffer.
bool setIsPolygonVisible(int count, const int* slots);
// Rotates points (1/256 units, object space) into the vertex-table slots first..first+count-1.
// Stand-in: the fixed-point object-point transform.
void setRotateVertices(int count, const int32_t (*points)[3], int first);
