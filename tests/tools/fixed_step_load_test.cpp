// A fixed-step headless run with a pinned seed depends on nothing but its input: the demo's walker and
// turret (whose sounds the game reads back: a looping sound that ran out is started anew) give the same
// frames when the program has the machine to itself and when it shares one core with busy loops.
#include "tests/fixtures/demo_melee.h"
#include "tests/fixtures/demo_walker.h"
#include "tests/fixtures/headless_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 640;
constexpr int kFirstDump = 208, kDumpEvery = 48;

std::vector<SInputLine> meleeInput() {
    std::vector<SInputLine> input = playMissionInput();
    for (int frame = kFirstDump; frame < kFrames; frame += kDumpEvery)
        input.push_back({frame, "dump f" + std::to_string(frame) + ".png"});
    input.push_back({kFrames, "close"});
    return input;
}

// Runs the melee demo in a tree of its own; the dumped frames' bytes, empty when the run failed.
std::vector<std::string> runMelee(const std::string& name) {
    const std::string root = makeHeadlessRunTree(name);
    if (root.empty() || !writeDemoWalker(root) || !writeDemoMelee(root)) return {};
    const int status = runHeadless(root, meleeInput(), "4242");
    std::vector<std::string> frames;
    for (int frame = kFirstDump; frame < kFrames && status == 0; frame += kDumpEvery)
        frames.push_back(readWholeFile(root + "/f" + std::to_string(frame) + ".png"));
    EXPECT_EQ(status, 0) << readWholeFile(root + "/stderr.txt");
    std::error_code ignored;
    if (status == 0) fs::remove_all(root, ignored);
    return frames;
}

// Busy loops and the program that this thread starts share one core while it lives; the thread's core
// mask is given back at the end.
class CSharedCore {
  public:
    explicit CSharedCore(int hogs) {
        if (sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
        int core = 0;
        while (core < CPU_SETSIZE && !CPU_ISSET(core, &saved_))
            ++core;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) return;
        pinned_ = true;
        for (int i = 0; i < hogs; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a test that died
                volatile unsigned spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0) hogs_.push_back(pid);
        }
    }
    ~CSharedCore() {
        for (pid_t pid : hogs_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (pinned_) sched_setaffinity(0, sizeof saved_, &saved_);
    }
    bool pinned() const { return pinned_ && !hogs_.empty(); }

  private:
    cpu_set_t saved_{};
    bool pinned_ = false;
    std::vector<pid_t> hogs_;
};

TEST(FixedStepRun, GivesTheSameFramesAloneAndBesideBusyLoops) {
    const std::vector<std::string> alone = runMelee("fixed-step-alone");
    ASSERT_FALSE(alone.empty());
    std::vector<std::string> loaded;
    {
        CSharedCore core(2);
        ASSERT_TRUE(core.pinned());
        loaded = runMelee("fixed-step-loaded");
    }
    ASSERT_EQ(loaded.size(), alone.size());
    for (size_t i = 0; i < alone.size(); ++i) {
        EXPECT_FALSE(alone[i].empty());
        EXPECT_TRUE(alone[i] == loaded[i]) << "frame " << kFirstDump + int(i) * kDumpEvery << " differs";
    }
}

} // namespace
