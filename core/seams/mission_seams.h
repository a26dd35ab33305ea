// Stand-in for the running mission (gSit) until missions exist: its actor list as far as actor
// references and deletion need it. The mission's own load, sets and active lists are not here.
#pragma once

class CVantorActor;

// Appends to the stand-in list (no unique naming); null does nothing.
void missionAddActor(CVantorActor* actor);
// Takes an actor out of the list without destroying it.
void missionRemoveActor(CVantorActor* actor);
// Destroys every listed actor and empties the list and the delete queue.
void missionClearActors();
// First listed actor whose name equals the given one without regard to case; null when none.
CVantorActor* missionFindActor(const char* name);
// Queues an actor to leave the list (and be destroyed when destroy is non-zero) at the next
// missionProcessDeleteQueue. Fatal on the hundredth request before the queue is emptied.
void missionMarkActorToDelete(CVantorActor* actor, int destroy);
void missionProcessDeleteQueue();
