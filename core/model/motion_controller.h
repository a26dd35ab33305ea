// CMotionController: plays the motions of one motion list for one character: exits, transitions towards
// a desired state, tweens between two motions, signals, key frames, markers and the saved state line.
#pragma once

#include "core/model/motion.h"

class CInStream;
class COutStream;
class CVantorActor;

// The developer's motion overlay (a developer key toggles it).
extern int gShowMotionInfo;

class CMotionController {
  public:
    CMotionList* motionList = nullptr;
    int32_t curMotionNumber = 0;
    float curFrameNumber = 0.0f;
    int32_t tweenType = 0;
    float tweenRate = 0.0f;
    float tweenPosition = -1.0f;
    int32_t tweenMotionNumber = 0;
    float tweenFrameNumber = 0.0f;
    int32_t tweenTurned = 0;
    int32_t tweenSetsNewState = 0;
    int32_t desiredState = -1;
    const SMotionTransition* pendingTransition = nullptr;
    char savedMotionName[kMotionNameSize] = "";

    CMotionController();
    virtual ~CMotionController() = default;
    // The frame of toMotion whose pose best matches fromMotion at fromFrame; fatal in this class.
    virtual int findPatchToFrame(int fromMotion, float fromFrame, int toMotion);
    // Told of every span of skeleton frames played, with the weight of the motion in the pose.
    virtual void framesPlayed(float fromFrame, float toFrame, float weight);

    void reset();
    void setMotionList(CMotionList* list);
    void detachMotionList();
    CMotionList* getMotionList() const { return motionList; }
    const SMotion* getCurrentMotion() const { return &motionList->motions[curMotionNumber]; }
    const char* getCurrentStateName() const;
    void setMotion(int motion, float frame);
    void setMotionByName(const char* name, float frame);
    int setDesiredState(int state, int checkNow);
    int setDesiredStateByName(const char* name, int checkNow);
    // Plays up to five passes of the remaining time (seconds), reducing it; answers a signal or 0. Callers
    // loop while time remains and act on each signal.
    int advance(float* remainingTime);
    void stopTween();
    float getStateWeight(int state) const;
    void getKeyFrames(int motion, float frame, int* keyA, int* keyB, float* fraction) const;
    float getMarkerPosition() const;
    float getFrameAtMarker(int motion, float markerPosition) const;
    // The developer overlay above the character: its name, state (-> desired state) and motion frame.
    void drawDebugInfo(CVantorActor* character);
    // The state line: the motion's name and the frame, after the prefix.
    void save(COutStream* stream, const char* prefix);
    void load(CInStream* stream);
    // The checked core of load: 1 read, 0 when the line cannot be parsed.
    int read(CInStream* stream);

  private:
    int updateTransition();
    void startTransition(const SMotionTransition& transition);
    void swapTween();
    void takeTransition(const SMotionTransition& transition, int motionLeft, float frameLeft);
    int advanceComplex(int motion, float* frame, float* step, SMotionTransition* result);
    int playFrames(int* motion, float* frame, float step, float weight);
    void clampStep(int motion, float frame, float* step) const;
    int findSignal(const SMotion& m, float frame, float* end) const;
};
