// Codecs: transforms from one stream into another in steps that stop when the output is full and
// resume later. Results: 1 done, 2 the output is full (call again with room), 0 an error.
#pragma once

#include "support/stream/stream.h"

class CCodec {
  public:
    virtual ~CCodec() = default;
    virtual void begin() {}
    // The base copies bytes; a byte the output refuses goes back to the input.
    virtual int process(CInStream* input, COutStream* output);
    virtual int finish(COutStream* output);
    // Runs process (and finish when asked and process is done) into a buffer; `room` shrinks by
    // the bytes written. 1 only when every step answered 1.
    virtual int processToMemory(CInStream* input, void* buffer, int& room, int finishFlag);
    // `available` shrinks by the bytes consumed; 1 when process answered 1.
    virtual int processFromMemory(const void* buffer, int& available, COutStream* output);
    virtual int processMemoryToMemory(const void* buffer, int& available, void* output, int& room,
                                      int finishFlag);
    // begin, process and finish from one disk file into another (written with "wb").
    virtual int processFile(const char* inputPath, const char* outputPath);
    virtual int finishToMemory(void* buffer, int& room);
};
