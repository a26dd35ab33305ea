// A recording event context for the tests: actors made from class records built here (never
// registered), a log line per effect, and answers to queries taken from a table.
#pragma once

#include "core/actor/actor.h"
#include "core/event/event_context.h"
#include "core/event/event_list.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A class record of a chain of names, e.g. {"CHero", "CCharacter"}; the last has CVantorActor above it.
class CTestTypes {
  public:
    // The returned record belongs to this object and must not be used after it is destroyed.
    SActorType* type(std::vector<std::string> chain);

  private:
    // Keyed by class name. Holding the records by pointer gives them a fixed address, which child
    // records and actors store as a plain pointer.
    std::map<std::string, std::unique_ptr<SActorType>> records;
};

// An actor whose class is chosen at run time: getActorType returns the record it was given, so
// code that walks the parent chain sees the class names listed by the test.
class CTestActor : public CVantorActor {
  public:
    explicit CTestActor(SActorType* record) : record(record) {}
    SActorType* getActorType() const override { return record; }
    // Not owned; the record must outlive the actor.
    SActorType* record;
};

// Tests fill the public tables before running an event and then compare the log or the actor
// fields. Queries without an entry fall back to a default, usually 0, so a test states only what
// matters to it.
class CRecordingContext : public CEventContext {
  public:
    CRecordingContext();
    ~CRecordingContext() override;

    // Adds an actor to the mission (and to the current set unless inSet is false).
    CTestActor* addActor(const char* name, std::vector<std::string> classChain, bool inSet = true);
    CTestActor* addHero(const char* name);
    // The answer to a query, keyed "<query> <argument>" (e.g. "deathState Bob"); 0 when missing.
    int answer(const std::string& key) const;

    // Effects in call order, one line per call. Order is part of what a test can check through
    // logText.
    std::vector<std::string> log;
    // Console output is kept apart from the log, so printed messages do not appear in logText.
    std::vector<std::string> console;
    // Keys must match the text built in the query methods character for character, including case
    // and spaces. A misspelled key raises no error; the query just returns its default.
    std::map<std::string, int> answers;
    std::map<std::string, std::string> texts; // "modelName Bob", "currentCamera", "currentSet"
    // An entry lasts from playSfx or restartSample until stopSfx. Time does not pass here, so a
    // test that needs a sound to advance must write the position itself.
    std::map<SfxHandle, double> sounds;       // playing sounds: handle -> position
    // Entries outlive stopSfx, so the name of a stopped sound can still be read.
    std::map<SfxHandle, std::string> samples; // handle -> sample name
    std::vector<float> randoms;               // randomUnit answers, in order (then 0.5)
    int randomDraws = 0;
    // The first sound gets handle 0x41, which appears in the log in decimal, as in "stopSfx 65".
    // Starting above 0 keeps issued handles distinct from a zero handle.
    SfxHandle nextHandle = 0x41;
    // Points to an actor owned by the actors list, and is null until addHero is called. An actor
    // added through addActor with class CHero does not become the hero.
    CTestActor* hero = nullptr;
    int network = 0;
    // Declared before actors, so it is destroyed after them and their record pointers stay valid
    // for their whole life.
    CTestTypes types;

    std::string logText() const; // the log lines joined by "; "

  private:
    // The format attribute lets the compiler check arguments against the format string. The
    // indexes are 2 and 3 because the hidden this pointer counts as argument 1.
    void record(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Turns a null actor into "(none)", so log lines and query keys can be built without a check
    // at each call, for example "deathState (none)".
    static const char* nameOf(CVantorActor* actor) { return actor ? actor->name : "(none)"; }

    // Owns the actors of the mission, whether or not they are in the current set.
    std::vector<std::unique_ptr<CTestActor>> actors;
    // A subset of actors, as plain pointers. No method removes entries, so the pointers hold as
    // long as the context lives.
    std::vector<CTestActor*> setActors;
    // The last data member, so the tables and the log are already constructed when its initializer
    // installs this context.
    CEventContext* previous;

  public:
    CVantorActor* findMissionActor(const char* name) override;
    CVantorActor* findCurrentSetActor(const char* name) override;
    CVantorActor* localHero() override { return hero; }
    int isNetworkGame() override { return network; }
    void printConsole(const char* text) override { console.emplace_back(text); }
    double sfxPosition(SfxHandle handle) override;
    int sfxSampleName(SfxHandle handle, char* name, int size) override;
    SfxHandle restartSample(const char* sampleName, double position) override;
    int soundChannelEnabled(int channel) override;
    SfxHandle playSfx(const char* sound, int channel) override;
    void setSfxVolume(SfxHandle handle, float volume) override;
    void fadeSfx(SfxHandle handle, float volume, float seconds, int stopAtEnd) override;
    void stopSfx(SfxHandle handle) override;
    void fadeAmbientSound(float volume, float seconds) override;
    void deleteActor(CVantorActor* actor) override;
    void warpActor(CVantorActor* actor, int setIndex, const CVector& position,
                   const CVector& orient) override;
    int deathState(CVantorActor* character) override;
    void hurtCharacter(CVantorActor* character, int damageType, float amount) override;
    void killCharacter(CVantorActor* character, int deathType, const CVector* vector, float angle) override;
    int characterHasHand(CVantorActor* character, int hand) override;
    CVantorActor* heldActor(CVantorActor* character, int hand) override;
    void releaseHand(CVantorActor* character, int hand) override;
    void beginCarry(CVantorActor* character, CVantorActor* item, int hand, const CVector& offset,
                    const CVector& orient) override;
    const char* modelName(CVantorActor* character) override;
    int modelHasState(CVantorActor* character, const char* state) override;
    void setModelState(CVantorActor* character, const char* state) override;
    int modelHasMotion(CVantorActor* character, const char* motion) override;
    void slamModelToMotion(CVantorActor* character, const char* motion) override;
    int isTalking(CVantorActor* character) override;
    int reachedDest(CVantorActor* character) override;
    int isVictim(CVantorActor* character) override;
    int getActorBool(CVantorActor* actor, int row) override;
    void setActorBool(CVantorActor* actor, int row, int value) override;
    void setHeroGadget(CVantorActor* hero, int gadget, int value) override;
    int isWeaponDrawn(CVantorActor* hero) override;
    int gasMaskState(CVantorActor* hero) override;
    int heroHasItem(const char* itemName) override;
    int heroHasKey(int mask) override;
    int hasItemType(CVantorActor* hero, const char* classExpression) override;
    void setDoorState(CVantorActor* door, int state) override;
    void setLeverState(CVantorActor* lever, float position) override;
    int isGlassBroken(CVantorActor* glass) override;
    int puzzleExists(const char* name) override;
    void activatePuzzle(const char* name) override;
    int anyPuzzleOpen() override;
    int fieldNotesEntryState(const char* entry) override;
    void fieldNotesEnableEntry(const char* entry) override;
    void fieldNotesCompleteTask(const char* entry) override;
    int fieldNotesEnableAnnotation(const char* map, const char* annotation, char* error, int size) override;
    void fieldNotesTurnToEntry(const char* entry) override;
    int fieldNotesOpen() override;
    void setFieldNotesOpen(int open) override;
    void createExplosion(const CVector& point, float size, float second, float crater) override;
    void resetGore() override;
    void lightning() override;
    void setWeather(int mode) override;
    int cameraExists(const char* camera) override;
    const char* currentCameraName() override;
    const char* currentSetFileName() override;
    void setCameraAmbient(const char* camera, float level) override;
    void setGroupAmbient(int group, float level) override;
    int spotLight(const char* light, int* filterCount) override;
    void advanceLightFilter(const char* light) override;
    void setLightFilterFrame(const char* light, int frame) override;
    int isLightOn(const char* light) override;
    void setSunlight(const CVector& direction, float intensity) override;
    void shakeScreen(float a, float b, float c, float d) override;
    void switchCamera(const char* camera, float seconds) override;
    int fileSize(const char* directory, const char* name) override;
    void queuePicture(const char* name, int width, int height, float seconds) override;
    int isFadeFinished() override;
    int nudityEnabled() override;
    float randomUnit() override;
};

// Clears the list (game flags too) and installs a fresh recording context for one test.
class EventTestBase {
  protected:
    // Runs before the members of a derived test are constructed, and the destructor runs after
    // they are gone. A context held as such a member therefore starts with an empty list and is
    // uninstalled before the final clearing.
    EventTestBase() { resetEventList(); }
    ~EventTestBase() { resetEventList(); }
    // The event list is global and would carry events from one test into the next. The flag count
    // is zeroed explicitly, so the reset does not depend on clear() doing it.
    static void resetEventList() {
        gEventList.clear();
        gEventList.gameFlagCount = 0;
    }
};
