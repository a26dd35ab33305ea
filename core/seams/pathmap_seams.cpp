#include "core/seams/pathmap_seams.h"

void pathMapCentre(CPathMap*, const CVector&, int) {}
