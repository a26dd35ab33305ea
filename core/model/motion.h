// Motion lists: the named states and motions of a skeleton, with their exits, transitions, signals and
// markers. The section is text; CSkeleton derives from CMotionList so a skeleton serves as its list.
#pragma once

#include <cstdint>

class CInStream;
class COutStream;

constexpr int kMaxMotionStates = 240;
constexpr int kMotionStateNameSize = 30;
constexpr int kMaxMotions = 400;
constexpr int kMotionNameSize = 32;
constexpr int kMaxMotionSignals = 15;
constexpr int kMaxMotionMarkers = 10;
constexpr int kMotionListVersion = 2;

struct SMotionTransition {
    int32_t desiredState;
    int32_t cmd; // 1..6
    int32_t toMotionNumber;
    float toFrameNumber; // -1: the best matching frame, found when taken
    float tweenTime;     // seconds; 0 or less: no tween
    int32_t setNewStateAsDesired;
};

struct SMotionSignal {
    int32_t frameNumber;
    int32_t value;
};

struct SMotion {
    char name[kMotionNameSize];
    float fps;
    int32_t state;
    int32_t exitForwardFromFrameNumber;
    SMotionTransition exitForward;
    int32_t exitBackwardFromFrameNumber;
    SMotionTransition exitBackward;
    int32_t frameStart;
    int32_t frameCount;
    int32_t transitionCount;
    SMotionTransition* transitions;
    int32_t signalCount;
    SMotionSignal signals[kMaxMotionSignals];
    int32_t markerCount;
    int32_t markers[kMaxMotionMarkers];
};

class CMotionList {
  public:
    int32_t stateCount = 0;
    char stateNames[kMaxMotionStates][kMotionStateNameSize];
    int32_t motionCount = 0;
    // kMaxMotions entries in pages of their own: the 40 static skeletons' motions (4.6 MB) take no memory
    // before a list is read into them. Entries at or past motionCount are never written, so stay zero.
    SMotion* motions = nullptr;

    CMotionList();
    virtual ~CMotionList();
    CMotionList(const CMotionList&) = delete;
    CMotionList& operator=(const CMotionList&) = delete;

    void freeMemory();
    // Reads the section; a bad section is the fatal error its check names.
    void load(CInStream* stream);
    // The checked core of load: 1 read, 0 refused with the fatal text in error (the list is then empty).
    int read(CInStream* stream, char* error, int errorSize);
    // Writes the section at version 2.
    void save(COutStream* stream) const;
    int findMotion(const char* name, int fatalIfMissing) const;
    int findState(const char* name, int fatalIfMissing) const;
};
