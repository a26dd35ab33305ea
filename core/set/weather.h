// The set's weather (gWeather): rain or snow around the current camera, and with rain a thunderstorm of
// bolts, thunder and flashes that lift the camera's ambient light for a moment. Main thread only.
#pragma once

#include "core/math/vector.h"
#include "sound/sfx_handle.h"

#include <cstdint>

constexpr int kWeatherDrops = 200;

enum WeatherMode { eWeatherNone = 0, eWeatherRain = 1, eWeatherSnow = 2 };

struct SWeatherDrop {
    CVector position;
    float floor;
};

// What the weather calls outside the set; the defaults use the game sound, the effect pools and the
// current camera. Tests swap in recorders.
struct SWeatherServices {
    SfxHandle (*playSfx2D)(const char* sfx);
    SfxHandle (*playSfxAt)(const char* sfx, const CVector& point);
    int (*isSfxPlaying)(SfxHandle handle);
    void (*killSfx)(SfxHandle handle);
    void (*spawnRainDrop)(const CVector& point);
    void (*spawnLightningBolt)(const CVector& point, float length);
    float (*cameraAmbient)();              // 0..1; 0 without a camera
    void (*setCameraAmbient)(float level); // 0..1
};
extern SWeatherServices gWeatherServices;
const SWeatherServices& defaultWeatherServices();

class CWeather {
  public:
    int32_t mode = eWeatherNone; // any other non-zero value behaves as snow
    float dropSpeed = 5.0f;      // units per second
    CVector origin{0, 0, 0};
    CVector viewAngles{0, 0, 0};
    float lightningTimer = 0.0f;
    int32_t flashOn = 0;
    float flashTime = 0.0f;
    float flickerTimer = 0.0f;
    float savedAmbient = 0.0f;
    float flickerSpread = 10.0f;
    SWeatherDrop drops[kWeatherDrops] = {};
    SfxHandle rainSound = 0;

    void setWeatherMode(int newMode);
    // Every frame, from the simulation; dt in seconds.
    void processWeather(float dt);
    // A storm event on demand: flash for flashTime seconds, with or without a bolt.
    void lightningStrike(float flashTime, int withBolt);
    // At every camera change: drops around the camera (angles in radians, heading the second).
    void placeRainDrops(const CVector& cameraPosition, const CVector& cameraAngles);
    // The drops, from the set's render (nothing with mode 0).
    void draw();

  private:
    void endFlash();
};
extern CWeather gWeather;
