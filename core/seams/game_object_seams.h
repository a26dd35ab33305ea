// Seams of the game object: the set's virtual director and camera views, and the
// shadow-map light behind the flashlight, none built yet. Each call prints a "[seam]" trace line; the
// issues that build the set scene, the director and the renderer's lights replace them.
//
// Still missing:
//   the virtual director (CVantorSet::chooseCamera) with the script's focus actor
//   re-applying the current camera view (CVantorSet's refresh through setCameraView)
//   the shadow-map light CVantorLight (the set records' stand-in in set_render_seams.h)
#pragma once

#include "core/seams/set_render_seams.h"

// The director's choice for the script's focus actor in the given mode; 1 when it switched cameras.
// Stand-in: traces and keeps the camera (0).
int seamChooseCameraForFocus(int mode);
// Shows the current camera view again (its backdrop), not counted as a camera change.
void seamRefreshCameraView();
