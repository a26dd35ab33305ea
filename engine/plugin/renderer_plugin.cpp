/*
 * Opens the renderer plug-in as a shared library, checks what it says about itself, binds its
 * entry points by name into gApiTable and puts guarded wrappers in front of them. Control passes
 * through three stages: bound (gApiLoaded), started without refusal (gApiInitRefused still 0), and
 * video mode live (gAccelerated). Most wrappers return 0 when their stage is not reached, so
 * callers can fall back to software. Locking the frame turns gAccelerated off for a while, so that
 * software code can draw into the plug-in's frame. Function pointers stored during static
 * initialisation let the display, 2D, raster and texture layers reach the wrappers.
 */
#include "engine/plugin/renderer_plugin.h"

#include <dlfcn.h>

#include <cstring>
#include <strings.h>

#include "engine/2d/buffer_ops.h"
#include "engine/2d/display_list.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/2d/plugin_2d.h"
#include "engine/ini/settings.h"
#include "engine/raster/raster_plugin.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "platform/system.h"
#include "wincore/display/frame_buffer.h"

// Set once the table is bound, before APIDLLinit runs, and still 1 if that init refuses. Code that
// calls entries on the strength of this flag therefore tests gApiInitRefused as well.
int gApiLoaded = 0;
int gApiBindFailed = 0;
int gApiCard = 0;
int gApiBitsPerPixel = 16;
// Says that the plug-in's frame already holds a picture. apiLockFrame sets it, it outlives an
// unlock with release 0, and apiToggle clears it; while it is set, apiToggle does not copy the
// software rows over the frame.
int gApiFrameDrawn = 0;
// Holds the depth to put back after a lock. apiLockFrame and apiLockFrameX share it, so the two
// kinds of lock must not overlap.
int gApiSavedBitsPerPixel = 0;
int gApiFogColor[3] = {};
// Nonzero only after apiSetVideoModeX succeeded; apiRestoreVideoModeX uses it to tell whether
// there is a mode to undo.
int gApiModeXBits = 0;
uint32_t gClearDepth = 0x3C000;
int32_t gPluginWord = 0, gPluginWord2 = 0, gPlugin3DWord = 1;
int32_t gMini3DPluginFlag = 1;
void* gApiModule = nullptr;
// Filled by the bind loop as a flat array of pointers. Optional entries that the library lacks
// stay null, and unloading zeroes the whole table, so a null test on a slot is meaningful at any
// time.
SApiDllTable gApiTable = {};
SApiDllInitBlock gApiInitBlock = {};
SApiHost gApiHost = {kRendererApiVersion, nullptr, nullptr};

namespace {

platform::Window* gApiWindow = nullptr;
// These two need storage of their own because the init block carries their addresses, not their
// values.
const int32_t kConstantOne = 1;
const int32_t kConstant64 = 64;

struct SEntryName {
    const char* name;
    // A missing required name fails the load; a missing optional one leaves a null slot.
    bool required;
};
// Name i is bound to slot i, so this list must keep the order of the members of SApiDllTable. The
// assertions below compare counts and sizes and would not notice two entries swapped.
constexpr SEntryName kEntryNames[] = {
#define MORVALE_RENDERER_NAME(name, required, result, args) {#name, required != 0},
    MORVALE_RENDERER_ENTRIES(MORVALE_RENDERER_NAME)
#undef MORVALE_RENDERER_NAME
};
static_assert(sizeof kEntryNames / sizeof kEntryNames[0] == kApiEntryCount);
static_assert(sizeof(SApiDllTable) == kApiEntryCount * sizeof(void*));
// Evaluated at compile time by the assertion below: changing a required flag in the entry list
// without updating kApiRequiredCount stops the build.
constexpr int countRequired() {
    int n = 0;
    for (const SEntryName& e : kEntryNames)
        n += e.required ? 1 : 0;
    return n;
}
static_assert(countRequired() == kApiRequiredCount);

// Treating the struct as an array relies on the assertion that it is exactly kApiEntryCount
// pointers long.
void** tableSlots() {
    return reinterpret_cast<void**>(&gApiTable);
}

template <typename T> uintptr_t address(T* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Most words receive the address of an engine global rather than its value, so the plug-in can
// read the current colour, clip window or opacity later without another call. Those variables must
// therefore keep static storage. Words not assigned here stay zero. This has to run before
// APIDLLinit, which is handed the block.
void fillInitBlock() {
    std::memset(&gApiInitBlock, 0, sizeof gApiInitBlock);
    uintptr_t* w = gApiInitBlock.words;
    w[0] = address(&gRedShift);
    w[1] = address(&gRedDivisor);
    w[2] = address(&gRedScaleBits);
    w[3] = address(&gGreenShift);
    w[4] = address(&gGreenDivisor);
    w[5] = address(&gGreenScaleBits);
    w[6] = address(&gBlueShift);
    w[7] = address(&gBlueDivisor);
    w[8] = address(&gBlueScaleBits);
    w[kInitBlendMode] = address(&gBlendMode);
    w[kInitFlatShade] = address(&gFlatShade);
    w[kInitGlobalOpacity] = address(&gGlobalOpacity);
    w[kInitColor] = address(&gColor);
    w[kInitClipLeft] = address(&ClipWindow.left);
    w[kInitClipLeft + 1] = address(&ClipWindow.top);
    w[kInitClipLeft + 2] = address(&ClipWindow.right);
    w[kInitClipLeft + 3] = address(&ClipWindow.bottom);
    w[kInitPluginTextureWord] = address(&gPluginTextureWord);
    w[kInitTextureSide] = address(&gTextureSide);
    w[kInitTextureSideLog2] = address(&gTextureSideLog2);
    w[kInitClearDepth] = address(&gClearDepth);
    w[kInitConstantOne] = address(&kConstantOne);
    w[kInitConstant64] = address(&kConstant64);
    w[kInitPluginWord] = address(&gPluginWord);
    w[kInitMini3DFlag] = address(&gMini3DPluginFlag);
    w[kInitUseAGPFlag] = address(&useAGPFlag);
    w[kInitInvertedDepth] = address(&gInvertedDepth);
    w[kInitPlugin3DWord] = address(&gPlugin3DWord);
    // Unlike the words around them, these seven are plain numbers, not addresses. They fill
    // consecutive words from kInitVertexSize on: 48 goes in the first, 44 in the last.
    const uintptr_t sizes[7] = {48, 44, 12, 32, 40, 36, 44};
    for (int i = 0; i < 7; ++i)
        w[kInitVertexSize + i] = sizes[i];
    w[kInitPluginWord2] = address(&gPluginWord2);
}

// Why the last load left the program in software, or what it loaded, for the program's log.
std::string gApiStatus = "renderer plug-in: not loaded yet";

void setStatus(const std::string& why) {
    gApiStatus = "renderer plug-in: " + why;
}

// Steps shared by the full load and the probe: open, check, bind. 1 when bound.
int openCheckAndBind() {
    const std::string path = rendererLibraryPath(rendererDLLPath);
    // An empty path means the name was refused, and no library is opened at all.
    gApiModule = path.empty() ? nullptr : loadDynamicLibrary(path.c_str());
    if (!gApiModule) {
        setStatus(std::string("\"") + rendererDLLPath +
                  "\" is not a library in the program folder; software rendering");
        // Each failure in this function clears useDirect3D, so a later loadRendererDLL, for
        // instance from apiSetVideoMode, returns at its first test instead of trying the same
        // library again.
        useDirect3D = 0;
        return 0;
    }
    auto information =
        reinterpret_cast<PFN_APIDLLInformation>(findLibrarySymbol(gApiModule, "APIDLLInformation"));
    if (!information) {
        setStatus(path + " has no APIDLLInformation; software rendering");
        unloadRendererDLL();
        useDirect3D = 0;
        return 0;
    }
    static SApiDllInfo got;
    static SApiDllInfo expected;
    // The block is static and reused by later loads, so it is cleared first; otherwise a field
    // that a plug-in leaves unset would still show the previous plug-in's answer.
    std::memset(&got, 0, sizeof got);
    information(gApiModule, &got);
    makeExpectedApiDllInfo(&expected);
    if (!checkApiDllInfo(&got, &expected)) {
        setStatus(path + " describes itself as another kind or version; software rendering");
        unloadRendererDLL();
        useDirect3D = 0;
        return 0;
    }
    gApiBindFailed = 0;
    void** slots = tableSlots();
    // Remembers the first missing required name for the status text. The loop goes on after a
    // miss, and the table is zeroed by unloadRendererDLL afterwards.
    const char* missing = nullptr;
    for (int i = 0; i < kApiEntryCount; ++i) {
        slots[i] = findLibrarySymbol(gApiModule, kEntryNames[i].name);
        if (!slots[i] && kEntryNames[i].required) {
            gApiBindFailed = 1;
            if (!missing) missing = kEntryNames[i].name;
        }
    }
    if (gApiBindFailed) {
        setStatus(path + " lacks " + missing + "; software rendering");
        unloadRendererDLL();
        useDirect3D = 0;
        return 0;
    }
    // gApiLoaded is left for the caller to set, so until then the wrappers still refuse although
    // the table is full.
    return 1;
}

// The plug-in's video mode is live and its init accepted: only then are mode-level entries called.
bool active() {
    // Also false between apiLockFrame and apiUnlockFrame, because the lock sets gAccelerated to 0.
    // The forwarded calls then return 0 while software code is drawing into the frame.
    return gAccelerated != 0 && gApiModule != nullptr;
}

// Accepts bare file names only. Two dots in a row are refused wherever they stand, so "a..dll"
// fails as well as "../a.dll". The limit of 250 equals the name length that
// setRendererDLLFromChoice copies.
bool isRefusedName(const char* name) {
    const size_t length = std::strlen(name);
    if (length == 0 || length > 250) return true;
    if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':')) return true;
    // "." names the program directory itself.
    return std::strcmp(name, ".") == 0 || std::strstr(name, "..") != nullptr;
}

} // namespace

// After APIDLLinit refuses, the library stays bound but is never called again.
static int gApiInitRefused = 0;

// Maps the name in the settings to a file beside the program: "zand3d.dll" becomes "zand3d.so", in
// whatever case the ending is written, and a name with another ending is kept as it is. The
// directory string must end in a slash, since nothing is inserted between the two parts. An empty
// result means the name was refused.
std::string rendererLibraryPath(const char* name) {
    if (!name || isRefusedName(name)) return {};
    std::string file = name;
    if (file.size() >= 4 && strcasecmp(file.c_str() + file.size() - 4, ".dll") == 0)
        file.replace(file.size() - 4, 4, ".so");
    return platform::programDirectory() + file;
}

void* loadDynamicLibrary(const char* path) {
    // A full path: dlopen never searches for it.
    if (!path || path[0] != '/') return nullptr;
    // RTLD_NOW makes an unresolved function fail here, where the caller can fall back to software,
    // rather than at its first call. RTLD_LOCAL keeps the plug-in's symbols from resolving
    // references in libraries loaded later; dlsym on the handle still finds them.
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* findLibrarySymbol(void* module, const char* name) {
    return module ? dlsym(module, name) : nullptr;
}

void freeDynamicLibrary(void* module) {
    if (module) dlclose(module);
}

// What stays zero here has a meaning in checkApiDllInfo: a zero version2 and an empty id are not
// compared, while the reserved words must really be zero in the plug-in's answer.
void makeExpectedApiDllInfo(SApiDllInfo* info) {
    std::memset(info, 0, sizeof *info);
    info->version = 0x0100;
    info->kind = 1;
    info->capabilities = 1;
}

// Returns 1 when the plug-in's description satisfies the expected one. With no expectation
// anything passes; with an expectation but no description nothing does.
int checkApiDllInfo(const SApiDllInfo* got, const SApiDllInfo* expected) {
    if (!expected) return 1;
    if (!got) return 0;
    // A plug-in that reports kind 0xFFFF matches whatever kind is expected.
    if (got->kind != expected->kind && got->kind != 0xFFFF) return 0;
    // The expected bits must all be present, and extra ones do no harm: 3 against an expected 1
    // gives 3 & 1 = 1 and passes.
    if ((got->capabilities & expected->capabilities) != expected->capabilities) return 0;
    // Only the part above the low byte has to agree, so against 0x0100 a plug-in reporting 0x0105
    // passes and one reporting 0x0200 fails.
    if (expected->version != 0 && (got->version >> 8) != (expected->version >> 8)) return 0;
    if (expected->version2 != 0 && (got->version2 >> 8) != (expected->version2 >> 8)) return 0;
    if (expected->id[0] != 0 && strncmp(got->id, expected->id, sizeof got->id) != 0) return 0;
    if (got->reservedCount != 16) return 0;
    for (int i = 0; i < 16; ++i)
        if (got->reserved[i] != expected->reserved[i]) return 0;
    return 1;
}

// Does the full load: bind, fill the init block, start the plug-in. A null window keeps the one
// from an earlier call, which is how setRendererDLL and apiSetVideoMode reload. No library may be
// open at this point, because the bind step overwrites gApiModule; setRendererDLL calls
// killRendererDLL first for that reason.
int loadRendererDLL(platform::Window* window) {
    if (window) gApiWindow = window;
    if (!useDirect3D) {
        setStatus("\"useDirect3D\" is off; software rendering");
        return 0;
    }
    if (!openCheckAndBind()) return 0;
    // Set before the init call and kept if it refuses, so that killRendererDLL still closes the
    // library.
    gApiLoaded = 1;
    gApiInitRefused = 0;
    fillInitBlock();
    gApiHost.version = kRendererApiVersion;
    gApiHost.context = gApiWindow;
    const std::string path = rendererLibraryPath(rendererDLLPath);
    if (!gApiTable.APIDLLinit(&gApiHost, &gApiInitBlock)) {
        setStatus(path + " refused to start (no usable OpenGL 3.3 display); software rendering");
        gApiInitRefused = 1;
        useDirect3D = 0;
        return 0;
    }
    using NameQuery = const char* (*)();
    // This symbol is not in the entry table and may be absent; the status then just leaves out the
    // renderer's name.
    auto renderer = reinterpret_cast<NameQuery>(findLibrarySymbol(gApiModule, "zandRendererName"));
    setStatus(path + " loaded" + (renderer ? std::string(", GL renderer ") + renderer() : std::string()));
    // Passes on a card chosen while no library was bound; apiSelectCard had only stored the number
    // then.
    apiSelectCard(gApiCard);
    return 1;
}

// The pointer belongs to gApiStatus and may become invalid at the next status change, so copy the
// text if it has to last.
const char* rendererStatus() {
    return gApiStatus.c_str();
}

// Binds without calling APIDLLinit or looking at useDirect3D, which is enough for the calls that
// need only a bound library, such as apiBuildCardList. Since gApiLoaded is then 1, apiSetVideoMode
// would skip the full load; call killRendererDLL before going on to a real start.
int probeRendererDLL() {
    if (!openCheckAndBind()) return 0;
    gApiLoaded = 1;
    return 1;
}

int killRendererDLL() {
    if (gApiLoaded) {
        gApiTable.APIDLLkill();
        unloadRendererDLL();
    }
    return 1;
}

// Closes the library without telling it, so a started plug-in should go through killRendererDLL,
// which calls APIDLLkill first. The failure paths of openCheckAndBind use it directly, as nothing
// has been started there.
int unloadRendererDLL() {
    gAccelerated = 0;
    gApiLoaded = 0;
    gApiInitRefused = 0;
    freeDynamicLibrary(gApiModule);
    gApiModule = nullptr;
    // After dlclose these pointers may lead to unmapped code. Zeroing them lets the null tests in
    // the wrappers catch a late call.
    std::memset(&gApiTable, 0, sizeof gApiTable);
    return 1;
}

int isRendererLoaded() {
    return gApiLoaded;
}

int setRendererDLL(const char* name, int card) {
    // A name the setting cannot hold changes nothing.
    if (!name || std::strlen(name) >= sizeof rendererDLLPath) return 0;
    killRendererDLL();
    gApiCard = card;
    // getRendererDLL hands out this very buffer, so the name passed in may be the buffer itself;
    // memmove allows that overlap. The extra byte is the terminator, for which the length test
    // above leaves room.
    std::memmove(rendererDLLPath, name, std::strlen(name) + 1);
    return loadRendererDLL(nullptr);
}

// A choice record is an SApiDllInfo followed by 250 bytes of name, and must be readable to that
// length. The 251st byte of the zeroed local buffer ends a name that fills all 250.
int setRendererDLLFromChoice(const uint8_t* choice, int card) {
    if (!choice) return 0;
    char name[251] = {};
    std::memcpy(name, choice + sizeof(SApiDllInfo), 250);
    return setRendererDLL(name, card);
}

// Returns the live setting, not a copy; setRendererDLL changes it in place.
const char* getRendererDLL(int* card) {
    if (card) *card = gApiCard;
    return rendererDLLPath;
}

// Judges by the file name alone, ignoring case, and loads nothing.
const char* rendererApiLine(const char* name) {
    if (!name || !*name) return "3D API : None";
    if (strcasecmp(name, "zand3d.dll") == 0) return "3D API : DirectX 5";
    if (strcasecmp(name, "zandx6.dll") == 0) return "3D API : DirectX 6";
    if (strcasecmp(name, "zandx7.dll") == 0) return "3D API : DirectX 7";
    if (strcasecmp(name, "zan3dfx.dll") == 0) return "3D API : Voodoo Blit Emulation";
    return "3D API : Custom";
}

// --- Video mode and frame ---

int apiSetVideoMode(int width, int height, int bitsPerPixel) {
    // A request for 8 bits is raised to 16, and the raised value is also what gApiBitsPerPixel
    // keeps.
    if (bitsPerPixel < 16) bitsPerPixel = 16;
    if (!gApiLoaded && !loadRendererDLL(nullptr)) return 0;
    if (gApiInitRefused || !gApiTable.APIDLLsetVideoMode2) return 0;
    if (!gApiTable.APIDLLsetVideoMode2(width, height, bitsPerPixel, FrameBuffer.rows)) {
        gAccelerated = 0;
        return 0;
    }
    // Goes straight to the table because gAccelerated is not yet 1, so apiSetColorTable16 would
    // return 0 here. The fog colour below is sent directly for the same reason.
    gApiTable.APIDLLsetColorTable16(gPalette, gColorTable16);
    // The pixel tables have to be built for the plug-in's depth, while FrameBuffer keeps its own
    // depth outside a lock. With an 8-bit frame and a 16-bit mode, the field is 16 during
    // buildPixelTables and 8 again afterwards.
    const int savedBits = FrameBuffer.bitsPerPixel;
    FrameBuffer.bitsPerPixel = bitsPerPixel;
    buildPixelTables();
    FrameBuffer.bitsPerPixel = savedBits;
    gApiTable.APIDLLsetFogColor(gApiFogColor[0], gApiFogColor[1], gApiFogColor[2]);
    gAccelerated = 1;
    gApiBitsPerPixel = bitsPerPixel;
    // Must follow gAccelerated = 1, without which the lock returns 0. Unlocking with 0 leaves
    // gApiFrameDrawn set, so the first apiToggle after a successful lock does not copy the old
    // software rows into the new mode.
    apiLockFrame();
    apiUnlockFrame(0);
    return 1;
}

int apiRestoreVideoMode() {
    if (!gAccelerated) return 0;
    gAccelerated = 0;
    return gApiTable.APIDLLrestoreVideoMode ? gApiTable.APIDLLrestoreVideoMode() : 0;
}

int apiSetColorTable() {
    return apiSetColorTable16(gPalette, gColorTable16);
}

int apiSetColorTable16(const uint8_t* palette, const uint16_t* colorTable16) {
    if (!active()) return 0;
    const int result = gApiTable.APIDLLsetColorTable16(palette, colorTable16);
    // The tables are rebuilt only after the plug-in has accepted the palette, in the same order as
    // in apiSetVideoMode.
    if (result) buildPixelTables();
    return result;
}

// Lends the plug-in's frame to software code. Each successful lock needs its unlock before the
// next lock: while the frame is lent gAccelerated is 0, so another call takes the first branch and
// clears gApiFrameDrawn, which apiUnlockFrame tests.
int apiLockFrame() {
    if (!gAccelerated) {
        gApiFrameDrawn = 0;
        return 0;
    }
    if (!gApiTable.APIDLLlockFrame()) return 0;
    gApiSavedBitsPerPixel = FrameBuffer.bitsPerPixel;
    gApiFrameDrawn = 1;
    // With this at 0, code that tests the flag takes its software path, and the depth set below
    // makes it write pixels in the plug-in's format.
    gAccelerated = 0;
    FrameBuffer.bitsPerPixel = gApiBitsPerPixel;
    return 1;
}

// Undoes the changes of apiLockFrame. A nonzero release also forgets that anything was drawn, so
// the next apiToggle may fill the frame from the software rows; 0 keeps the drawn picture for that
// toggle.
int apiUnlockFrame(int release) {
    if (!gApiFrameDrawn) return 0;
    FrameBuffer.bitsPerPixel = gApiSavedBitsPerPixel;
    gAccelerated = 1;
    if (release) gApiFrameDrawn = 0;
    return gApiTable.APIDLLunlockFrame();
}

// Presents the frame. If neither the caller nor gApiFrameDrawn says that it holds a picture, the
// software rows are copied into it first. A failed lock skips the copy but not the present.
int apiToggle(int drawn) {
    if (!gAccelerated) return 0;
    if (!drawn && !gApiFrameDrawn) {
        // Saves the row pointers, not the pixels: the lock may point FrameBuffer.rows at the
        // plug-in's memory, after which the source rows could no longer be found.
        static uint8_t* kept[kMaxScreenRows];
        std::memcpy(kept, FrameBuffer.rows, sizeof kept);
        // Never more than a row of the plug-in's frame holds.
        const int bits =
            FrameBuffer.bitsPerPixel < gApiBitsPerPixel ? FrameBuffer.bitsPerPixel : gApiBitsPerPixel;
        // Takes the smaller of the two depths: 640 pixels at 8 bits against a 16-bit frame copy
        // 640 bytes, not 1280. The loop skips null rows and rows the lock left in place, where
        // source and target would be the same memory.
        const int rowBytes = FrameBuffer.width * bits / 8;
        openScreenDevice();
        if (apiLockFrame()) {
            for (int y = 0; y < FrameBuffer.height && y < kMaxScreenRows; ++y)
                if (kept[y] && FrameBuffer.rows[y] && kept[y] != FrameBuffer.rows[y])
                    std::memcpy(FrameBuffer.rows[y], kept[y], static_cast<size_t>(rowBytes));
            apiUnlockFrame(0);
        }
        closeScreenDevice();
    }
    // The next frame starts with nothing drawn, even if the copy above has just set the flag
    // through its lock.
    gApiFrameDrawn = 0;
    return gApiTable.APIDLLtoggle();
}

// Builds a wrapper that returns 0 when no mode is live or the entry is absent, and otherwise the
// entry's own result. The separate args list lets a wrapper order its parameters differently from
// the entry.
#define MORVALE_FORWARD(wrapper, entry, params, args)                                                        \
    int wrapper params {                                                                                     \
        if (!active() || !gApiTable.entry) return 0;                                                         \
        return gApiTable.entry args;                                                                         \
    }

// Check the argument lists when adding a call: apiDrawPolygon takes the count first, its entry the
// vertices first. The two wrappers ending in Palette pass the current gTextureSide, gTexturePixels
// and gTextureOpacity, so those must already describe the texture of the given handle.
MORVALE_FORWARD(apiBeginScene, APIDLLbeginScene, (), ())
MORVALE_FORWARD(apiEndScene, APIDLLendScene, (), ())
MORVALE_FORWARD(apiDrawPolygon, APIDLLdrawPolygon, (int count, SRenderVertex* vertices, uint32_t renderMode),
                (vertices, count, renderMode))
MORVALE_FORWARD(apiDrawPolygon2, APIDLLdrawPolygon2,
                (int count, SRenderVertex** vertices, uint32_t renderMode), (vertices, count, renderMode))
MORVALE_FORWARD(apiClear, APIDLLclear, (), ())
MORVALE_FORWARD(apiClearZBuffer, APIDLLclearZBuffer, (), ())
MORVALE_FORWARD(apiClearZBox, APIDLLclearZBox, (int x0, int x1, int y0, int y1), (x0, x1, y0, y1))
MORVALE_FORWARD(apiSync, APIDLLsync, (), ())
MORVALE_FORWARD(apiMasterZBuffer, APIDLLmasterZBuffer, (int flag), (flag))
MORVALE_FORWARD(apiRestoreZBuffer, APIDLLrestoreZBuffer, (int a, int x0, int y0, int x1, int y1),
                (a, x0, y0, x1, y1))
MORVALE_FORWARD(apiGetTextureInfo, APIDLLgetTextureInfo, (int side), (side))
MORVALE_FORWARD(apiGetDisplayContext, APIDLLGetDisplayContext, (), ())
MORVALE_FORWARD(apiReleaseDisplayContext, APIDLLReleaseDisplayContext, (), ())
MORVALE_FORWARD(apiSetMipMapLevel, APIDLLsetMipMapLevel, (int level), (level))
MORVALE_FORWARD(apiAddParticle, APIDLLaddParticle, (int a, int b), (a, b))
MORVALE_FORWARD(apiFlushParticleList, APIDLLflushParticleList, (), ())
MORVALE_FORWARD(apiAdd3dLine, APIDLLadd3dLine, (int a, int b, int c), (a, b, c))
MORVALE_FORWARD(apiFlushLineList, APIDLLflushLineList, (), ())
MORVALE_FORWARD(apiSelectTexture, APIDLLselectTexture,
                (const void* handle, int side, const uint8_t* pixels8, const uint8_t* palette,
                 const uint8_t* opacity),
                (handle, side, pixels8, palette, opacity))
MORVALE_FORWARD(apiUpdateTexture, APIDLLupdateTexture,
                (const void* handle, int side, const uint8_t* pixels8, const uint8_t* palette,
                 const uint8_t* opacity),
                (handle, side, pixels8, palette, opacity))
MORVALE_FORWARD(apiSelectTexturePalette, APIDLLselectTexture, (const void* handle, const uint8_t* palette),
                (handle, gTextureSide, gTexturePixels, palette, gTextureOpacity))
MORVALE_FORWARD(apiUpdateTexturePalette, APIDLLupdateTexture, (const void* handle, const uint8_t* palette),
                (handle, gTextureSide, gTexturePixels, palette, gTextureOpacity))
MORVALE_FORWARD(apiSelectTextureBGRA, APIDLLselectTextureBGRA,
                (const void* handle, int side, const uint32_t* pixels32), (handle, side, pixels32))
MORVALE_FORWARD(apiUpdateTextureBGRA, APIDLLupdateTextureBGRA,
                (const void* handle, int side, const uint32_t* pixels32), (handle, side, pixels32))
MORVALE_FORWARD(apiGetTextureHandle, APIDLLgetTextureHandle, (const void* handle), (handle))
MORVALE_FORWARD(apiSelectTextureByHandle, APIDLLselectTextureByHandle, (int pluginHandle, int flag),
                (pluginHandle, flag))
MORVALE_FORWARD(apiResetTextureCache, APIDLLresetTextureCache, (), ())
#undef MORVALE_FORWARD

// Calls that need only a bound library (the options menu uses them before any mode is set).
#define MORVALE_BOUND(wrapper, entry, params, args)                                                          \
    int wrapper params {                                                                                     \
        if (!gApiLoaded || gApiInitRefused || !gApiTable.entry) return 0;                                    \
        return gApiTable.entry args;                                                                         \
    }
MORVALE_BOUND(apiLockHoldBuffer, APIDLLlockHoldBuffer, (), ())
MORVALE_BOUND(apiUnlockHoldBuffer, APIDLLunlockHoldBuffer, (), ())
MORVALE_BOUND(apiGetVideoMemory, APIDLLgetVideoMemory, (uint32_t * total, uint32_t* free, uint32_t* other),
              (total, free, other))
MORVALE_BOUND(apiBuildCardList, APIDLLbuildCardList,
              (int* count, uintptr_t* unread, const char** names, uint32_t* vendorIds, uint32_t* deviceIds),
              (count, unread, names, vendorIds, deviceIds))
MORVALE_BOUND(apiLockTexture, APIDLLlockTexture, (int a), (a))
MORVALE_BOUND(apiUnlockTexture, APIDLLunlockTexture, (), ())
MORVALE_BOUND(apiToggleX, APIDLLtoggleX, (), ())
#undef MORVALE_BOUND

int apiSelectCard(int index) {
    // Stored even when no library can take it; loadRendererDLL sends it after a successful start.
    gApiCard = index;
    if (!gApiLoaded || gApiInitRefused || !gApiTable.APIDLLselectCard) return 0;
    return gApiTable.APIDLLselectCard(index);
}

int apiSetVideoModeX(int a, int b, int bitsPerPixel, int d) {
    // Cleared first, so a refused or failed call leaves no mode for apiRestoreVideoModeX to undo.
    gApiModeXBits = 0;
    if (!gApiLoaded || gApiInitRefused || !gApiTable.APIDLLsetVideoModeX) return 0;
    const int result = gApiTable.APIDLLsetVideoModeX(a, b, bitsPerPixel, d);
    if (result) gApiModeXBits = bitsPerPixel;
    return result;
}

int apiRestoreVideoModeX() {
    int result = 0;
    // There is no gApiLoaded test here; the null test covers a library unloaded in the meantime,
    // since unloading zeroes the table.
    if (gApiModeXBits && gApiTable.APIDLLrestoreVideoModeX) result = gApiTable.APIDLLrestoreVideoModeX();
    gApiModeXBits = 0;
    return result;
}

int apiLockFrameX() {
    if (!gApiLoaded || gApiInitRefused || !gApiTable.APIDLLlockFrameX) return 0;
    const int result = gApiTable.APIDLLlockFrameX();
    // The depth changes only on success, so apiUnlockFrameX belongs after a successful lock;
    // otherwise it could put back a stale saved depth.
    if (result) {
        gApiSavedBitsPerPixel = FrameBuffer.bitsPerPixel;
        FrameBuffer.bitsPerPixel = gApiModeXBits;
    }
    return result;
}

int apiUnlockFrameX() {
    if (!gApiLoaded || gApiInitRefused || !gApiTable.APIDLLunlockFrameX) return 0;
    const int result = gApiTable.APIDLLunlockFrameX();
    if (result) FrameBuffer.bitsPerPixel = gApiSavedBitsPerPixel;
    return result;
}

// --- Face lists ---

int apiDrawPolyList(SRenderVertex* base, const void* faces, int count, uint32_t renderMode) {
    if (!active()) return 0;
    gPolygonCount += count;
    // A plug-in with the list entry gets the whole list in one call. Without it, the loop below
    // draws face by face through APIDLLdrawPolygon2; the other two list functions work the same
    // way.
    if (gApiTable.APIDLLdrawPolyList) return gApiTable.APIDLLdrawPolyList(base, faces, count, renderMode);
    auto list = static_cast<const SFaceRecord* const*>(faces);
    for (int f = 0; f < count; ++f) {
        const SFaceRecord* face = list[f];
        // Capped at four, the size of the pointers array.
        const int corners = face->count < 4 ? face->count : 4;
        SRenderVertex* pointers[4];
        for (int c = 0; c < corners; ++c) {
            const SFaceVertex& corner = face->vertices()[c];
            // Texture coordinates belong to the face corner but are written into the shared
            // vertex, so the caller's array changes. Each face must be drawn before the next one
            // is prepared, as a neighbour using the same vertex may overwrite them.
            SRenderVertex* vertex = base + corner.index;
            vertex->u = corner.u;
            vertex->v = corner.v;
            pointers[c] = vertex;
        }
        gApiTable.APIDLLdrawPolygon2(pointers, corners, renderMode);
    }
    return 1;
}

int apiDrawPolyList2(SRenderVertex* base, const void* faces, int count, uint32_t renderMode) {
    if (!active()) return 0;
    gPolygonCount += count;
    if (gApiTable.APIDLLdrawPolyList2) return gApiTable.APIDLLdrawPolyList2(base, faces, count, renderMode);
    auto list = static_cast<const SPackedTri* const*>(faces);
    for (int f = 0; f < count; ++f) {
        SRenderVertex* pointers[3];
        for (int c = 0; c < 3; ++c) {
            SRenderVertex* vertex = base + list[f]->index[c];
            // The packed coordinates are scaled by 256 on the way into the vertex, so 5 becomes
            // 1280. apiDrawPolyList copies its corner values unscaled.
            vertex->u = static_cast<int32_t>(list[f]->u[c]) * 256;
            vertex->v = static_cast<int32_t>(list[f]->v[c]) * 256;
            pointers[c] = vertex;
        }
        gApiTable.APIDLLdrawPolygon2(pointers, 3, renderMode);
    }
    return 1;
}

int apiDrawPolyList3(SRenderVertex* base, const void* faces, int count, uint32_t renderMode) {
    if (!active()) return 0;
    gPolygonCount += count;
    if (gApiTable.APIDLLdrawPolyList3) return gApiTable.APIDLLdrawPolyList3(base, faces, count, renderMode);
    // A flat array of three indices per triangle, so face 2 uses entries 6, 7 and 8. The records
    // carry no texture coordinates; those already in the vertices are used.
    auto indices = static_cast<const uint16_t*>(faces);
    for (int f = 0; f < count; ++f) {
        SRenderVertex* pointers[3];
        for (int c = 0; c < 3; ++c)
            pointers[c] = base + indices[3 * f + c];
        gApiTable.APIDLLdrawPolygon2(pointers, 3, renderMode);
    }
    return 1;
}

// Draws the clip window as one four-cornered polygon at the clear depth. The result is 1 even when
// the draw is refused, and gColor keeps the new colour afterwards.
int apiFillClipWindow(uint32_t color) {
    SRenderVertex corners[4];
    std::memset(corners, 0, sizeof corners);
    // The corners run round the rectangle, from top left to top right, bottom right and bottom
    // left; another order would cross the outline.
    const int32_t xs[4] = {ClipWindow.left, ClipWindow.right, ClipWindow.right, ClipWindow.left};
    const int32_t ys[4] = {ClipWindow.top, ClipWindow.top, ClipWindow.bottom, ClipWindow.bottom};
    for (int i = 0; i < 4; ++i) {
        // Screen positions are 16.16 fixed point: 320 becomes 20971520. Shifting as unsigned
        // avoids a signed left shift of a negative edge.
        corners[i].screenX = static_cast<int32_t>(static_cast<uint32_t>(xs[i]) << 16);
        corners[i].screenY = static_cast<int32_t>(static_cast<uint32_t>(ys[i]) << 16);
        corners[i].z = static_cast<int32_t>(gClearDepth);
    }
    gColor = color;
    apiDrawPolygon(4, corners, 0x10);
    return 1;
}

// Remembers the colour even with no mode live, so that apiSetVideoMode can send it when one
// starts.
int apiSetFogColor(int red, int green, int blue) {
    gApiFogColor[0] = red;
    gApiFogColor[1] = green;
    gApiFogColor[2] = blue;
    if (!active()) return 0;
    return gApiTable.APIDLLsetFogColor(red, green, blue);
}

int apiSetFogColorIndex(int index) {
    // Wraps the index to 0 to 255, so 256 reads entry 0. The palette holds three bytes per entry:
    // index 5 reads bytes 15, 16 and 17.
    const int i = index & 0xFF;
    return apiSetFogColor(gPalette[3 * i], gPalette[3 * i + 1], gPalette[3 * i + 2]);
}

// The display loads, drives and clears the plug-in through the host.
[[maybe_unused]] static const bool gDisplayRendererLent = [] {
    // Runs during static initialisation and only stores pointers. gDisplayRenderer must be
    // constant-initialised: the order between source files is not fixed, and a later dynamic
    // initialiser of its own would wipe these out.
    gDisplayRenderer.load = [](platform::Window* window, decltype(SApiHost::present) present) {
        // Has to be stored before the load, because loadRendererDLL passes gApiHost to APIDLLinit.
        gApiHost.present = present;
        return loadRendererDLL(window);
    };
    gDisplayRenderer.kill = killRendererDLL;
    gDisplayRenderer.setVideoMode = apiSetVideoMode;
    gDisplayRenderer.restoreVideoMode = apiRestoreVideoMode;
    gDisplayRenderer.toggle = apiToggle;
    gDisplayRenderer.clear = apiClear;
    return true;
}();

// The 2D layer, the rasteriser and the texture cache hand their work to the plug-in through the host.
[[maybe_unused]] static const bool gPluginCallsLent = [] {
    // The wrappers can be lent before any library is open, since they check the state themselves
    // at each call. The same need for constant initialisation holds for g2DPlugin and
    // gRasterPlugin.
    g2DPlugin.fillClipWindow = apiFillClipWindow;
    g2DPlugin.clearZBox = apiClearZBox;
    g2DPlugin.setFogColor = apiSetFogColor;
    g2DPlugin.setColorTable16 = apiSetColorTable16;
    gRasterPlugin.drawPolygon = apiDrawPolygon;
    gRasterPlugin.drawPolygon2 = apiDrawPolygon2;
    gRasterPlugin.selectTexture = apiSelectTexture;
    gRasterPlugin.updateTexture = apiUpdateTexture;
    gRasterPlugin.selectTextureBGRA = apiSelectTextureBGRA;
    gRasterPlugin.updateTextureBGRA = apiUpdateTextureBGRA;
    gRasterPlugin.selectTextureByHandle = apiSelectTextureByHandle;
    gRasterPlugin.resetTextureCache = apiResetTextureCache;
    return true;
}();
