/*
 * Keeps a doubly linked list of actors, threaded through their own prevInMission and
 * nextInMission, with a queue of delayed removals beside it. Marking an actor only records it;
 * processing the queue later unlinks it and destroys it if asked. Since the links live in the
 * actor, it can be in the list only once.
 */
#include "core/seams/mission_seams.h"

#include "core/actor/actor.h"
#include "core/base/fatal.h"

#include <strings.h>

namespace {
CVantorActor* gFirst = nullptr;
CVantorActor* gLast = nullptr;
CVantorActor* gDeleteQueue[100];
int gDeleteFlags[100];
int gDeleteCount = 0;

// Walks the list because null links alone cannot tell the sole member from an actor that is not
// listed.
bool isListed(CVantorActor* actor) {
    for (CVantorActor* a = gFirst; a; a = a->nextInMission)
        if (a == actor) return true;
    return false;
}
} // namespace

void missionAddActor(CVantorActor* actor) {
    if (!actor || isListed(actor)) return;
    actor->prevInMission = gLast;
    actor->nextInMission = nullptr;
    if (gLast)
        gLast->nextInMission = actor;
    else
        gFirst = actor;
    gLast = actor;
}

void missionRemoveActor(CVantorActor* actor) {
    if (!actor || !isListed(actor)) return;
    if (actor->prevInMission)
        actor->prevInMission->nextInMission = actor->nextInMission;
    else
        gFirst = actor->nextInMission;
    if (actor->nextInMission)
        actor->nextInMission->prevInMission = actor->prevInMission;
    else
        gLast = actor->prevInMission;
    actor->nextInMission = actor->prevInMission = nullptr;
}

void missionClearActors() {
    while (gFirst) {
        CVantorActor* actor = gFirst;
        // Unlinking comes first: it moves gFirst on and reads the actor's links while the actor
        // still exists.
        missionRemoveActor(actor);
        destroyActor(actor);
    }
    // Queued pointers may name actors just destroyed, so they are dropped unprocessed.
    gDeleteCount = 0;
}

CVantorActor* missionFindActor(const char* name) {
    for (CVantorActor* a = gFirst; a; a = a->nextInMission)
        if (strcasecmp(a->name, name) == 0) return a;
    return nullptr;
}

void missionMarkActorToDelete(CVantorActor* actor, int destroy) {
    // With 99 entries queued the next request is fatal, so the last of the 100 slots stays unused.
    if (gDeleteCount >= 99) FATAL("CVantorMission::markActorToDelete - Too many of them!");
    gDeleteQueue[gDeleteCount] = actor;
    gDeleteFlags[gDeleteCount] = destroy;
    ++gDeleteCount;
}

void missionProcessDeleteQueue() {
    for (int i = 0; i < gDeleteCount; ++i) {
        missionRemoveActor(gDeleteQueue[i]);
        if (gDeleteFlags[i]) destroyActor(gDeleteQueue[i]);
    }
    gDeleteCount = 0;
}
