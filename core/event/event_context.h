// The one interface between the event list's languages and the rest of the game: actors by name, the
// local hero, the network state and every effect or query on another subsystem. The game installs its
// own implementation; tests install a recording one.
#pragma once

#include "core/math/vector.h"
#include "sound/sfx_handle.h"

class CVantorActor;

// What the spot-light queries answer.
enum EventSpotLight { eSpotLightMissing = -1, eSpotLightNoEngineLight = 0, eSpotLightPresent = 1 };

// Main thread only. Actor arguments are never null; names are never null.
class CEventContext {
  public:
    virtual ~CEventContext() = default;

    // Actors and players.
    virtual CVantorActor* findMissionActor(const char* name) = 0;    // case-blind, null when none
    virtual CVantorActor* findCurrentSetActor(const char* name) = 0; // the current set's actor list
    virtual CVantorActor* localHero() = 0;                           // null when there is none
    virtual int isNetworkGame() = 0;
    virtual void printConsole(const char* text) = 0; // one error line, without its newline

    // Sound (handles, sound-effect strings, ambience).
    virtual double sfxPosition(SfxHandle handle) = 0; // seconds; negative when it no longer plays
    // Copies the sample's name; 0 when the sound layer cannot describe the sample.
    virtual int sfxSampleName(SfxHandle handle, char* name, int size) = 0;
    virtual SfxHandle restartSample(const char* sampleName, double position) = 0;
    virtual int soundChannelEnabled(int channel) = 0;
    virtual SfxHandle playSfx(const char* sound, int channel) = 0;
    virtual void setSfxVolume(SfxHandle handle, float volume) = 0;
    virtual void fadeSfx(SfxHandle handle, float volume, float seconds, int stopAtEnd) = 0;
    virtual void stopSfx(SfxHandle handle) = 0;
    virtual void fadeAmbientSound(float volume, float seconds) = 0;

    // Actors of other subsystems.
    virtual void deleteActor(CVantorActor* actor) = 0;
    // Moves an actor at once (set change, grabs, hero warp, script focus included).
    virtual void warpActor(CVantorActor* actor, int setIndex, const CVector& position,
                           const CVector& orient) = 0;
    virtual int deathState(CVantorActor* character) = 0; // 2 dead, 1 dying, -2 playing dead, 0 alive
    virtual void hurtCharacter(CVantorActor* character, int damageType, float amount) = 0;
    virtual void killCharacter(CVantorActor* character, int deathType, const CVector* vector,
                               float angle) = 0;
    virtual int characterHasHand(CVantorActor* character, int hand) = 0;
    virtual CVantorActor* heldActor(CVantorActor* character, int hand) = 0;
    virtual void releaseHand(CVantorActor* character, int hand) = 0;
    virtual void beginCarry(CVantorActor* character, CVantorActor* item, int hand, const CVector& offset,
                            const CVector& orient) = 0;
    virtual const char* modelName(CVantorActor* character) = 0;
    virtual int modelHasState(CVantorActor* character, const char* state) = 0;
    virtual void setModelState(CVantorActor* character, const char* state) = 0;
    virtual int modelHasMotion(CVantorActor* character, const char* motion) = 0;
    virtual void slamModelToMotion(CVantorActor* character, const char* motion) = 0;
    virtual int isTalking(CVantorActor* character) = 0;
    virtual int reachedDest(CVantorActor* character) = 0;
    virtual int isVictim(CVantorActor* character) = 0;
    // The boolean actor variables: row 0 spectralFlag, row 1 invulnerableFlag of a character.
    virtual int getActorBool(CVantorActor* actor, int row) = 0;
    virtual void setActorBool(CVantorActor* actor, int row, int value) = 0;

    // Heroes and their inventory.
    virtual void setHeroGadget(CVantorActor* hero, int gadget, int value) = 0; // 0 compass, 1 sps
    virtual int isWeaponDrawn(CVantorActor* hero) = 0;
    virtual int gasMaskState(CVantorActor* hero) = 0;  // 2 worn
    virtual int heroHasItem(const char* itemName) = 0; // the local hero
    virtual int heroHasKey(int mask) = 0;              // the local hero, without announcement
    virtual int hasItemType(CVantorActor* hero, const char* classExpression) = 0;

    // Props and puzzles.
    virtual void setDoorState(CVantorActor* door, int state) = 0;
    virtual void setLeverState(CVantorActor* lever, float position) = 0;
    virtual int isGlassBroken(CVantorActor* glass) = 0;
    virtual int puzzleExists(const char* name) = 0;
    virtual void activatePuzzle(const char* name) = 0; // closes the open one first
    virtual int anyPuzzleOpen() = 0;

    // Field notes. Entry states: -1 missing, 0..6, of which 2..4 are tasks.
    virtual int fieldNotesEntryState(const char* entry) = 0;
    virtual void fieldNotesEnableEntry(const char* entry) = 0;
    virtual void fieldNotesCompleteTask(const char* entry) = 0;
    virtual int fieldNotesEnableAnnotation(const char* map, const char* annotation, char* error,
                                           int size) = 0;
    virtual void fieldNotesTurnToEntry(const char* entry) = 0;
    virtual int fieldNotesOpen() = 0;
    virtual void setFieldNotesOpen(int open) = 0;

    // Effects and weather.
    virtual void createExplosion(const CVector& point, float size, float second, float crater) = 0;
    virtual void resetGore() = 0;
    virtual void lightning() = 0;
    virtual void setWeather(int mode) = 0;

    // The set: cameras, lights, the director.
    virtual int cameraExists(const char* camera) = 0;
    virtual const char* currentCameraName() = 0;  // null when none
    virtual const char* currentSetFileName() = 0; // null when no set is current
    virtual void setCameraAmbient(const char* camera, float level) = 0;
    virtual void setGroupAmbient(int group, float level) = 0;
    virtual int spotLight(const char* light, int* filterCount) = 0; // EventSpotLight
    virtual void advanceLightFilter(const char* light) = 0;
    virtual void setLightFilterFrame(const char* light, int frame) = 0;
    virtual int isLightOn(const char* light) = 0;
    virtual void setSunlight(const CVector& direction, float intensity) = 0;
    virtual void shakeScreen(float a, float b, float c, float d) = 0;
    virtual void switchCamera(const char* camera, float seconds) = 0;

    // The game.
    virtual int fileSize(const char* directory, const char* name) = 0; // -1 when missing
    virtual void queuePicture(const char* name, int width, int height, float seconds) = 0;
    virtual int isFadeFinished() = 0;
    virtual int nudityEnabled() = 0;
    virtual float randomUnit() = 0;
};

// The context in use: the game's own unless a test installed another. Never null.
CEventContext* eventContext();
// Installs a context (null restores the game's); returns the previous one.
CEventContext* setEventContext(CEventContext* context);
// The game's implementation, lent by the game before it starts (a static initialiser of the game flow).
CEventContext* gameEventContext();
void lendGameEventContext(CEventContext* context);
