// The harness of the vampire tests: the monster world plus the bat's key-framed model, a console to read
// and the network mode restored.
#pragma once

#include "tests/core/enemies/monster_world.h"

#include <memory>
#include <string>
#include <vector>

class VampireWorld : public MonsterWorld {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The console's characters, rows joined.
    static std::string consoleText();
    // The property rows of a block text from an offset to its closing line, a sub-block as one row.
    static std::vector<std::string> blockRows(const std::string& text, size_t from);
    // Reads text into a fresh actor of the class at the loaded version, then checks that what it saves
    // reads back to the same text; answers the actor read.
    static std::unique_ptr<CVantorActor> readAtVersion(const char* className, const char* name,
                                                       const std::string& text, int* loadedVersion,
                                                       int version);
};
