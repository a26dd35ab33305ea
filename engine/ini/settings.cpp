/*
 * Holds the start-up settings and moves values between the game and the settings file through the
 * lent gSettingsExchange, with one flag for the direction.
 */
#include "engine/ini/settings.h"

#include <sys/stat.h>

#include <string>

#include "core/base/fatal.h"
#include "engine/file/data_path.h"
#include "engine/ini/ini.h"

const char* const kSettingsFileName = ".\\system\\morvale.ini";

int useDirect3D = 0;
int useAGPFlag = 0;
char rendererDLLPath[250] = "zand3d.dll";
int firstTimeFlag = 0;
int particleDensity = 65535;
int currentBoard = 0;

void (*gSettingsExchange)(CIniFile& ini, bool reading) = nullptr;

namespace {
// Opens the file at section Graphics and lets the game read (`reading`) or write its values.
void exchange(bool reading) {
    CIniFile ini(kSettingsFileName, "Graphics");
    if (gSettingsExchange) gSettingsExchange(ini, reading);
}
} // namespace

void loadSettings() {
    const std::string host = resolveDataPath(CDataPath::normalize(kSettingsFileName));
    struct stat status;
    // Adds the owner's read and write bits, so a read-only file becomes writable; a failed stat or
    // chmod is fatal.
    if (stat(host.c_str(), &status) != 0 || chmod(host.c_str(), status.st_mode | S_IRUSR | S_IWUSR) != 0)
        FATAL("Please copy Morvale to your hard drive");
    exchange(true);
}

void saveSettings() {
    exchange(false);
}
