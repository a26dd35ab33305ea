// The virtual director's call into the set camera: showing a camera (the real setCameraView).
#pragma once

class CVantorSet;

// CVantorSet::setCameraView (the real camera change).
void seamSetCameraView(CVantorSet* set, int camera);
