#include "wincore/cpu.h"

#include "platform/system.h"

int gHasMMX = 0;
int gCpuFamily = 0;

SCpuInfo decodeCpuid(bool answered, uint32_t highestLeaf, uint32_t leaf1Eax, uint32_t leaf1Edx) {
    SCpuInfo info;
    info.cpuidAnswered = answered ? 1 : 0;
    if (!answered || highestLeaf < 1) return info;
    info.stepping = static_cast<int>(leaf1Eax & 0xF);
    info.model = static_cast<int>((leaf1Eax >> 4) & 0xF);
    info.family = static_cast<int>((leaf1Eax >> 8) & 0xF);
    info.hasMMX = (leaf1Edx >> 23) & 1 ? 1 : 0;
    return info;
}

// On x86-64 the flags that older processors cannot toggle always toggle and the identification
// instruction always exists, so the probe starts at the instruction. Processors without it (other
// architectures) have no MMX question to answer: they pass the check as a family-6 processor.
int getCpuInfo(SCpuInfo* info) {
    if (!info) return 0;
    platform::CpuidResult leaf0, leaf1;
    if (!platform::cpuid(0, leaf0)) {
        *info = SCpuInfo{};
        info->family = 6;
        info->hasMMX = 1;
        return 1;
    }
    if (leaf0.eax >= 1) platform::cpuid(1, leaf1);
    *info = decodeCpuid(true, leaf0.eax, leaf1.eax, leaf1.edx);
    return 1;
}

void initCpuFeatures() {
    SCpuInfo info;
    getCpuInfo(&info);
    gHasMMX = info.hasMMX;
    gCpuFamily = info.family;
}

void disableMMX() {
    gHasMMX = 0;
}
