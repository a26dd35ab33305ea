// The running mission's actors as the actor framework and the game's classes see them: the one list of
// actors with unique names, the delete queue, the set list, a queued warp of the local hero, and the
// heroes. The mission (gSit, core/mission/mission.h) is this list with its reader, writer and play around
// it; the layers below the flow reach it through gMissionActors, which the mission lends at static
// initialisation (before that, and in a program without the game, it is an empty list of its own).
#pragma once

#include "core/math/vector.h"

class CHero;
class CVantorActor;

constexpr int kMaxMissionSets = 16;
constexpr int kMissionNameSize = 256;
constexpr int kMaxDeleteQueue = 100;
constexpr int kMaxHero = 4;

class CMissionActors {
  public:
    int currentSet = -1;
    int setCount = 0;
    char setNames[kMaxMissionSets][kMissionNameSize] = {};
    int hasInventoryActors = 0;
    CVantorActor* firstActor = nullptr;
    CVantorActor* lastActor = nullptr;
    CVector warpPosition;
    int warpSet = -1;
    int deleteCount = 0;
    CVantorActor* deleteQueue[kMaxDeleteQueue] = {};
    int deleteFlags[kMaxDeleteQueue] = {};
    CVantorActor* nextInventoryActor = nullptr;

    CVantorActor* getNextLoadedInventoryActor(const char* name);

    void addActor(CVantorActor* actor);
    void removeActor(CVantorActor* actor);
    void deleteActor(CVantorActor* actor, int destroy);
    CVantorActor* findActor(const char* name);
    int countActors();
    void makeUniqueActorName(CVantorActor* actor);
    // Fatal on the hundredth request before the queue is emptied by processDeleteQueue.
    void markActorToDelete(CVantorActor* actor, int destroy);
    void processDeleteQueue();
    void queueHeroWarp(const CVector& position, int setIndex);
};

extern CMissionActors* gMissionActors;

extern int heroCount;
extern CHero* heroes[kMaxHero];
extern int localHeroIndex;
// heroes[localHeroIndex], or null when the index is outside the list.
CHero* localHero();
