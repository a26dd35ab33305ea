// The game's values in the settings file (engine/ini/settings.h), in the order the file holds them; lent
// to the settings reader at start-up.
#include "core/base/console.h"
#include "core/game/game.h"
#include "engine/ini/ini.h"
#include "engine/ini/settings.h"
#include "sound/sndmain.h"

namespace {

// Ties a key in the file to the variable it is loaded into and saved from. The tables hold
// addresses inside gGame, so a load changes the game object directly.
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

// One pass over the whole table, from section Graphics on: `reading` loads, otherwise saves.
void exchangeGameSettings(CIniFile& ini, bool reading) {
    // The same call serves both directions, so a key added once is loaded and saved at the same
    // place in the order.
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
    // The helper above handles integers only; the path needs its own pair of calls, with the
    // buffer size passed on loading.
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
    // A load is never locked here, since the lock itself is read further down. The three values
    // are therefore read first and cleared afterwards.
    if (!locked) {
        value("bloodFlag", gGame.bloodFlag);
        value("nudityFlag", gGame.nudityFlag);
        value("foulLanguageFlag", gGame.foulLanguageFlag);
    }
    value("shadowFlag", gGame.shadowFlag);
    value("tessockFlag", gGame.tessockFlag);
    // Has to follow the read of tessockFlag. With bloodFlag 1 and tessockFlag 1 in the file,
    // bloodFlag ends as 0 in memory, and a later save skips the three keys instead of writing that
    // 0.
    if (reading && gGame.tessockFlag) gGame.nudityFlag = gGame.foulLanguageFlag = gGame.bloodFlag = 0;
    value("particleDensity", particleDensity);
    // A load starts from board 0, not from the board number left in memory.
    if (reading) currentBoard = 0;
    value("currentBoard", currentBoard);
    value("puzzleDifficultyMode", gGame.puzzleDifficultyMode);
    value("combatDifficultyMode", gGame.combatDifficultyMode);

    // Everything exchanged from here on belongs to this section until the next setSection; the
    // values above use the section that was current on entry.
    ini.setSection("Sound");
    if (reading)
        loadSoundSettings(ini);
    else
        saveSoundSettings(ini);

    ini.setSection("Control");
    value("gameControl", gGame.gameControl);
    // The defaults come before the two loops; set after them, they would overwrite the bindings
    // just loaded.
    if (reading) gGame.setDefaultKeys();
    for (const SIntKey& binding : kBindings)
        value(binding.key, *binding.value);
    for (const SIntKey& entry : kControlTail)
        value(entry.key, *entry.value);

    ini.setSection("Debug");
    value("logConsoleFlag", gConsole->logToFile);
    value("gloomwardCheat", gGame.gloomwardCheat);

    // No values are exchanged here; the call only leaves Editor as the current section on return.
    ini.setSection("Editor");
}

} // namespace

// The constant exists for its initialiser, which stores the function's address during static
// initialisation.
[[maybe_unused]] static const bool gSettingsExchangeLent = (gSettingsExchange = exchangeGameSettings, true);
