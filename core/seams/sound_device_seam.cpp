/*
 * Reports no devices: info queries return 0 and opens return null, which callers must handle. One
 * static driver serves every request, so the caller must not delete it.
 */
#include "core/seams/sound_device_seam.h"

#include "sound/sound_device.h"

namespace {
class CNoSoundDevices : public SoundDeviceDriver {
  public:
    int getOutputDeviceInfo(int, int, SSoundDeviceInfo*) override { return 0; }
    SoundDevice* openOutputDevice(int, int) override { return nullptr; }
    int getRecordingDeviceInfo(int, SRecordingDeviceInfo*) override { return 0; }
    RecordingDevice* openRecordingDevice(int) override { return nullptr; }
};
} // namespace

SoundDeviceDriver* seamSoundDeviceDriver() {
    static CNoSoundDevices driver;
    return &driver;
}
