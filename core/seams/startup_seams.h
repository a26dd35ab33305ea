// Seams of the program's start-up, shut-down, opening movie and developer menu: one function for each
// call into a subsystem that is not built yet. Each prints a "[seam]" trace line; the issue that builds
// the subsystem replaces the call with the real one and removes the function here.
//
// Still missing:
//   spot-light filters (CVantorFilter::makeFalloff on the two spot-filter tables)
//   models: flushDeformableModels, flushSkeletons (mission load)
//   puzzles (resetPuzzles)
#pragma once

#include <cstdint>

// Spot-light filters, puzzles.
void seamMakeSpotFilters();
void seamResetPuzzles();
