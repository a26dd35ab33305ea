/*
 * Keeps actors in a doubly linked list threaded through the actors themselves, finds them by name
 * without regard to case, and puts off deletions until a safe point chosen by the caller.
 * markActorToDelete only records a request; processDeleteQueue later unlinks the actor through
 * deleteActor and destroys it if asked. Names are generated when an unnamed actor is added, so
 * that lookups can tell actors apart.
 */
#include "core/actor/mission_actors.h"

#include "core/actor/actor.h"
#include "core/actor/actor_type.h"
#include "core/base/fatal.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {
CMissionActors gEmptyMissionActors;
} // namespace

// Points at an empty list from the start, so code that runs before a mission is set can search it
// and simply find nothing.
CMissionActors* gMissionActors = &gEmptyMissionActors;
int heroCount = 0;
CHero* heroes[kMaxHero];
int localHeroIndex = 0;

CHero* localHero() {
    // An index within range can still give null, when its slot holds no hero.
    if (localHeroIndex < 0 || localHeroIndex >= kMaxHero) return nullptr;
    return heroes[localHeroIndex];
}

CVantorActor* CMissionActors::getNextLoadedInventoryActor(const char* name) {
    CVantorActor* actor = nextInventoryActor;
    if (!actor) FATAL("CVantorMission::getNextLoadedInventoryActor - no more!");
    // The caller must ask in list order: the name only confirms that the cursor stands on the
    // expected actor, and a mismatch is fatal.
    if (strcasecmp(actor->name, name) != 0)
        FATAL("CVantorMission::getNextLoadedInventoryActor - requested %s, but next actor was %s!", name,
              actor->name);
    nextInventoryActor = actor->nextInMission;
    return actor;
}

// Appends at the tail, so list order is the order of adding. The actor must not be in the list
// already, since its links are overwritten.
void CMissionActors::addActor(CVantorActor* actor) {
    if (!actor) return;
    if (actor->name[0] == 0) makeUniqueActorName(actor);
    actor->prevInMission = lastActor;
    actor->nextInMission = nullptr;
    if (lastActor)
        lastActor->nextInMission = actor;
    else
        firstActor = actor;
    lastActor = actor;
}

void CMissionActors::removeActor(CVantorActor* actor) {
    if (!actor) return;
    CVantorActor* a = firstActor;
    // Membership is checked by address before any link of the actor is used, so an actor outside
    // the list changes nothing.
    while (a && a != actor)
        a = a->nextInMission;
    if (!a) return;
    if (actor->prevInMission)
        actor->prevInMission->nextInMission = actor->nextInMission;
    else
        firstActor = actor->nextInMission;
    if (actor->nextInMission)
        actor->nextInMission->prevInMission = actor->prevInMission;
    else
        lastActor = actor->prevInMission;
    actor->nextInMission = actor->prevInMission = nullptr;
}

void CMissionActors::deleteActor(CVantorActor* actor, int destroy) {
    if (!actor) return;
    removeActor(actor);
    // Destruction does not depend on the actor having been found in the list.
    if (destroy) destroyActor(actor);
}

CVantorActor* CMissionActors::findActor(const char* name) {
    for (CVantorActor* a = firstActor; a; a = a->nextInMission)
        if (strcasecmp(a->name, name) == 0) return a;
    return nullptr;
}

int CMissionActors::countActors() {
    int count = 0;
    for (CVantorActor* a = firstActor; a; a = a->nextInMission)
        ++count;
    return count;
}

void CMissionActors::makeUniqueActorName(CVantorActor* actor) {
    const char* className = actor->getActorType()->name;
    char base[kActorNameSize];
    std::snprintf(base, sizeof base, "%s", className[0] == 'C' ? className + 1 : className);
    size_t baseLength = std::strlen(base);
    // Starting at -1 gives the first actor of a class the number 0. With Chain0 and Chain7
    // present, the next CChain becomes Chain8; gaps are not filled.
    long largest = -1;
    for (CVantorActor* a = firstActor; a; a = a->nextInMission) {
        if (strncasecmp(a->name, base, baseLength) != 0) continue;
        const char* digits = a->name + baseLength;
        // A name that continues with a letter belongs to some other word and must not affect the
        // numbering.
        if (!std::isdigit(static_cast<unsigned char>(*digits))) continue;
        long n = std::strtol(digits, nullptr, 10);
        if (n > largest && n < 1000000000) largest = n;
    }
    char name[kActorNameSize * 2];
    for (long n = largest + 1;; ++n) {
        std::snprintf(name, sizeof name, "%s%ld", base, n);
        if (std::strlen(name) < kActorNameSize && !findActor(name)) break;
    }
    std::strcpy(actor->name, name);
}

void CMissionActors::markActorToDelete(CVantorActor* actor, int destroy) {
    if (deleteCount >= kMaxDeleteQueue - 1) FATAL("CVantorMission::markActorToDelete - Too many of them!");
    deleteQueue[deleteCount] = actor;
    deleteFlags[deleteCount] = destroy;
    ++deleteCount;
}

void CMissionActors::processDeleteQueue() {
    // deleteCount is read again on each round, so requests queued while an actor is being
    // destroyed are handled in the same call. For an actor queued twice, the first request's flag
    // decides.
    for (int i = 0; i < deleteCount; ++i) {
        bool queuedBefore = false; // an actor queued twice is taken out (and destroyed) once
        for (int j = 0; j < i; ++j)
            queuedBefore = queuedBefore || deleteQueue[j] == deleteQueue[i];
        if (!queuedBefore) deleteActor(deleteQueue[i], deleteFlags[i]);
    }
    deleteCount = 0;
}

void CMissionActors::queueHeroWarp(const CVector& position, int setIndex) {
    warpPosition = position;
    warpSet = setIndex;
}
