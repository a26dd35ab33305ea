// The machine's sound devices: block outputs and recorders over the platform's audio streams.
#include "sound/wave_devices.h"

namespace {
class CMachineSoundDevices : public SoundDeviceDriver {
  public:
    int getOutputDeviceInfo(int kind, int index, SSoundDeviceInfo* info) override {
        return kind == 0 ? WavOutDevice::getDeviceInfo(index, info) : 0;
    }
    SoundDevice* openOutputDevice(int kind, int index) override {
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
