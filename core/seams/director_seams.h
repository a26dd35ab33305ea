// The virtual director's calls into the set camera: showing a camera (the real setCameraView), and two
// seams not built yet: drawing a camera's static view into a depth thumbnail, and counting the hero box's
// pixels in front of a thumbnail. Each seam notes itself once with a "[seam]" line.
#pragma once

class CVantorActor;
class CVantorSet;
class CZThumb;

// CVantorSet::setCameraView (the real camera change).
void seamSetCameraView(CVantorSet* set, int camera);
// The static geometry drawn into the thumbnail's depth (distance 9999.9, no PVS); the stand-in leaves it.
void seamRenderZThumb(CZThumb* thumb, int camera);
// The pixels of the hero's box in front of the camera's thumbnail times the corner factor; the stand-in
// sees none.
float seamThumbPixelScore(CVantorSet* set, int camera, CVantorActor* hero);
