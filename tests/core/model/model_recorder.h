// Records the set's model services (texture selections, face and triangle lists, vertex batches, colour
// runs) for the model tests through the set's and the renderer's test hooks; the services still do their
// work. The hooks are taken off when the recorder goes.
#pragma once

#include "engine/2d/display_list.h"

#include <string>
#include <vector>

struct SModelCall {
    std::string what; // "texture <name>", "faces <count>", "rotate <count>", "light <count>x<kind>[ n]"
    const SFaceRecord* faces = nullptr;
    int planeCulling = 0, cullMode = 0; // the renderer's at a face-list call
};

class CModelRecorder {
  public:
    CModelRecorder();
    ~CModelRecorder();
    CModelRecorder(const CModelRecorder&) = delete;
    CModelRecorder& operator=(const CModelRecorder&) = delete;

    static std::vector<SModelCall>& calls();
    // The calls' texts joined by "; ".
    static std::string text();
    // Only the texture and face-list calls.
    static std::string drawText();
};
