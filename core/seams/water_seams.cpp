#include "core/seams/water_seams.h"

float waterLevel() {
    return 0.0f;
}
