// Writes the demo data tree into the folder given (the executable's folder when none is given).
#include "platform/system.h"
#include "tests/fixtures/art_texture_writer.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/demo_saved_game.h"
#include "tests/fixtures/program_tree.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : platform::programDirectory();
    std::string error;
    if (root.empty() || !writeProgramTree(root, {}, &error) || !writeDemoTextures(root) ||
        !writeDemoBoxMan(root) || !writeDemoSavedGame(root, &error)) {
        std::fprintf(stderr, "mkdemo: cannot write the demo tree in %s: %s\n", root.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
