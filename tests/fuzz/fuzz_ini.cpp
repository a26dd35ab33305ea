// Settings reader and writer: the input is the settings file; it is loaded, searched and written.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/ini/ini.h"
#include "engine/ini/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool entered = [] {
        char pattern[] = "/tmp/fuzz-ini-XXXXXX";
        if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
        mkdir("system", 0777);
        return true;
    }();
    (void)entered;
    std::FILE* file = std::fopen("system/morvale.ini", "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    loadSettings();
    char buffer[64] = "default";
    gIni.getProfileString("Graphics", "gamePIXX", buffer, buffer, sizeof buffer, kSettingsFileName);
    CIniFile ini(kSettingsFileName, "Game");
    ini.setInt("score", static_cast<int>(size));
    ini.setSection("Graphics");
    ini.setString("gamePIXX", "800");
    int value = 0;
    ini.getInt("gamePIXX", value);
    if (value != 800) std::abort(); // a written key reads back
    return 0;
}
