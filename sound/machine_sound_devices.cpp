// The machine's sound devices: block outputs over the platform's audio streams, the devices of the
// library that mixes voices itself, and recorders.
#include "sound/direct_sound_device.h"
#include "sound/wave_devices.h"

namespace {
class CMachineSoundDevices : public SoundDeviceDriver {
  public:
    int getOutputDeviceInfo(int kind, int index, SSoundDeviceInfo* info) override {
        return kind == 0 ? WavOutDevice::getDeviceInfo(index, info)
                         : DirectSoundDevice::getDeviceInfo(index, info);
    }
    SoundDevice* openOutputDevice(int kind, int index) override {
        if (kind == 1) return DirectSoundDevice::open(index);
        return kind == 0 ? WavOutDevice::open(index) : nullptr;
    }
    int getRecordingDeviceInfo(int index, SRecordingDeviceInfo* info) override {
        return WavInDevice::getDeviceInfo(index, info);
    }
    RecordingDevice* openRecordingDevice(int index) override { return WavInDevice::open(index); }
};
} // namespace

SoundDeviceDriver* machineSoundDeviceDriver() {
    static CMachineSoundDevices driver;
    return &driver;
}
