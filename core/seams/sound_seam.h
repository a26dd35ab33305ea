// Stand-in for the sound system, which does not exist yet; the sound issue replaces the body.
#pragma once

// The fatal-error path: shut the sound system down (safe when it never started).
void seamSoundShutdown();
