// Stand-ins for the mini-3D layer until it exists.
#include "core/seams/mini3d_seam.h"

int seamFontAcceleratedDisplay() {
    return 0;
}
void seamMini3DLockFrame() {}
void seamMini3DUnlockFrame() {}
float seamMini3DOpacity() {
    return 1.0f;
}
void seamMini3DDrawFontQuads(const void*, int, const unsigned short*, int) {}
