// The set's scene: its build after a load and its release, the change of camera with everything a view
// prepares once (backdrop, static layers, visible lights with their spans, sun, reverb, rain), the
// per-frame spot-light update and the static geometry draw both share.
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/camera/camera.h"
#include "core/camera/fog.h"
#include "core/camera/light_buffer.h"
#include "core/camera/sky.h"
#include "core/light/filter.h"
#include "core/light/mirror.h"
#include "core/path/world_grid.h"
#include "core/set/effects.h"
#include "core/set/loading_indicator.h"
#include "core/set/props.h"
#include "core/set/render_trace.h"
#include "core/set/set.h"
#include "core/set/set_actor_pass.h"
#include "core/set/set_lighting.h"
#include "core/set/set_model.h"
#include "core/set/train_ground.h"
#include "core/set/view_camera.h"
#include "core/set/water.h"
#include "core/set/weather.h"
#include "core/set/world_events.h"
#include "core/sound/sound.h"
#include "engine/2d/buffer_ops.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/render/renderer.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

CVantorCamera gSetViewCamera;

namespace {

// The set model the set file names, at the origin, lit by the set in world space.
void drawSetModel() {
    if (!setModel().hasFaces()) return;
    gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f);
    gSet->setLightingFrame(nullptr, nullptr, nullptr, nullptr, nullptr);
    setModel().draw();
}

constexpr float kFullDistance = 9999.9f;

// "%son" / "%soff" with a light's name (up to 255 characters) and the suffix.
bool lightConditionHolds(const char* name, const char* suffix) {
    char condition[256 + 8];
    std::snprintf(condition, sizeof condition, "%s%s", name, suffix);
    return worldEvents().testCondition(condition) != 0;
}

void markAllMoved(CVantorSet* set) {
    for (int i = 0; i < set->setActors.count; ++i)
        set->markActorMoved(set->setActors.actors[i]);
}

// The light's static shadow map: the static geometry into its depth frame.
void drawLightStaticMap(CVantorSet* set, CVantorLight* light) {
    setRenderTrace("light static map");
    light->beginScene(0);
    light->clipToCircle();
    set->drawStatic(kFullDistance, 0);
    light->endScene();
}

// The fog block in force for the view, and its drift as the set's wind: the set file gives each view its
// wind only through the fog block the view uses.
void makeFogCurrent(CVantorSet* set, const SFogBlock& block) {
    set->currentFog = block;
    setFog(block);
    set->wind = CVector(block.fogVel[0], block.fogVel[1], block.fogVel[2]);
}

// Every master depth map handed out goes back to the pool.
void emptyMasterPool() {
    setRenderTrace("empty master pool");
    resetRestoreMemory();
}

} // namespace

void CVantorSet::markActorMoved(CVantorActor* actor) {
    setActorPass().markActorMoved(actor);
}

void CVantorSet::initScene() {
    setRenderTrace("initScene");
    gLevelIndicator.step("Initializing scene", 0);
    emptyMasterPool();
    gFilterCache.flush();
    gSetLights.dynamicCount = 0;
    mirrorCount = 0;
    clearFrameBuffer();
    gSetViewCamera.initScene();
    makeFogCurrent(this, fog);
    gSetViewCamera.setAmbientLight(defaultAmbient);
    for (int i = 0; i < kMaxSpotLights; ++i)
        if (masterSpotList[i])
            fatalError("CVantorSet::initScene - Memory leakage detected in masterSpotList");
    gFilterCache.flush();
    resetRestoreMemory();
    int spots = 0;
    for (int i = 0; i < lightCount; ++i) {
        C3DSLight& record = lights[i];
        if (record.type != 0) continue;
        if (spots == kMaxSpotLights) fatalError("CVantorSet::initScene - Too many spotlights!");
        CVantorLight* light = record.create();
        masterSpotList[spots++] = light;
        record.updateEngineLight(light);
        record.filterClock = 0.0f;
    }
    for (int i = 0; i < spots; ++i)
        drawLightStaticMap(this, masterSpotList[i]);
    currentCamera = previousCamera = -1;
    gSetLights.staticCount = gSetLights.omniCount = 0;
    gSetLights.pointCount = gSetLights.viewPointCount = 0;
    recentCameraTimer = 0.0f;
    groupDirectorBoxes();
    gWeather.setWeatherMode(weatherMode);
    setJustLoaded = 1;
}

void CVantorSet::releaseScene() {
    setRenderTrace("releaseScene");
    for (CVantorLight*& light : masterSpotList) {
        delete light;
        light = nullptr;
    }
    gSetLights.staticCount = 0;
    currentCamera = -1; // nothing to show until the next build
    emptyMasterPool();
    gSetViewCamera.freeBuffers();
}

void CVantorSet::processLights() {
    for (int i = 0, spot = 0; i < lightCount; ++i) {
        C3DSLight& record = lights[i];
        if (record.type != 0) continue;
        CVantorLight* light = spot < kMaxSpotLights ? masterSpotList[spot++] : nullptr;
        if (!light) return;
        int inView = 0;
        for (int s = 0; s < gSetLights.staticCount; ++s)
            if (gSetLights.statics[s].light == light) inView = 1;
        record.process(light, inView);
        if (strncasecmp(record.name, "moon", 4) == 0) {
            light->on = moonOn != 0;
            continue;
        }
        if (lightConditionHolds(record.name, "on")) light->on = 1;
        if (lightConditionHolds(record.name, "off")) light->on = 0;
    }
}

void CVantorSet::drawStatic(float distance, int pvsMode) {
    const int32_t direction[3] = {0, -46333, 46333};
    gRenderer->setLightDirectionFixed(direction);
    gRenderer->setAmbientLight(0.25f);
    if (pvsMode && currentCamera >= 0 && currentCamera < cameraCount) {
        C3DSCamera& camera = cameras[currentCamera];
        if (camera.pvsCount >= 1) {
            gWorldGrid.setPVS(camera.pvsCount, camera.pvsList);
            gWorldGrid.drawGrid(distance, 1);
        } else {
            gWorldGrid.drawGrid(distance, 0);
            // The cubes just drawn become the camera's list (a grid that drew none keeps no list).
            if (pvsValid && gDrawnCubeCount >= 1) gWorldGrid.getPVS(&camera.pvsCount, &camera.pvsList);
        }
    } else {
        gWorldGrid.drawGrid(distance, 0);
    }
    const bool shadow = gRenderer->isShadowMode() != 0;
    if (shadow && headViewActive) return;
    if (!shadow) {
        if (!gAccelerated) {
            buildMirrorList();
            if (setModelOn) drawSetModel();
            if (skyOn) drawSky(&gSky, skyName, skyParam);
            gWater.buildVisibleTiles();
            if (!gWater.wavesOn) gWater.draw(1, gGameState->frameTime, gGameState->frameTicks);
            if (trainGroundOn) drawTrainGround(0);
        }
    }
    for (int i = 0; i < mirrorCount; ++i) {
        mirrors[i]->maskZBuffer();
        props().drawMirrorPane(mirrorPanes[i]);
        setupMirrorView(i);
        gWorldGrid.drawGrid(distance, 0);
        restoreMainView();
    }
}

void CVantorSet::setCameraView(int index) {
    // 1. The index.
    setRenderTrace("camera: index check");
    if (index < 0 || index >= cameraCount) fatalError("CVantorSet::setCameraView - invalid index: %d", index);
    // 2. Depth maps back from their masters; the pool emptied.
    setRenderTrace("camera: restore light depth maps");
    for (int i = 0; i < gSetLights.dynamicCount; ++i)
        gSetLights.dynamic[i]->blitZBuffer();
    for (int i = 0; i < gSetLights.staticCount; ++i) {
        gSetLights.statics[i].light->blitZBuffer();
        gSetLights.statics[i].light->freeMasterZBuffer();
    }
    emptyMasterPool();
    // 3. The bookkeeping of a change.
    setRenderTrace("camera: new current camera");
    previousCamera = currentCamera;
    recentCameraTimer = 0.5f;
    vertexLightMode = 1;
    staticPassActive = 1;
    gSetLights.staticCount = gSetLights.omniCount = 0;
    gSetLights.pointCount = gSetLights.viewPointCount = 0;
    currentCamera = index;
    markAllMoved(this);
    // 4. The view camera and its fog.
    setRenderTrace("camera: apply");
    C3DSCamera& camera = cameras[index];
    camera.apply(&gSetViewCamera);
    makeFogCurrent(this, camera.useSetEnvironment ? fog : camera.fog);
    // 5. The static background.
    setRenderTrace("camera: static background");
    gWorldGrid.drawMode = 0;
    gSetViewCamera.beginScene(0);
    gSetViewCamera.beginBackgroundScene();
    buildDrawList(eRenderCameraChange);
    drawStatic(kFullDistance, 1);
    gSetViewCamera.saveZBuffer();
    gSetLights.prePass = 1; // vertex lighting gives the pre-pass colour 0
    renderBackgroundPass(1);
    gSetLights.prePass = 0;
    gSetViewCamera.precomputePixelGeometry();
    gSetViewCamera.restoreZBuffer();
    char backdrop[300];
    std::snprintf(backdrop, sizeof backdrop, "%s.raw", camera.name);
    gSetViewCamera.loadImage(backdrop);
    renderBackgroundPass(1);
    gSetViewCamera.endBackgroundScene(0);
    if (gAccelerated) {
        drawStatic(kFullDistance, 0);
        if (!gWater.wavesOn) gWater.draw(0, gGameState->frameTime, gGameState->frameTicks);
        renderBackgroundPass(1);
    }
    gSetViewCamera.endScene(0);
    // 6. The lights of the view.
    setRenderTrace("camera: lights of the view");
    gLightPoolUsed = 0; // the span tables of the view left behind
    gPointLightCacheCount = 0;
    for (int i = 0, spot = 0; i < lightCount; ++i) {
        C3DSLight& record = lights[i];
        const bool visible = record.visibleFrom[index] != 0;
        if (record.type == 1 && visible) {
            if (gSetLights.omniCount == kMaxOmniLights)
                fatalError("CVantorSet::setCameraView - Too many omni lights");
            gSetLights.omni[gSetLights.omniCount++] = &record;
        } else if (record.type == 0) {
            CVantorLight* light = spot < kMaxSpotLights ? masterSpotList[spot] : nullptr;
            ++spot;
            if (visible && light) {
                SStaticLight& entry = gSetLights.statics[gSetLights.staticCount++];
                entry.light = light;
                entry.record = &record;
                std::memcpy(entry.screenBox, record.screenBox[index], sizeof entry.screenBox);
            }
        }
    }
    processLights();
    for (int i = 0; i < gSetLights.staticCount; ++i) {
        CVantorLight* light = gSetLights.statics[i].light;
        setRenderTrace("light master copy");
        light->allocMasterZBuffer();
        light->beginScene(1);
        light->beginBackgroundScene();
        renderBackgroundPass(1);
        light->endBackgroundScene();
        light->endScene();
        light->blitZBuffer();
        const int32_t* box = gSetLights.statics[i].screenBox;
        const SDirtyRect rect = {box[0], box[1], box[2], box[3]}; // x0, x1, y0, y1 as the file keeps them
        gSetViewCamera.precomputeLight(light, &rect);
    }
    gSetViewCamera.precomputeDirectionalLight(&sunDirection, sunIntensity);
    // 7. The decal background.
    setRenderTrace("camera: decal background");
    vertexLightMode = 0;
    gSetViewCamera.beginScene(1);
    gSetViewCamera.beginBackgroundScene();
    if (skyOn) drawSky(&gSky, skyName, skyParam);
    renderBackgroundPass(1);
    setRenderTrace("blood decals: all");
    effects().renderBloodDecals(1, 0);
    setRenderTrace("effect decals: all");
    effects().renderFireDecals(1, 1); // the new backdrop takes every mark
    if (!gWater.wavesOn) gWater.draw(0, gGameState->frameTime, gGameState->frameTicks);
    gSetViewCamera.endBackgroundScene(0);
    gSetViewCamera.endScene(1);
    // 8. The depth maps.
    setRenderTrace("camera: depth maps");
    staticPassActive = 0;
    renderStaticLights();
    // 9. Reverb.
    setRenderTrace("camera: reverb");
    gSound.setReverbPreset(camera.useSetEnvironment ? reverbPreset : camera.reverbPreset);
    // 10. Rain.
    setRenderTrace("camera: rain");
    gWeather.placeRainDrops(camera.position, camera.angles);
    // 11. Every actor moved; the light buffer rebuilt at the next render; the sun's vector.
    setRenderTrace("camera: finish");
    markAllMoved(this);
    gSetLights.lightsChanged = 1;
    const float sun[3] = {sunDirection.x, sunDirection.y, sunDirection.z};
    for (int i = 0; i < 3; ++i)
        sunLightVector[i] = static_cast<int32_t>(sun[i] * sunIntensity * 65536.0f);
}

void CVantorSet::refreshCameraView() {
    const int previous = previousCamera;
    setCameraView(currentCamera);
    recentCameraTimer = 0.0f;
    previousCamera = previous;
}

void CVantorSet::resizeView(int height) {
    gSetViewCamera.init(height);
    if (currentCamera >= 0) refreshCameraView();
}
