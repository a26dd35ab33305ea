#include "core/seams/prop_seams.h"

#include "core/actor/property_io.h"

// --- Stand-ins for the main hero (see prop_seams.h). ---
IMPLEMENT_ACTOR_TYPE(CCryptVessel, CVantorActor, 1)
