// Seams of the program's start-up, shut-down, opening movie and developer menu: one function for each
// call into a subsystem that is not built yet. Each prints a "[seam]" trace line; the issue that builds
// the subsystem replaces the call with the real one and removes the function here.
//
// Still missing:
//   models: flushDeformableModels, flushSkeletons (mission load)
//   puzzles (resetPuzzles)
#pragma once

#include <cstdint>

// Puzzles.
void seamResetPuzzles();
