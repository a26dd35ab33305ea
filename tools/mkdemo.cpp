// Writes the demo data tree into the folder given (the executable's folder when none is given).
#include "platform/system.h"
#include "tests/fixtures/demo_world.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : platform::programDirectory();
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    if (!writeDemoWorld(root, &error)) {
        std::fprintf(stderr, "mkdemo: cannot write the demo tree in %s: %s\n", root.c_str(), error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("mkdemo: wrote the demo tree in %s in %.2f s\n", root.c_str(), seconds);
    return 0;
}
