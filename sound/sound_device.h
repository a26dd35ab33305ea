// The output and recording device interfaces of the sound core, and the driver that lists and opens
// devices. A device that only takes software-mixed blocks implements slots 0 to 4; the defaults of the
// hardware slots answer "nothing". Every call comes with the sound lock held, except the listing.
#pragma once

#include "sound/sound_local.h"

class SoundDevice {
  public:
    virtual ~SoundDevice() = default;
    // 0-4: every device.
    virtual int close() = 0;
    // Starts output and the sound thread (startSoundThread with the device's period).
    virtual int start() = 0;
    // Stops output and the sound thread (killSoundThread).
    virtual int stop() = 0;
    // The block size in frames for software mixing, 0 when the device mixes in hardware.
    virtual int setOutputFormat(int bits, int channels, int rate, int* blockSize) = 0;
    // Keeps the device fed: a software device mixes through pollSfx; a hardware one runs
    // SfxSlot::pollSfx. Sound thread.
    virtual int poll() = 0;
    // 5-21: devices that mix voices themselves.
    virtual int getHwMixingLevel() { return 0; }
    virtual void commit3D() {}
    virtual void setListenerPos(double, double, double) {}
    virtual void setListenerOrientation(const float[9]) {}
    virtual void setListenerVel(float, float, float) {}
    virtual void setDistanceFactor(float) {}
    virtual void setReverb(float, float, float) {}
    // A sample buffer handle 1..64, 0 on failure.
    virtual int allocateSample(const SampleInfo&) { return 0; }
    virtual void freeSample(int) {}
    virtual void* lockSample(int, int, int) { return nullptr; }
    virtual void unlockSample(int) {}
    // A hardware voice handle 1..30, 0 when none is free.
    virtual int allocateSfx(int) { return 0; }
    // Pushes the masked changes; clears those bits of the voice's mask except the start-pending bit.
    virtual int setSfxPos(SfxSlot&, int) { return 0; }
    virtual double getSfxPlaybackPos(SfxSlot&) { return -1.0; }
    // Starts the hardware voice and clears its start-pending bit.
    virtual int startSfx(SfxSlot&) { return 0; }
    virtual void killSfx(SfxSlot&) {}
    virtual int isSfxPlaying(SfxSlot&) { return 0; }
};

class RecordingDevice {
  public:
    virtual ~RecordingDevice() = default;
    virtual int close() = 0;
    virtual int start() = 0;
    virtual int stop() = 0;
    virtual int setMode(int bits, int channels, int rate, int isSigned) = 0;
    // Frames delivered in the wanted format, -1 on failure.
    virtual int poll(void* buffer, int frames) = 0;
};

// Lists and opens the devices of the machine. Kinds of output device: 0 block output, 1 a device that
// may mix voices itself. The core owns what open answers and deletes it after close.
class SoundDeviceDriver {
  public:
    virtual ~SoundDeviceDriver() = default;
    virtual int getOutputDeviceInfo(int kind, int index, SSoundDeviceInfo* info) = 0;
    virtual SoundDevice* openOutputDevice(int kind, int index) = 0;
    virtual int getRecordingDeviceInfo(int index, SRecordingDeviceInfo* info) = 0;
    virtual RecordingDevice* openRecordingDevice(int index) = 0;
};

// The driver in use: the machine's (machineSoundDeviceDriver) unless one is installed. Installing
// forgets the device lists; no device may be open. Null restores the machine's.
void setSoundDeviceDriver(SoundDeviceDriver* driver);
