/*
 * Looks up key-framed models by name in one shared table and binds actors' instances to its slots.
 * An instance gets a name, then preCache() stores the slot pointer and its generation, and drawing
 * goes through getModelPtr(), which compares the two generations. Flushing frees each slot and so
 * changes its generation, which exposes pointers bound earlier.
 */
#include "core/model/keyframed_manager.h"

#include "core/base/fatal.h"

#include <cstdio>
#include <strings.h>

CKeyFramedModel gKeyFrameModelManager[kKeyFramedModelSlots];
int32_t gKeyFrameModelCount = 0;

CKeyFramedModel* loadKeyFramedModel(const char* name) {
    for (int i = 0; i < gKeyFrameModelCount; ++i)
        if (strcasecmp(gKeyFrameModelManager[i].name, name) == 0) return &gKeyFrameModelManager[i];
    if (gKeyFrameModelCount >= kKeyFramedModelSlots)
        FATAL("Can't load %s because keyFrame model manager is full.  (Size is %d)", name,
              kKeyFramedModelSlots);
    CKeyFramedModel& model = gKeyFrameModelManager[gKeyFrameModelCount];
    model.load(name);
    model.preloadTextures();
    // The count grows after the load, so the search above covers slots 0 to count - 1, each
    // already filled.
    ++gKeyFrameModelCount;
    return &model;
}

void flushKeyFramedModels() {
    for (CKeyFramedModel& model : gKeyFrameModelManager) {
        model.free();
        model.name[0] = '\0';
    }
    gKeyFrameModelCount = 0;
}

CKeyFramedModelInstance::CKeyFramedModelInstance() {
    showAllParts();
}

void CKeyFramedModelInstance::setModelName(const char* name) {
    std::snprintf(modelName, sizeof modelName, "%s", name);
    modelPtr = nullptr;
    showAllParts();
}

void CKeyFramedModelInstance::preCache() {
    modelPtr = loadKeyFramedModel(modelName);
    // Taken after the load, because loading itself raises the generation.
    modelGeneration = modelPtr->generation;
}

CKeyFramedModel* CKeyFramedModelInstance::getModelPtr() const {
    if (!modelPtr || modelPtr->generation != modelGeneration)
        FATAL(
            "Tried to do something with model %s, but modelPtr not set.  (CKeyFramedModelInstance::preCache "
            "not called.",
            modelName);
    return modelPtr;
}

void CKeyFramedModelInstance::showAllParts() {
    for (int32_t& flag : partFlags)
        flag = 1;
}

void CKeyFramedModelInstance::draw(float frame, int32_t renderMode) {
    getModelPtr()->draw(saturateToInt(frame), partFlags, renderMode);
}
