// The world position of one vertex of a prop's key-framed model at the frame its opening picks, shared by
// the door's handle and the lever's end.
#pragma once

#include "core/actor/actor.h"
#include "core/model/keyframed_manager.h"

// Vertex `index` of the bound model at frame trunc((frame count - 1) x `opening`), limited to the model's
// frames, in 1/256 units into the actor's space, then to world space. The actor's position when no model
// is bound, or (with a console line naming `what`) when the index lies outside the model's vertices.
CVector modelVertexPosition(const CVantorActor& actor, const CKeyFramedModelInstance& model, int index,
                            float opening, const char* what);
