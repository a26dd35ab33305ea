/*
 * Answers the fog calls with fog off and a zero factor.
 */
#include "core/seams/camera_seams.h"

bool cameraFogEnabled() {
    return false;
}
int cameraSetObjectFog(const CVector&, const CVector&) {
    return 0;
}
void cameraClearObjectFog() {}
