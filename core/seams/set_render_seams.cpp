#include "core/seams/set_render_seams.h"

CVantorCamera gSetViewCamera;
