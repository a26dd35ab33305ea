// Archive limits and records that the file does not hold: each test fails when its check is removed.
#include "engine/pod/pod.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/pod_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class PodLimits : public ::testing::Test {
  protected:
    void SetUp() override { installFileHooks(); }
    void TearDown() override { gPod.dismountAll(); }
    CTempTree tree;
};

// The old layout: an 84-byte header whose first word is the count, then 40-byte entries (a 32-byte
// name, size, offset), all members empty.
std::string oldLayout(int count) {
    std::string bytes(84 + static_cast<size_t>(count) * 40, '\0');
    for (int k = 0; k < 4; ++k)
        bytes[static_cast<size_t>(k)] = static_cast<char>(count >> (8 * k));
    for (int i = 0; i < count; ++i)
        std::snprintf(&bytes[84 + static_cast<size_t>(i) * 40], 32, "m%06d", i);
    return bytes;
}

TEST_F(PodLimits, OldLayoutHoldsAtMost99999Members) {
    const struct {
        int count;
        int mounts;
    } cases[] = {{99999, 1}, {100000, 0}};
    for (const auto& c : cases) {
        tree.write("big.pod", oldLayout(c.count)); // the directory fits the file either way
        CPodFile pod;
        EXPECT_EQ(pod.mount("big.pod"), c.mounts) << c.count;
        if (c.mounts) EXPECT_EQ(pod.entryCount, c.count);
    }
}

// Records a mounted archive lists but its file no longer holds (cut after mounting) are fatal.
TEST_F(PodLimits, RecordsCutFromTheFileAreFatal) {
    SPodOptions options;
    options.auditCount = 2;
    options.dependencies = {{"other.pod", 1}};
    writePod(tree.root() + "/cut.pod", PodLayout::Pod3, {{"art\\a.raw", "0123456789"}}, options);
    static CPodFile pod;
    ASSERT_EQ(pod.mount("cut.pod"), 1);
    ASSERT_EQ(pod.auditCount, 2);
    ASSERT_EQ(pod.dependencyCount, 1);
    // The second audit record loses its end.
    std::filesystem::resize_file(tree.root() + "/cut.pod",
                                 static_cast<uintmax_t>(pod.auditOffset + 312 + 100));
    EXPECT_EQ(fatalTextOf([] {
                  unsigned char record[312];
                  pod.getAuditRecord(1, record);
              }),
              "CPodFile::getAuditRecord - error reading " + std::string(pod.path));
    // The dependency record loses its end.
    std::filesystem::resize_file(tree.root() + "/cut.pod",
                                 static_cast<uintmax_t>(pod.dependencyOffset + 200));
    EXPECT_EQ(fatalTextOf([] {
                  unsigned char record[264];
                  pod.getDependencyRecord(0, record);
              }),
              "CPodFile::getDependencyRecord - error reading " + std::string(pod.path));
    pod.unmount();
}

TEST_F(PodLimits, AtMost200OrderingRules) {
    for (int rules : {200, 201}) {
        SPodOptions options;
        options.dependencies.assign(static_cast<size_t>(rules), SPodDependency{"b.pod", 1});
        writePod(tree.root() + "/a.pod", PodLayout::Pod3, {{"a", "x"}}, options);
        writePod(tree.root() + "/b.pod", PodLayout::Pod3, {{"b", "x"}});
        gPod.mountPod("a.pod");
        gPod.mountPod("b.pod");
        const std::string fatal = fatalTextOf([] { gPod.applyMountOrder(); });
        EXPECT_EQ(fatal, rules > 200 ? "Too many POD dependency ordering rules" : "") << rules;
        gPod.dismountAll();
    }
}

} // namespace
