// Runs the real program on a fixture tree: headless, and once with the SDL2 window under a virtual X
// display when one can be started. Checks the order of start-up and shut-down from the error log, the
// logo in the last presented frame, the settings written back, the single instance and the first run.
#include "platform/png.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/frontend_art.h"
#include "tests/fixtures/picture_writer.h"
#include "tests/fixtures/png_reader.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/virtual_display.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A program folder of its own: the executable beside a fresh data tree, and a runtime folder so the
// single-instance lock is not shared with anything else running.
class ProgramFolder {
  public:
    explicit ProgramFolder(const SProgramTreeOptions& options) {
        root_ = fs::path(MORVALE_BINARY_DIR) /
                ("e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
        fs::remove_all(root_);
        fs::create_directories(root_ / "run");
        fs::permissions(root_ / "run", fs::perms::owner_all);
        const fs::path exe = fs::path(MORVALE_BINARY_DIR) / "bin" / "morvale";
        std::error_code ec;
        fs::create_hard_link(exe, root_ / "morvale", ec);
        if (ec) fs::copy_file(exe, root_ / "morvale", fs::copy_options::overwrite_existing);
        ok_ = writeProgramTree(root_.string(), options);
    }
    ~ProgramFolder() {
        std::error_code ec;
        if (!::testing::Test::HasFailure()) fs::remove_all(root_, ec);
    }
    bool ok() const { return ok_; }
    const fs::path& root() const { return root_; }
    std::string log() const { return readText(root_ / "stderr.txt"); }

    // Starts the program with the extra environment from the folder `from` (the root when empty); its
    // own standard error goes to "first-stderr.txt".
    pid_t start(const std::vector<std::string>& environment, const fs::path& from = "/") const {
        pid_t pid = fork();
        if (pid == 0) {
            setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
            setenv("MORVALE_FRAME_DUMP", (root_ / "frame.png").c_str(), 1);
            for (const std::string& e : environment)
                putenv(const_cast<char*>(e.c_str()));
            std::freopen((root_ / "first-stderr.txt").c_str(), "a", stderr);
            if (chdir(from.c_str()) != 0) _exit(126); // the program must find its folder itself
            execl((root_ / "morvale").c_str(), "morvale", static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }

    // Waits until the log holds the text; false after the time.
    bool waitForLog(const std::string& text, double seconds = 60) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

  private:
    fs::path root_;
    bool ok_ = false;
    static inline int counter_ = 0;
};

int waitExit(pid_t pid, double seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// The start-up and shut-down steps the log shows, in order.
std::vector<std::string> steps(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::string prefix = "[debug] ";
        if (line.rfind(prefix + "start-up: ", 0) == 0 || line.rfind(prefix + "shut-down: ", 0) == 0)
            out.push_back(line.substr(prefix.size()));
    }
    return out;
}

const std::vector<std::string> kExpectedSteps = {
    "start-up: error log",
    "start-up: settings",
    "start-up: archives",
    "start-up: file hooks",
    "start-up: messages",
    "start-up: processor",
    "start-up: sine tables",
    "start-up: 3D and 2D",
    "start-up: timer and controller",
    "start-up: display mode",
    "start-up: fonts",
    "start-up: memory warnings",
    "start-up: first run",
    "start-up: opening movie played",
    "start-up: logo",
    "start-up: sound",
    "start-up: mission",
    "start-up: spot filters",
    "start-up: mouse cursors",
    "start-up: network",
    "start-up: puzzles",
    "shut-down: puzzles",
    "shut-down: network",
    "shut-down: mouse cursor",
    "shut-down: mission",
    "shut-down: sound",
    "shut-down: models",
    "shut-down: timer",
    "shut-down: 2D",
    "shut-down: 3D",
    "shut-down: fonts",
    "shut-down: controller",
    "shut-down: archives",
    "shut-down: settings",
};

std::vector<uint32_t> logoFrame() {
    std::vector<uint32_t> pixels(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            pixels[y * 640 + x] = logoPixel(x, y);
    return pixels;
}

SProgramTreeOptions shortMovieTree() {
    SProgramTreeOptions options;
    options.movieFrames = 15; // one second
    return options;
}
} // namespace

// The seeds the entry traced, one per run.
std::vector<std::string> seeds(const std::string& log) {
    std::vector<std::string> out;
    const std::string key = "[debug] entry: random seed ";
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
        out.push_back(log.substr(at + key.size(), log.find('\n', at) - at - key.size()));
    return out;
}

TEST(MorvaleEndToEnd, HeadlessRunSecondInstanceAndFirstRun) {
    ProgramFolder folder(shortMovieTree());
    ASSERT_TRUE(folder.ok());
    const std::vector<std::string> env = {"MORVALE_HEADLESS=1"};
    // Started from a folder of the user's that holds a "console.txt" of its own, while the program
    // folder holds the console log of an earlier run.
    const fs::path elsewhere = folder.root() / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "console.txt") << "the user's notes\n";
    std::ofstream(folder.root() / "console.txt") << "an earlier run's console\n";

    pid_t first = folder.start(env, elsewhere);
    // The first run shows the calibration screens, which wait for a key.
    ASSERT_TRUE(folder.waitForLog("front end: monitor calibration")) << folder.log();

    // A second copy asks the first to come forward and leaves with 1.
    pid_t second = folder.start(env);
    EXPECT_EQ(waitExit(second), 1);
    EXPECT_TRUE(folder.waitForLog("[window] brought forward", 20));

    ASSERT_EQ(kill(first, SIGTERM), 0); // the window is asked to close: the title menu returns
    EXPECT_EQ(waitExit(first), 0);
    EXPECT_EQ(readText(elsewhere / "console.txt"), "the user's notes\n");
    EXPECT_FALSE(fs::exists(folder.root() / "console.txt"));

    const std::string log = folder.log();
    EXPECT_EQ(steps(log), kExpectedSteps) << log;
    EXPECT_NE(log.find("front end: monitor calibration"), std::string::npos);
    EXPECT_NE(log.find("front end: title menu"), std::string::npos);
    const std::string settings = readText(folder.root() / "system" / "morvale.ini");
    EXPECT_NE(settings.find("useAGPFlag=2\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("firstTimeFlag=0\n"), std::string::npos) << settings;

    // The next run skips the calibration.
    fs::remove(folder.root() / "stderr.txt");
    pid_t again = folder.start(env);
    ASSERT_TRUE(folder.waitForLog("front end: title menu")) << folder.log();
    kill(again, SIGTERM);
    EXPECT_EQ(waitExit(again), 0);
    EXPECT_EQ(folder.log().find("front end: monitor calibration"), std::string::npos);
    EXPECT_EQ(steps(folder.log()).size(), kExpectedSteps.size());

    // Every run seeds the random numbers afresh (the second copy leaves before it seeds).
    const std::vector<std::string> runSeeds = seeds(readText(folder.root() / "first-stderr.txt"));
    ASSERT_EQ(runSeeds.size(), 2u);
    EXPECT_NE(runSeeds[0], runSeeds[1]);
}

namespace {
// Drawn colours pass through the blending of pictures and glyphs: compared within a few steps.
bool near(uint32_t colour, uint32_t expected, int tolerance = 3) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>(colour >> shift & 0xFF),
                  b = static_cast<int>(expected >> shift & 0xFF);
        if (a - b > tolerance || b - a > tolerance) return false;
    }
    return true;
}

// The first and last rows in [top, bottom) holding a grey pixel whose level lies in [low, high], or -1.
std::pair<int, int> rowsOf(const SPngImage& image, int low, int high, int top, int bottom, int left = 0) {
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < image.width; ++x) {
            const uint32_t p = image.at(x, y);
            const int level = static_cast<int>(p & 0xFF);
            if ((p >> 16) == (p & 0xFF) && (p >> 8 & 0xFF) == (p & 0xFF) && level >= low && level <= high) {
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
    return {first, last};
}

// The mean row of the grey pixels in [low, high] within rows [top, bottom); -1 when there are none.
double meanRowOf(const SPngImage& image, int low, int high, int top, int bottom) {
    double sum = 0;
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.at(x, y);
            const int level = static_cast<int>(p & 0xFF);
            if ((p >> 16) == (p & 0xFF) && (p >> 8 & 0xFF) == (p & 0xFF) && level >= low && level <= high) {
                sum += y;
                ++count;
            }
        }
    return count ? sum / count : -1;
}

// Key presses of an input script: down on the frame, up on the next.
void press(std::vector<SInputLine>& script, int frame, int code) {
    script.push_back({frame, "keydown " + std::to_string(code)});
    script.push_back({frame + 1, "keyup " + std::to_string(code)});
}
} // namespace

// The title menu and the option menus driven by scripted keys on the fixed clock: the logo, the black
// first title frame, the backdrop with the four entries, the selection moving, the control options with
// the gamepad calibration cancelled and the key customisation that restores the keyboard defaults.
TEST(MorvaleEndToEnd, TitleMenuAndControlOptionsByScriptedKeys) {
    SProgramTreeOptions options;
    options.firstTimeFlag = 0;
    options.movie = false;
    ProgramFolder folder(options);
    ASSERT_TRUE(folder.ok());
    enum : int { kEsc = 1, kEnter = 28, kUp = 328, kDown = 336, kRight = 333 };
    std::vector<SInputLine> script;
    for (int frame : {7, 8, 9, 16})
        script.push_back({frame, "dump f" + std::to_string(frame) + ".png"});
    press(script, 12, kUp);            // START -> QUIT
    press(script, 18, kDown);          // START
    press(script, 24, kDown);          // OPTIONS
    press(script, 30, kEnter);         // the option menu
    press(script, 36, kDown);          // Sound options
    press(script, 42, kDown);          // Control options
    press(script, 48, kEnter);         // the control options
    press(script, 54, kRight);         // Keyboard/Mouse -> Gamepad
    press(script, 60, kEsc);           // no calibration stored: the calibration starts
    press(script, 66, kEsc);           // cancelled: Keyboard, the menu stays
    press(script, 72, kEsc);           // the control type changed: key customisation
    press(script, 78, kEsc);           // closes the list: the mouse bindings are refused
    script.push_back({84, "char 13"}); // the error box
    press(script, 90, kEsc);           // leaves the option menu: the settings are written
    press(script, 96, kEsc);           // leaves the title menu
    const fs::path input = folder.root() / "input.txt";
    ASSERT_TRUE(writeInputScript(input.string(), script));
    pid_t pid =
        folder.start({"MORVALE_HEADLESS=1", "MORVALE_FIXED_STEP=0.0625", "MORVALE_INPUT=" + input.string()},
                     folder.root());
    EXPECT_EQ(waitExit(pid), 0);
    const std::string log = folder.log();

    SPngImage logo, black, title, quit;
    ASSERT_TRUE(readStoredPng((folder.root() / "f7.png").string(), logo));
    ASSERT_TRUE(readStoredPng((folder.root() / "f8.png").string(), black));
    ASSERT_TRUE(readStoredPng((folder.root() / "f9.png").string(), title));
    ASSERT_TRUE(readStoredPng((folder.root() / "f16.png").string(), quit));
    EXPECT_TRUE(logo.pixels == logoFrame()) << "frame 7 is not the logo";
    EXPECT_TRUE(std::all_of(black.pixels.begin(), black.pixels.end(), [](uint32_t p) { return p == 0; }));
    // The backdrop: sky where the moon never goes, the moon's disc where the first picture has it.
    EXPECT_TRUE(near(title.at(2, 200), kMoonSkyRgb)) << std::hex << title.at(2, 200);
    EXPECT_TRUE(near(title.at(moonCentreX(0), kMoonCentreY), kMoonDiscRgb));
    // "1.4" in the top right corner, in colour 250 (grey 222).
    EXPECT_NE(rowsOf(title, 210, 226, 0, 20, 600).first, -1);
    // Four entries below the backdrop: the selected one (START, then QUIT) in 255 (white) above or below
    // the rest in 252 (grey 235).
    const int selected[2] = {245, 255}, other[2] = {226, 240};
    // (The mean rows of the two greys: START's row is above the middle of the four, QUIT's below.)
    const double titleSelected = meanRowOf(title, selected[0], selected[1], 282, 480);
    const double titleOther = meanRowOf(title, other[0], other[1], 282, 480);
    ASSERT_GT(titleSelected, 0);
    EXPECT_LT(titleSelected + 30, titleOther);
    const double quitSelected = meanRowOf(quit, selected[0], selected[1], 282, 480);
    const double quitOther = meanRowOf(quit, other[0], other[1], 282, 480);
    EXPECT_GT(quitSelected, quitOther + 30);

    EXPECT_NE(log.find("toolkit: [Edit key settings]"), std::string::npos) << log;
    EXPECT_NE(log.find("toolkit: [Error] One or more keys not valid.  Restoring default controls. -> OK"),
              std::string::npos)
        << log;
    const std::string settings = readText(folder.root() / "system" / "morvale.ini");
    EXPECT_NE(settings.find("gameControl=0\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("keyFire=29\n"), std::string::npos) << settings;
}

TEST(MorvaleEndToEnd, MissingSettingsFileIsFatal) {
    SProgramTreeOptions options = shortMovieTree();
    options.settings = false;
    ProgramFolder folder(options);
    ASSERT_TRUE(folder.ok());
    pid_t pid = folder.start({"MORVALE_HEADLESS=1"});
    EXPECT_EQ(waitExit(pid), 1);
    EXPECT_NE(folder.log().find("Please copy Morvale to your hard drive"), std::string::npos) << folder.log();
}

namespace {
// The colour at a pixel of a picture file, through ImageMagick.
bool pixelOf(const fs::path& picture, int x, int y, uint32_t& colour) {
    std::string command = "convert '" + picture.string() + "' -crop 1x1+" + std::to_string(x) + "+" +
                          std::to_string(y) + " -depth 8 txt:- 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p))
        out += buffer;
    pclose(p);
    size_t hash = out.find('#', out.find('\n') + 1); // after the header line
    if (out.find('\n') == std::string::npos) return false;
    if (hash == std::string::npos || hash + 7 > out.size()) return false;
    colour = static_cast<uint32_t>(std::stoul(out.substr(hash + 1, 6), nullptr, 16));
    return true;
}
} // namespace

TEST(MorvaleEndToEnd, WindowUnderVirtualDisplayShowsTheTitleBackdrop) {
    if (!onPath("Xvfb") || !onPath("import") || !onPath("convert"))
        GTEST_SKIP() << "Xvfb or ImageMagick missing";
    SProgramTreeOptions options = shortMovieTree();
    options.firstTimeFlag = 0; // no calibration screens before the title menu
    ProgramFolder folder(options);
    ASSERT_TRUE(folder.ok());
    CVirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "Xvfb did not start";
    const std::string name = display.name();

    pid_t game = folder.start({"MORVALE_HEADLESS=0", "DISPLAY=" + name, "SDL_AUDIODRIVER=dummy",
                               // The X session's own libraries keep a few blocks to the end.
                               "ASAN_OPTIONS=detect_leaks=0"});
    // A loaded machine may take long to start the window's renderer: the wait is generous.
    const bool reached = folder.waitForLog("front end: title menu", 240);
    const fs::path shot = folder.root() / "screen.png";
    const std::string grab = "import -display " + name + " -window root '" + shot.string() + "' 2>/dev/null";
    // Screenshots until the title menu has been presented (the sky in the middle), at most a minute.
    int grabbed = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (uint32_t middle = 0; reached && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        grabbed = std::system(grab.c_str());
        if (grabbed == 0 && pixelOf(shot, 320, 240, middle) && near(middle, kMoonSkyRgb)) break;
    }
    kill(game, SIGTERM);
    const int exitCode = waitExit(game);
    display.stop();

    ASSERT_TRUE(reached) << folder.log() << readText(folder.root() / "first-stderr.txt");
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(grabbed, 0);
    // Points the moon never crosses show the night sky; below the backdrop and the menu, black.
    const int points[][3] = {{2, 2, 1}, {100, 100, 1}, {320, 240, 1}, {600, 50, 1}, {639, 479, 0}};
    for (const auto& p : points) {
        uint32_t colour = 0;
        ASSERT_TRUE(pixelOf(shot, p[0], p[1], colour));
        EXPECT_TRUE(near(colour, p[2] ? kMoonSkyRgb : 0u))
            << p[0] << "," << p[1] << ": " << std::hex << colour;
    }
}
