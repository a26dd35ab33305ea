// Fuzzes the mapping of the "rendererDLLPath" setting onto a library file: any value is refused (an
// empty path) or names a file directly inside the program directory, never a path elsewhere.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/plugin/renderer_plugin.h"
#include "platform/system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string directory = platform::programDirectory();
    const std::string value(reinterpret_cast<const char*>(data), size);
    const std::string path = rendererLibraryPath(value.c_str());
    if (path.empty()) return 0;
    const bool inside = path.compare(0, directory.size(), directory) == 0;
    const std::string file = inside ? path.substr(directory.size()) : std::string();
    if (!inside || file.empty() || file.find('/') != std::string::npos || file == "." || file == ".." ||
        file.find("..") != std::string::npos)
        std::abort();
    return 0;
}
