// The trees the tests start from are written once for a build of the test program and copied after: the
// writer runs for the first caller only, each copy holds the tree as written, a copy's changes stay in it,
// and a tree whose stamp does not name this build (a new build, or a writer that stopped) is written again.
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/tree_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

int gWrites = 0;

bool writeSmallTree(const fs::path& root, std::string*) {
    ++gWrites;
    fs::create_directories(root / "data");
    std::ofstream(root / "data" / "a.txt", std::ios::binary) << "first";
    std::ofstream(root / "b.txt", std::ios::binary) << "second";
    return true;
}

class TreeCache : public ::testing::Test {
  protected:
    void SetUp() override {
        gWrites = 0;
        fs::remove_all(work_);
    }
    void TearDown() override {
        fs::remove_all(work_);
        // The cached tree and its stamp and lock, beside the other cached trees of this program.
        const fs::path cached =
            fs::path(MORVALE_BINARY_DIR) / "test-trees" / fs::read_symlink("/proc/self/exe").filename();
        for (const char* suffix : {"", ".stamp", ".lock"})
            fs::remove_all(cached / (key_ + suffix));
    }
    const std::string key_ = "tree-cache-test-" + std::to_string(getpid());
    const fs::path work_ = fs::path(MORVALE_BINARY_DIR) / ("tree-cache-" + std::to_string(getpid()));
};

TEST_F(TreeCache, TheWriterRunsOnceAndEachCopyIsItsOwn) {
    std::string error;
    ASSERT_TRUE(layCachedTree(key_, writeSmallTree, work_ / "one", &error)) << error;
    ASSERT_TRUE(layCachedTree(key_, writeSmallTree, work_ / "two", &error)) << error;
    EXPECT_EQ(gWrites, 1);
    for (const char* copy : {"one", "two"}) {
        EXPECT_EQ(fileText((work_ / copy / "data" / "a.txt").string()), "first") << copy;
        EXPECT_EQ(fileText((work_ / copy / "b.txt").string()), "second") << copy;
    }
    // A test that changes its copy changes neither the cache nor the next copy; a copy laid again over
    // an old folder holds the tree alone.
    std::ofstream(work_ / "one" / "b.txt", std::ios::binary) << "changed";
    std::ofstream(work_ / "two" / "extra.txt", std::ios::binary) << "left over";
    ASSERT_TRUE(layCachedTree(key_, writeSmallTree, work_ / "two", &error)) << error;
    EXPECT_EQ(fileText((work_ / "two" / "b.txt").string()), "second");
    EXPECT_FALSE(fs::exists(work_ / "two" / "extra.txt"));
    EXPECT_EQ(gWrites, 1);
}

TEST_F(TreeCache, AStampOfAnotherBuildOrNoneMakesTheWriterRunAgain) {
    std::string error;
    const fs::path tree = cachedTree(key_, writeSmallTree, &error);
    ASSERT_FALSE(tree.empty()) << error;
    const fs::path stamp = tree.parent_path() / (key_ + ".stamp");
    ASSERT_TRUE(fs::exists(stamp));
    std::ofstream(stamp, std::ios::binary) << "another build\n";
    ASSERT_EQ(cachedTree(key_, writeSmallTree, &error), tree) << error;
    EXPECT_EQ(gWrites, 2);
    fs::remove(stamp); // a writer that stopped before its stamp
    std::ofstream(tree / "b.txt", std::ios::binary) << "half";
    ASSERT_TRUE(layCachedTree(key_, writeSmallTree, work_ / "one", &error)) << error;
    EXPECT_EQ(gWrites, 3);
    EXPECT_EQ(fileText((work_ / "one" / "b.txt").string()), "second");
}

TEST_F(TreeCache, AWriterThatFailsLeavesNoTreeTakenAsWhole) {
    std::string error;
    const TreeWriter failing = [](const fs::path& root, std::string* why) {
        ++gWrites;
        std::ofstream(root / "b.txt", std::ios::binary) << "half";
        *why = "disk full";
        return false;
    };
    EXPECT_FALSE(layCachedTree(key_, failing, work_ / "one", &error));
    EXPECT_NE(error.find("disk full"), std::string::npos) << error;
    ASSERT_TRUE(layCachedTree(key_, writeSmallTree, work_ / "one", &error)) << error;
    EXPECT_EQ(gWrites, 2);
    EXPECT_EQ(fileText((work_ / "one" / "b.txt").string()), "second");
}

} // namespace
