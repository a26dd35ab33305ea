// Stand-ins for the model classes the actor property format reads and writes (the key-framed model
// instance, simulated box, cloth list) until those land: names and flags only, no models. The deformable
// model instance and its motion state are the real ones.
#pragma once

#include "core/math/matrix.h"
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
    // Stand-in rigid body: keeps the pose, size, weight and motion it is given; simulate does not move it.
    CVector position{0, 0, 0}, orient{0, 0, 0}, size{0, 0, 0};
    float mass = 0.0f;
    int active = 0;
    CVector worldMotion{0, 0, 0}, bodyMotion{0, 0, 0};
    CMatrix rotation{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    void setup(const CVector& at, const CVector& angles, const CVector& extent, float weight);
    void simulate(float dt);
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
