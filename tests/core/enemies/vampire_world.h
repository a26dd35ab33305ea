// The harness of the vampire tests: the monster world plus the bat's key-framed model, a console to read
// and the network mode restored.
#pragma once

#include "tests/core/enemies/monster_world.h"

#include <string>

class VampireWorld : public MonsterWorld {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The console's characters, rows joined.
    static std::string consoleText();
    // Saves the actor with its class's loaded version set to version, reads the text into a fresh actor of
    // the class at that version and answers both texts (they must match).
    static std::pair<std::string, std::string> roundTrip(CVantorActor& actor, int* loadedVersion,
                                                         int version);
};
