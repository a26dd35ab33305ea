// Stand-in for the file layer's open of a file in the `sound` directory, used by CMP3Decoder::open
// until the file layer (archives first, then disk, with the path resolver) is in place.
#pragma once

#include <memory>

#include "sound/mp3/mp3_input.h"

// Opens sound\<name>; answers the input and its size in bytes, or null (size -1) when the file
// does not exist or cannot be opened.
std::unique_ptr<CMP3Input> openSoundFileForMP3(const char* name, long* size);
