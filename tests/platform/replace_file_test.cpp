/*
 * Replaces files through a temporary and a rename while a fault is set at one step at a time, and
 * checks that the old contents survive. The same faults are then put under a registry write, which
 * must keep its old file too. Each fault object is confined to a block, so the checks after it run
 * with the steps working again.
 */
#include "platform/registry.h"
#include "platform/replace_file.h"
#include "tests/fixtures/replace_fault.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
class ReplaceFile : public ::testing::Test {
  protected:
    std::string readText(const fs::path& path) { return tree.read(path.filename().string()); }
    CTempTree tree{false};
    // Built from tree, so it must stay declared after it: members are initialized in order of
    // declaration.
    fs::path dir{tree.root()};
};

bool replaceWith(const fs::path& path, const std::string& text) {
    platform::ReplacingFile file(path.string(), path.string() + ".tmp");
    // A null stream skips the write and leaves the answer to commit(), which must also report a
    // failed fputs, as its result is not read here.
    if (file.stream()) std::fputs(text.c_str(), file.stream());
    return file.commit();
}

TEST_F(ReplaceFile, NewContentsOnlyWhenEveryStepSucceeds) {
    const fs::path target = dir / "a.txt";
    std::ofstream(target) << "old";
    ASSERT_TRUE(replaceWith(target, "new"));
    EXPECT_EQ(readText(target), "new");

    // The target holds "new" and each attempt writes "cut", so a fault that still let the rename
    // happen would show in the text.
    for (platform::ReplaceStep step : kReplaceStepsBeforeRename) {
        CScopedReplaceFault fault(step);
        EXPECT_FALSE(replaceWith(target, "cut")) << static_cast<int>(step);
        EXPECT_EQ(readText(target), "new") << static_cast<int>(step);
        EXPECT_FALSE(fs::exists(dir / "a.txt.tmp")) << "the temporary is not left behind";
    }
    {
        // The folder sync comes after the rename: the new file is in place but the answer is false.
        CScopedReplaceFault fault(platform::ReplaceStep::FolderSync);
        EXPECT_FALSE(replaceWith(target, "newer"));
    }
    EXPECT_TRUE(platform::syncFolderOf(target.string()));
    EXPECT_FALSE(platform::syncFolderOf((dir / "missing" / "x").string()));
    // A folder that cannot take the temporary: nothing is written, nothing fails loudly.
    EXPECT_FALSE(replaceWith(dir / "missing" / "b.txt", "x"));
}

TEST_F(ReplaceFile, RegistryWriteKeepsTheOldFileOnAFault) {
    const fs::path registry = dir / "registry.txt";
    platform::setRegistryFile(registry.string());
    ASSERT_TRUE(platform::writeRegistryValue("Key", "Name", "one"));
    const std::string before = readText(registry);
    for (platform::ReplaceStep step : kReplaceStepsBeforeRename) {
        CScopedReplaceFault fault(step);
        EXPECT_FALSE(platform::writeRegistryValue("Key", "Name", "two"));
        EXPECT_EQ(readText(registry), before);
    }
    std::string value;
    // Beyond the unchanged bytes, the registry's own reader must still find the first value.
    ASSERT_TRUE(platform::readRegistryValue("Key", "Name", value));
    EXPECT_EQ(value, "one");
    platform::setRegistryFile("");
}
} // namespace
