// The toolkit with the SDL2 window under a virtual X display: its clipboard text read by xclip and
// xclip's text pasted into a field; and the real program, where xdotool types Ctrl+D and Z on the title
// screen, a screenshot shows the heap report's box, a key closes it and Escape twice ends the program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/events.h"
#include "platform/platform.h"
#include "engine/toolkit/edittool.h"
#include "engine/toolkit/input_string.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/virtual_display.h"

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The exit code; -1 when the time ran out (the process is then killed unless `keep`).
int waitExit(pid_t pid, double seconds = 60, bool keep = false) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (keep) return -1;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

bool waitFor(const std::function<bool()>& ready, double seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Runs a shell command with DISPLAY set; its standard output.
std::string run(const std::string& display, const std::string& command, int* status = nullptr) {
    FILE* p = popen(("DISPLAY=" + display + " " + command + " 2>/dev/null").c_str(), "r");
    if (!p) return "";
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p))
        out += buffer;
    const int code = pclose(p);
    if (status) *status = code;
    return out;
}

bool haveTools() {
    return onPath("Xvfb") && onPath("xclip") && onPath("xdotool") && onPath("import") && onPath("convert");
}

// Pumps the window system (which also serves clipboard requests) until the file appears.
void pumpUntil(const fs::path& file, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end && !fs::exists(file)) {
        platform::Event event;
        while (platform::pollEvent(event)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

TEST(ToolkitUnderX, ClipboardTextGoesBothWays) {
    if (!haveTools()) GTEST_SKIP() << "Xvfb, xclip, xdotool or ImageMagick missing";
    CVirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "Xvfb did not start";
    const fs::path folder = fs::temp_directory_path() / ("toolkit-x11-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path ready = folder / "ready", go = folder / "go", pasted = folder / "pasted";

    pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", display.name().c_str(), 1);
        setenv("MORVALE_HEADLESS", "0", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::shutdownPlatform(); // an earlier test of this process may have started it headless
        if (!platform::initPlatform() || platform::activeBackend() != platform::BackendKind::Sdl) _exit(3);
        CEditorTools::setClipboardText("lantern oil, 3 flasks");
        std::ofstream(ready) << "1";
        pumpUntil(go, 30); // xclip reads the text meanwhile
        CInputString field;
        field.set("old", 100, 0);
        field.deleteSelection();
        field.paste();
        std::ofstream(pasted) << field.text;
        platform::shutdownPlatform();
        _exit(0);
    }
    const bool started = waitFor([&] { return fs::exists(ready); });
    const std::string read = started ? run(display.name(), "xclip -o -selection clipboard") : "";

    // xclip takes the clipboard, serving requests in the foreground until it is stopped.
    int toXclip[2];
    ASSERT_EQ(pipe(toXclip), 0);
    pid_t owner = fork();
    if (owner == 0) {
        dup2(toXclip[0], 0);
        close(toXclip[1]);
        setenv("DISPLAY", display.name().c_str(), 1);
        execlp("xclip", "xclip", "-selection", "clipboard", "-quiet", "-i", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toXclip[0]);
    const std::string offered = "from the desktop\twith a tab";
    ASSERT_EQ(write(toXclip[1], offered.data(), offered.size()), static_cast<ssize_t>(offered.size()));
    close(toXclip[1]);
    const bool taken =
        waitFor([&] { return run(display.name(), "xclip -o -selection clipboard") == offered; });
    std::ofstream(go) << "1";
    const int childExit = waitExit(child);
    kill(owner, SIGTERM);
    waitExit(owner);

    ASSERT_TRUE(started) << "the SDL2 window did not start";
    EXPECT_TRUE(taken);
    EXPECT_EQ(read, "lantern oil, 3 flasks");
    EXPECT_EQ(childExit, 0);
    EXPECT_EQ(readText(pasted), "from the desktop with a tab"); // a tab pastes as a space
    fs::remove_all(folder);
}

TEST(ToolkitUnderX, DeveloperMenuHeapReportBox) {
    if (!haveTools()) GTEST_SKIP() << "Xvfb, xclip, xdotool or ImageMagick missing";
    CVirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "Xvfb did not start";
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("toolkit-e2e-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    std::error_code ec;
    fs::create_hard_link(fs::path(MORVALE_BINARY_DIR) / "bin" / "morvale", root / "morvale", ec);
    if (ec) fs::copy_file(fs::path(MORVALE_BINARY_DIR) / "bin" / "morvale", root / "morvale");
    SProgramTreeOptions options;
    // No opening movie: the program plays it at idle priority in real time, which a loaded machine can
    // starve for minutes before the title this test is about.
    options.movie = false;
    options.firstTimeFlag = 0; // no calibration screens before the title menu
    ASSERT_TRUE(writeProgramTree(root.string(), options));

    pid_t game = fork();
    if (game == 0) {
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        setenv("DISPLAY", display.name().c_str(), 1);
        setenv("MORVALE_HEADLESS", "0", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        std::freopen((root / "first-stderr.txt").c_str(), "a", stderr);
        if (chdir("/") != 0) _exit(126);
        execl((root / "morvale").c_str(), "morvale", static_cast<char*>(nullptr));
        _exit(127);
    }
    auto log = [&] { return readText(root / "stderr.txt"); };
    const bool atTitle =
        waitFor([&] { return log().find("front end: title menu") != std::string::npos; }, 240);
    auto shot = [&](const char* name) {
        const fs::path file = root / name;
        run(display.name(), "import -window root '" + file.string() + "'");
        return run(display.name(),
                   "convert '" + file.string() + "' -crop 200x60+220+210 -depth 8 rgb:- | md5sum");
    };
    // Each look waits (by polling, however slow the machine) for the screen to change as expected.
    std::string menu, box, closed;
    auto until = [&](const char* name, const std::function<bool(const std::string&)>& wanted) {
        std::string seen;
        waitFor([&] { return wanted(seen = shot(name)); }, 30);
        return seen;
    };
    if (atTitle) {
        // Without a window manager the keyboard goes to the window under the pointer: the game's. The title
        // reads Ctrl's state on the frame that sees the D, and a tap whose press and release fall within one
        // frame (a loaded machine) leaves Ctrl up by then; the title also empties the input after its first
        // pass. So Ctrl is held across the D, and the keys are sent again until the developer menu is up.
        const auto inMenu = [&] { return log().find("front end: developer menu") != std::string::npos; };
        for (int tries = 0; tries < 10 && !inMenu(); ++tries) {
            run(display.name(), "xdotool keydown ctrl sleep 0.3 key d sleep 0.3 keyup ctrl");
            waitFor(inMenu, 5);
        }
        // The menu logs after its first frame shows; it is taken once two looks agree.
        std::string previous;
        waitFor([&] { return !(menu = shot("menu.png")).empty() && std::exchange(previous, menu) == menu; }, 30);
        // The menu empties the input just after it shows, so a key sent as it shows can be lost: z
        // is sent again while no box shows (only while none does: any key closes the box).
        for (int tries = 0; tries < 6 && (box.empty() || box == menu); ++tries) {
            run(display.name(), "xdotool key z");
            waitFor([&] { return (box = shot("box.png")) != menu; }, 10);
        }
        run(display.name(), "xdotool key space");
        closed = until("closed.png", [&](const std::string& s) { return s == menu; });
        waitFor([&] { return log().find("toolkit: [Message]") != std::string::npos; }, 10);
        // Escape leaves the developer menu, a second one the title screen. The menu empties the input as
        // it leaves, so a second Escape sent too early is lost: each is sent again until the game is gone.
        run(display.name(), "xdotool key Escape");
    }
    int exitCode = -1;
    for (int tries = 0; tries < 20 && exitCode < 0; ++tries) {
        if (atTitle) run(display.name(), "xdotool key Escape");
        exitCode = waitExit(game, 3, true);
    }
    if (exitCode < 0) exitCode = waitExit(game, 1);
    ASSERT_TRUE(atTitle) << log() << readText(root / "first-stderr.txt");
    EXPECT_EQ(exitCode, 0) << log();
    EXPECT_NE(menu, box) << "no box over the developer menu";
    EXPECT_EQ(menu, closed) << "the box did not go";
    const std::string text = log();
    const size_t at = text.find("toolkit: [Message] ");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_TRUE(line.find("Blocks: ") != std::string::npos ||
                line.find("Heap is empty.") != std::string::npos)
        << line;
    EXPECT_NE(line.find("-> OK"), std::string::npos) << line;
    if (!::testing::Test::HasFailure()) fs::remove_all(root);
}
