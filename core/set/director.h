// The virtual director's state beside the set and the calls it makes into the set camera and renderer
// (defaults: the camera's and renderer's own; tests swap in fakes). The director itself is
// CVantorSet::chooseCamera.
#pragma once

#include "core/set/set_records.h"

#include <cstdint>

class CVantorActor;
class CVantorSet;
class CZThumb;
struct SSetBox;

struct SDirectorState {
    int32_t scan = 0;                  // the next camera to score
    float scores[kMaxSetCameras] = {}; // from the current pass
    int32_t lastGroup = -1;            // the hero's group at the last step
    int32_t heroOutside = 0;           // the hero lies in no director box
};
extern SDirectorState gDirector;

struct SDirectorServices {
    void (*setCameraView)(CVantorSet* set, int camera);
    void (*renderZThumb)(CZThumb* thumb, int camera);
    float (*pixelScore)(CVantorSet* set, int camera, CVantorActor* hero);
};
extern SDirectorServices gDirectorServices;
const SDirectorServices& defaultDirectorServices();

// Two oriented boxes overlap when a corner of either lies in the other or one of either's 12 edges
// crosses the other.
bool directorBoxesOverlap(const SSetBox& a, const SSetBox& b);
// A camera's score for the hero at radius r: 0 when disabled, beyond 200 units or outside its view box,
// else the thumbnail's pixel score.
float scoreCamera(CVantorSet* set, int camera, CVantorActor* hero, float radius);
// The director's debug overlay: the cameras by their last scores, highest first, each as a grey image of
// its thumbnail with its name above and its score below (at most 9; rows continue 88 lines lower, at
// most twice).
void drawDirectorOverlay(CVantorSet* set);
