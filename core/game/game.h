// The game object: the game's state (core/base/game_state.h) with the game flow around it, through the one
// global, gGame.
#pragma once

#include "core/base/game_state.h"
#include "core/camera/flashlight.h"
#include "wincore/input.h"

#include <cstdint>

class CVector;
class CPickList;
class C3DSCamera;

class CGame : public CGameState {
  public:
    // The hero's head view and the monster view, on or off. Switching one off lets the director
    // choose a camera for the script's focus at once, and shows the kept camera's backdrop again.
    void setHeadView(int on) override;
    virtual void setHeadView2(int on);

    // The game loop, frame and timer (core/game_loop/game_loop.cpp). run answers 1 when the mission script
    // halted, else 0.
    int run();
    void doFrame();
    void simulate();
    void resetFrameTimer();
    void updateFrameTimer();
    void slamDT(float seconds) override; // a negative step is fatal
    void setGameRes();
    void restoreMenuRes();
    // Player controls (core/game/player_controls.cpp).
    void playerControls();
    void clearControls() override;
    void pollGamepad();
    // Hot keys, messages and overlays (core/game_loop/hot_keys.cpp, core/game_loop/overlays.cpp).
    void hotKeys();
    void debugKeys();
    void processTweakKeys();
    // The cheats' gifts to the local hero's inventory (nothing without a local hero): an actor of the class
    // (a weapon with 500 shots, or with a box name a CBoxActor prop of that name); and 500 shots of
    // ammunition for the weapon class and index (the ammunition's ammoType). Fatal when the class, given
    // no box name, is not a weapon.
    void giveHeroWeapon(const char* className, const char* boxName);
    void giveHeroAmmo(const char* weaponClassName, int weaponIndex);
    void showMessage(const char* text, float seconds) override;
    void clearMessages();
    void updateMessages();
    void showHealthBar(const char* name, float value, float seconds) override;
    void setFade(float from, float to, float seconds, float red, float green, float blue, int texture);
    void startFade();
    void stopFade();
    void updateFade();
    void drawFade() override;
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

// Defined with the game object and built at static initialisation in this order: gGame, the network menu. The
// window layer's report of a lost and restored display is gFocusRegained (wincore/window.h).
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
