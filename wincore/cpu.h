// Processor identification: the MMX check of the start-up and the family the pixel-row copies read.
#pragma once

#include <cstdint>

extern int gHasMMX;
extern int gCpuFamily;

struct SCpuInfo {
    int family = 0, model = 0, stepping = 0;
    int cpuidAnswered = 0;
    int hasMMX = 0;
};

// Identifies the processor and sets gHasMMX and gCpuFamily.
void initCpuFeatures();
void disableMMX();
// 1 with the record filled; 0 for no record.
int getCpuInfo(SCpuInfo* info);

// The decoding of the identification answers (leaf 0's highest leaf, leaf 1's eax and edx).
SCpuInfo decodeCpuid(bool answered, uint32_t highestLeaf, uint32_t leaf1Eax, uint32_t leaf1Edx);
