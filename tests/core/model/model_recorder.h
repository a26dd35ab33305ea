// Records the set's model drawing services (texture selections, face lists, vertex batches) for the
// model tests, restoring the real services when it goes.
#pragma once

#include "core/seams/set_model_seams.h"

#include <string>
#include <vector>

struct SModelCall {
    std::string what; // "texture <name>", "faces <count>", "rotate <count>", "light <count> <normals>"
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

  private:
    SSetModelServices saved_;
};
