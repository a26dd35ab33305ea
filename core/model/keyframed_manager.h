// The key-framed model manager (256 shared models, loaded once by name) and the per-actor instance that
// names a model, binds it through the manager and shows or hides its parts.
#pragma once

#include "core/model/keyframed_model.h"

constexpr int kKeyFramedModelSlots = 256;

extern CKeyFramedModel gKeyFrameModelManager[kKeyFramedModelSlots];
extern int32_t gKeyFrameModelCount;

// The loaded model of that name (compared without regard to case), or the file loaded into the next slot
// with its textures selected once. A full manager is fatal.
CKeyFramedModel* loadKeyFramedModel(const char* name);
// Frees every slot; instances bound before must bind again (preCache).
void flushKeyFramedModels();

class CKeyFramedModelInstance {
  public:
    int32_t partFlags[kMaxKeyFramedParts];
    char modelName[kKeyFramedNameSize] = "";
    CKeyFramedModel* modelPtr = nullptr;

    CKeyFramedModelInstance();
    // Stores the name (at most 255 characters), unbinds and shows all parts.
    void setModelName(const char* name);
    const char* getModelName() const { return modelName; }
    void preCache();
    // The bound model; fatal when none is bound or the slot was flushed since binding.
    CKeyFramedModel* getModelPtr() const;
    void showAllParts();
    // Draws the bound model at the frame (truncated toward zero) with the part flags.
    void draw(float frame, int32_t renderMode);

  private:
    uint32_t modelGeneration = 0;
};
