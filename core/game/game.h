// The game object: program-wide settings and state of the running game (one global, gGame).
#pragma once

class CGame {
  public:
    // Set while the simulation step runs; random numbers then come from the seeded 24-bit generator.
    int inSimulate = 0;
};

extern CGame gGame;
