// The motion controller: playing, exits, transitions, tweens, signals and the state line.
#include "core/model/motion_controller.h"

#include "core/base/fatal.h"
#include "core/set/world_events.h"
#include "support/stream/stream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Plays one motion list for one character. advance() spends the given time in passes: each pass
// first lets updateTransition() act on the desired state, then either plays the current motion
// through advanceComplex() or moves a running tween along with playFrames(). A tweenPosition below
// 0 means no tween; otherwise it is the pose weight of the tween motion, and swapTween() exchanges
// the two sides half way. pendingTransition points into the attached list, so changing or
// detaching the list must clear it. A list must be attached before anything is played.
CMotionController::CMotionController() {
    reset();
}

int CMotionController::findPatchToFrame(int, float, int) {
    FATAL("CMotionController::findPatchToFrame should never be called for this base class!");
}

void CMotionController::framesPlayed(float, float, float) {}

// Leaves motionList and savedMotionName alone, so a name still waiting for its list survives a
// reset.
void CMotionController::reset() {
    curMotionNumber = 0;
    curFrameNumber = 0.0f;
    pendingTransition = nullptr;
    desiredState = -1;
    stopTween();
}

void CMotionController::setMotionList(CMotionList* list) {
    // The pending pointer belongs to the old list's transitions. Setting the same list again keeps
    // it.
    if (list != motionList) pendingTransition = nullptr;
    motionList = list;
    if (!list) return;
    // A saved name wins over the number and is used up here. A name the list lacks falls back to
    // motion 0.
    if (savedMotionName[0]) {
        curMotionNumber = std::max(list->findMotion(savedMotionName, 0), 0);
        savedMotionName[0] = '\0';
    }
    // A motion number kept from elsewhere must name a motion of this list.
    if (curMotionNumber < 0 || curMotionNumber >= list->motionCount) curMotionNumber = 0;
    // A running tween indexes the list as well, so one whose motion is out of range is stopped.
    if (tweenPosition >= 0.0f && (tweenMotionNumber < 0 || tweenMotionNumber >= list->motionCount))
        stopTween();
}

// Remembers the current motion by name, because its number may differ in the next list. A name not
// yet resolved is kept. curFrameNumber stays, so play resumes at the same frame once
// setMotionList() finds the name.
void CMotionController::detachMotionList() {
    if (!motionList) return;
    if (!savedMotionName[0] && curMotionNumber >= 0 && curMotionNumber < motionList->motionCount)
        std::snprintf(savedMotionName, sizeof savedMotionName, "%s",
                      motionList->motions[curMotionNumber].name);
    motionList = nullptr;
    pendingTransition = nullptr;
}

const char* CMotionController::getCurrentStateName() const {
    return motionList->stateNames[getCurrentMotion()->state];
}

void CMotionController::setMotion(int motion, float frame) {
    // The match is measured from the motion and frame being left, so it must come before both are
    // overwritten.
    if (frame == -1.0f) frame = static_cast<float>(findPatchToFrame(curMotionNumber, curFrameNumber, motion));
    pendingTransition = nullptr;
    curMotionNumber = motion;
    curFrameNumber = frame;
    stopTween();
}

void CMotionController::setMotionByName(const char* name, float frame) {
    setMotion(motionList->findMotion(name, 1), frame);
}

int CMotionController::setDesiredState(int state, int checkNow) {
    // Only the wish is dropped here; the next updateTransition() clears the pending transition.
    if (state < 0) {
        desiredState = -1;
        return 0;
    }
    if (state >= motionList->stateCount) FATAL("CMotionController::setDesiredState - invalid state index");
    if (state != desiredState) {
        if (pendingTransition) {
            // In its first half a tween still counts the old motion as current. Swapping makes the
            // target current without changing the blend, so the search for the new state starts
            // from the target motion.
            if (tweenPosition >= 0.0f && !tweenTurned) swapTween();
            pendingTransition = nullptr;
        }
        // Otherwise the half-way swap of a tween still running would overwrite the state just
        // asked for.
        tweenSetsNewState = 0;
        desiredState = state;
    }
    return checkNow ? updateTransition() : 0;
}

int CMotionController::setDesiredStateByName(const char* name, int checkNow) {
    return setDesiredState(motionList->findState(name, 1), checkNow);
}

void CMotionController::stopTween() {
    tweenPosition = -1.0f;
    tweenType = 0;
}

// Answers 1 only when a cmd 1 transition has jumped to another motion; the other kinds are left
// pending or started as tweens, with 0.
int CMotionController::updateTransition() {
    const SMotion& current = motionList->motions[curMotionNumber];
    if (desiredState < 0 || desiredState == current.state) {
        pendingTransition = nullptr;
        return 0;
    }
    // The transition towards this state is already waiting or tweening; taking it again would
    // restart it.
    if (pendingTransition && pendingTransition->desiredState == desiredState) return 0;
    const SMotionTransition* taken = nullptr;
    // The first transition listed for the desired state wins.
    for (int i = 0; i < current.transitionCount && !taken; ++i)
        if (current.transitions[i].desiredState == desiredState) taken = &current.transitions[i];
    if (!taken || taken == pendingTransition) return 0;
    pendingTransition = nullptr;
    stopTween();
    switch (taken->cmd) {
    case 1:
        setMotion(taken->toMotionNumber, taken->toFrameNumber);
        // Settles for the state actually reached, which ends the search for a further transition.
        if (taken->setNewStateAsDesired) desiredState = motionList->motions[curMotionNumber].state;
        return 1;
    case 2:
        // Cmd 2 waits: the motion plays on to its exit, where advanceComplex() swaps in this
        // transition's target.
        pendingTransition = taken;
        return 0;
    case 3:
    case 4:
    case 5:
    case 6:
        // Must be set before startTransition(): with no tween time that goes through setMotion(),
        // which clears it again. With a tween it stays until the target becomes the current
        // motion.
        pendingTransition = taken;
        startTransition(*taken);
        return 0;
    default:
        return 0;
    }
}

void CMotionController::startTransition(const SMotionTransition& transition) {
    float frame = transition.toFrameNumber;
    if (frame == -1.0f)
        frame =
            static_cast<float>(findPatchToFrame(curMotionNumber, curFrameNumber, transition.toMotionNumber));
    if (transition.tweenTime <= 0.0f) {
        setMotion(transition.toMotionNumber, frame);
        if (transition.setNewStateAsDesired) desiredState = motionList->motions[curMotionNumber].state;
        return;
    }
    tweenMotionNumber = transition.toMotionNumber;
    tweenFrameNumber = frame;
    // Just above 0, so the tween counts as running with almost no weight yet.
    tweenPosition = 0.001f;
    tweenType = transition.cmd;
    // Weight gained per second: a tweenTime of 0.5 gives 2, so each half of the tween takes about
    // 0.25 seconds.
    tweenRate = 1.0f / transition.tweenTime;
    tweenTurned = 0;
    tweenSetsNewState = transition.setNewStateAsDesired;
}

// Exchanges the two motions and mirrors the weight, so the pose does not jump: at 0.3 the old
// motion weighs 0.7, and after the swap it is the tween motion at 0.7. From then on the position
// runs down to 0.
void CMotionController::swapTween() {
    tweenTurned = 1;
    std::swap(curMotionNumber, tweenMotionNumber);
    std::swap(curFrameNumber, tweenFrameNumber);
    // Type 4 plays only the tween motion and type 5 only the current one, so they trade places to
    // keep the same motion moving. Types 3 and 6 treat both sides alike.
    if (tweenType == 4)
        tweenType = 5;
    else if (tweenType == 5)
        tweenType = 4;
    tweenPosition = 1.0f - tweenPosition;
}

// Signals from frame on, in list order: each one reached moves the end to just past it.
int CMotionController::findSignal(const SMotion& m, float frame, float* end) const {
    int signal = 0;
    for (int i = 0; i < m.signalCount; ++i) {
        const float at = static_cast<float>(m.signals[i].frameNumber);
        // With signals at 5 and 8, playing from 4 to 9 cuts the end to 5.001, which puts 8 out of
        // reach. The next step starts at 5.001, so 5 is not met twice. Lists out of order still
        // yield the earliest frame; for equal frames the value listed last is returned.
        if (at >= frame && at <= *end + 0.001f) {
            *end = at + 0.001f;
            signal = m.signals[i].value;
        }
    }
    return signal;
}

// Moves neither the motion nor the frame: the outcome goes into result for advance() to apply, and
// step is cut to the time really used.
int CMotionController::advanceComplex(int motion, float* frame, float* step, SMotionTransition* result) {
    const SMotion& m = motionList->motions[motion];
    const float unclipped = *frame + *step * m.fps;
    float end = unclipped;
    const int signal = findSignal(m, *frame, &end);
    const float start = static_cast<float>(m.frameStart);
    const float exitFrame = static_cast<float>(m.exitForwardFromFrameNumber);
    // Short of the exit, the move is reported as a cmd 1 jump into the same motion at frame end,
    // so advance() handles plain play and exits alike.
    if (end < exitFrame - 0.0001f) {
        framesPlayed(start + *frame, start + end, 1.0f);
        *result = {0, 1, motion, end, 0.0f, 0};
        // At 10 fps from frame 4, a step of 0.5 would reach 9; a signal at 5 cuts it to about 0.1
        // and leaves the rest for later passes.
        if (end != unclipped) *step = (end - *frame) / m.fps;
        return signal;
    }
    framesPlayed(start + *frame, start + exitFrame, 1.0f);
    *result = m.exitForward;
    // Only the target is replaced. The command, tween time and setNewStateAsDesired remain those
    // of the motion's own exit.
    if (pendingTransition && pendingTransition->cmd == 2) {
        result->toMotionNumber = pendingTransition->toMotionNumber;
        result->toFrameNumber = pendingTransition->toFrameNumber;
    }
    // A frame already past the exit uses no time (never gives time back).
    *step = std::max((exitFrame - *frame) / m.fps, 0.0f);
    return signal;
}

// Plays one side of a tween. Unlike advanceComplex() it runs to the frame count rather than the
// exit frame, and it writes the new motion and frame itself.
int CMotionController::playFrames(int* motion, float* frame, float step, float weight) {
    const SMotion& m = motionList->motions[*motion];
    float end = *frame + step * m.fps;
    const int signal = findSignal(m, *frame, &end);
    const float start = static_cast<float>(m.frameStart);
    const float count = static_cast<float>(m.frameCount);
    // clampStep() aims a step exactly at the frame count; the tolerance makes a result rounded
    // just below it count as the end.
    if (end < count - 0.0001f) {
        framesPlayed(start + *frame, start + end, weight);
        *frame = end;
        return signal;
    }
    framesPlayed(start + *frame, start + count, weight);
    const SMotionTransition& exit = m.exitForward;
    // This exit would need a tween of its own while one is already running, so the motion holds
    // its last frame.
    if (exit.cmd >= 3 && exit.cmd <= 6) {
        *frame = count - 1.0f;
    } else {
        const int from = *motion;
        float target = exit.toFrameNumber;
        if (target == -1.0f)
            target = static_cast<float>(findPatchToFrame(from, count - 1.0f, exit.toMotionNumber));
        *motion = exit.toMotionNumber;
        *frame = target;
    }
    return signal;
}

// Shortens the step to the first signal or the motion's end, whichever comes sooner, and never
// lengthens it. Time cut off here stays in the remaining time for a later pass.
void CMotionController::clampStep(int motion, float frame, float* step) const {
    const SMotion& m = motionList->motions[motion];
    const float unclipped = frame + *step * m.fps;
    float end = unclipped;
    findSignal(m, frame, &end);
    end = std::min(end, static_cast<float>(m.frameCount));
    if (end < unclipped) *step = std::max((end - frame) / m.fps, 0.0f);
}

int CMotionController::advance(float* remainingTime) {
    // Jumps use no time, so transitions leading round in a circle would never finish without the
    // limit. Time left after five passes is dropped, which also ends the caller's loop.
    for (int pass = 0; pass < 5; ++pass) {
        if (*remainingTime <= 0.00001f) {
            *remainingTime = 0.0f;
            return 0;
        }
        if (updateTransition()) continue;
        float step = *remainingTime;
        int signal = 0;
        if (tweenPosition < 0.0f) {
            const int leaving = curMotionNumber;
            SMotionTransition next;
            signal = advanceComplex(curMotionNumber, &curFrameNumber, &step, &next);
            switch (next.cmd) {
            case 1:
            case 2: {
                float frame = next.toFrameNumber;
                // An exit is matched from the last frame of the motion being left, not from
                // curFrameNumber.
                if (frame == -1.0f)
                    frame = static_cast<float>(findPatchToFrame(
                        leaving, static_cast<float>(motionList->motions[leaving].frameCount - 1),
                        next.toMotionNumber));
                // Assigned directly because setMotion() would clear pendingTransition. Plain play
                // comes through here on each step, and a cmd 2 transition must survive it until
                // the exit.
                curMotionNumber = next.toMotionNumber;
                curFrameNumber = frame;
                if (next.setNewStateAsDesired) desiredState = motionList->motions[curMotionNumber].state;
                break;
            }
            case 3:
            case 4:
            case 5:
            case 6:
                startTransition(next);
                break;
            default:
                FATAL("Invalid transition command returned by CMotionControler::advanceComplex: %d",
                      next.cmd);
            }
        } else {
            // Seconds until the tween reaches its next turning point, 0.5 before the swap and 0
            // after it. At position 0.2 and rate 2 that is 0.15, so no step runs across the swap.
            const float limit = tweenTurned ? tweenPosition / tweenRate : (0.5f - tweenPosition) / tweenRate;
            step = std::min(step, std::max(limit, 0.0f));
            if (step > 0.0f) {
                bool currentAdvances = false;
                bool tweenAdvances = false;
                switch (tweenType) {
                // Both motions stand still and only the blend moves.
                case 3:
                    break;
                case 4:
                    clampStep(tweenMotionNumber, tweenFrameNumber, &step);
                    tweenAdvances = true;
                    break;
                case 5:
                    clampStep(curMotionNumber, curFrameNumber, &step);
                    currentAdvances = true;
                    break;
                case 6:
                    // The second call starts from the step the first one may have cut, so both
                    // motions play the same length of time.
                    clampStep(curMotionNumber, curFrameNumber, &step);
                    clampStep(tweenMotionNumber, tweenFrameNumber, &step);
                    currentAdvances = tweenAdvances = true;
                    break;
                default:
                    FATAL("CMotionController::advance: Tweening active but invalid tweenType: %d", tweenType);
                }
                // The weight before this step is used for both sides, so the two weights reported
                // to framesPlayed() add up to 1.
                const float tweenWeight = tweenPosition;
                const int currentSignal =
                    currentAdvances ? playFrames(&curMotionNumber, &curFrameNumber, step, 1.0f - tweenWeight)
                                    : 0;
                const int tweenSignal =
                    tweenAdvances ? playFrames(&tweenMotionNumber, &tweenFrameNumber, step, tweenWeight) : 0;
                // When both motions reach a signal in the same step, the current motion's is the
                // one answered.
                signal = currentSignal ? currentSignal : tweenSignal;
            }
            if (tweenTurned) {
                tweenPosition -= step * tweenRate;
                if (tweenPosition < 0.0001f) stopTween();
            } else {
                tweenPosition += step * tweenRate;
                // Slightly below 0.5, as rounding may leave the clamped step just short of it.
                if (tweenPosition > 0.4999f) {
                    swapTween();
                    // Must follow the swap, which makes the target the current motion.
                    if (tweenSetsNewState) desiredState = motionList->motions[curMotionNumber].state;
                }
            }
        }
        *remainingTime -= step;
        // The target has become current, by an exit or by the half-way swap, so the transition is
        // fulfilled.
        if (pendingTransition && pendingTransition->toMotionNumber == curMotionNumber)
            pendingTransition = nullptr;
        // A value of 7 runs the script "signal7". Motion and remaining time are already updated,
        // so the caller can act on the signal and call again for the rest.
        if (signal) {
            char event[24];
            std::snprintf(event, sizeof event, "signal%d", signal);
            worldEvents().runScript(event);
            return signal;
        }
    }
    *remainingTime = 0.0f;
    return 0;
}

float CMotionController::getStateWeight(int state) const {
    const int currentState = motionList->motions[curMotionNumber].state;
    // During a tween between two different states, a position of 0.3 gives 0.3 to the tween
    // motion's state and 0.7 to the current one.
    if (tweenPosition < 0.0f) return state == currentState ? 1.0f : 0.0f;
    if (state == motionList->motions[tweenMotionNumber].state) return tweenPosition;
    if (state == currentState) return 1.0f - tweenPosition;
    return 0.0f;
}

// Turns a motion frame into two skeleton frames and the blend between them. With frameStart 100,
// frame 2.25 gives keys 102 and 103 and fraction 0.25.
void CMotionController::getKeyFrames(int motion, float frame, int* keyA, int* keyB, float* fraction) const {
    const SMotion& m = motionList->motions[motion];
    if (frame <= 0.0f) {
        *keyA = *keyB = m.frameStart;
        *fraction = 0.0f;
        return;
    }
    const float last = static_cast<float>(m.frameCount - 1);
    if (frame < last) {
        const float at = static_cast<float>(m.frameStart) + frame;
        *keyA = static_cast<int>(at);
        *keyB = *keyA + 1;
        *fraction = at - static_cast<float>(*keyA);
        return;
    }
    *keyA = m.frameStart + m.frameCount - 1;
    *keyB = *keyA;
    *fraction = 0.0f;
    // Between the last frame and the frame count, a motion that jumps on at its end blends into
    // the exit's target. With 10 frames, frame 9.4 is 0.4 of the way there. Other motions hold
    // their last frame.
    if (m.exitForwardFromFrameNumber >= m.frameCount - 1 && m.exitForward.cmd == 1) {
        const SMotion& target = motionList->motions[m.exitForward.toMotionNumber];
        // A target frame matched at run time (-1) blends into the target's first frame.
        const float to = m.exitForward.toFrameNumber == -1.0f ? 0.0f : m.exitForward.toFrameNumber;
        *keyB = static_cast<int>(static_cast<float>(target.frameStart) + to);
        *fraction = frame - last;
        if (*fraction >= 1.0f) {
            *keyA = *keyB;
            *fraction = 0.0f;
        }
    }
}

namespace {

// Span boundary i of a motion: 0, the markers in order, then the frame count.
float markerBoundary(const SMotion& m, int i) {
    if (i <= 0) return 0.0f;
    if (i > m.markerCount) return static_cast<float>(m.frameCount);
    return static_cast<float>(m.markers[i - 1]);
}

} // namespace

// The whole part is the span between markers and the fraction the way through it. With 20 frames
// and markers at 5 and 10, frame 7.5 gives 1.5, and the end gives 3.
float CMotionController::getMarkerPosition() const {
    const SMotion& m = motionList->motions[curMotionNumber];
    const float frame = curFrameNumber;
    if (frame <= 0.0f) return 0.0f;
    if (frame >= static_cast<float>(m.frameCount)) return static_cast<float>(m.markerCount + 1);
    for (int i = 0; i <= m.markerCount; ++i) {
        const float from = markerBoundary(m, i);
        const float to = markerBoundary(m, i + 1);
        if (frame < to) return static_cast<float>(i) + (to > from ? (frame - from) / (to - from) : 0.0f);
    }
    return static_cast<float>(m.markerCount + 1);
}

// The reverse of getMarkerPosition(), for a motion of choice: 1.5 in a motion with markers at 8
// and 16 gives frame 12.
float CMotionController::getFrameAtMarker(int motion, float markerPosition) const {
    const SMotion& m = motionList->motions[motion];
    const float last = static_cast<float>(m.frameCount - 1);
    if (markerPosition <= 0.0f) return 0.0f;
    if (markerPosition >= static_cast<float>(m.markerCount + 1)) return last;
    const int i = static_cast<int>(markerPosition);
    const float f = markerPosition - static_cast<float>(i);
    const float frame = (1.0f - f) * markerBoundary(m, i) + f * markerBoundary(m, i + 1);
    // The last span ends at the frame count, one past the last frame. With 20 frames and markers
    // at 5 and 10, position 2.95 works out as 19.5 and is held at 19.
    return std::clamp(frame, 0.0f, last);
}

void CMotionController::save(COutStream* stream, const char* prefix) {
    // A name still waiting for its list is the true motion, and it lets a detached controller be
    // saved.
    const char* name = savedMotionName;
    if (!name[0]) {
        if (!motionList) FATAL("Tried to save motion controller state without setting motion list pointer!");
        name = motionList->motions[curMotionNumber].name;
    }
    printStream(stream, "%s\"%s\",%g // current motion name, curFrameNumber\n", prefix, name,
                static_cast<double>(curFrameNumber));
}

void CMotionController::load(CInStream* stream) {
    if (!read(stream)) FATAL("CMotionController::load - error parsing file");
}

int CMotionController::read(CInStream* stream) {
    skipStreamSpace(stream);
    savedMotionName[0] = '\0';
    // Stays -1 when a name is read with no list attached; setMotionList() then finds the number.
    curMotionNumber = -1;
    int motion = -1;
    float frame = 0.0f;
    char name[kMotionNameSize] = {};
    int ok;
    if (stream->peek() == '"')
        ok = scanStream(stream, "\"%31[^\"]\" , %f", name, &frame) == 2;
    else
        ok = scanStream(stream, "%d,%f", &motion, &frame) == 2;
    // The rest of the line is skipped even when it did not parse, before any result is judged.
    skipStreamLines(stream, 1);
    // A frame that is no number, or a motion number the attached list lacks, is a line we cannot use.
    ok = ok && std::isfinite(frame) && frame >= 0.0f;
    // With no list attached a number cannot be checked against one yet; setMotionList() does that
    // later.
    if (ok && !name[0]) ok = motion >= 0 && (!motionList || motion < motionList->motionCount);
    if (!ok) {
        curMotionNumber = 0;
        curFrameNumber = 0.0f;
        return 0;
    }
    curFrameNumber = frame;
    if (name[0]) {
        std::memcpy(savedMotionName, name, sizeof name);
        if (motionList) setMotionList(motionList); // attached already: the name takes effect at once
    } else {
        curMotionNumber = motion;
    }
    return 1;
}

int gShowMotionInfo = 0;
