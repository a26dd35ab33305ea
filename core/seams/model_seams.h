// Stand-ins for the model classes the actor property format reads and writes (model instances,
// simulated box, cloth list) until models and animation land: names and flags only, no models. The
// deformable instance's motion state is the real motion controller's.
#pragma once

#include "core/model/motion_controller.h"

class CInStream;
class COutStream;

constexpr int kModelPartCount = 30;

class CKeyFramedModelInstance {
  public:
    char modelName[64] = "";
    int partVisible[kModelPartCount];

    CKeyFramedModelInstance();
    // Stores the name (cut at the field), forgets any bound model and shows all parts.
    void setModelName(const char* name);
    const char* getModelName() const { return modelName; }
};

class CDeformableModelInstance : public CMotionController {
  public:
    char modelName[64] = "";
    int partStatus[kModelPartCount];
    int partTextures[kModelPartCount];

    CDeformableModelInstance();
    void setModelName(const char* name);
    const char* getModelName() const { return modelName; }
    void resetPartStatus();   // every part present
    void resetPartTextures(); // every part texture 0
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
