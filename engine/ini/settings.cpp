#include "engine/ini/settings.h"

#include <sys/stat.h>

#include <string>

#include "core/base/fatal.h"
#include "core/game/game.h"
#include "core/base/console.h"
#include "sound/sndmain.h"
#include "engine/file/data_path.h"
#include "engine/ini/ini.h"

const char* const kSettingsFileName = ".\\system\\morvale.ini";

int useDirect3D = 0;
int useAGPFlag = 0;
char rendererDLLPath[250] = "zand3d.dll";
int firstTimeFlag = 0;
int particleDensity = 65535;
int currentBoard = 0;

namespace {

struct SIntKey {
    const char* key;
    int* value;
};

// The Control section's bindings, in the order they are read and written.
const SIntKey kBindings[] = {
    {"keyWalk", &gGame.keyWalk},
    {"keyBackup", &gGame.keyBackup},
    {"keyRun", &gGame.keyRun},
    {"keyStrafe", &gGame.keyStrafe},
    {"keyStrafeLeft", &gGame.keyStrafeLeft},
    {"keyStrafeRight", &gGame.keyStrafeRight},
    {"keyRight", &gGame.keyRight},
    {"keyLeft", &gGame.keyLeft},
    {"keyFire", &gGame.keyFire},
    {"keyUseItem", &gGame.keyUseItem},
    {"keyLight", &gGame.keyLight},
    {"keyDraw", &gGame.keyDraw},
    {"keyPointUp", &gGame.keyPointUp},
    {"keyPointDown", &gGame.keyPointDown},
    {"keyWeapon1", &gGame.keyWeapon1},
    {"keyWeapon2", &gGame.keyWeapon2},
    {"keyWeapon3", &gGame.keyWeapon3},
    {"keyDrop", &gGame.keyDrop},
    {"keyNextWeapon", &gGame.keyNextWeapon},
    {"keyPrevWeapon", &gGame.keyPrevWeapon},
    {"keyNextItem", &gGame.keyNextItem},
    {"keyPrevItem", &gGame.keyPrevItem},
    {"keyItemDesc", &gGame.keyItemDesc},
    {"keyNextAmmo", &gGame.keyNextAmmo},
};

const SIntKey kControlTail[] = {
    {"invertMouseYAxis", &gGame.invertMouseYAxis},
    {"alwaysRun", &gGame.alwaysRun},
    {"xMouseSensitivity", &gGame.xMouseSensitivity},
    {"yMouseSensitivity", &gGame.yMouseSensitivity},
    {"xCenter", &gGame.xCenter},
    {"yCenter", &gGame.yCenter},
    {"xStickMin", &gGame.xStickMin},
    {"xStickMax", &gGame.xStickMax},
    {"yStickMin", &gGame.yStickMin},
    {"yStickMax", &gGame.yStickMax},
    {"aimMode", &gGame.aimMode},
    {"autoUseHealth", &gGame.autoUseHealth},
};

// One pass over the whole table: `reading` loads, otherwise saves.
void exchange(bool reading) {
    CIniFile ini(kSettingsFileName, "Graphics");
    auto value = [&](const char* key, int& variable) {
        if (reading)
            ini.getInt(key, variable);
        else
            ini.setInt(key, variable);
    };
    value("gamePIXX", gGame.gamePIXX);
    value("gamePIXY", gGame.gamePIXY);
    value("gameBPP", gGame.gameBPP);
    value("useDirect3D", useDirect3D);
    value("useAGPFlag", useAGPFlag);
    if (reading)
        ini.getString("rendererDLLPath", rendererDLLPath, sizeof rendererDLLPath);
    else
        ini.setString("rendererDLLPath", rendererDLLPath);
    value("gamma", gGame.gamma);
    value("heroNumber", gGame.heroNumber);
    value("haloMode", gGame.haloMode);
    value("firstTimeFlag", firstTimeFlag);
    value("subtitleMode", gGame.subtitleMode);
    // With the content lock on, the content switches are forced off and never written back.
    const bool locked = !reading && gGame.tessockFlag != 0;
    if (!locked) {
        value("bloodFlag", gGame.bloodFlag);
        value("nudityFlag", gGame.nudityFlag);
        value("foulLanguageFlag", gGame.foulLanguageFlag);
    }
    value("shadowFlag", gGame.shadowFlag);
    value("tessockFlag", gGame.tessockFlag);
    if (reading && gGame.tessockFlag) gGame.nudityFlag = gGame.foulLanguageFlag = gGame.bloodFlag = 0;
    value("particleDensity", particleDensity);
    if (reading) currentBoard = 0;
    value("currentBoard", currentBoard);
    value("puzzleDifficultyMode", gGame.puzzleDifficultyMode);
    value("combatDifficultyMode", gGame.combatDifficultyMode);

    ini.setSection("Sound");
    if (reading)
        loadSoundSettings(ini);
    else
        saveSoundSettings(ini);

    ini.setSection("Control");
    value("gameControl", gGame.gameControl);
    if (reading) gGame.setDefaultKeys();
    for (const SIntKey& binding : kBindings)
        value(binding.key, *binding.value);
    for (const SIntKey& entry : kControlTail)
        value(entry.key, *entry.value);

    ini.setSection("Debug");
    value("logConsoleFlag", gConsole->logToFile);
    value("gloomwardCheat", gGame.gloomwardCheat);

    ini.setSection("Editor");
}

} // namespace

void loadSettings() {
    const std::string host = resolveDataPath(CDataPath::normalize(kSettingsFileName));
    struct stat status;
    if (stat(host.c_str(), &status) != 0 || chmod(host.c_str(), status.st_mode | S_IRUSR | S_IWUSR) != 0)
        FATAL("Please copy Morvale to your hard drive");
    exchange(true);
}

void saveSettings() {
    exchange(false);
}
