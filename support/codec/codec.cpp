/*
 * Provides a plain byte copy as the default codec and wraps process and finish for memory buffers
 * and disk files. Only processFile calls begin; the memory wrappers leave it to the caller, so a
 * codec's state can carry across buffers.
 */
#include "support/codec/codec.h"

int CCodec::process(CInStream* input, COutStream* output) {
    for (;;) {
        const int byte = input->get();
        // -1 is the end of the input; other negative values are errors.
        if (byte == -1) return 1;
        if (byte < 0) return 0;
        const int result = output->put(byte);
        if (result != 0) {
            if (!input->unget(byte)) return 0;
            return result == -1 ? 2 : 0;
        }
    }
}

int CCodec::finish(COutStream*) {
    return 1;
}

int CCodec::processToMemory(CInStream* input, void* buffer, int& room, int finishFlag) {
    COutStreamMemory out(buffer, room);
    int result = process(input, &out);
    if (result == 1 && finishFlag) result = finish(&out);
    room -= out.written();
    // A full buffer and an error both answer 0 here, and `room` has been reduced either way.
    return result == 1 ? 1 : 0;
}

int CCodec::processFromMemory(const void* buffer, int& available, COutStream* output) {
    CInStreamMemory in(buffer, available);
    const int result = process(&in, output);
    available -= in.tell();
    return result == 1 ? 1 : 0;
}

int CCodec::processMemoryToMemory(const void* buffer, int& available, void* output, int& room,
                                  int finishFlag) {
    CInStreamMemory in(buffer, available);
    const int result = processToMemory(&in, output, room, finishFlag);
    available -= in.tell();
    return result;
}

int CCodec::processFile(const char* inputPath, const char* outputPath) {
    CInStreamFile in;
    COutStreamFile out;
    if (!in.open(inputPath) || !out.open(outputPath, "wb")) return 0;
    begin();
    // Stopping here leaves whatever was already written in the output file.
    if (process(&in, &out) != 1) return 0;
    return finish(&out) == 1 ? 1 : 0;
}

int CCodec::finishToMemory(void* buffer, int& room) {
    COutStreamMemory out(buffer, room);
    const int result = finish(&out);
    room -= out.written();
    return result == 1 ? 1 : 0;
}
