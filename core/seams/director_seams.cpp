/*
 * Forwards a camera change to the given set, which must not be null.
 */
#include "core/seams/director_seams.h"

#include "core/set/set.h"

void seamSetCameraView(CVantorSet* set, int camera) {
    set->setCameraView(camera);
}
