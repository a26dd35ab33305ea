// What the game sound layer reads of the world each frame: the set, its cameras and the game's view.
// The game's own answers come from soundWorld(); tests install a world of their own.
#pragma once

#include "core/math/vector.h"

class CSoundWorld {
  public:
    virtual ~CSoundWorld() = default;
    // The set's name ("" without a set), its train flag, its water object's exposure value and the index
    // of its current camera.
    virtual const char* setName() = 0;
    virtual int isTrainSet() = 0;
    virtual float waterValue() = 0;
    virtual int currentCameraIndex() = 0;
    // The room type of the first room box holding the point, else the set's default.
    virtual int roomTypeAt(const CVector& point) = 0;
    // The height of the first surface above the point.
    virtual float ceilingHeight(const CVector& point) = 0;
    // True when the world grid (actors ignored) blocks the segment.
    virtual bool gridBlocks(const CVector& from, const CVector& to) = 0;
    // The game's frame time in seconds.
    virtual float frameTime() = 0;
    // The first-person head view: whether it is on, and its eye with rows right, up, front.
    virtual bool headViewActive() = 0;
    virtual bool headViewEye(CVector* position, float rows[9]) = 0;
    // The current set camera: its position and rows right, up, front; false without one.
    virtual bool cameraView(CVector* position, float rows[9]) = 0;
    virtual void screenSize(int* width, int* height) = 0;
    // The world point the camera sees at a screen pixel (its depth less 768, at least 1, turned back into
    // the world); false where only the background shows.
    virtual bool cameraPointAt(int x, int y, CVector* world) = 0;
    // Restarts the sounds the event list remembered.
    virtual void restartEventSounds() = 0;
    // The set as the source of its ambience sound.
    virtual void* setSource() = 0;
};

// The game's own world: the loaded set (gSet), its current camera and the game object. The actor layer
// lends it at start-up (setGameSoundWorld); until then, and after a null lend, a world without a set
// answers (no name, no camera, nothing blocks, no event sounds).
CSoundWorld* gameSoundWorld();
void setGameSoundWorld(CSoundWorld* lent);
// The world in use: the game's unless a test installed one (null restores the game's).
CSoundWorld* soundWorld();
void setSoundWorld(CSoundWorld* world);
