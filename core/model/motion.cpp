// Motion list section reader, writer and look-ups.
#include "core/model/motion.h"

#include "core/base/fatal.h"
#include "platform/system.h"
#include "support/stream/stream.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

constexpr const char* kReadError = "Error reading motion list.";

// Returns false so a failing reader can report and return in one statement; in read it becomes the
// result 0.
bool refuse(char* error, int errorSize, const char* text) {
    std::snprintf(error, static_cast<size_t>(errorSize), "%s", text);
    return false;
}

// Steps over the comment line that save writes ahead of each value or list. Only a result of -2
// counts as failure.
bool skipLine(CInStream* stream) {
    return skipStreamLines(stream, 1) != -2;
}

// The limit itself is allowed. Counts from the file pass through here before they size an
// allocation or bound a loop.
bool countInRange(int count, int limit) {
    return count >= 0 && count <= limit;
}

// A target frame is -1 (matched when taken) or a frame of the target motion.
bool targetFrameValid(float frame, const SMotion& target) {
    // The exact comparison suits a marker value read from text. NaN fails this test and both
    // below, so it is refused; with 10 frames, 9.5 passes and 10 does not.
    if (frame == -1.0f) return true;
    return frame >= 0.0f && frame < static_cast<float>(target.frameCount);
}

// The motion number is checked first because the last line indexes list.motions with it. Needs the
// whole list read, as the target may come later in the file. needsState is false for an exit,
// which has no desired state in the file.
bool transitionValid(const SMotionTransition& t, const CMotionList& list, bool needsState) {
    if (t.toMotionNumber < 0 || t.toMotionNumber >= list.motionCount) return false;
    if (needsState && (t.desiredState < 0 || t.desiredState >= list.stateCount)) return false;
    if (std::isnan(t.tweenTime)) return false;
    return targetFrameValid(t.toFrameNumber, list.motions[t.toMotionNumber]);
}

// Reads one motion, each group of values after its own comment line. On false the motion may be
// partly filled; read then releases the entire list.
bool readMotion(CInStream* stream, SMotion& m, int version, int stateCount) {
    char name[kMotionNameSize] = {};
    if (!skipLine(stream)) return false;
    // At most 31 characters are taken before the closing quote, so a longer name breaks the match
    // and the motion is refused. An empty name is refused too, because the bracket conversion
    // needs at least one character.
    if (scanStream(stream, "\"%31[^\"]\",%f,%d,%d,%d\n", name, &m.fps, &m.state, &m.frameStart,
                   &m.frameCount) != 5)
        return false;
    std::memcpy(m.name, name, sizeof name);
    // The exit divides by the rate; a motion has at least one frame and belongs to a listed state.
    if (!(m.fps > 0.0f) || std::isinf(m.fps) || m.state < 0 || m.state >= stateCount || m.frameStart < 0 ||
        m.frameCount < 1)
        return false;
    if (!skipLine(stream) || scanStream(stream, "%d,%d,%f\n", &m.exitForwardFromFrameNumber,
                                        &m.exitForward.toMotionNumber, &m.exitForward.toFrameNumber) != 3)
        return false;
    // The value may equal frameCount, one past the last frame: a 20-frame motion accepts 0 to 20.
    if (m.exitForwardFromFrameNumber < 0 || m.exitForwardFromFrameNumber > m.frameCount) return false;
    if (!skipLine(stream) || scanStream(stream, "%d,%f,%d\n", &m.exitForward.cmd, &m.exitForward.tweenTime,
                                        &m.exitForward.setNewStateAsDesired) != 3)
        return false;
    if (!skipLine(stream) ||
        scanStream(stream, "%d,%f\n", &m.exitBackward.toMotionNumber, &m.exitBackward.toFrameNumber) != 2)
        return false;
    if (!skipLine(stream) || scanStream(stream, "%d\n", &m.transitionCount) != 1) return false;
    if (!countInRange(m.transitionCount, kMaxMotionStates)) {
        // A refused count is zeroed so that it does not outlive the failure as a loop bound.
        m.transitionCount = 0;
        return false;
    }
    if (m.transitionCount > 0) {
        // The motion owns this array until freeMemory deletes it. The trailing parentheses zero
        // the entries, and nothrow turns a failed allocation into the fatal message below.
        m.transitions = new (std::nothrow) SMotionTransition[static_cast<size_t>(m.transitionCount)]();
        if (!m.transitions) FATAL("Out of memory");
        for (int i = 0; i < m.transitionCount; ++i) {
            SMotionTransition& t = m.transitions[i];
            // No line is skipped between entries, since one comment line covers both the count and
            // its list.
            if (scanStream(stream, "%d,%d,%d,%f,%f,%d\n", &t.desiredState, &t.cmd, &t.toMotionNumber,
                           &t.toFrameNumber, &t.tweenTime, &t.setNewStateAsDesired) != 6)
                return false;
        }
    }
    if (!skipLine(stream) || scanStream(stream, "%d\n", &m.signalCount) != 1) return false;
    if (!countInRange(m.signalCount, kMaxMotionSignals)) {
        m.signalCount = 0;
        return false;
    }
    for (int i = 0; i < m.signalCount; ++i)
        if (scanStream(stream, "%d,%d\n", &m.signals[i].frameNumber, &m.signals[i].value) != 2) return false;
    // Files of version 0 or 1 have no marker section, and markerCount stays at the zero left by
    // freeMemory.
    if (version >= 2) {
        if (!skipLine(stream) || scanStream(stream, "%d", &m.markerCount) != 1) return false;
        if (!countInRange(m.markerCount, kMaxMotionMarkers)) {
            m.markerCount = 0;
            return false;
        }
        for (int i = 0; i < m.markerCount; ++i)
            if (scanStream(stream, "%d", &m.markers[i]) != 1) return false;
        // The marker scans stop right after the last number, so the rest of that line is dropped
        // here. Otherwise the next motion would take it for its comment line and lose its place.
        if (!skipLine(stream)) return false;
    }
    return true;
}

// Shared by allocation and release, which must be given the same size.
constexpr size_t kMotionsBytes = sizeof(SMotion) * kMaxMotions;

} // namespace

CMotionList::CMotionList() : motions(static_cast<SMotion*>(platform::allocateZeroedPages(kMotionsBytes))) {
    if (!motions) FATAL("Out of memory");
    std::memset(stateNames, 0, sizeof stateNames);
}

CMotionList::~CMotionList() {
    // Has to come before the pages go, because the pointers to the transition arrays are stored in
    // them.
    freeMemory();
    platform::freeZeroedPages(motions, kMotionsBytes);
}

void CMotionList::freeMemory() {
    // Taken before the counts are reset, and held within the array whatever motionCount says.
    const int used = motionCount < 0 ? 0 : motionCount < kMaxMotions ? motionCount : kMaxMotions;
    // Motions without transitions hold null, which delete[] accepts. The memset at the end clears
    // the pointers, so a second call frees nothing twice.
    for (int i = 0; i < used; ++i)
        delete[] motions[i].transitions;
    stateCount = 0;
    motionCount = 0;
    std::memset(stateNames, 0, sizeof stateNames);
    // Only the counted entries were written: the rest are still zero, their pages maybe never touched.
    std::memset(motions, 0, sizeof(SMotion) * static_cast<size_t>(used));
}

void CMotionList::load(CInStream* stream) {
    char error[200];
    if (!read(stream, error, sizeof error)) FATAL("%s", error);
}

// Replaces the contents with the list in the stream and returns 1, or returns 0 with the reason in
// error and the list empty. References between motions are checked in a second pass, after every
// motion is in.
int CMotionList::read(CInStream* stream, char* error, int errorSize) {
    freeMemory();
    int version = -1;
    // A missing line and an unreadable number both end as -1, so one test below covers them along
    // with negative versions.
    if (!skipLine(stream) || scanStream(stream, "%d\n", &version) != 1) version = -1;
    if (version < 0) return refuse(error, errorSize, kReadError);
    if (version > kMotionListVersion) {
        std::snprintf(error, static_cast<size_t>(errorSize),
                      "Can't read motion list - it's version %d, and I can only handle up to version %d.  "
                      "(Probably you have an old .exe)",
                      version, kMotionListVersion);
        return 0;
    }
    // Once ok is false the remaining stages are passed over, and every failure reaches the single
    // clean-up at the end.
    bool ok = true;
    int count = 0;
    if (!skipLine(stream) || scanStream(stream, "%d\n", &count) != 1 ||
        !countInRange(count, kMaxMotionStates))
        ok = false;
    for (int i = 0; ok && i < count; ++i) {
        char state[kMotionStateNameSize + 1] = {};
        // One more than a name may hold: a longer name is refused, never cut.
        if (scanStream(stream, "%30s\n", state) != 1 || std::strlen(state) >= kMotionStateNameSize)
            ok = false;
        else {
            // Copies the terminator and the zeroed tail along with the name.
            std::memcpy(stateNames[i], state, kMotionStateNameSize);
            stateCount = i + 1;
        }
    }
    // count is reused here, now for the motions.
    if (ok &&
        (!skipLine(stream) || scanStream(stream, "%d\n", &count) != 1 || !countInRange(count, kMaxMotions)))
        ok = false;
    for (int i = 0; ok && i < count; ++i) {
        motionCount = i + 1; // so freeMemory releases what this motion allocated
        ok = readMotion(stream, motions[i], version, stateCount);
    }
    // Exits and transitions name motions of this list, at frames those motions have.
    for (int i = 0; ok && i < motionCount; ++i) {
        const SMotion& m = motions[i];
        ok = transitionValid(m.exitForward, *this, false);
        for (int t = 0; ok && t < m.transitionCount; ++t)
            ok = transitionValid(m.transitions[t], *this, true);
    }
    if (!ok) {
        freeMemory();
        return refuse(error, errorSize, kReadError);
    }
    return 1;
}

// Writes the text form that read accepts, in the same order and always as the current version. The
// comment lines are part of the format: the reader skips exactly one before each group, so adding
// or dropping one here shifts everything after it.
void CMotionList::save(COutStream* stream) const {
    printStream(stream, "// motion list version\n%d\n", kMotionListVersion);
    printStream(stream, "// state list\n%d\n", stateCount);
    for (int i = 0; i < stateCount; ++i)
        printStream(stream, "%s\n", stateNames[i]);
    printStream(stream, "// motion count\n%d\n", motionCount);
    for (int i = 0; i < motionCount; ++i) {
        const SMotion& m = motions[i];
        printStream(stream, "// motion %d: \"name\",fps,state,frameStart,frameCount\n", i);
        // %g drops trailing zeros, so a rate of 30 is written as 30, which the reader's %f takes.
        printStream(stream, "\"%s\",%g,%d,%d,%d\n", m.name, static_cast<double>(m.fps), m.state, m.frameStart,
                    m.frameCount);
        printStream(
            stream,
            "// motion %d: exitForwardFromFrameNumber,exitForwardToMotionNumber,exitForwardToFrameNumber\n",
            i);
        printStream(stream, "%d,%d,%g\n", m.exitForwardFromFrameNumber, m.exitForward.toMotionNumber,
                    static_cast<double>(m.exitForward.toFrameNumber));
        printStream(stream,
                    "// motion %d: exitForwardCmd,exitForwardTweenTime,exitForwardsetNewStateAsDesired\n", i);
        printStream(stream, "%d,%g,%d\n", m.exitForward.cmd, static_cast<double>(m.exitForward.tweenTime),
                    m.exitForward.setNewStateAsDesired);
        printStream(stream, "// motion %d: exitBackwardToMotionNumber,exitBackwardToFrameNumber\n", i);
        printStream(stream, "%d,%g\n", m.exitBackward.toMotionNumber,
                    static_cast<double>(m.exitBackward.toFrameNumber));
        printStream(stream,
                    "// motion %d transition count, list: desiredState, cmd, toMotionNumber, toFrameNumber, "
                    "tweenTime, setNewStateAsDesired\n",
                    i);
        printStream(stream, "%d\n", m.transitionCount);
        for (int t = 0; t < m.transitionCount; ++t) {
            const SMotionTransition& tr = m.transitions[t];
            printStream(stream, "%d,%d,%d,%g,%g,%d\n", tr.desiredState, tr.cmd, tr.toMotionNumber,
                        static_cast<double>(tr.toFrameNumber), static_cast<double>(tr.tweenTime),
                        tr.setNewStateAsDesired);
        }
        printStream(stream, "// motion %d signal count, list: frameNumber, value\n%d\n", i, m.signalCount);
        for (int s = 0; s < m.signalCount; ++s)
            printStream(stream, "%d,%d\n", m.signals[s].frameNumber, m.signals[s].value);
        // The count and its markers share one line, such as "3 10 20 30", and the line feed
        // printed after the loop ends it even when there are none.
        printStream(stream, "// motion %d marker count, list\n%d", i, m.markerCount);
        for (int k = 0; k < m.markerCount; ++k)
            printStream(stream, " %d", m.markers[k]);
        printStream(stream, "\n");
    }
}

// Ignores case and returns the first match, so a later motion of the same name is not found. A
// missing name gives -1 only when fatalIfMissing is 0.
int CMotionList::findMotion(const char* name, int fatalIfMissing) const {
    for (int i = 0; i < motionCount; ++i)
        if (strcasecmp(motions[i].name, name) == 0) return i;
    if (fatalIfMissing) FATAL("Can't find motion \"%s\" in motion list", name);
    return -1;
}

// Works as findMotion does, over the state names; the index is the number that motions and
// transitions use for a state.
int CMotionList::findState(const char* name, int fatalIfMissing) const {
    for (int i = 0; i < stateCount; ++i)
        if (strcasecmp(stateNames[i], name) == 0) return i;
    if (fatalIfMissing) FATAL("Can't find state \"%s\" in motion list", name);
    return -1;
}
