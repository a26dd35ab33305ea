// Settings reader and writer: the input is the settings file; it is loaded, searched and written. The file
// lives below the current directory (tests/fuzz/fuzz_files.h), so its synced writes land where the runner
// chose: dev.sh gives a tmpfs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/ini/ini.h"
#include "engine/ini/settings.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!writeFuzzFile("system/morvale.ini", data, size)) return 0;
    CFuzzFileGuard files;
    ScopedFatalThrow fatal;
    try {
        loadSettings();
    } catch (const FatalErrorException&) {
        return 0;
    }
    // A key named by the input's first line, looked up in a section of the same name.
    std::string name(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    name = name.substr(0, name.find_first_of("\r\n=[]"));
    if (name.size() > 200) name.resize(200);
    char buffer[64] = "default";
    gIni.getProfileString("Graphics", "gamePIXX", buffer, buffer, sizeof buffer, kSettingsFileName);
    gIni.getProfileString(name.c_str(), name.c_str(), buffer, buffer, sizeof buffer, kSettingsFileName);
    gIni.getProfileInt(name.c_str(), "gamePIXX", 0, kSettingsFileName);
    CIniFile ini(kSettingsFileName, "Game");
    ini.setInt("score", static_cast<int>(size));
    ini.setSection("Graphics");
    ini.setString("gamePIXX", "800");
    int value = 0;
    ini.getInt("gamePIXX", value);
    if (value != 800) std::abort(); // a written key reads back
    return 0;
}
