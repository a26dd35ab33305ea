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
