// The game started headless with settings that ask for a renderer plug-in: its log says what was
// loaded or why it stays in software, and a failed load leaves "useDirect3D" 0 in the settings file
// after shut-down.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/renderer_demo.h"
#include "tests/plugins/game_process.h"

namespace {

namespace fs = std::filesystem;

// Runs the game in a fresh folder beside the named library (hard-linked from the build) until the
// title menu, closes it and returns its exit code; the folder is left for the checks.
int runUntilTitle(const fs::path& root, const std::string& library, const std::string& settingName) {
    prepareGameFolder(root, {"morvale", library});
    SProgramTreeOptions options;
    options.movie = false;
    options.sounds = false;
    options.firstTimeFlag = 0;
    if (!writeProgramTree(root.string(), options) || !writeWhiteTexture(root.string()) ||
        !askForRendererPlugin(root.string(), settingName))
        return -2;
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        setenv("MORVALE_HEADLESS", "1", 1);
        std::freopen((root / "first-stderr.txt").c_str(), "a", stderr);
        execl((root / "morvale").c_str(), "morvale", static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end &&
           readText(root / "stderr.txt").find("front end: title menu") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(RendererStartUp, TheLogNamesWhatLoadedAndAFailedLoadTurnsTheSettingOff) {
    struct SCase {
        std::string library, setting, logged;
        bool stays;
    } cases[] = {
        {"rec_initfail.so", "rec_initfail.dll", "rec_initfail.so refused to start", false},
        {"", "absent.dll", "\"absent.dll\" is not a library in the program folder", false},
        {"rec_nodc.so", "rec_nodc.dll", "rec_nodc.so lacks APIDLLGetDisplayContext", false},
        {"rec_good.so", "rec_good.dll", "rec_good.so loaded", true},
        {"zand3d.so", "zand3d.dll", "zand3d.so loaded, GL renderer ", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.setting);
        if (!c.library.empty() && !fs::exists(fs::path(MORVALE_BINARY_DIR) / "bin" / c.library)) continue;
        const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("renderer-" + std::to_string(getpid()));
        ASSERT_EQ(runUntilTitle(root, c.library, c.setting), 0) << readText(root / "stderr.txt");
        const std::string log = readText(root / "stderr.txt");
        EXPECT_NE(log.find("[debug] renderer plug-in: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        const std::string settings = readText(root / "system" / "morvale.ini");
        EXPECT_NE(settings.find(c.stays ? "useDirect3D=1\n" : "useDirect3D=0\n"), std::string::npos)
            << settings;
        if (!HasFailure()) fs::remove_all(root);
    }
}

} // namespace
