// The running mission (gSit): its actors in one list, the mission file's two-pass reader and its writer,
// unique actor names, the delete queue, the set list and the hero list beside it.
#pragma once

#include "core/actor/mission_actors.h"
#include "core/set/set_limits.h"
#include "engine/file/plain_name.h"

#include <string>

class CHero;
class CInStream;
class COutStream;
class CVantorActor;

constexpr int kMaxLoadedActors = 3000;
constexpr int kMissionVersion = 7;
constexpr int kMissionActorVersion = 4;

class CVantorMission : public CMissionActors {
  public:
    int missionVersion = -1;
    char rootName[kMissionNameSize] = {};
    int setUpSet = -1;
    int loadedActorCount = 0;

    void init();
    void shutDown();
    void clear();
    void clearActors();

    // Reads the mission text (both passes). Format, version and count errors are fatal, those of the actors'
    // blocks and the gore block included, unless `refusal` is given (a saved game's mission): then the first
    // error's text goes there and the answer is 0, with what was read left for the caller's clear. 1 read.
    int load(CInStream* stream, int keepCaches, std::string* refusal = nullptr);
    // Opens world\<name>; fatal when it cannot be opened (a name leaving the folder counts as missing).
    void load(const char* fileName, int keepCaches);
    // Writes the mission text at version 7; answers 0 when a write failed.
    int saveStream(COutStream* stream);
    void save(const char* fileName);

    void changeSetName(int index, const char* fileName);
    void chainToMission(const char* name);
    void setEndPicture(const char* name);
    int getBodyCount() { return 0; }
    // Empties the texture cache, the key-framed models, the deformable models and the skeletons.
    void flushCaches();

    // The current set's actors (every one) and its active list (those created), rebuilt each update.
    CVantorActor* setActors[kMaxSetActors] = {};
    int setActorCount = 0;
    CVantorActor* activeActors[kMaxSetActors] = {};
    int activeActorCount = 0;
    void buildSetActorList();
    void buildActiveSetActorList();
    // Once per simulation step: the delete queue, the active list, a queued warp of the local hero.
    void process();
    // Plays the mission and every mission it chains to; empties the mission at the end.
    void run();

    // Heroes and the start of play.
    void setCurrentSet(int index);
    void setupActors();
    int createHeros(CHero* existing);
    int createOneHero(int index, int heroClassIndex, CHero* existing);
    void ensureHeroPlaceholder();
    int prepareRun();

  private:
    void readText(CInStream* stream);
};

extern CVantorMission gSit;
extern char chainMissionName[100];
extern char endPictureName[100];

// The hero classes of a one-player game's heroNumber and a network player's hero type.
extern const char* const kHeroClassTable[10];

// The address that pre-fills the "Enter Server IP" prompt of joinGame.
extern char gJoinServerAddress[101];

// The front end's START: picks or takes the mission, loads it, makes the heroes and runs it; then loads
// a saved game the loop asked for.
void playMission(int menuMode);
// "hh:mm:ss.hh" with zeros for blanks, as the end-of-mission statistics show a time in seconds.
void formatMissionTime(float seconds, char* text, int size);
