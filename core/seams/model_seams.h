// Stand-ins for the model classes the actor property format reads and writes (the key-framed model
// instance, simulated box, cloth list) until those land: names and flags only, no models. The deformable
// model instance and its motion state are the real ones.
#pragma once

#include "core/model/deformable_instance.h"

class CInStream;
class COutStream;

class CKeyFramedModelInstance {
  public:
    char modelName[64] = "";
    int partVisible[kModelPartCount];

    CKeyFramedModelInstance();
    // Stores the name (cut at the field), forgets any bound model and shows all parts.
    void setModelName(const char* name);
    const char* getModelName() const { return modelName; }
};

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
