/*
 * Saves and restores the cameras' enabled flags and carries the set's run-time controls: camera
 * groups and ambient, sun, shake, spot-light switches and room lookup. Loading parses the whole
 * block into an SSetStateBlock first and changes cameras only once it has parsed. Cameras are
 * matched by index, not by name. Spot lights are addressed by their slot in masterSpotList, which
 * initScene fills in the order of the type 0 records.
 */
#include "core/set/set_state.h"

#include "core/base/fatal.h"
#include "core/camera/point_light.h"
#include "core/set/set.h"
#include "core/set/view_camera.h"
#include "core/set/water.h"
#include "engine/toolkit/edittool.h"
#include "engine/file/wildcard.h"
#include "support/stream/stream.h"

#include <algorithm>
#include <strings.h>

// On failure the block keeps what was read so far, which is how loadState can still print the
// rejected version number.
bool readSetStateBlock(CInStream* in, int cameraCount, SSetStateBlock* block, std::string* error,
                       bool* badVersion) {
    *badVersion = false;
    *block = SSetStateBlock();
    auto cut = [&](const char* what) {
        *error = std::string("Set saveState info is cut short at the ") + what;
        return false;
    };
    scanStream(in, "%*[^\n]\n");
    if (scanStream(in, "%d\n", &block->version) != 1) return cut("version");
    if (block->version != kSetStateVersion) {
        *badVersion = true;
        *error = "Set saveState info is invalid version " + std::to_string(block->version);
        return false;
    }
    scanStream(in, "%*[^\n]\n");
    if (scanStream(in, "%d\n", &block->savedCameraCount) != 1) return cut("camera count");
    if (block->savedCameraCount < 0) {
        *error = "Set saveState info has a negative camera count " + std::to_string(block->savedCameraCount);
        return false;
    }
    // Surplus flags are still read, so the stream ends up past the block. With 5 saved and 3
    // cameras, kept is 3 and the last two flags are dropped; with 3 saved and 5 cameras, three
    // flags are kept and the last two cameras stay as they are.
    const int kept = std::min(block->savedCameraCount, cameraCount);
    for (int i = 0; i < block->savedCameraCount; ++i) {
        int flag = 0;
        if (scanStream(in, "%d\n", &flag) != 1) return cut("enabled list");
        if (i < kept) block->enabled.push_back(flag);
    }
    return true;
}

int CVantorSet::saveState(COutStream* out) {
    bool ok = printStream(out, "// Set state version\n%d\n// Camera count, enabled list\n%d\n",
                          kSetStateVersion, cameraCount) >= 0;
    // The write stands before "&& ok", so later flags are still attempted after a failure, and one
    // failure makes the result 0.
    for (int i = 0; i < cameraCount; ++i)
        ok = printStream(out, "%d\n", cameras[i].enabled) >= 0 && ok;
    return ok ? 1 : 0;
}

void CVantorSet::loadState(CInStream* in) {
    SSetStateBlock block;
    std::string error;
    bool badVersion = false;
    if (!readSetStateBlock(in, cameraCount, &block, &error, &badVersion)) {
        if (badVersion) FATAL("Set saveState info is invalid version %d", block.version);
        FATAL("%s", error.c_str());
    }
    // A different count only warns. Since flags go by index, a set whose cameras were reordered
    // can give a flag to another camera.
    if (block.savedCameraCount != cameraCount)
        CEditorTools::showWarning(
            "The set has changed since you saved you game last.\nThere might be problems "
            "with the virtual director.");
    for (size_t i = 0; i < block.enabled.size(); ++i)
        cameras[i].enabled = block.enabled[i];
}

int CVantorSet::findCamera(const char* name) {
    for (int i = 0; i < cameraCount; ++i)
        if (strcasecmp(cameras[i].name, name) == 0) return i;
    return -1;
}

void CVantorSet::enableCamera(int index, int on) {
    if (index >= 0 && index < cameraCount) cameras[index].enabled = on;
}

void CVantorSet::enableCameraGroup(int group, int on) {
    for (int i = 0; i < cameraCount; ++i)
        if (cameras[i].cameraGroup == group) cameras[i].enabled = on;
}

// The record changes for any valid index, but the view camera is told only when that camera is the
// current one.
void CVantorSet::setCameraAmbient(int index, float ambient) {
    if (index < 0 || index >= cameraCount) return;
    cameras[index].ambient = ambient;
    if (index == currentCamera) gSetViewCamera.setAmbientLight(ambient);
}

// Goes through setCameraAmbient so that the view follows when the current camera is in the group.
void CVantorSet::setGroupAmbient(int group, float ambient) {
    for (int i = 0; i < cameraCount; ++i)
        if (cameras[i].cameraGroup == group) setCameraAmbient(i, ambient);
}

// The result counts matching cameras, including those already in the group.
int CVantorSet::setCameraGroup(const char* pattern, int group) {
    int matched = 0;
    for (int i = 0; i < cameraCount; ++i)
        if (wildcardMatch(pattern, cameras[i].name, 0)) {
            cameras[i].cameraGroup = group;
            ++matched;
        }
    return matched;
}

// The spot counter advances on type 0 records only, to stay in step with masterSpotList: for types
// 0, 1, 0 the third record owns slot 1. The first match wins, ignoring case. A record can come
// back with a null engine light, as after releaseScene.
C3DSLight* CVantorSet::findSpotLight(const char* name, CVantorLight** engineLight) {
    *engineLight = nullptr;
    for (int i = 0, spot = 0; i < lightCount; ++i) {
        C3DSLight& record = lights[i];
        if (record.type != 0) continue;
        if (strcasecmp(record.name, name) == 0) {
            *engineLight = spot < kMaxSpotLights ? masterSpotList[spot] : nullptr;
            return &record;
        }
        ++spot;
    }
    return nullptr;
}

// Stores the values only; setCameraView turns them into the view's directional light and
// sunLightVector when it runs.
void CVantorSet::setSunlight(float x, float y, float z, float intensity) {
    sunDirection = CVector(x, y, z);
    sunIntensity = intensity;
}

void CVantorSet::shakeScreen(float amplitude, float attack, float sustain, float decay) {
    gSetViewCamera.startShake(amplitude, attack, sustain, decay);
}

namespace {
// Stops at the first null slot, so it relies on the list being filled from the front without gaps.
int masterSpotCount(const CVantorSet& set) {
    int count = 0;
    while (count < kMaxSpotLights && set.masterSpotList[count])
        ++count;
    return count;
}
} // namespace

// The caller's array needs room for the count plus one flag per light, at most kMaxSpotLights + 1
// ints.
void CVantorSet::getSpotLightStates(int* states) {
    const int count = masterSpotCount(*this);
    states[0] = count;
    for (int i = 0; i < count; ++i)
        states[1 + i] = masterSpotList[i]->on;
}

// Flags belong to slots, so an array with another count is ignored whole. processLights can later
// override a flag from moonOn or a world condition.
void CVantorSet::setSpotLightStates(const int* states) {
    const int count = masterSpotCount(*this);
    if (states[0] != count) return;
    for (int i = 0; i < count; ++i)
        masterSpotList[i]->on = states[1 + i];
}

void CVantorSet::reloadTextures() {
    precacheFlareTextures();
    gWater.reloadTextures();
}

// Where rooms overlap, the first in the list decides.
int CVantorSet::getRoomTypeAt(const CVector& point) {
    for (int i = 0; i < roomCount; ++i)
        if (rooms[i].contains(point)) return rooms[i].value;
    return defaultRoomType;
}
