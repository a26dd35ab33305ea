#include "core/seams/model_seams.h"

#include <cstdio>

void CBox::load(CInStream*) {}
void CBox::save(COutStream*) {}
