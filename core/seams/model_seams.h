// Stand-ins for the model classes the actor property format reads and writes (the cloth list)
// until those land. The model instances and the box are the real ones.
#pragma once

#include "core/model/box.h"
#include "core/model/deformable_instance.h"
#include "core/model/keyframed_manager.h"

constexpr int kMaxCloths = 10;

class CClothList {
  public:
    int count = 0;
    char names[kMaxCloths][40] = {};
};
