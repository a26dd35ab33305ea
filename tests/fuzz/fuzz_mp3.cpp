// Fuzz target: arbitrary bytes as an MPEG audio stream, read in chunks and sought, with data errors
// ending the stream instead of the program.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "sound/mp3/mp3_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMP3Decoder decoder;
    decoder.setErrorMode(CMP3Decoder::ErrorMode::EndStream);
    if (size > 1 << 24) return 0;
    if (!decoder.openStream(std::make_unique<CInStreamMemory>(data, int(size)), int(size))) return 0;
    static int16_t pcm[4000 * 2];
    int total = 0;
    for (int round = 0; round < 64; ++round) {
        int got = decoder.read(pcm, 1000 + 1500 * (round & 1));
        total += got;
        if (got == 0) break;
    }
    decoder.seek(total / 2);
    decoder.read(pcm, 3000);
    return 0;
}
