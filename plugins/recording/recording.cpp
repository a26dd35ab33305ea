/*
 * Stands in for a renderer by logging calls as text that a test reads back, with strong
 * definitions here replacing the weak stubs for entry points that need more than a log entry.
 * Setting the video mode stores the engine's row table and sizes a zeroed frame, which locking and
 * unlocking then depend on. A lock swaps the table's pointers for ones into that frame, and its
 * matching unlock restores them. The log, frame and card lists are globals shared across calls.
 */
#include "plugins/recording/recording.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/renderer_api.h"

#ifndef RECORDING_VERSION
// Each of these macros can be predefined by the build to make a variant; the defaults pass the
// header's checks, 0x0100 being the lowest accepted version.
#define RECORDING_VERSION 0x0100
#endif
#ifndef RECORDING_KIND
#define RECORDING_KIND 1
#endif
#ifndef RECORDING_RESERVED_COUNT
#define RECORDING_RESERVED_COUNT 16
#endif
#ifndef RECORDING_RESERVED_WORD
#define RECORDING_RESERVED_WORD 0
#endif
#ifndef RECORDING_INIT_RESULT
#define RECORDING_INIT_RESULT 1
#endif

// C linkage keeps the names unmangled so that the loader can find them by name.
#define EXPORTED extern "C" __attribute__((visibility("default")))

namespace {
std::string gLog;
int gLastCount = 0;
uint8_t** gRows = nullptr;
int gWidth = 0, gHeight = 0, gBits = 0;
std::vector<uint8_t> gFrame;
std::vector<uint8_t*> gSavedRows;

// A planted copy writes the marker named by the environment as soon as it is loaded.
__attribute__((constructor)) void writeMarker() {
    if (const char* marker = std::getenv("MORVALE_PLUGIN_MARKER")) {
        if (FILE* f = std::fopen(marker, "w")) {
            std::fputs("loaded\n", f);
            std::fclose(f);
        }
    }
}
} // namespace

int recordCall(const char* name) {
    gLog += name;
    gLog += ';';
    return 1;
}

EXPORTED const char* recordingLog() {
    // The pointer holds only until the next recorded call or clear changes the string.
    return gLog.c_str();
}
EXPORTED void recordingClear() {
    gLog.clear();
}
EXPORTED int recordingLastCount() {
    return gLastCount;
}

EXPORTED int APIDLLInformation(void*, SApiDllInfo* info) {
    recordCall("APIDLLInformation");
    std::memset(info, 0, sizeof *info);
    std::snprintf(info->description, sizeof info->description, "recording test renderer");
    std::snprintf(info->id, sizeof info->id, "any id");
    info->version = RECORDING_VERSION;
    // An arbitrary value, since this field is not compared.
    info->version2 = 0x7777;
    info->kind = RECORDING_KIND;
    // 3 includes the required bit 0.
    info->capabilities = 3;
    info->reservedCount = RECORDING_RESERVED_COUNT;
    info->reserved[7] = RECORDING_RESERVED_WORD;
    return 1;
}

EXPORTED int APIDLLinit(SApiHost*, SApiDllInitBlock*) {
    recordCall("APIDLLinit");
    return RECORDING_INIT_RESULT;
}

EXPORTED int APIDLLsetVideoMode2(int width, int height, int bitsPerPixel, uint8_t** rows) {
    gLog += "APIDLLsetVideoMode2(" + std::to_string(width) + "," + std::to_string(height) + "," +
            std::to_string(bitsPerPixel) + ");";
    gRows = rows;
    gWidth = width;
    gHeight = height;
    gBits = bitsPerPixel;
    // At 640 x 480 and 16 bits this is 640 * 480 * 2 = 614400 bytes; the cast comes first so the
    // product is computed in size_t.
    gFrame.assign(static_cast<size_t>(width) * height * (bitsPerPixel / 8), 0);
    return 1;
}

// The frame is lent by pointing the engine's row table at our own pixels; unlocking puts it back.
EXPORTED int APIDLLlockFrame() {
    recordCall("APIDLLlockFrame");
    if (!gRows) return 0;
    // The engine's pointers must be saved before the loop overwrites them.
    gSavedRows.assign(gRows, gRows + gHeight);
    for (int y = 0; y < gHeight; ++y)
        gRows[y] = gFrame.data() + static_cast<size_t>(y) * gWidth * (gBits / 8);
    return 1;
}

EXPORTED int APIDLLunlockFrame() {
    recordCall("APIDLLunlockFrame");
    // An empty save list means no lock is outstanding, so the table is left alone.
    if (!gRows || gSavedRows.empty()) return 0;
    for (int y = 0; y < gHeight; ++y)
        gRows[y] = gSavedRows[static_cast<size_t>(y)];
    gSavedRows.clear();
    return 1;
}

// The first pixel of the lent frame, for the copy-on-present test.
EXPORTED const uint8_t* recordingFrame() {
    return gFrame.data();
}

EXPORTED int APIDLLdrawPolygon2(SRenderVertex**, int count, uint32_t) {
    recordCall("APIDLLdrawPolygon2");
    // The log entry for this call carries no arguments, so the count is kept separately.
    gLastCount = count;
    return 1;
}

EXPORTED int APIDLLselectCard(int index) {
    gLog += "APIDLLselectCard(" + std::to_string(index) + ");";
    return 1;
}

// The cards and video memory the plug-in reports: none and 0 until a test sets them.
namespace {
std::vector<std::string> gCardNames;
std::vector<uint32_t> gCardVendors, gCardDevices;
uint32_t gVideoMemory = 0;
} // namespace

EXPORTED void recordingSetCards(int count, const char* const* names, const unsigned* vendors,
                                const unsigned* devices, unsigned videoMemory) {
    gCardNames.assign(names, names + count);
    gCardVendors.assign(vendors, vendors + count);
    gCardDevices.assign(devices, devices + count);
    gVideoMemory = videoMemory;
}

EXPORTED int APIDLLbuildCardList(int* count, uintptr_t*, const char** names, uint32_t* vendorIds,
                                 uint32_t* deviceIds) {
    recordCall("APIDLLbuildCardList");
    *count = static_cast<int>(gCardNames.size());
    for (size_t i = 0; i < gCardNames.size(); ++i) {
        // These point into the stored strings and last until recordingSetCards replaces them.
        names[i] = gCardNames[i].c_str();
        vendorIds[i] = gCardVendors[i];
        deviceIds[i] = gCardDevices[i];
    }
    return 1;
}

EXPORTED int APIDLLgetVideoMemory(uint32_t* total, uint32_t* free, uint32_t* other) {
    recordCall("APIDLLgetVideoMemory");
    *total = gVideoMemory;
    *free = gVideoMemory;
    *other = 0;
    return 1;
}
