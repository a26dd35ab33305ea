// The registry file ("registry.txt") of any content: values named by the input's own lines are read,
// and a value written (with characters that need escaping) must read back as written. The file lives in
// the current directory (tests/fuzz/fuzz_files.h).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/registry.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        platform::setRegistryFile("registry.txt");
        return true;
    }();
    (void)ready;
    if (!writeFuzzFile("registry.txt", data, size)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The first line as a key (without its brackets), the second as a name (up to its "=").
    const size_t firstEnd = text.find('\n');
    std::string key = text.substr(0, firstEnd);
    if (key.size() >= 2 && key.front() == '[') key = key.substr(1, key.size() - 2);
    std::string name;
    if (firstEnd != std::string::npos)
        name = text.substr(firstEnd + 1, text.find_first_of("=\n", firstEnd + 1) - firstEnd - 1);
    std::string value;
    platform::readRegistryValue(key.c_str(), name.c_str(), value);
    platform::readRegistryValue("Fuzz", "Value", value);

    const std::string written = "a\\b\nc\r]" + text.substr(0, 40);
    const std::string expected = written.substr(0, written.find('\0'));
    if (platform::writeRegistryValue("Fuzz", "Value", written.c_str())) {
        if (!platform::readRegistryValue("Fuzz", "Value", value) || value != expected) std::abort();
    }
    if (platform::writeRegistryValue(key.c_str(), "Fuzz", "1")) {
        if (!platform::readRegistryValue(key.c_str(), "Fuzz", value) || value != "1") std::abort();
    }
    return 0;
}
