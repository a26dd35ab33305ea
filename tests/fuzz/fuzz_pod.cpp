// Archive reader: mounts the input as a ".pod" or ".epd" file and reads every member it lists.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/pod/pod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string folder = [] {
        char pattern[] = "/tmp/fuzz-pod-XXXXXX";
        return std::string(mkdtemp(pattern) ? pattern : "/tmp");
    }();
    if (size < 1) return 0;
    const std::string path = folder + ((data[0] & 1) ? "/input.epd" : "/input.pod");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    CPodFile pod;
    if (pod.mount(path.c_str())) {
        for (int i = 0; i < pod.entryCount && i < 64; ++i) {
            if (pod.findEntry(pod.entries[static_cast<size_t>(i)].name) < 0) std::abort();
            pod.computeOneFileCRC(i);
        }
    }
    std::remove(path.c_str());
    return 0;
}
