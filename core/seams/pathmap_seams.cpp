/*
 * Counts reset requests for path maps and ignores centring requests.
 */
#include "core/seams/pathmap_seams.h"

namespace {
int resets = 0;
}

void pathMapCentre(CPathMap*, const CVector&, int) {}

void resetAllPathMaps() {
    ++resets;
}

int pathMapResetCount() {
    return resets;
}
