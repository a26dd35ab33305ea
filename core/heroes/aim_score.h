// The aim score of the heroes that pick their own targets: how far an actor is when it can be aimed at
// (in front, inside the aim window, in sight), and the set's actor with the lowest score.
#pragma once

class CVantorActor;

// The window a target must lie in: distance, and heading in the shooter's frame (radians, + to the left).
struct SAimWindow {
    float maxDistance;
    float minHeading, maxHeading;
};
// A new target: within 30, heading -0.78149..1.56298; the current target: within 35, -pi/4..pi/2.
extern const SAimWindow kNewAimWindow;
extern const SAimWindow kCurrentAimWindow;

// The actor's distance from the shooter, or -1 when it is no target: no target points, a dying or dead
// enemy, behind the shooter, outside the window, or hidden (a type-1 ray from the shooter's box centre to
// its first target point (in world space), ignoring the shooter, stops elsewhere). The ray settings are reset
// afterwards.
float scoreAimTarget(CVantorActor* shooter, CVantorActor* actor, const SAimWindow& window);

// The set's actor (other than the shooter) with the lowest score of at least 0, the current target scored
// with the current window; null when none.
CVantorActor* chooseAimTarget(CVantorActor* shooter, CVantorActor* current);

class CVector;
// Where a shooter aims at the actor, in world space: its first target point, or the centre of its local box
// when it answers none.
CVector aimPointOf(CVantorActor* actor);
