// The set's frame: the draw lists and the actor passes (drawn through the set's actor pass), the layered
// render of the current camera, the shadow depth maps, mirrors, head views and the depth-map overlay.
// Moving the actors (CVantorSet::process) stands with the actors, in core/character/set_actor_pass.cpp.
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/camera/camera.h"
#include "core/camera/flashlight.h"
#include "core/camera/light_buffer.h"
#include "core/light/mirror.h"
#include "core/math/xform.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/director.h"
#include "core/set/effects.h"
#include "core/set/hero_item_models.h"
#include "core/set/props.h"
#include "core/set/render_trace.h"
#include "core/set/set.h"
#include "core/set/set_actor_pass.h"
#include "core/set/set_lighting.h"
#include "core/set/train_ground.h"
#include "core/set/view_camera.h"
#include "core/set/water.h"
#include "core/set/weather.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/font2d.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/render/renderer.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/timer.h"

#include <algorithm>
#include <cstdio>

namespace {

// The effect pools' particles for the current pass (colour, mirror or shadow).
void drawEffectParticles() {
    setRenderTrace("effect particles");
    effects().renderFireParticles();
}

// The effect pools' marks into the backdrop being built: all of them, or the pending ones; `clear` takes
// the drawn pending marks out of the pending set.
void drawBloodParticles() {
    setRenderTrace("blood particles");
    effects().renderBloodParticles();
}

// render() passes all = 0 and clear = 1, between the opening and closing of the background scene.
void drawEffectDecals(int all, int clear) {
    setRenderTrace(all ? "effect decals: all" : "effect decals: new");
    effects().renderFireDecals(all, clear);
}

// For every dynamic light that is on: object fog at the light, then the draw in the main view and in
// every mirror view.
void drawLightFlare(CVantorLight* light) {
    setRenderTrace("light flare");
    light->drawFlare();
}

void drawLightAfterBackground(CVantorLight* light) {
    setRenderTrace("light after background");
    light->drawAfterBackground();
}

// A light's depth frame opened (with its circle clip when asked) and closed; a light without a map has no
// frame to draw into.
bool openLightScene(CVantorLight* light, int keep, bool clip) {
    if (!light->depthMap) return false;
    setRenderTrace("light begin scene");
    light->beginScene(keep);
    // The clip comes after beginScene, inside the opened frame. Callers must pair a true result
    // with closeLightScene and draw nothing on false.
    if (clip) light->clipToCircle();
    return true;
}

void closeLightScene(CVantorLight* light) {
    setRenderTrace("light end scene");
    light->endScene();
}

// The object fog is set once per light from its position and then serves the main view and the
// mirror views. Each setupMirrorView is closed by restoreMainView before the next one, because the
// main view is saved in a single place.
void drawForLitDynamicLights(CVantorSet* set, void (*draw)(CVantorLight*)) {
    for (int i = 0; i < gSetLights.dynamicCount; ++i) {
        CVantorLight* light = gSetLights.dynamic[i];
        if (!light->on) continue;
        gSetViewCamera.setObjectFog(&light->position, 0);
        draw(light);
        for (int m = 0; m < set->mirrorCount; ++m) {
            set->setupMirrorView(m);
            draw(light);
            set->restoreMainView();
        }
    }
}

} // namespace

namespace {
using HeroItemModelsDraw = void (*)();
// Constant initialisation gives the null before any start-up code runs, so another file's static
// initialiser may already set the function without having it overwritten later.
constinit HeroItemModelsDraw gHeroItemModelsDraw = nullptr;
} // namespace

void drawHeroItemModels() {
    if (gHeroItemModelsDraw) gHeroItemModelsDraw();
}

void setHeroItemModelsDraw(void (*draw)()) {
    gHeroItemModelsDraw = draw;
}

// Ticks become milliseconds at 18 x 65536 a second and are then divided by the frame time. 1179648
// ticks are 1000 ms, so a frame time of 2 gives 500. A frame time of zero yields 0 instead of a
// division by zero.
double frameTimingValue(uint32_t ticks) {
    const double ms = ticks / (18.0 * 65536.0) * 1000.0;
    const float frameTime = gGameState->frameTime;
    return frameTime != 0.0f ? ms / frameTime : 0.0;
}

void CVantorSet::buildDrawList(int flags) {
    const uint32_t start = readTimer();
    // The mask starts at 12; dynamic lights or a head view add bit 0, and static lights add the
    // two bits of 0x22. With both kinds of light it is 13 | 0x22 = 47.
    int mask = gSetLights.dynamicCount > 0 || gGameState->headView ? 13 : 12;
    if (gSetLights.staticCount > 0) mask |= 0x22;
    setActorPass().buildDrawList(*this, flags, mask);
    if (gGameState->timingMode != 0)
        gConsole->printf("buildDispList %d items : %3.2f ms\n", drawList.count,
                         frameTimingValue(readTimer() - start));
}

void CVantorSet::renderActorPass(int second) {
    setActorPass().renderActorPass(*this, second);
}

void CVantorSet::renderBackgroundPass(int flag) {
    setActorPass().renderBackgroundPass(*this, flag);
}

// Rebuilds the list from the actors that have a mirror and whose box is in the current view's
// frustum. mirrors and mirrorPanes share one index, which is also the m in the mirror loops of
// render(), so the list must not change while a frame is being drawn.
void CVantorSet::buildMirrorList() {
    mirrorCount = 0;
    for (int i = 0; i < setActors.count; ++i) {
        CVantorActor* pane = setActors.actors[i];
        SMirror* mirror = props().mirrorOf(pane);
        if (!mirror) continue;
        const SActorPlace place = setActorPass().actorPlace(pane);
        const CBoundingBox3D& box = place.localBox;
        if (!gSetViewCamera.isBoxInFrustum(place.position, place.orient, box.min, box.max)) continue;
        // The test stands before the write, so exactly kMaxMirrors visible mirrors are still
        // accepted.
        if (mirrorCount == kMaxMirrors) fatalError("CVantorSet::buildMirrorList - Too many mirrors");
        mirrorPanes[mirrorCount] = pane;
        mirrors[mirrorCount++] = mirror;
    }
}

// Saves the main view and switches the renderer to mirror `index`. There is one set of saved
// values, so calls must not nest: a second call before restoreMainView would save the mirrored
// view as the main one. View 0 is the main view, which is why mirror 0 gets view 1.
void CVantorSet::setupMirrorView(int index) {
    mainViewPosition = gRenderer->getCameraPosition();
    mainViewAngles = gRenderer->getCameraAngles();
    mainViewFieldOfView = gRenderer->getFieldOfView();
    mirrors[index]->setup(mainViewPosition, mainViewAngles, mainViewFieldOfView);
    gRenderer->setMirrored(1);
    gRenderer->setViewIndex(index + 1);
    mirrorView = mirrors[index];
}

void CVantorSet::restoreMainView() {
    gRenderer->setCameraPosition(mainViewPosition);
    gRenderer->setCameraOrientation(mainViewAngles);
    gRenderer->setFieldOfView(mainViewFieldOfView);
    gRenderer->setMirrored(0);
    gRenderer->setViewIndex(0);
    // While mirrorView is set, the polygon calls go through the mirror; the null sends them to the
    // renderer again.
    mirrorView = nullptr;
}

// Draws one frame for the current camera. The order carries the picture: lights go into the light
// buffer before the backdrop, static depth maps before the actors, particles and flares after
// them, and new marks into the background scene near the end. Passes that mirrors must show are
// repeated per mirror between setupMirrorView and restoreMainView.
void CVantorSet::render() {
    // 1.
    setRenderTrace("render: camera check");
    if (currentCamera < 0) fatalError("CVantorSet::isCameraPanning - no camera selected");
    const uint32_t start = readTimer();
    // 2.
    setRenderTrace("render: restore dirty rectangles");
    gSetViewCamera.restoreDirtyRects();
    // 3.
    setRenderTrace("render: refresh");
    if (refreshRequested) {
        refreshCameraView();
        refreshRequested = 0;
    }
    // 4.
    setRenderTrace("render: begin scene");
    gSetViewCamera.beginScene(1);
    // 5.
    setRenderTrace("render: light buffer");
    // The buffer is rebuilt only when lights changed or the shadow flag is on; otherwise the last
    // contents are used again. The flag is cleared before the work starts.
    if (gSetLights.lightsChanged || gGameState->shadowFlag) {
        gSetLights.lightsChanged = 0;
        gSetViewCamera.clearLightBuffer();
        for (int i = 0; i < gSetLights.staticCount; ++i)
            if (gSetLights.statics[i].light->on) gSetViewCamera.addStaticLight(gSetLights.statics[i].light);
        for (int i = 0; i < gSetLights.dynamicCount; ++i) {
            CVantorLight* light = gSetLights.dynamic[i];
            // A shadow light is added through its depth map, so one without a map is left out.
            // Mirror views need the view switched for it, whereas point lights below take the view
            // as an argument.
            if (!light->on || !light->depthMap) continue;
            gSetViewCamera.addShadowLight(light);
            for (int m = 0; m < mirrorCount; ++m) {
                setupMirrorView(m);
                gSetViewCamera.addShadowLight(light);
                restoreMainView();
            }
        }
        for (int i = 0; i < gSetLights.pointCount; ++i) {
            gSetViewCamera.addPointLight(gSetLights.point[i], 0);
            for (int m = 0; m < mirrorCount; ++m)
                gSetViewCamera.addPointLight(gSetLights.point[i], m + 1);
        }
        // These lights go only into the view that was current when they were added. Those of view
        // 0 also join the point list, so the vertex lighting still finds them after the count is
        // cleared below.
        for (int i = 0; i < gSetLights.viewPointCount; ++i) {
            const int view = gSetLights.viewPoint[i].view;
            gSetViewCamera.addPointLight(gSetLights.viewPoint[i].light, view);
            if (view == 0 && gSetLights.pointCount < 100)
                gSetLights.point[gSetLights.pointCount++] = gSetLights.viewPoint[i].light;
        }
        gSetLights.viewPointCount = 0;
        if (sunIntensity > 0.0f) gSetViewCamera.addDirectionalLight();
    }
    // 6.
    setRenderTrace("render: backdrop");
    const uint32_t composeStart = readTimer();
    gSetViewCamera.renderBackdrop();
    const uint32_t composeEnd = readTimer();
    // 7.
    setRenderTrace("render: static light depth maps");
    for (int i = 0; i < gSetLights.staticCount; ++i)
        gSetLights.statics[i].light->blitZBuffer();
    // 8.
    setRenderTrace("render: main actor pass");
    // One list is built for both actor passes, with both flags; the second pass, after the water,
    // runs without a rebuild.
    buildDrawList(eRenderMain | eRenderSecond);
    renderActorPass(0);
    // 9.
    setRenderTrace("render: blood particles");
    gSetViewCamera.setObjectFog(nullptr, 0);
    drawBloodParticles();
    for (int m = 0; m < mirrorCount; ++m) {
        setupMirrorView(m);
        drawBloodParticles();
        restoreMainView();
    }
    // 10.
    setRenderTrace("render: water");
    // Water with waves is drawn here, between the two actor passes. Without waves it goes into the
    // background scene further down instead, so it is drawn in one of the two places per frame.
    if (gWater.wavesOn) gWater.draw(0, gGameState->frameTime, gGameState->frameTicks);
    // 11.
    setRenderTrace("render: second actor pass");
    renderActorPass(1);
    // 12.
    setRenderTrace("render: train ground");
    if (trainGroundOn) drawTrainGround(1);
    // 13.
    setRenderTrace("render: effect particles");
    drawEffectParticles();
    for (int m = 0; m < mirrorCount; ++m) {
        setupMirrorView(m);
        drawEffectParticles();
        restoreMainView();
    }
    // 14.
    setRenderTrace("render: weather");
    gWeather.draw();
    // 15.
    setRenderTrace("render: light flares");
    drawForLitDynamicLights(this, drawLightFlare);
    // 16.
    setRenderTrace("render: background pass");
    gSetViewCamera.beginBackgroundScene();
    // From here to endBackgroundScene, drawing goes into the background: the new marks, still
    // water and the panes.
    setRenderTrace("blood decals: new");
    effects().renderBloodDecals(0, 1);
    drawEffectDecals(0, 1);
    if (!gWater.wavesOn) gWater.draw(0, gGameState->frameTime, gGameState->frameTicks);
    for (int i = 0; i < setActors.count; ++i)
        if (props().isPane(setActors.actors[i])) setActorPass().renderToBackground(setActors.actors[i], 0);
    gSetViewCamera.endBackgroundScene(0);
    // 17.
    setRenderTrace("render: lights after background");
    drawForLitDynamicLights(this, drawLightAfterBackground);
    // 18.
    setRenderTrace("render: fade and item models");
    // The item models follow the fade in drawing order, so the fade is already done when they are
    // drawn.
    gGameState->drawFade();
    drawHeroItemModels();
    // 19.
    setRenderTrace("render: end scene");
    gSetViewCamera.endScene(1);
    // 20.
    setRenderTrace("render: timing");
    if (gGameState->timingMode != 0) {
        const uint32_t end = readTimer();
        // Both "comp" figures count from the start of the frame, to the beginning and to the end
        // of the backdrop: 2.00/5.00 means the backdrop itself took 3.00. "actren" runs from there
        // to the end of the scene.
        gConsole->printf("comp: %3.2f/%3.2f actren : %3.2f\n", frameTimingValue(composeStart - start),
                         frameTimingValue(composeEnd - start), frameTimingValue(end - composeEnd));
    }
    // 21.
    setRenderTrace("render: director overlay");
    if (gGameState->showRenderDebug) drawDirectorOverlay(this);
    // 22.
    setRenderTrace("render: last rendered places");
    setActorPass().keepRenderedPlaces(*this);
    // 23.
    setRenderTrace("render: first frame clear");
    if (setJustLoaded) {
        setJustLoaded = 0;
        clearFrameBuffer();
    }
}

// Fills the depth maps of the dynamic lights as well as the static ones, and does nothing without
// the shadow flag. Dynamic maps are opened with keep 0 and the circle clip, static maps with keep
// 1 and no clip.
void CVantorSet::renderStaticLights() {
    setRenderTrace("renderStaticLights");
    if (!gGameState->shadowFlag) return;
    const uint32_t start = readTimer();
    gWorldGrid.drawMode = 0;
    for (int i = 0; i < gSetLights.dynamicCount; ++i) {
        CVantorLight* light = gSetLights.dynamic[i];
        if (!light->on) continue;
        // Saved here and written back after the scene is closed, so that a change made while
        // drawing does not outlast this light's turn.
        const float distance = light->farDistance;
        if (!openLightScene(light, 0, true)) continue;
        // Without the shadow test the world and the actors are skipped, but blood and effect
        // particles are still drawn into the light's frame.
        if (light->shadowTest) {
            drawStatic(distance, 0);
            buildDrawList(eRenderDynamicLight);
            renderBackgroundPass(0);
            setActorPass().renderDrawList(*this, true);
        }
        drawBloodParticles();
        drawEffectParticles();
        closeLightScene(light);
        light->farDistance = distance;
    }
    for (int i = 0; i < gSetLights.staticCount; ++i) {
        CVantorLight* light = gSetLights.statics[i].light;
        if (!light->on || !openLightScene(light, 1, false)) continue;
        gMaskedLight = light; // actors whose boxes miss every texel the view sees are not drawn
        buildDrawList(eRenderShadow | eRenderStaticLights);
        setActorPass().renderShadowDrawList(*this);
        // Must be null again before other lists are built, or their actors would be tested against
        // this light.
        gMaskedLight = nullptr;
        drawBloodParticles();
        drawEffectParticles();
        closeLightScene(light);
    }
    if (gGameState->timingMode != 0)
        gConsole->printf("renderStaticLights : %3.2f ms\n", frameTimingValue(readTimer() - start));
}

namespace {

// The view from an actor's head into gFlashlightLight's depth frame, shown on the screen.
void renderHeadView(CVantorSet* set, CVantorActor* actor, bool hero) {
    SHeadBone head;
    if (!actor) return;
    if (!setActorPass().findHeadBone(actor, &head)) {
        // The pointer is compared and never followed, so the actor may be gone by then. Just the
        // last one is remembered: two actors without the bone that take turns are reported each
        // time.
        static const CVantorActor* reported = nullptr; // said once, not every frame
        if (actor != reported)
            gConsole->printf("%s has no Bip01 Head bone: no head view\n", setActorPass().actorName(actor));
        reported = actor;
        return;
    }
    // The offset is given in the head's own axes and turned by its rotation, so the eye stays in
    // front of the face when the head tilts.
    const CVector eye = head.origin + head.rotation.transform(CVector(0.0f, 0.338f, 0.75f));
    const CVector angles(head.pitch + 0.2618f, head.heading, 0.0f);
    CVantorLight& light = gFlashlightLight;
    light.position = eye;
    light.orientation.fromEulerAngles(angles);
    light.farDistance = hero ? 32.0f : 42.0f;
    light.fieldOfView = hero ? 16.0f : 26.0f;
    light.setSpread(1.0f);
    gSetViewCamera.position = eye;
    // The debug view draws the static world straight through the renderer, without the light's
    // depth frame. gAccelerated is put back to its old value and the draw mode to 0 before
    // returning.
    if (hero && gGameState->headViewDebug) {
        const int accelerated = gAccelerated;
        gAccelerated = 0;
        gRenderer->setCameraPosition(eye);
        gRenderer->setCameraOrientation(angles);
        gRenderer->setFieldOfView(32.0f);
        gWorldGrid.drawMode = 1;
        clearZBuffer();
        set->drawStatic(9999.9f, 0);
        gAccelerated = accelerated;
        gWorldGrid.drawMode = 0;
        return;
    }
    if (!openLightScene(&light, 0, true)) return;
    // Covers the draw calls up to the closed scene and must be cleared after them.
    set->headViewActive = 1;
    set->drawStatic(light.farDistance, 0);
    // Two lists are built in turn: one with every flag bit set for the background pass, then one
    // with the dynamic light flag for the actors. Each must be used before the next build replaces
    // it.
    set->buildDrawList(-1);
    set->renderBackgroundPass(1);
    set->buildDrawList(eRenderDynamicLight);
    setActorPass().renderDrawList(*set, false);
    drawBloodParticles();
    drawEffectParticles();
    closeLightScene(&light);
    light.farDistance = hero ? 32.0f : 42.0f; // kept as the view's draw distance, as a dynamic light's is
    set->headViewActive = 0;
    // Centres the map, doubled on screens higher than 240 lines. A 128 x 128 map on 640 x 480
    // becomes 256 wide and lands at x = (640 - 256) / 2 = 192, y = 112.
    const int scale = FrameBuffer.height > 240 ? 2 : 1;
    const int x = (FrameBuffer.width - light.mapWidth * scale) / 2;
    const int y = (FrameBuffer.height - light.mapHeight * scale) / 2;
    // World units become 1/256 units, the form sumLightAtPoint expects: 1.5 becomes 384.
    const int32_t point[3] = {static_cast<int32_t>(eye.x * 256.0f), static_cast<int32_t>(eye.y * 256.0f),
                              static_cast<int32_t>(eye.z * 256.0f)};
    // The light at the eye is summed without a normal and divided by 128, so 25600 gives 200. A
    // weather flash adds 32768 on top and outweighs ordinary light.
    const int intensity = set->sumLightAtPoint(point, nullptr) / 128 + 128 * effects().isMuzzleFlashLit() +
                          32768 * (gWeather.flashOn != 0);
    setRenderTrace("light depth view");
    light.drawZBufferView(x, y, intensity);
}

} // namespace

void CVantorSet::renderHeroHeadView() {
    renderHeadView(this, setActorPass().localHero(), true);
}

void CVantorSet::renderMonsterVision(CVantorActor* actor) {
    renderHeadView(this, actor, false);
}

// Static lights take the places first, then dynamic ones, and the text gets the next. With two
// static and one dynamic light the text stands at the fourth place, 512,128. After six places
// everything falls on 0,0.
void CVantorSet::drawLightDepthMaps() {
    static const int kPlaces[][2] = {{384, 0}, {512, 0}, {384, 128}, {512, 128}, {0, 352}, {128, 352}};
    int place = 0;
    auto next = [&place](int& x, int& y) {
        if (place < 6) {
            x = kPlaces[place][0];
            y = kPlaces[place][1];
        } else {
            x = y = 0;
        }
        ++place;
    };
    int x = 0, y = 0;
    for (int i = 0; i < gSetLights.staticCount; ++i) {
        next(x, y);
        gSetLights.statics[i].light->drawZBufferThumb(x, y, 128);
    }
    for (int i = 0; i < gSetLights.dynamicCount; ++i) {
        next(x, y);
        gSetLights.dynamic[i]->drawZBufferThumb(x, y, 128);
    }
    next(x, y);
    char line[48];
    std::snprintf(line, sizeof line, "%d omni lights", gSetLights.omniCount);
    drawString2D(line, x, y);
    std::snprintf(line, sizeof line, "%d spot lights", gSetLights.staticCount);
    drawString2D(line, x, y + 11);
}
