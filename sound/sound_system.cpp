// Sound system control: the nesting sound lock, the sound thread and its pass, output start and stop,
// the output mode and latency, the device lists, recording, the Sound settings and the shut-down.
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/base/console.h"
#include "core/base/fatal.h"
#include "engine/ini/ini.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "platform/threads.h"
#include "sound/sound_device.h"
#include "sound/wave_devices.h"

// Takes sound output and recording from device choice to shut-down. An output device is selected,
// opened and started in that order, and pollSound then keeps it fed from the sound thread, from
// manual clock steps or from the menus. These callers share the device and the voices under one
// nesting lock, whose outermost release off the sound thread sends pending voice and listener
// changes to a hardware mixing device. Selection, format and latency setters end in a fatal error
// while what they change is in use, so stop or close first. The settings functions read and write
// the same globals.
SoundDevice* gSoundDevice = nullptr;
// Taken from the device when it opens and 0 while none is open. Below 1 applyHwSoundUpdates does
// nothing; at exactly 1 a listener change is also marked on each hardware voice.
int gHwMixingLevel = 0;
int gOutputBits = 16, gOutputChannels = 2, gOutputRate = 22050;
float gMaxSwLatency = 0.5f;

void resetHwPollTime();
void resetSampleCacheForTests();
void resetSfxOptionsForTests();

namespace {
constexpr int kMaxListedDevices = 8;

int gSoundActive = 0;
int gAccelEnabled = 2;
SSoundDeviceInfo gOutputDevices[kMaxListedDevices];
// -1 means the list has not been read yet, which differs from 0, a list that was read and came out
// empty. The recording count below works the same way.
int gNumOutputDevices = -1;
// An index into gOutputDevices, not the driver's own index, which is kept in the entry; -1 means
// no choice.
int gSelectedOutput = -1;
SRecordingDeviceInfo gRecordingDevices[kMaxListedDevices];
int gNumRecordingDevices = -1;
int gSelectedRecording = -1;
RecordingDevice* gRecordingDevice = nullptr;
int gRecordingActive = 0;
int gRecBits = 8, gRecChannels = 1, gRecRate = 11025, gRecSigned = 0;
// Volume, decay time and damping, kept here so that startSound can hand them to a device opened
// after they were set.
float gReverb[3] = {0, 0, 0};
SoundDeviceDriver* gDriver = nullptr;

// The lock: one mutex, the count of the holder's nesting, and each thread's own depth.
std::atomic<int> gLockCount{0};
// Lets a thread tell whether it holds the lock itself; gLockCount cannot, since it is also nonzero
// while another thread is the holder.
thread_local int tLockDepth = 0;

// The thread.
platform::Thread* gThread = nullptr;
// Set and cleared by the thread itself, so startSoundThread and killSoundThread can wait on it to
// learn that the thread has really begun or left its loop.
std::atomic<bool> gThreadRunning{false};
std::atomic<bool> gThreadStop{false};
std::atomic<bool> gPriorityRefused{false};
float gThreadPeriod = 0.002f;
thread_local bool tIsSoundThread = false;

// The hooks are atomic because the sound thread logs and traces too, and may read one while
// another thread replaces it.
std::atomic<SoundTextHook> gLogHook{nullptr};
std::atomic<SoundTextHook> gTraceHook{nullptr};
std::atomic<bool> gShuttingDown{false};

// A driver set through setSoundDeviceDriver takes the place of the machine's own.
SoundDeviceDriver* driver() {
    return gDriver ? gDriver : machineSoundDeviceDriver();
}

// The local static is created once, on first use, even if two threads arrive together. A null
// result is fatal in lockSound.
platform::Mutex* soundMutex() {
    static platform::Mutex* mutex = platform::createMutex();
    return mutex;
}

// Only keeps the counts, so the caller must already hold the mutex. It is separate from lockSound
// so that the timed locks in pollSound and shutdownSound count in the same way.
void takeLock(platform::Mutex* m) {
    ++tLockDepth;
    ++gLockCount;
    (void)m;
}

// The counts go down before the mutex is let go, so the next holder starts from a correct
// gLockCount.
void releaseLock(platform::Mutex* m) {
    --gLockCount;
    --tLockDepth;
    platform::unlockMutex(m);
}

void soundThreadMain(void*) {
    tIsSoundThread = true;
    // Stored before gThreadRunning is set, so once startSoundThread sees the thread running, this
    // answer is already final.
    gPriorityRefused =
        !platform::setThreadPriority(platform::currentThread(), platform::ThreadPriority::Highest);
    gThreadRunning = true;
    while (!gThreadStop) {
        // Under a manual clock the passes follow its steps (soundPassOnClockStep), so what is mixed by a
        // given program time never depends on how much of the machine this thread got.
        if (!platform::isManualClock()) pollSound();
        // Asking again after the pass saves a last sleep when a stop came in meanwhile. The period
        // is cut to whole milliseconds but never to 0, which would leave the loop spinning.
        if (!gThreadStop) platform::sleepMilliseconds(std::max(1, int(gThreadPeriod * 1000)));
    }
    gThreadRunning = false;
}

// One pass each time the manual clock moves, on the thread that moves it, while the sound thread runs.
void soundPassOnClockStep() {
    // A clock step made during the pass would call back into this function; the flag, one per
    // thread, ends that recursion at its first level.
    static thread_local bool inPass = false;
    if (!gThreadRunning || gThreadStop || inPass) return;
    inPass = true;
    pollSound();
    inPass = false;
}

// Returns the first device that passes the earliest test in the order below, or entry 0 if none
// does, or -1 for an empty list. With two kind 1 devices of hwLevel 0, the first emulated and the
// second neither primary nor emulated, the last test picks index 1. getNumSoundDevices must run
// first because it fills the list.
int chooseDefaultSoundDevice() {
    const int n = getNumSoundDevices();
    if (n <= 0) return -1;
    auto first = [n](auto pass) {
        for (int i = 0; i < n; ++i)
            if (pass(gOutputDevices[i])) return i;
        return -1;
    };
    int i;
    if ((i = first([](const SSoundDeviceInfo& d) { return d.kind == 0; })) >= 0) return i;
    if ((i = first([](const SSoundDeviceInfo& d) { return d.hwLevel >= 2; })) >= 0) return i;
    if ((i = first([](const SSoundDeviceInfo& d) { return d.hwLevel >= 1; })) >= 0) return i;
    if ((i = first([](const SSoundDeviceInfo& d) { return d.kind == 1 && d.primary && !d.emulated; })) >= 0)
        return i;
    if ((i = first([](const SSoundDeviceInfo& d) { return d.kind == 1 && !d.emulated; })) >= 0) return i;
    return 0;
}

void vlog(SoundTextHook hook, const char* prefix, const char* format, va_list args) {
    char text[1100];
    int n = std::snprintf(text, sizeof text, "%s", prefix);
    // The extra byte held back leaves room for the newline added below. With the 7 characters of
    // "SOUND: " the limit is 1092, so the text ends at 1098 characters at most, the newline goes
    // to index 1098 and the terminator to 1099.
    std::vsnprintf(text + n, sizeof text - size_t(n) - 1, format, args);
    size_t len = std::strlen(text);
    // Callers differ in whether they end with a newline. All are stripped so the hook gets none
    // and the debugger output gets exactly one.
    while (len > 0 && text[len - 1] == '\n')
        text[--len] = 0;
    if (hook) hook(text);
    text[len] = '\n';
    text[len + 1] = 0;
    platform::debugOutput(text);
}
} // namespace

void setSoundLogHook(SoundTextHook hook) {
    gLogHook = hook;
}
void setSoundTraceHook(SoundTextHook hook) {
    gTraceHook = hook;
}

void soundLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlog(gLogHook.load(), "SOUND: ", format, args);
    va_end(args);
}

void soundTrace(const char* format, ...) {
    // Formatted once here and then passed on through "%s", so a percent sign in a sample name is
    // not read as a format. Longer text is cut at 1023 characters.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (SoundTextHook hook = gTraceHook.load()) hook(text);
    // The console belongs to the main thread; the sound thread's traces go to the debugger output.
    if (!tIsSoundThread && gConsole)
        gConsole->printf("%s", text);
    else if (tIsSoundThread)
        platform::debugOutput(text);
}

// Falls back to the millisecond clock when the platform reports no counter frequency, which also
// avoids a division by zero.
double soundClockSeconds() {
    const int64_t f = platform::counterFrequency();
    if (f > 0) return double(platform::readCounter()) / double(f);
    return platform::millisecondClock() / 1000.0;
}

// Both lists and both selections belong to the old driver, so they are dropped and read again from
// the new one on next use.
void setSoundDeviceDriver(SoundDeviceDriver* d) {
    gDriver = d;
    gNumOutputDevices = gNumRecordingDevices = -1;
    gSelectedOutput = gSelectedRecording = -1;
}

// The lock.
void lockSound() {
    platform::Mutex* m = soundMutex();
    if (!m) FATAL("lockSound - unable to create mutex object");
    platform::lockMutex(m);
    takeLock(m);
    // A count this high points to a missing unlock, as nesting here is only a few levels deep. The
    // check is silent during a fatal error, so the shut-down does not raise a second one.
    if (gLockCount >= 100 && !gFatalErrorInProgress) FATAL("lockSound - lock imbalance?");
}

void unlockSound() {
    // The calling thread must hold the lock; the shared count may belong to the other thread.
    if (tLockDepth == 0) FATAL("unlockSound - sound was not locked!");
    // Runs while the lock is still held, and only at the outermost level, so several changes made
    // under one lock reach the device together. The sound thread leaves this to the others.
    if (tLockDepth == 1 && !tIsSoundThread) applyHwSoundUpdates();
    releaseLock(soundMutex());
}

int soundLockDepth() {
    return tLockDepth;
}

// Sends changed hardware voices and the listener to the device in one batch. The lock must be
// held, because compute and kill check for it.
void applyHwSoundUpdates() {
    if (!gSoundDevice || gHwMixingLevel < 1) return;
    for (SfxSlot& v : gSfxSlots) {
        if (!v.hwVoice) continue;
        if (gHwMixingLevel == 1) v.changeMask |= gListener.changeBits;
        // A flat voice has no place in space, so these changes are dropped; if nothing else is
        // pending, the voice is skipped.
        if (v.isFlat()) v.changeMask &= ~(kChangePos | kChangeVel | kChangeOrientation);
        if (!v.changeMask) continue;
        // A time step of 0 brings gains and frequency up to date without moving a fade on. compute
        // can kill the voice, hence the second look at hwVoice.
        if (!v.compute(0) || !v.hwVoice) continue;
        bool ok = gSoundDevice->setSfxPos(v, v.changeMask) != 0;
        // The position goes first, so that a voice waiting to start is already placed when it
        // begins to sound.
        if (ok && (v.changeMask & kChangeStartPending)) {
            ok = gSoundDevice->startSfx(v) != 0;
            v.changeMask &= ~kChangeStartPending;
        }
        if (!ok) v.kill();
    }
    const SListener& l = gListener;
    if (l.changeBits & kChangePos) gSoundDevice->setListenerPos(l.pos[0], l.pos[1], l.pos[2]);
    if (l.changeBits & kChangeOrientation) gSoundDevice->setListenerOrientation(l.orientation);
    if (l.changeBits & kChangeVel) gSoundDevice->setListenerVel(l.vel[0], l.vel[1], l.vel[2]);
    // Cleared only after the voice loop, which copies these bits into the voices at mixing level
    // 1.
    gListener.changeBits = 0;
    gSoundDevice->commit3D();
}

// The thread, and the menus' passes on the main thread. Before sound has started (the title menu's first
// pass comes before its music) the device has no blocks to keep queued: nothing to do.
void pollSound() {
    if (!gSoundDevice) return;
    platform::Mutex* m = soundMutex();
    // The wait is three periods, 6 ms at the shortest period of 0.002 s. If another thread keeps
    // the lock longer, this pass is given up and the next one tries again.
    if (!platform::lockMutexTimeout(m, std::max(1, int(std::lround(3 * gThreadPeriod * 1000))))) return;
    takeLock(m);
    // Looked at again under the lock, since the device may have been closed or stopped during the
    // wait.
    if (gSoundDevice && gSoundActive) {
        gSoundDevice->poll();
        pollStreams(0);
    }
    // Goes past unlockSound on purpose of the lock's rules: a pass must not trigger
    // applyHwSoundUpdates, even when it runs on the main thread.
    releaseLock(m);
}

// Returns 1 once the thread has reported that it runs, or 0 if an old thread would not end,
// creation failed or a second went by. Periods are held to 0.002 to 10 seconds, and one that is
// not finite becomes 0.002.
int startSoundThread(float periodSeconds) {
    if (gThread && !killSoundThread()) return 0;
    gThreadPeriod = std::isfinite(periodSeconds) ? std::clamp(periodSeconds, 0.002f, 10.0f) : 0.002f;
    // The flags must be reset before the thread is created: it reads the stop flag at once, and a
    // stale true would end it straight away.
    gThreadRunning = false;
    gThreadStop = false;
    gPriorityRefused = false;
    gThread = platform::createThread(soundThreadMain, nullptr);
    if (!gThread) return 0;
    platform::setClockStepHook(soundPassOnClockStep);
    // A wait on the thread, in real time: under a manual clock how soon it starts must not move the
    // program's time.
    for (int i = 0; i < 100 && !gThreadRunning; ++i)
        platform::sleepRealMilliseconds(10);
    // Raising a thread to the highest priority needs rights a user seldom has: the thread runs on.
    if (gThreadRunning && gPriorityRefused) soundLog("startSoundThread - highest thread priority refused\n");
    return gThreadRunning ? 1 : 0;
}

// Asks the thread to stop and waits up to a second, 100 sleeps of 10 ms. On failure gThread is
// kept, so a later call can try again and startSoundThread will not create a second thread beside
// it.
int killSoundThread() {
    if (!gThread) return 1;
    gThreadStop = true;
    platform::setClockStepHook(nullptr);
    // On the sound thread itself (a fatal error while it streams) it must not wait for itself.
    if (tIsSoundThread) return 1;
    for (int i = 0; i < 100 && gThreadRunning; ++i)
        platform::sleepRealMilliseconds(10);
    if (gThreadRunning) {
        soundLog("killSoundThread - failed!\n");
        return 0;
    }
    platform::joinThread(gThread);
    gThread = nullptr;
    return 1;
}

int isSoundThreadRunning() {
    return gThreadRunning ? 1 : 0;
}

// Output.
int isSoundActive() {
    return gSoundActive;
}

// Returns 0 for a mode out of range, leaving the old one in place, or when the device refuses.
// Without a device the mode is just stored, and startSound applies it later.
int setSoundOutputMode(int bits, int channels, int rate) {
    if (gSoundActive) FATAL("setSoundOutputMode - can't do this while sound active!");
    // Settings text may hold anything: only modes the mixer can produce are taken.
    if ((bits != 8 && bits != 16) || channels < 1 || channels > kMaxEars || rate < 1 || rate > kMaxSampleRate)
        return 0;
    gOutputBits = bits;
    gOutputChannels = channels;
    gOutputRate = rate;
    if (!gSoundDevice) return 1;
    int block = 0;
    if (!gSoundDevice->setOutputFormat(bits, channels, rate, &block)) return 0;
    // Four blocks: the one being mixed and three after it, which is the room that the ear delays
    // in SfxSlot::compute count on.
    if (block > 0) allocMixBuffers(block, 4);
    return 1;
}

void getSoundOutputMode(int* bits, int* channels, int* rate) {
    if (bits) *bits = gOutputBits;
    if (channels) *channels = gOutputChannels;
    if (rate) *rate = gOutputRate;
}
int getSoundOutputBits() {
    return gOutputBits;
}
int getSoundOutputChannels() {
    return gOutputChannels;
}
int getSoundOutputHz() {
    return gOutputRate;
}
int setSoundOutputBits(int bits) {
    return setSoundOutputMode(bits, gOutputChannels, gOutputRate);
}
int setSoundOutputChannels(int channels) {
    return setSoundOutputMode(gOutputBits, channels, gOutputRate);
}
int setSoundOutputHz(int rate) {
    return setSoundOutputMode(gOutputBits, gOutputChannels, rate);
}

// Returns 1 at once if already active, because setSoundOutputMode is fatal then. When muted it
// stops sound instead and returns the result of stopSound.
int startSound() {
    if (!gSoundDevice) return 0;
    if (isSoundMuted()) return stopSound();
    if (gSoundActive) return 1;
    lockSound();
    // Set again even if unchanged: the device may have been opened after the mode was chosen, and
    // stopSound frees the mix buffers that this call allocates.
    if (setSoundOutputMode(gOutputBits, gOutputChannels, gOutputRate)) {
        clearMixBuffers();
        const SListener& l = gListener;
        gSoundDevice->setListenerPos(l.pos[0], l.pos[1], l.pos[2]);
        gSoundDevice->setListenerOrientation(l.orientation);
        gSoundDevice->setListenerVel(l.vel[0], l.vel[1], l.vel[2]);
        gSoundDevice->setDistanceFactor(l.distanceFactor);
        gSoundDevice->setReverb(gReverb[0], gReverb[1], gReverb[2]);
        resetHwPollTime();
        updateEarPositions();
        if (gSoundDevice->start()) gSoundActive = 1;
    }
    unlockSound();
    return gSoundActive;
}

// If the device will not stop, sound stays marked active and the mix buffers are kept, since the
// device may still be using them.
int stopSound() {
    killAllSfx();
    if (gSoundDevice && !gSoundDevice->stop()) return 0;
    gSoundActive = 0;
    lockSound();
    freeMixBuffers();
    unlockSound();
    return 1;
}

void setMaxSwSoundLatency(float seconds) {
    if (gSoundActive) FATAL("setMaxSwSoundLatency - can't do this while sound is active");
    // Written so that a NaN fails the comparison and gives the lower limit. The range is 0.05 to 2
    // seconds, so 3.0 is stored as 2.0.
    gMaxSwLatency = seconds >= 0.05f ? std::min(seconds, 2.0f) : 0.05f;
}
float getMaxSwSoundLatency() {
    return gMaxSwLatency;
}

void setSoundReverb(float volume, float decayTime, float damping) {
    gReverb[0] = volume, gReverb[1] = decayTime, gReverb[2] = damping;
    if (gSoundDevice) {
        lockSound();
        gSoundDevice->setReverb(volume, decayTime, damping);
        unlockSound();
    }
}

// Devices.
int getNumSoundDevices() {
    if (gNumOutputDevices < 0) {
        gNumOutputDevices = 0;
        // Asks for kind 0 and then kind 1, each until the driver reports no more, with eight
        // entries in all. Kind 0 devices therefore come first and can fill the list alone.
        for (int kind = 0; kind < 2; ++kind)
            for (int index = 0; gNumOutputDevices < kMaxListedDevices; ++index) {
                SSoundDeviceInfo info;
                if (!driver()->getOutputDeviceInfo(kind, index, &info)) break;
                // The name comes from the driver and is later compared and copied as a C string,
                // so its end is forced here.
                info.name[sizeof info.name - 1] = 0;
                gOutputDevices[gNumOutputDevices++] = info;
            }
    }
    return gNumOutputDevices;
}

void getSoundDeviceInfo(int index, SSoundDeviceInfo* info) {
    if (index < 0 || index >= getNumSoundDevices()) FATAL("getSoundDeviceInfo - invalid index");
    if (info) *info = gOutputDevices[index];
}

// A negative index keeps an earlier choice and picks the default only if there is none. An index
// past the end also gives the default: 5 in a list of 3 does not fail.
void selectSoundDevice(int index) {
    if (gSoundDevice) FATAL("selectSoundDevice - device already open.");
    const int n = getNumSoundDevices();
    if (index < 0 && gSelectedOutput >= 0) return;
    gSelectedOutput = index >= 0 && index < n ? index : chooseDefaultSoundDevice();
}

int getSelectedSoundDevice() {
    return gSelectedOutput;
}

int openSoundDevice() {
    if (gSoundDevice && !closeSoundDevice()) return 0;
    // Has to follow the close above, as selecting is fatal while a device is open.
    selectSoundDevice(-1);
    if (gSelectedOutput < 0) return 0;
    const SSoundDeviceInfo& d = gOutputDevices[gSelectedOutput];
    SoundDevice* device = driver()->openOutputDevice(d.kind, d.index);
    if (!device) return 0;
    lockSound();
    gSoundDevice = device;
    gHwMixingLevel = device->getHwMixingLevel();
    unlockSound();
    return 1;
}

// Samples are freed while the device still exists. If close fails, the device object is kept and 0
// returned, so the caller can try again.
int closeSoundDevice() {
    if (!stopSound()) return 0;
    if (!gSoundDevice) return 1;
    lockSound();
    freeAllSamples();
    int ok = gSoundDevice->close();
    if (ok) {
        delete gSoundDevice;
        gSoundDevice = nullptr;
        gHwMixingLevel = 0;
    }
    unlockSound();
    return ok ? 1 : 0;
}

int isSoundDeviceOpen() {
    return gSoundDevice != nullptr;
}
int getHwSoundMixingLevel() {
    return gHwMixingLevel;
}
void enableHwSoundMixing(int value) {
    if (gSoundDevice) FATAL("enableHwSoundMixing - Can't do this while the device is open.");
    gAccelEnabled = value;
}
int isHwSoundMixingEnabled() {
    return gAccelEnabled;
}

// Recording.
int getNumRecordingDevices() {
    if (gNumRecordingDevices < 0) {
        gNumRecordingDevices = 0;
        for (int index = 0; gNumRecordingDevices < kMaxListedDevices; ++index) {
            SRecordingDeviceInfo info;
            if (!driver()->getRecordingDeviceInfo(index, &info)) break;
            info.name[sizeof info.name - 1] = 0;
            gRecordingDevices[gNumRecordingDevices++] = info;
        }
    }
    return gNumRecordingDevices;
}

void getRecordingDeviceInfo(int index, SRecordingDeviceInfo* info) {
    if (index < 0 || index >= getNumRecordingDevices()) FATAL("getRecordingDeviceInfo - invalid index");
    if (info) *info = gRecordingDevices[index];
}

void selectRecordingDevice(int index) {
    if (gRecordingDevice) FATAL("selectRecordingDevice - device already open.");
    const int n = getNumRecordingDevices();
    if (index < 0 && gSelectedRecording >= 0) return;
    // Too large an index, or a negative one with no earlier choice, gives the first device, or -1
    // when there are none.
    gSelectedRecording = index >= 0 && index < n ? index : (n > 0 ? 0 : -1);
}

int getSelectedRecordingDevice() {
    return gSelectedRecording;
}

int openRecordingDevice() {
    closeRecordingDevice();
    selectRecordingDevice(-1);
    if (gSelectedRecording < 0) return 0;
    gRecordingDevice = driver()->openRecordingDevice(gRecordingDevices[gSelectedRecording].index);
    return gRecordingDevice != nullptr;
}

int closeRecordingDevice() {
    if (!gRecordingDevice) return 1;
    stopRecording();
    gRecordingDevice->close();
    delete gRecordingDevice;
    gRecordingDevice = nullptr;
    return 1;
}

int isRecordingDeviceOpen() {
    return gRecordingDevice != nullptr;
}

// Without a device the format is only remembered; startRecording hands it over before it starts.
int setRecordingFormat(int bits, int channels, int rate, int isSigned) {
    if (gRecordingActive) FATAL("setRecordingFormat - can't do this while recording active!");
    gRecBits = bits, gRecChannels = channels, gRecRate = rate, gRecSigned = isSigned;
    if (gRecordingDevice) return gRecordingDevice->setMode(bits, channels, rate, isSigned);
    return 1;
}

void getRecordingFormat(int* bits, int* channels, int* rate, int* isSigned) {
    if (bits) *bits = gRecBits;
    if (channels) *channels = gRecChannels;
    if (rate) *rate = gRecRate;
    if (isSigned) *isSigned = gRecSigned;
}

int startRecording() {
    if (!gRecordingDevice) return 0;
    if (gRecordingActive) return 1;
    lockSound();
    if (gRecordingDevice->setMode(gRecBits, gRecChannels, gRecRate, gRecSigned) && gRecordingDevice->start())
        gRecordingActive = 1;
    unlockSound();
    return gRecordingActive;
}

// Returns what the device's poll gives, or -1 when nothing is being recorded, so 0 need not mean a
// stopped recording.
int readRecording(void* buffer, int frames) {
    lockSound();
    const int n = gRecordingActive && gRecordingDevice ? gRecordingDevice->poll(buffer, frames) : -1;
    unlockSound();
    return n;
}

int stopRecording() {
    if (!gRecordingDevice) {
        gRecordingActive = 0;
        return 1;
    }
    lockSound();
    const int ok = gRecordingDevice->stop();
    if (ok) gRecordingActive = 0;
    unlockSound();
    return ok ? 1 : 0;
}

int isRecordingActive() {
    return gRecordingActive;
}

// Life.
void setSoundDefaults() {
    for (int c = 0; c < kSfxChannels; ++c) {
        setSfxChannelVol(c, 1.0f);
        enableSfxChannel(c, 1);
    }
    setSoundDistanceFactor(1.0f);
    setListenerPos(0, 0, 0);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    setListenerOrientation(identity);
    setListenerVel(0, 0, 0);
    // Selecting is fatal while a device is open, so an open device keeps its selection.
    if (!gSoundDevice) selectSoundDevice(-1);
    if (!gRecordingDevice) selectRecordingDevice(-1);
}

void shutdownSound() {
    // A fatal error raised during the shut-down leads back here through the fatal hook; the
    // exchange makes that inner call return at once.
    if (gShuttingDown.exchange(true)) return;
    // On the fatal path another thread may hold the lock and wait for this one: give up after a second.
    platform::Mutex* m = soundMutex();
    if (gFatalErrorInProgress && !platform::lockMutexTimeout(m, 1000)) {
        gShuttingDown = false;
        return;
    }
    // The timed lock took only the mutex; counting it here lets the calls below nest in it and
    // pass their lock checks.
    if (gFatalErrorInProgress) takeLock(m);
    stopSound();
    closeSoundDevice();
    stopRecording();
    closeRecordingDevice();
    lockSound();
    freeAllSamples();
    unlockSound();
    if (gFatalErrorInProgress) releaseLock(m);
    gShuttingDown = false;
}

// Each value starts as the current setting before the ini call may replace it. What cannot be
// changed in the present state is left alone, so loading while sound plays does not hit the fatal
// checks in the setters.
void loadSoundSettings(CIniFile& ini) {
    char name[256] = {};
    if (gSelectedOutput >= 0 && gSelectedOutput < getNumSoundDevices())
        std::snprintf(name, sizeof name, "%s", gOutputDevices[gSelectedOutput].name);
    ini.getString("DeviceName", name, sizeof name);
    // Names are compared without regard to case and the first match wins. The device is closed
    // before the selection moves, so it is never open under another entry's index; nothing here
    // opens it again.
    for (int i = 0; name[0] && i < getNumSoundDevices(); ++i)
        if (strcasecmp(gOutputDevices[i].name, name) == 0) {
            closeSoundDevice();
            gSelectedOutput = i;
            break;
        }
    name[0] = 0;
    if (gSelectedRecording >= 0 && gSelectedRecording < getNumRecordingDevices())
        std::snprintf(name, sizeof name, "%s", gRecordingDevices[gSelectedRecording].name);
    ini.getString("RecordingDeviceName", name, sizeof name);
    for (int i = 0; name[0] && i < getNumRecordingDevices(); ++i)
        if (strcasecmp(gRecordingDevices[i].name, name) == 0) {
            closeRecordingDevice();
            gSelectedRecording = i;
            break;
        }
    int accel = gAccelEnabled;
    ini.getInt("AccelEnabled", accel);
    if (!gSoundDevice) enableHwSoundMixing(accel);
    float latency = gMaxSwLatency;
    ini.getFloat("MaxSwLatency", latency);
    int bits = gOutputBits, channels = gOutputChannels, rate = gOutputRate;
    ini.getInt("Bits", bits);
    ini.getInt("Channels", channels);
    ini.getInt("Hz", rate);
    // Both setters are fatal while sound is active. A mode the mixer cannot produce is refused by
    // setSoundOutputMode and the current one stays.
    if (!gSoundActive) {
        setMaxSwSoundLatency(latency);
        setSoundOutputMode(bits, channels, rate);
    }
    int mute = isSoundMuted();
    ini.getInt("Mute", mute);
    muteSound(mute);
    char key[64];
    for (int c = 0; c < getNumberOfSfxChannels(); ++c) {
        int enabled = isSfxChannelEnabled(c);
        float volume = getSfxChannelVol(c);
        std::snprintf(key, sizeof key, "SfxChannel%dEnabled", c);
        ini.getInt(key, enabled);
        std::snprintf(key, sizeof key, "SfxChannel%dVol", c);
        ini.getFloat(key, volume);
        enableSfxChannel(c, enabled);
        setSfxChannelVol(c, volume);
    }
}

// loadSoundSettings reads these keys back, so a key renamed here has to be renamed there too.
void saveSoundSettings(CIniFile& ini) {
    const bool named = gSelectedOutput >= 0 && gSelectedOutput < getNumSoundDevices();
    ini.setString("DeviceName", named ? gOutputDevices[gSelectedOutput].name : "");
    ini.setInt("Bits", gOutputBits);
    ini.setInt("Channels", gOutputChannels);
    ini.setInt("Hz", gOutputRate);
    ini.setInt("AccelEnabled", gAccelEnabled);
    ini.setFloat("MaxSwLatency", gMaxSwLatency);
    ini.setInt("Mute", isSoundMuted());
    char key[64];
    for (int c = 0; c < getNumberOfSfxChannels(); ++c) {
        std::snprintf(key, sizeof key, "SfxChannel%dEnabled", c);
        ini.setInt(key, isSfxChannelEnabled(c));
        std::snprintf(key, sizeof key, "SfxChannel%dVol", c);
        ini.setFloat(key, getSfxChannelVol(c));
    }
}

int openCdAudio() {
    soundLog("Error opening CD device");
    return 0;
}

int playCdTrack(int, float) {
    if (!openCdAudio()) return 0;
    soundLog("Error starting CD playback");
    return 0;
}

int stopCdAudio() {
    soundLog("Error stopping CD device");
    return 0;
}

// Puts the globals back to their starting values without asking the device to stop or close; it is
// simply deleted. The thread goes first, so that no pass runs while the voices and the device are
// taken away.
void resetSoundForTests() {
    if (gThread) killSoundThread();
    while (tLockDepth > 0)
        releaseLock(soundMutex());
    gLockCount = 0;
    for (SfxSlot& v : gSfxSlots) {
        // Cleared by hand rather than through kill, which would call the device and check the
        // reference counts that are being reset here.
        v.hwVoice = 0;
        if (v.sample) v.sample->refCount = 0;
        v = SfxSlot();
    }
    lockSound();
    resetSampleCacheForTests();
    delete gSoundDevice;
    gSoundDevice = nullptr;
    gHwMixingLevel = 0;
    freeMixBuffers();
    unlockSound();
    gSoundActive = 0;
    delete gRecordingDevice;
    gRecordingDevice = nullptr;
    gRecordingActive = 0;
    gDriver = nullptr;
    gNumOutputDevices = gNumRecordingDevices = -1;
    gSelectedOutput = gSelectedRecording = -1;
    gOutputBits = 16, gOutputChannels = 2, gOutputRate = 22050;
    gMaxSwLatency = 0.5f;
    gAccelEnabled = 2;
    gRecBits = 8, gRecChannels = 1, gRecRate = 11025, gRecSigned = 0;
    resetSfxOptionsForTests();
    updateEarPositions();
    gShuttingDown = false;
}

// A fatal error takes this down before its box.
[[maybe_unused]] static const bool gFatalShutdownLent = (gFatalShutdown.sound = shutdownSound, true);
