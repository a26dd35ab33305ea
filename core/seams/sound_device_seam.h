// Seam: the machine's sound devices. Until the devices are built this driver lists none, so the
// program is silent; the devices issue replaces it.
#pragma once

class SoundDeviceDriver;

SoundDeviceDriver* seamSoundDeviceDriver();
