// Seam: the game sound layer's view of the set and its cameras. The set's name, train flag, water value,
// camera index and room boxes, and the set camera's view and depth are not built yet: until they are,
// the set is nameless, dry, without rooms (zone 0) and without a camera, so the listener stays put and
// the view counts as closed. Ceiling heights, grid rays, the frame time, the head-view flag and the event
// list's sound restarts are the real ones.
#pragma once

class CSoundWorld;

CSoundWorld* seamGameSoundWorld();
