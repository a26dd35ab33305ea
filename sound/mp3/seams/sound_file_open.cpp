#include "sound/mp3/seams/sound_file_open.h"

#include <cstdio>
#include <string>

// Temporary: looks only at "sound/<name>" below the working directory, matching case exactly.
std::unique_ptr<CMP3Input> openSoundFileForMP3(const char* name, long* size) {
    *size = -1;
    std::string path = std::string("sound/") + name;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return nullptr;
    if (std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return nullptr;
    }
    *size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    return std::make_unique<CMP3FileInput>(file);
}
