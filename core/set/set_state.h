// The set's block in a saved game: a version line (1) and the cameras' enabled flags, each after its
// comment line. The checked reader reports the first problem without ending the process.
#pragma once

#include <string>
#include <vector>

class CInStream;

constexpr int kSetStateVersion = 1;

struct SSetStateBlock {
    int version = 0;
    int savedCameraCount = 0;
    std::vector<int> enabled; // the first min(saved, cameraCount) flags; the rest were read and dropped
};

// Reads one block for a set of cameraCount cameras. false with `error` set for a bad version, a negative
// count or a block cut short (badVersion tells the first case).
bool readSetStateBlock(CInStream* stream, int cameraCount, SSetStateBlock* block, std::string* error,
                       bool* badVersion);
