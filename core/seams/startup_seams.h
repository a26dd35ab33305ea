// Seams of the program's start-up, shut-down, opening movie and developer menu: one function for each
// call into a subsystem that is not built yet. Each prints a "[seam]" trace line; the issue that builds
// the subsystem replaces the call with the real one and removes the function here.
//
// Still missing:
//   3D engine: init3D, close3D, the three values shared with the renderer plug-in
//   spot-light filters (CVantorFilter::makeFalloff on the two spot-filter tables)
//   models: flushDeformableModels, flushSkeletons (mission load)
//   mouse cursors (CMouse::loadCursors, CMouse::shutdown), network (CNetGame::init, shutdown),
//   puzzles (resetPuzzles), the title menu (titleMenu), the calibration screens (calibrateMonitor)
#pragma once

#include <cstdint>

// 3D engine.
void seamSetRendererSharedValues(int a, int b, int c);

// Spot-light filters, models, cursors, puzzles.
void seamMakeSpotFilters();
void seamLoadCursors();
void seamMouseShutdown();
void seamResetPuzzles();

// User interface.
// The title menu: until it lands, starts the menu music and waits for a typed key; Ctrl+D or Ctrl+L enter the
// developer menu, Esc or a quit request return.
void seamTitleMenu();
void seamCalibrateMonitor();
