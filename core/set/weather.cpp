/*
 * Runs rain, snow and lightning through a table of service calls, so sound, splashes and camera
 * light can be replaced. setWeatherMode picks the weather, placeRainDrops scatters the drops
 * around a new camera, and processWeather moves them and runs the storm timers before draw shows
 * them as quads. Set the mode before placing: with no weather, placeRainDrops keeps only the
 * camera's position and angles. Flashes share savedAmbient, the light level that is put back when
 * a flash ends.
 */
#include "core/set/weather.h"

#include "core/camera/camera.h"
#include "core/math/matrix.h"
#include "core/math/random.h"
#include "core/path/world_grid.h"
#include "core/set/effects.h"
#include "core/set/set.h"
#include "core/set/world_events.h"
#include "core/sound/sound.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

CWeather gWeather;

namespace {

SfxHandle play2D(const char* sfx) {
    return gSound.playSfx2D(nullptr, sfx);
}
SfxHandle playAt(const char* sfx, const CVector& point) {
    return gSound.playSfxAt(nullptr, sfx, point);
}
int isPlaying(SfxHandle handle) {
    return gSound.isSfxPlaying(handle);
}
void kill(SfxHandle handle) {
    gSound.killSfx(handle);
}
float cameraAmbient() {
    return gCurrentCamera ? static_cast<float>(gCurrentCamera->ambient) / 65535.0f : 0.0f;
}
void splash(const CVector& point) {
    effects().spawnRainDrop(point, nullptr);
}
// An upright bolt as high as the strike's distance, four times narrower, without a shake.
void bolt(const CVector& point, float length) {
    effects().spawnLightningBolt(point, length, 0, 0.0f);
}
void setCameraAmbient(float level) {
    if (gCurrentCamera) gCurrentCamera->setAmbientLight(level);
}

// Filled by position: the order must follow the fields of SWeatherServices.
const SWeatherServices kDefaultServices = {play2D, playAt, isPlaying,     kill,
                                           splash, bolt,   cameraAmbient, setCameraAmbient};

int noFlash() {
    return worldEvents().testCondition("noLightningFlash");
}

STextureHandle rainTexture() {
    STextureHandle h;
    std::snprintf(h.name, sizeof h.name, "RAINDRP1.RAW");
    return h;
}
STextureHandle snowTexture() {
    STextureHandle h;
    std::snprintf(h.name, sizeof h.name, "SNOWFLKE.RAW");
    return h;
}

} // namespace

SWeatherServices gWeatherServices = kDefaultServices;

const SWeatherServices& defaultWeatherServices() {
    return kDefaultServices;
}

void CWeather::setWeatherMode(int newMode) {
    mode = newMode;
    dropSpeed = mode == eWeatherRain ? 40.0f : 5.0f;
    lightningTimer = randomFloat(10.0f, 20.0f);
    flashOn = 0;
    flashTime = 0.0f;
    flickerSpread = 10.0f;
    flickerTimer = randomFloat(2.0f, 10.0f);
}

void CWeather::placeRainDrops(const CVector& p, const CVector& a) {
    // Kept even without weather, because lightningStrike aims its bolt from them.
    origin = p;
    viewAngles = a;
    if (mode == eWeatherNone) return;
    for (SWeatherDrop& drop : drops) {
        const float d = randomFloat(5.0f, 50.0f);
        // Drops go only into the 90 degrees centred on the heading, 45 to each side.
        const float t = randomFloat(a.y - 0.785398f, a.y + 0.785398f);
        const float x = p.x + std::sin(t) * d, z = p.z + std::cos(t) * d;
        const CVector start(x, p.y + 50.0f, z), end(x, p.y - 50.0f, z);
        // Without a set the floor lies 51 units below the camera (50 - 1.01 * 100); a hit halfway
        // down the ray puts it at camera height.
        float f = 1.01f;
        if (gSet) {
            gSet->pushRaytraceState();
            gSet->resetRaytraceState();
            gSet->ignoreAllActors();
            f = gSet->traceRay(start, end);
            gSet->popRaytraceState();
        }
        drop.floor = start.y + f * (end.y - start.y);
        drop.position = CVector(x, drop.floor + randomUnit() * 100.0f, z);
    }
    flashOn = 0;
    flashTime = 0.0f;
}

void CWeather::endFlash() {
    gWeatherServices.setCameraAmbient(savedAmbient);
    flashOn = 0;
}

void CWeather::processWeather(float dt) {
    const SWeatherServices& s = gWeatherServices;
    // Handled before the mode test, so a flash also ends in a set without weather, where
    // lightningStrike can still be called.
    if (flashOn) {
        flashTime -= dt;
        if (flashTime < 0.0f || noFlash()) {
            endFlash();
        } else {
            // The light fades by 1.0 per second until the time runs out, then drops back at once.
            // Lifted from 0.3 to 0.95 with 0.1 s to run, it is near 0.85 when endFlash returns it
            // to 0.3.
            float level = s.cameraAmbient() - dt;
            if (level < savedAmbient) {
                level = savedAmbient;
                flashOn = 0;
            }
            s.setCameraAmbient(level);
        }
    }
    if (mode == eWeatherNone) {
        if (rainSound) s.killSfx(rainSound);
        rainSound = 0;
        return;
    }
    for (SWeatherDrop& drop : drops) {
        drop.position.y -= dropSpeed * dt;
        if (drop.position.y < drop.floor) {
            // Lifting by the full column keeps the overshoot: a drop at -0.5 over floor 0 goes on
            // from 99.5.
            drop.position.y += 100.0f;
            if (mode == eWeatherRain)
                for (int k = 0; k < 4; ++k)
                    s.spawnRainDrop(CVector(drop.position.x, drop.floor, drop.position.z));
        }
    }
    if (mode != eWeatherRain) return;
    lightningTimer -= dt;
    if (lightningTimer < 0.0f) {
        if (randomChance(0.4f)) {
            lightningStrike(0.1f, 1);
        } else {
            // The strike above resets this timer itself. Thunder alone also zeroes flickerTimer,
            // so a flicker falls due on the next frame, and a spread of 1 makes further ones
            // follow closely.
            lightningTimer = randomFloat(10.0f, 20.0f);
            s.playSfx2D("thndr?.wav");
            flickerTimer = 0.0f;
            flickerSpread = 1.0f;
        }
    } else {
        flickerTimer -= dt;
        if (flickerTimer < 0.0f) {
            flickerTimer = randomFloat(0.1f, flickerSpread);
            if (!noFlash()) {
                flashOn = 1;
                savedAmbient = s.cameraAmbient();
                const float b = std::min(1.0f, savedAmbient + randomFloat(0.1f, 0.3f));
                flashTime = randomFloat(0.01f, 0.6f * b);
                s.setCameraAmbient(b);
            }
        }
    }
    // Flickers thin out again after thunder: the spread grows by a factor of e every 10 s, from 1
    // to the cap of 15 in about 27 s.
    flickerSpread = flickerSpread >= 15.0f ? 15.0f : flickerSpread * std::exp(0.1f * dt);
    if (!rainSound || !s.isSfxPlaying(rainSound)) rainSound = s.playSfx2D("rain.wav @ .1");
}

void CWeather::lightningStrike(float newFlashTime, int withBolt) {
    const SWeatherServices& s = gWeatherServices;
    lightningTimer = randomFloat(10.0f, 20.0f);
    flickerTimer = randomFloat(2.0f, flickerSpread);
    flashOn = 1;
    flashTime = newFlashTime;
    const CVector& mn = gWorldGrid.getMinCorner();
    const CVector& mx = gWorldGrid.getMaxCorner();
    // A grid of 400 x 60 x 300 gives max(200, 60, 150) = 200: the bolt is placed 200 units along
    // the view from origin, with that same length.
    const float distance = std::max({0.0f, (mx.x - mn.x) / 2, mx.y - mn.y, (mx.z - mn.z) / 2});
    CMatrix orientation;
    orientation.fromEulerAngles(viewAngles);
    const CVector bolt = origin + orientation.transform(CVector(0, 0, distance));
    if (withBolt) s.spawnLightningBolt(bolt, distance);
    // Read before the lift, or the flash would end at its own brightness. When flashes are barred
    // the light stays as it is, and processWeather ends the flash on its next call.
    savedAmbient = s.cameraAmbient();
    if (!noFlash()) s.setCameraAmbient(std::min(1.0f, savedAmbient + 0.65f));
    if (withBolt) s.playSfxAt("light?.wav", bolt);
}

void CWeather::draw() {
    if (mode == eWeatherNone) return;
    const bool rain = mode == eWeatherRain;
    static STextureHandle rainHandle = rainTexture(), snowHandle = snowTexture();
    CVR::texture(rain ? &rainHandle : &snowHandle);
    gRenderer->setAdditive(1);
    gRenderer->setShade(0x8000);
    CVector angles = gRenderer->getCameraAngles();
    // Without pitch the rain streaks stay upright when the camera looks up or down.
    if (rain) angles.x = 0.0f;
    const float halfWidth = rain ? 0.05f : 0.1f, halfHeight = rain ? 0.4f : 0.1f;
    struct {
        SPolyPrefix prefix;
        SFaceVertex corners[4];
    } face{};
    face.prefix.opcode = 41;
    face.prefix.count = 4;
    static const int kSideX[4] = {-1, 1, 1, -1}, kSideY[4] = {1, 1, -1, -1};
    for (int i = 0; i < kWeatherDrops; ++i) {
        const SWeatherDrop& drop = drops[i];
        gRenderer->setObjectPosition(drop.position.x, drop.position.y, drop.position.z);
        gRenderer->pushTransform(angles.x, angles.y, angles.z, nullptr);
        const int32_t centre[3] = {0, 0, 0};
        // Slot 4 tests the drop's centre, leaving 0 to 3 for the corners; a clipped or hidden
        // centre skips the whole quad.
        const bool visible =
            projectPointToVertex(4, centre) == 0 && gRenderer->isVertexVisible(gRenderVertices[4]);
        if (visible) {
            // Snow picks one of 16 cells of 64 texels by drop number and stays 8 texels inside its
            // edges: drop 6 uses cell (2, 1), u 136 to 184 and v 72 to 120.
            const int cellU = 64 * (i % 4), cellV = 64 * ((i / 4) % 4);
            for (int k = 0; k < 4; ++k) {
                const int32_t p[3] = {static_cast<int32_t>(kSideX[k] * halfWidth * 256),
                                      static_cast<int32_t>(kSideY[k] * halfHeight * 256), 0};
                projectPointToVertex(k, p);
                const bool far = kSideX[k] > 0, low = kSideY[k] < 0;
                face.corners[k].index = k;
                if (rain) {
                    face.corners[k].u = (far ? 120 : 8) << 16;
                    face.corners[k].v = (low ? 248 : 8) << 16;
                } else {
                    face.corners[k].u = (cellU + (far ? 56 : 8)) << 16;
                    face.corners[k].v = (cellV + (low ? 56 : 8)) << 16;
                }
            }
            int32_t fixed[3];
            drop.position.toFixed(fixed);
            gSet->lightVertexColorRun(fixed, nullptr, 0, 4);
            gRenderer->translucentFace(reinterpret_cast<const SFaceRecord*>(&face));
        }
        gRenderer->popTransform();
    }
    gRenderer->setAdditive(0);
}
