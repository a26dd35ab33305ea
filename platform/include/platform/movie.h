// Video files decoded into frames of 0x00RRGGBB pixels and blocks of 16-bit sound, in file order.
// The game's movie player times and shows them; this layer only decodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct MovieFile; // opaque

struct MovieInfo {
    int width = 0, height = 0;  // of the picture
    double framesPerSecond = 0; // nominal; 0 when the file does not say
    bool hasAudio = false;
    int audioRate = 0;     // samples per second per channel
    int audioChannels = 0; // 1 or 2
};

enum class MovieChunkType { Video, Audio, End, Error };

struct MovieChunk {
    MovieChunkType type = MovieChunkType::End;
    double time = 0;              // presentation time in seconds from the start of the file
    std::vector<uint32_t> pixels; // Video: width x height, rows packed, top row first
    std::vector<int16_t> samples; // Audio: interleaved, audioChannels per sample frame
};

// Opens a file with a video stream it can decode. Null otherwise, with the reason in `error`.
MovieFile* openMovieFile(const char* path, std::string& error);
MovieInfo movieFileInfo(const MovieFile* movie);
// Decodes up to the next picture or sound block. End after the last one; Error when the data is
// broken beyond what the decoder recovers from (nothing more will come). Any one thread at a time.
MovieChunkType readMovieChunk(MovieFile* movie, MovieChunk& chunk);
void closeMovieFile(MovieFile* movie);

} // namespace platform
