// The schedule of a scripted headless run and its fixed frame step.
#include "platform/input_script.h"

#include "platform/clock.h"
#include "platform/common/backend.h"
#include "platform/png.h"
#include "platform/system.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

// Runs a headless session from a text script, tied to the number of frames presented instead of to
// time. Loading turns each line into an entry of a schedule sorted by frame. From there two calls
// consume it: the input step queues events that have come due, and the step after each present
// writes dumps, waits out holds and then advances the manual clock by the fixed step. An entry is
// a dump, a hold or, when neither is set, an event. The schedule and frame count are plain globals
// without a lock.
struct ScriptedEvent {
    int frame = 0;
    bool dump = false;
    int holdMilliseconds = 0; // after the frame is presented, real time passes with the game standing
    std::string file;
    Event event;
};

std::deque<ScriptedEvent> gSchedule; // in frame order
int gPresented = 0;                  // frames presented since the script was loaded
double gFixedStep = 0.0;
bool gScripted = false; // MORVALE_INPUT's script loaded
std::FILE* gFrameLog = nullptr; // MORVALE_FRAME_LOG: each presented frame's number and wall-clock time

// Uses the steady clock directly, so the frame log shows real time even while the platform clock
// is under manual control.
int64_t wallNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Accepts a whole decimal word within low..high and leaves value untouched otherwise. Words over
// ten characters fail whatever their value, so 00000000001 is refused.
bool parseInt(const std::string& word, int low, int high, int& value) {
    if (word.empty() || word.size() > 10) return false;
    char* end = nullptr;
    const long parsed = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0' || parsed < low || parsed > high) return false;
    value = static_cast<int>(parsed);
    return true;
}

bool parseButton(const std::string& word, MouseButton& button) {
    if (word == "left")
        button = MouseButton::Left;
    else if (word == "right")
        button = MouseButton::Right;
    else if (word == "middle")
        button = MouseButton::Middle;
    else
        return false;
    return true;
}

// One line into `out`; the reason when it is not understood.
const char* parseLine(const std::string& line, ScriptedEvent& out) {
    std::istringstream words(line);
    std::string frame, command;
    words >> frame >> command;
    if (!parseInt(frame, 0, 100000000, out.frame)) return "bad frame number";
    std::string a, b, c, extra;
    // Words fill in order, so an empty b means c is empty too; the checks below rely on that. A
    // fourth argument lands in extra.
    words >> a >> b >> c >> extra;
    if (!extra.empty()) return "too many arguments";
    constexpr int kCoordinate = 1 << 20;
    int x = 0, y = 0, code = 0;
    if (command == "keydown" || command == "keyup") {
        if (!parseInt(a, 0, 599, code) || !b.empty()) return "bad key code";
        out.event = keyEvent(command == "keydown" ? EventType::KeyDown : EventType::KeyUp, code);
    } else if (command == "char") {
        // A single character stands for itself, even a digit: "char 7" sends 55, the code of the
        // character 7, while "char 07" sends 7 and "char 65" sends 65.
        if (a.size() == 1 && b.empty())
            code = static_cast<unsigned char>(a[0]);
        else if (!parseInt(a, 1, 255, code) || !b.empty())
            return "bad character";
        out.event = charEvent(code);
    } else if (command == "move") {
        if (!parseInt(a, -kCoordinate, kCoordinate, x) || !parseInt(b, -kCoordinate, kCoordinate, y) ||
            !c.empty())
            return "bad position";
        out.event = mouseMoveEvent(x, y);
    } else if (command == "press" || command == "release") {
        MouseButton button{};
        if (!parseButton(a, button)) return "bad mouse button";
        if (!parseInt(b, -kCoordinate, kCoordinate, x) || !parseInt(c, -kCoordinate, kCoordinate, y))
            return "bad position";
        out.event = mouseButtonEvent(
            command == "press" ? EventType::MouseButtonDown : EventType::MouseButtonUp, button, x, y);
    } else if (command == "close") {
        if (!a.empty()) return "too many arguments";
        out.event = closeEvent();
    } else if (command == "dump") {
        const std::size_t n = a.size();
        // The length test comes first so that n - 4 cannot wrap, and it refuses a bare ".png".
        // File names cannot contain spaces, since the line is split at them.
        if (n < 5 || a.compare(n - 4, 4, ".png") != 0 || !b.empty()) return "dump needs one <file>.png";
        out.dump = true;
        out.file = a;
    } else if (command == "hold") {
        // The minimum is 1 because zero in holdMilliseconds marks an entry that is not a hold.
        if (!parseInt(a, 1, 600000, out.holdMilliseconds) || !b.empty()) return "hold needs milliseconds";
    } else {
        return "unknown command";
    }
    return nullptr;
}

} // namespace

// Takes the clock over for the calling thread in any case. With zero or less the clock is manual
// but presents do not step it.
void setFixedStep(double seconds) {
    setManualClock(true);
    gFixedStep = seconds > 0.0 ? seconds : 0.0;
}

double fixedStep() {
    return gFixedStep;
}

// Builds a separate schedule and installs it only when every line parses. A bad line leaves no
// schedule at all, not even the previous one.
bool loadInputScript(const std::string& text, std::string& error) {
    std::deque<ScriptedEvent> schedule;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counts blank and comment lines too, so the number in an error matches the text file.
        ++number;
        // Without this, an empty line ending in CRLF would look like content and fail as a bad
        // frame number.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        ScriptedEvent event;
        if (const char* why = parseLine(line, event)) {
            error = "line " + std::to_string(number) + ": " + why;
            gSchedule.clear();
            return false;
        }
        // Stable by frame: later lines of the same frame stay after earlier ones.
        auto at = schedule.end();
        // Walks back from the end past later frames only. With frames 2 and 5 present, a new 2
        // goes between them. runInputScript looks only at the front and depends on this order.
        while (at != schedule.begin() && std::prev(at)->frame > event.frame)
            --at;
        schedule.insert(at, std::move(event));
    }
    gSchedule = std::move(schedule);
    // Frame numbers count from the load, not from the start of the process.
    gPresented = 0;
    return true;
}

bool loadInputScriptFile(const char* path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = std::string("cannot read ") + path;
        gSchedule.clear();
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return loadInputScript(text.str(), error);
}

// The frame count and the fixed step carry on unchanged.
void clearInputScript() {
    gSchedule.clear();
}

// Waiting dumps and holds are included in the count.
int pendingScriptedEvents() {
    return static_cast<int>(gSchedule.size());
}

// Set only by setUpScriptedRun; a script loaded directly does not change the answer.
bool scriptedInput() {
    return gScripted;
}

namespace detail {

void runInputScript() {
    // An entry for frame 3 is queued once three frames have been presented, one for frame 0 before
    // the first. A due dump or hold at the front stops the loop until the next present removes it:
    // after "0 dump a.png", a "0 keydown 65" waits for the first frame.
    while (!gSchedule.empty() && gSchedule.front().frame <= gPresented && !gSchedule.front().dump &&
           !gSchedule.front().holdMilliseconds) {
        queueEvent(gSchedule.front().event);
        gSchedule.pop_front();
    }
}

void afterScriptedPresent(int width, int height, const uint32_t* pixels) {
    const int presented = ++gPresented;
    if (gFrameLog) {
        std::fprintf(gFrameLog, "%d %lld\n", presented, static_cast<long long>(wallNanos()));
        // Flushed each time so that the lines written so far survive if the process is killed.
        std::fflush(gFrameLog);
    }
    // Dumps of this frame first (and of frames already gone: they take the nearest later frame), then its
    // holds: the frame stays on show for that long while neither the game nor its clock moves on.
    int hold = 0;
    // Events not yet delivered are stepped over, so a dump or hold behind them is still found.
    // Erasing from a deque invalidates iterators, hence the loop continues from the one erase
    // returns.
    for (auto it = gSchedule.begin(); it != gSchedule.end() && it->frame <= presented;) {
        if (it->dump) {
            if (!writePng(it->file, width, height, pixels))
                std::fprintf(stderr, "[input] cannot write %s\n", it->file.c_str());
            it = gSchedule.erase(it);
        } else if (it->holdMilliseconds) {
            // Holds due together add up: two of 500 ms wait one second.
            hold += it->holdMilliseconds;
            it = gSchedule.erase(it);
        } else {
            ++it;
        }
    }
    // An ordinary sleep would step the manual clock on its owner thread; this one must leave it
    // alone.
    if (hold) sleepRealMilliseconds(hold);
    // Rounded to whole nanoseconds: a step of 0.0166667 advances the clock by 16666700. It comes
    // last, so dumps and holds happen at the frame's own time.
    if (gFixedStep > 0.0) stepClock(static_cast<int64_t>(std::llround(gFixedStep * 1e9)));
}

// Each setting is read independently; a bad one is reported on stderr and skipped, and the run
// goes on.
void setUpScriptedRun() {
    if (const char* log = std::getenv("MORVALE_FRAME_LOG"); log && *log && !gFrameLog) {
        gFrameLog = std::fopen(log, "w");
        if (!gFrameLog) std::fprintf(stderr, "[input] MORVALE_FRAME_LOG %s cannot be written; ignored\n", log);
    }
    if (const char* step = std::getenv("MORVALE_FIXED_STEP"); step && *step) {
        char* end = nullptr;
        const double seconds = std::strtod(step, &end);
        // Trailing text such as "0.02s" is refused, and the finite check is needed because strtod
        // also accepts "inf" and "nan".
        if (*end == '\0' && std::isfinite(seconds) && seconds > 0.0 && seconds <= 60.0)
            setFixedStep(seconds);
        else
            std::fprintf(stderr, "[input] MORVALE_FIXED_STEP=%s is not a step in seconds; ignored\n", step);
    }
    if (const char* script = std::getenv("MORVALE_INPUT"); script && *script) {
        std::string error;
        gScripted = loadInputScriptFile(script, error);
        if (!gScripted) std::fprintf(stderr, "[input] MORVALE_INPUT %s: %s; ignored\n", script, error.c_str());
    }
}

} // namespace detail
} // namespace platform
