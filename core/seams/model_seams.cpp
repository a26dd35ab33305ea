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

CDeformableModelInstance::CDeformableModelInstance() {
    resetPartStatus();
    resetPartTextures();
}

void CDeformableModelInstance::setModelName(const char* name) {
    std::snprintf(modelName, sizeof modelName, "%s", name);
}

void CDeformableModelInstance::resetPartStatus() {
    for (int& v : partStatus)
        v = 1;
}

void CDeformableModelInstance::resetPartTextures() {
    for (int& v : partTextures)
        v = 0;
}

void CBox::load(CInStream*) {}
void CBox::save(COutStream*) {}
