// Whether a network game runs (this machine hosts or joins one), as the enemies ask it: the network game
// lends its test at start-up; until then, and in a program without it, none runs.
#pragma once

bool inNetworkGame();
// Lends the test (null puts back the default: no network game); answers the test it replaces.
using NetworkGameTest = bool (*)();
NetworkGameTest lendNetworkGameTest(NetworkGameTest test);
