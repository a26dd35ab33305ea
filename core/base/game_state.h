// The game's state that every layer reads: the player's settings, the state of the running game and the
// developer switches. The game object (gGame, core/game/game.h) is this state with the game flow around
// it; the layers below the flow reach it through gGameState, which the game object lends at static
// initialisation (before that, and in a program without the game, it is a default state of its own).
// Take no field's address at static initialisation: the lent state replaces the default one then.
#pragma once

class CVector;

class CGameState {
  public:
    CGameState() { setDefaultKeys(); }
    virtual ~CGameState() = default;

    // Resets every key binding to the defaults of the current `gameControl`.
    void setDefaultKeys();
    void setTweakVector(CVector* vector, float step);

    // What the game flow does on these; without the game they only keep the state below.
    virtual void setHeadView(int on);
    virtual void slamDT(float seconds);
    virtual void showMessage(const char* /*text*/, float /*seconds*/) {}
    virtual void showHealthBar(const char* /*name*/, float /*value*/, float /*seconds*/) {}
    virtual void clearControls() {}
    virtual void drawFade() {}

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
};

extern CGameState* gGameState;
