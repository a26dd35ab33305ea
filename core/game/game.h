// The game object: the player's settings, the state of the running game and the developer
// switches that nearly every subsystem reads through the one global, gGame.
#pragma once

#include "core/camera/light_buffer.h" // CVantorLight
#include "wincore/input.h"

#include <cstdint>

class CVector;
class CPickList;
class C3DSCamera;

class CGame {
  public:
    CGame();
    virtual ~CGame() = default;

    // Resets every key binding to the defaults of the current `gameControl`.
    void setDefaultKeys();

    // The hero's head view and the monster view, on or off. Switching one off lets the director
    // choose a camera for the script's focus at once, and shows the kept camera's backdrop again.
    virtual void setHeadView(int on);
    virtual void setHeadView2(int on);

    // The game loop, frame and timer (core/game/game_loop.cpp). run answers 1 when the mission script
    // halted, else 0.
    int run();
    void doFrame();
    void simulate();
    void resetFrameTimer();
    void updateFrameTimer();
    void slamDT(float seconds); // a negative step is fatal
    void setGameRes();
    void restoreMenuRes();
    // Player controls (core/game/player_controls.cpp).
    void playerControls();
    void clearControls();
    void pollGamepad();
    // Hot keys, messages and overlays (core/game/hot_keys.cpp, core/game/overlays.cpp).
    void hotKeys();
    void debugKeys();
    void processTweakKeys();
    void setTweakVector(CVector* vector, float step);
    // The cheats' gifts to the local hero's inventory (nothing without a local hero): an actor of the class
    // (a weapon with 500 shots, or with a box name a CBoxActor prop of that name); and 500 shots of
    // ammunition for the weapon class and index (the ammunition's ammoType). Fatal when the class, given
    // no box name, is not a weapon.
    void giveHeroWeapon(const char* className, const char* boxName);
    void giveHeroAmmo(const char* weaponClassName, int weaponIndex);
    void showMessage(const char* text, float seconds);
    void clearMessages();
    void updateMessages();
    void showHealthBar(const char* name, float value, float seconds);
    void setFade(float from, float to, float seconds, float red, float green, float blue, int texture);
    void startFade();
    void stopFade();
    void updateFade();
    void drawFade();
    void startTransitionOpen();
    void startTransitionClose();
    void stopScreenTransition();
    int isScreenTransitionDone();
    void updateScreenTransition();
    void drawScreenTransition();
    void displayBitmap(const char* name, int width, int height, float seconds);
    void showPendingBitmap();
    void drawQuickHelp();
    // Missions (core/mission): the front end's START, the end-of-mission screens, the credits and the
    // network game's entry points. Each returns when its screen or game has ended.
    void playMission(int menuMode);
    void showMissionStatistics();
    void showLevelStatistics();
    void rollCredits();
    void hostGame();
    void joinGame();
    // Saved games (core/mission/saved_game.cpp). saveGame answers 1 when the game was saved (null asks
    // for a name); loadGame 1 when a game was loaded (null lets the player pick), and runs it (and any
    // restore it asks for) when runAfterLoading is set; requestRestore lets the player pick a saved game
    // for the caller of the running loop to load.
    int saveGame(const char* name);
    int loadGame(const char* name, int runAfterLoading);
    void requestRestore();

    // Settings (the names are the settings keys).
    int gamePIXX = 640, gamePIXY = 480, gameBPP = 32;
    int haloMode = 0;
    int subtitleMode = 1;
    int bloodFlag = 1, nudityFlag = 1, foulLanguageFlag = 1;
    int tessockFlag = 0;
    int shadowFlag = 1;
    int keyWalk = -1, keyBackup = -1, keyRun = -1, keyStrafe = -1, keyStrafeLeft = -1, keyStrafeRight = -1;
    int keyRight = -1, keyLeft = -1, keyFire = -1, keyUseItem = -1, keyLight = -1;
    int reservedKeys1[2] = {-1, -1};
    int keyMap = -1, keyCompass = -1, keyUseSPS = -1; // no settings key; always unbound
    int keyDraw = -1;
    int reservedKey2 = -1;
    int keySpare = -1; // no settings key; always unbound
    int keyPointUp = -1, keyPointDown = -1, keyWeapon1 = -1, keyWeapon2 = -1, keyWeapon3 = -1;
    int reservedKeys3[2] = {-1, -1};
    int keyNextWeapon = -1, keyPrevWeapon = -1, keyNextItem = -1, keyPrevItem = -1, keyItemDesc = -1,
        keyNextAmmo = -1;
    int invertMouseYAxis = 0, alwaysRun = 0;
    int xMouseSensitivity = 65536, yMouseSensitivity = 65536; // 16.16
    int xCenter = 0, yCenter = 0, xStickMin = 0, xStickMax = 0, yStickMin = 0, yStickMax = 0;
    int gameControl = 1; // GameControlType: 0 Keyboard, 1 Keyboard/Mouse, 2 Gamepad, 3 Mouse
    int heroNumber = 9;
    int heroType = 0; // the hero class this machine's player plays in a network game (CLucinda)
    int aimMode = 0;  // 0 automatic aim, 2 manual aim
    int autoUseHealth = 0;

    // Game state.
    int skipCinematic = 0;
    int puzzleDifficultyMode = 0, combatDifficultyMode = 0;
    char debugLine[256] = {};
    int godMode = 0, enemiesFrozen = 0, eventDebug = 0, scriptDebug = 0, gratuitousDismemberment = 0;
    int showDebugInfo = 0;
    int showRenderDebug = 0;
    float timeFactor = 1.0f;
    int lightDebug = 0, lightDebug2 = 0;
    int memoryDebug = 0;
    int slewMode = 0;
    int singleStep = 0;
    int bigHeadMode = 0;
    int fpsTest = 0;
    int timingMode = 0;
    int developerMode = 0;
    int gloomwardCheat = 0;
    int headViewDebug = 0, characterDebug = 0;
    int gamma = 65536; // 16.16
    int letterboxMode = 0;
    int beamGlareFlag = 1; // 0: laser beams draw no glare sprites
    int faceDrawingMode =
        0; // the set's face drawing mode: 0 normally; Mirela's blade pass sets 2 for its draw
    int allowDamageFlag = 1, allowEnemyAttackFlag = 1;
    int loadingGame = 0;
    int controlsDisabled = 0;
    // Set while the simulation step runs; random numbers then come from the seeded 24-bit generator.
    int inSimulate = 0;
    int headView = 0, monsterVision = 0;
    int heroActionFlag = 0;
    int monsterFeeding = 0; // a monster went to feed on the dead hero
    float totalTime = 0.0f;
    int bodyCount = 0;
    float missionTime = 0.0f;
    int totalBodyCount = 0;
    int showStatistics = 0;
    int lastTick = 0, frameTicks = 0;
    float frameTime = 0.0f;
    int fpsStartTick = 0, frameCount = 0;
    int cameraIndex = 0, virtualDirector = 0;
    int showLightDepthMaps = 0;
    int showConsole = 0;
    char message[256] = {};
    float messageTime = 0.0f;
    float pictureTime = 0.0f;
    int healthBarCount = 0;
    char healthBarNames[5][256] = {};
    float healthBarValues[5] = {};
    float healthBarTimes[5] = {};
    char pendingPicture[256] = {};
    int pictureWidth = 0, pictureHeight = 0;
    CVector* tweakVector = nullptr;
    float tweakStep = 1.0f;
    int restorePending = 0;
    char restoreName[256] = {};
    int showQuickHelp = 0;
    int keyDrop = -1;
    float fadeAmount = 0.0f, fadeFrom = 0.0f, fadeTo = 1.0f, fadeDuration = 5.0f, fadeRemaining = 0.0f;
    float fadeColour[3] = {0.0f, 0.0f, 0.0f};
    int fadeActive = 0;
    int fadeTexture = 0;

  private:
    void headViewClosed();
};

constexpr int kMaxSavedLightStates = 200; // a set has at most 200 lights
constexpr int kTypedHistorySize = 20;

// The light states of a saved game, waiting to be applied when the next game loop starts.
struct SSavedLightStates {
    int count = 0;
    int on[kMaxSavedLightStates] = {};
    int waiting = 0;
};

struct SMovieRecorder {
    int armed = 0, recording = 0;
    float framesPerSecond = 30.0f;
    int frameCount = 0; // frames to record, 0 until stopped
    int width = 0, height = 0;
    int frameIndex = 0;
};

struct SScreenTransition {
    int state = 0; // 0 none, 1 opening requested, 2 opening, 3 closing, 4 closed, 5 finished closed
    float radius = 0.0f;
    int centreX = 0, centreY = 0;
};

// Defined with the game object and built at static initialisation in this order: the flashlight
// (a 256 x 256 shadow-map light), gGame, the network menu. The window layer's report of a lost and
// restored display is gFocusRegained (wincore/window.h).
extern CVantorLight gFlashlightLight;
extern CGame gGame;
extern CPickList gNetMenu;
extern int netMenuOpen;
extern char lastFileName[256]; // the default of the save and load pickers when it ends in "mor"
extern SSavedLightStates gSavedLightStates;
extern uint8_t gPreviousKeyDown[kKeyCodeCount]; // the key table as the last control pass saw it
extern const C3DSCamera* gLastControlCamera;    // the set camera current at the last control pass
extern char gTypedHistory[kTypedHistorySize];   // newest first, for the cheat codes
extern SMovieRecorder gMovieRecorder;
extern SScreenTransition gScreenTransition;
extern int gTimingStartTick; // of the current timing measurement
