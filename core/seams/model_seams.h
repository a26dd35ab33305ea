// Stand-ins for the model classes the actor property format reads and writes (simulated box, cloth list)
// until those land. The deformable and key-framed model instances are the real ones.
#pragma once

#include "core/model/deformable_instance.h"
#include "core/model/keyframed_manager.h"

class CInStream;
class COutStream;

class CBox {
  public:
    // The box's own lines inside a "simBox" block. The stand-in has none.
    void load(CInStream* stream);
    void save(COutStream* stream);
};

constexpr int kMaxCloths = 10;

class CClothList {
  public:
    int count = 0;
    char names[kMaxCloths][40] = {};
};
