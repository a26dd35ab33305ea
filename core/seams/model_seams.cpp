#include "core/seams/model_seams.h"

#include <cstdio>
