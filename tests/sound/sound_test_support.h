// Shared set-up of the sound core's tests: a scratch data tree as the current directory, the core reset
// before and after each test, and the "SOUND: " lines and voice traces collected.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sound/sound_device.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/sound_devices.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/wav_writer.h"

inline std::vector<std::string>& soundLines() {
    static std::vector<std::string> lines;
    return lines;
}

class SoundCoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        installFileHooks();
        resetSoundForTests();
        soundLines().clear();
        setSoundLogHook([](const char* text) { soundLines().push_back(text); });
        setSoundTraceHook([](const char* text) { soundLines().push_back(std::string("trace:") + text); });
    }
    void TearDown() override {
        resetSoundForTests();
        setSoundLogHook(nullptr);
        setSoundTraceHook(nullptr);
    }
    bool logged(const std::string& text) const {
        for (const std::string& l : soundLines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // Opens (not starts) a pull device that runs the sound thread when started; the core owns it.
    CPullDevice* openThreadedPullDevice() {
        driver.outputs = {SSoundDeviceInfo()};
        CPullDevice* d = nullptr;
        driver.open = [&d](int, int) {
            d = new CPullDevice;
            d->threaded = true;
            d->threadPeriod = 0.002f;
            return d;
        };
        setSoundDeviceDriver(&driver);
        openSoundDevice();
        driver.open = nullptr;
        return d;
    }
    std::string writeSound(const std::string& name, const std::string& bytes) {
        return tree.write("sound/" + name, bytes);
    }

    CTempTree tree;
    CTestSoundDriver driver;
};

// 16-bit output value of a float mix value, as the conversion table gives it.
inline int out16(double x) {
    if (x <= -1.0) return -32767;
    if (x >= 1.0) return 32767;
    return int(std::lround(x * 32766.0));
}
