// What the mission script needs of the game beyond the event list's context: message boxes, speech
// sound, screen transitions, the director, the mission, the settings file and the commands' effects on
// characters, heroes, enemies and props. The script reaches actors, the hero, cameras, field notes and
// plain sounds through eventContext() and everything else through scriptContext(); a test installs one
// object as both.
#pragma once

#include "sound/sfx_handle.h"

class CVantorActor;
class CVector;

// Main thread only. Actor arguments are never null unless the comment says so.
class CScriptContext {
  public:
    virtual ~CScriptContext() = default;

    // The toolkit's boxes titled "Error", "Warning" and "Message"; each returns when closed.
    virtual void errorBox(const char* text) = 0;
    virtual void warningBox(const char* text) = 0;
    virtual void messageBox(const char* text) = 0;
    // The game's screen message line for a number of seconds.
    virtual void screenMessage(const char* text, float seconds) = 0;
    virtual void clearPlayerControls() = 0;
    // The message table's language number (0 the first language).
    virtual int messageLanguage() = 0;

    // Sound: a sample's length in seconds (negative when unknown), the speech voice (channel 2, not
    // placed in 3D, the next-sound options pushed and popped around it) and the set's ambience.
    virtual double sfxLength(const char* sound) = 0;
    virtual SfxHandle playSpeech(const char* sound) = 0;
    virtual void setAmbientSound(const char* sound) = 0;

    // Screen transitions.
    virtual void beginFadeIn() = 0;
    virtual void beginFadeOut() = 0;
    virtual int isTransitionDone() = 0;
    virtual void startAlphaFade() = 0;
    virtual void stopAlphaFade() = 0;

    // The director and the set's cameras and lights.
    virtual void cancelCameraHold() = 0;
    virtual void enableCamera(const char* camera, int enabled) = 0;
    virtual void enableCameraGroup(int group, int enabled) = 0;
    virtual int setCameraGroup(const char* pattern, int group) = 0; // cameras matched
    // The game's head views; closing one lets the director choose a camera for the focus at once.
    virtual void setHeadView(int on) = 0;
    virtual void setHeadView2(int on) = 0;
    virtual void addLightFilter(const char* light, const char* file, float value) = 0;

    // The mission.
    virtual void chainToMission(const char* mission) = 0;
    virtual int missionSetCount() = 0;
    virtual void changeSetName(int index, const char* fileName) = 0;
    virtual void setEndPicture(const char* name) = 0;
    virtual int loadFieldNotes(const char* fileName) = 0; // 1 loaded
    virtual void setFieldNotesImageSuffix(const char* suffix) = 0;

    // The settings file's section "Game".
    virtual int getIniInt(const char* key, int defaultValue) = 0;
    virtual void setIniInt(const char* key, int value) = 0;

    // Characters. walkTo with a null target ends the scripted walk; a null character as well ends that
    // of every character of the current set.
    virtual void setTalkTimer(CVantorActor* character, float seconds) = 0;
    virtual void walkTo(CVantorActor* character, CVantorActor* target, float stop, float far) = 0;
    virtual void setWalkTimeout(CVantorActor* character, float seconds) = 0;
    virtual void turnToFace(CVantorActor* character, CVantorActor* target) = 0;
    virtual void lookAt(CVantorActor* character, CVantorActor* target) = 0;   // target may be null
    virtual int setGesture(CVantorActor* character, const char* gesture) = 0; // 0 when the model lacks it
    virtual void setEyes(CVantorActor* character, int left, int right, float seconds) = 0;
    virtual void setMouth(CVantorActor* character, int frame, float seconds) = 0;
    virtual void setPhantomEyes(CVantorActor* character, int active, float sizeFrom, float sizeTo,
                                float seconds, float red, float green, float blue) = 0;
    virtual void setCharacterModel(CVantorActor* character, const char* model, const char* cloth) = 0;
    // The index of a model part, -1 when the model lacks it.
    virtual int modelPartIndex(CVantorActor* character, const char* part) = 0;
    // Parts as a mask of up to 30 indices; throw null for the default random throw.
    virtual void dismember(CVantorActor* character, unsigned partMask, const CVector* throwVelocity) = 0;
    virtual void setDoorToOpen(CVantorActor* character, CVantorActor* door) = 0;
    virtual int isDoorDone(CVantorActor* character) = 0;
    virtual CVantorActor* triggerActor(CVantorActor* trigger) = 0; // null when none
    virtual void setHealthBarMode(CVantorActor* character, int mode) = 0;
    virtual void setHealthFraction(CVantorActor* character, float fraction) = 0;

    // Heroes and inventories.
    virtual void addItemToInventory(CVantorActor* hero, CVantorActor* item) = 0;
    virtual CVantorActor* findInventoryItem(CVantorActor* hero, const char* itemName) = 0;
    // Deletes the item, or drops it at the hero's feet and gives it back to the mission.
    virtual void removeInventoryItem(CVantorActor* hero, CVantorActor* item, int deleteIt) = 0;
    virtual void removeAllItems(CVantorActor* hero) = 0;
    virtual void removeKeys(int mask) = 0;
    virtual CVantorActor* currentWeapon(CVantorActor* hero) = 0; // null when none
    virtual int weaponCount(CVantorActor* hero) = 0;
    virtual void nextWeapon(CVantorActor* hero) = 0;
    virtual CVantorActor* currentItem(CVantorActor* hero) = 0; // null when none
    virtual int itemCount(CVantorActor* hero) = 0;
    virtual void nextItem(CVantorActor* hero) = 0;
    virtual void setInventoryIndex(int index) = 0;
    virtual void setWeaponDrawn(CVantorActor* hero, int drawn) = 0;
    // Button: the row of the button words (walk, backup, run, fire, useItem, light, draw, jump, drop).
    virtual void setHeroButton(CVantorActor* hero, int button, int value) = 0;
    virtual void setHeroTask(CVantorActor* hero, int task) = 0;

    // Enemies. victim null with disable 0: none wanted; disable 1: the value that wants none.
    virtual void setVictim(CVantorActor* enemy, CVantorActor* victim, int disable) = 0;
    virtual void setAIState(CVantorActor* enemy, const char* state) = 0;
    virtual void setAnimation(CVantorActor* enemy, const char* state) = 0;
    virtual void resetInitialPos(CVantorActor* enemy) = 0;
    virtual void setEnemyFade(CVantorActor* enemy, float from, float to, float seconds) = 0;
    virtual void startEnemyFade(CVantorActor* enemy) = 0;

    // Props and particle systems (index 0..4).
    virtual void attachToPlatform(CVantorActor* actor, CVantorActor* platform) = 0;
    virtual void movePlatform(CVantorActor* platform, float position, float rate) = 0;
    virtual void startParticles(CVantorActor* actor, int index, int restart) = 0;
    virtual void stopParticles(CVantorActor* actor, int index, int fadeOut) = 0;
    virtual void setParticleFade(CVantorActor* actor, int index, float from, float to, float seconds) = 0;
};

// The context in use: the game's own unless a test installed another. Never null.
CScriptContext* scriptContext();
// Installs a context (null restores the game's); returns the previous one.
CScriptContext* setScriptContext(CScriptContext* context);
// The game's implementation, lent by the mission before the game starts (a static initialiser).
CScriptContext* gameScriptContext();
void lendGameScriptContext(CScriptContext* context);
