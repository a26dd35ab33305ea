/*
 * Treats every polygon as visible and projects points one at a time, so points[i] lands in slot
 * first + i.
 */
#include "core/seams/set_seams.h"

#include "engine/fixed/fixed_view.h"

bool setIsPolygonVisible(int, const int*) {
    return true;
}

void setRotateVertices(int count, const int32_t (*points)[3], int first) {
    for (int i = 0; i < count; ++i)
        projectPointToVertex(first + i, points[i]);
}
