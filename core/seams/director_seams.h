// Seam of the virtual director into the set camera, not built yet: showing a camera (setCameraView). It
// notes itself once with a "[seam]" line.
#pragma once

class CVantorSet;

// CVantorSet::setCameraView: the stand-in only moves the current camera, keeps the one left as the
// previous camera and starts the recently-left timer (0.5 s).
void seamSetCameraView(CVantorSet* set, int camera);
