// Stand-ins for accelerated font text and the renderer's text shade until they exist.
#include "core/seams/mini3d_seam.h"

int seamFontAcceleratedDisplay() {
    return 0;
}
