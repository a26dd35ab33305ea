#include "core/seams/model_seams.h"

#include <cstdio>

CKeyFramedModelInstance::CKeyFramedModelInstance() {
    for (int& v : partVisible)
        v = 1;
}

void CKeyFramedModelInstance::setModelName(const char* name) {
    std::snprintf(modelName, sizeof modelName, "%s", name);
    for (int& v : partVisible)
        v = 1;
}

void CBox::load(CInStream*) {}
void CBox::save(COutStream*) {}

void CBox::setup(const CVector& at, const CVector& angles, const CVector& extent, float weight) {
    position = at, orient = angles, size = extent, mass = weight;
    rotation.fromEulerAngles(angles);
    worldMotion = bodyMotion = CVector(0, 0, 0);
    active = 1;
}

void CBox::simulate(float) {}
