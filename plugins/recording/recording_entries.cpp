// Every entry point as a weak stub that only records its call; recording.cpp overrides a few.
#include "plugins/recording/recording.h"
#include "plugins/renderer_api.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

#define RECORDING_STUB(name, required, result, args)                                                         \
    extern "C" __attribute__((weak, visibility("default"))) result name args {                               \
        return recordCall(#name);                                                                            \
    }
MORVALE_RENDERER_ENTRIES(RECORDING_STUB)
