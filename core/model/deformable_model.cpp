// The deformable model manager. Models are not held yet: the flush has nothing to free.
#include "core/model/model_flush.h"

void flushDeformableModels() {}
