// What an actor's collision query answers: how the set tests the actor for one query.
#pragma once

enum CollisionType : int { // any other value is a programming error the queries report
    eCollisionNone = 0,
    eCollisionBox = 1,      // the local box placed by position and matrix (or an exact model)
    eCollisionCylinder = 2, // a vertical cylinder around the position
    eCollisionCustom = 3,   // the actor's own ray, cylinder and floor tests
};
