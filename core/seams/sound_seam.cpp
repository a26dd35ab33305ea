/*
 * Does nothing and keeps no state, so early or repeated calls have no effect.
 */
#include "core/seams/sound_seam.h"

void seamSoundShutdown() {}
