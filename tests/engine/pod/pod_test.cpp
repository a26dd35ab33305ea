/*
 * Builds small archives in a temporary tree and checks how the engine mounts, searches, reads,
 * orders, stamps and verifies them. Tests that look at one directory mount a local CPodFile; those
 * that need several archives or member streams go through the global gPod, where CInStreamFile
 * finds the members. gPod outlives a single test, so the fixture empties it after each one. Errors
 * that end the process run under EXPECT_EXIT, in a child process, which leaves the parent's gPod
 * as it was.
 */
#include <gtest/gtest.h>

#include "engine/toolkit/toolkit_frame.h"
#include "tests/fixtures/toolkit_screen.h"

#include <cstring>
#include <string>

#include "engine/pod/pod.h"
#include "support/stream/stream.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/pod_writer.h"
#include "tests/fixtures/temp_tree.h"

namespace {

class Archives : public ::testing::Test {
  protected:
    void SetUp() override { installFileHooks(); }
    // Runs before the fixture's own members are destroyed, so gPod lets go of its archives while
    // the tree still exists.
    void TearDown() override { gPod.dismountAll(); }
    CTempTree tree;
};

// Listed out of name order, so a mounted directory has to differ from this order. The last field
// is the member's time, and the third member covers zero length.
const std::vector<SPodMember> kMembers = {
    {"world\\a.msn", "mission", 11}, {"ART\\X.RAW", "0123456789", 22}, {"data\\empty.txt", "", 33}};

// Reads at most 4096 bytes, and a negative or zero result becomes an empty string. A failed read
// and an empty member therefore look the same, so compare against non-empty contents.
std::string readMember(const char* directory, const char* name) {
    CInStreamFile in(directory, name);
    std::string bytes(4096, '\0');
    int got = in.read(bytes.data(), 4096);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

TEST_F(Archives, EveryLayoutMountsSortsAndServesMembers) {
    const struct {
        PodLayout layout;
        const char* file;
        int format;
    } layouts[] = {{PodLayout::Old, "old.pod", 1},
                   {PodLayout::Pod2, "two.pod", 200},
                   {PodLayout::Pod3, "three.pod", 300},
                   {PodLayout::Epd, "e.EPD", 0}};
    for (const auto& l : layouts) {
        writePod(tree.root() + "/" + l.file, l.layout, kMembers);
        CPodFile pod;
        ASSERT_EQ(pod.mount(l.file), 1) << l.file;
        EXPECT_EQ(pod.format, l.format);
        EXPECT_STREQ(pod.comment, "test archive");
        ASSERT_EQ(pod.entryCount, 3);
        // kMembers starts with world\a.msn, so finding ART\X.RAW at index 0 shows that the entries
        // were reordered.
        EXPECT_STREQ(pod.entries[0].name, "ART\\X.RAW"); // sorted without regard to case
        EXPECT_STREQ(pod.entries[2].name, "world\\a.msn");
        const int x = pod.findEntry("art\\x.raw");
        ASSERT_EQ(x, 0);
        // A forward slash has to match the backslash stored in the name, as lower case matches
        // upper case.
        EXPECT_EQ(pod.findEntry("art/x.raw"), 0);
        EXPECT_EQ(pod.findEntry("art\\y.raw"), -1);
        SFileInfo info;
        pod.fillFileInfo(x, &info);
        EXPECT_EQ(info.inArchive, 1);
        EXPECT_EQ(info.size, 10);
        EXPECT_EQ(info.containerTime, pod.fileTime);
        // POD2 and POD3 carry a time for each member, here 22 for the second of kMembers. The
        // other two layouts fall back to the archive file's own time.
        EXPECT_EQ(info.time, l.layout == PodLayout::Pod2 || l.layout == PodLayout::Pod3 ? 22 : pod.fileTime);
        // The old layout yields a checksum of 0, so the recomputation below is compared only for
        // the other three.
        const uint32_t expected = l.layout == PodLayout::Old ? 0 : podChecksum("0123456789", 10);
        EXPECT_EQ(pod.entries[0].checksum, expected);
        if (l.layout != PodLayout::Old) {
            EXPECT_EQ(pod.computeOneFileCRC(0), podChecksum("0123456789", 10));
        }
    }
}

TEST_F(Archives, MemberStreamStopsAtTheMembersEnd) {
    writePod(tree.root() + "/a.pod", PodLayout::Pod2, kMembers);
    gPod.mountPod("a.pod");
    CInStreamFile in("art", "x.raw");
    ASSERT_TRUE(in.isOpen());
    char bytes[64];
    // The buffer has room for 64 bytes but the member holds 10, so the read comes back short
    // instead of running on into the archive's next bytes.
    EXPECT_EQ(in.read(bytes, 64), 10);
    EXPECT_EQ(std::string(bytes, 10), "0123456789");
    // Position 10 is the end of the member and can be reached, though nothing is left to read
    // there; 11 is refused. With origin 2 the offset counts back from the member's end, so -10
    // lands on the first byte.
    EXPECT_EQ(in.seek(10, 0), 1);
    EXPECT_EQ(in.get(), -1);
    EXPECT_EQ(in.seek(11, 0), 0);
    EXPECT_EQ(in.seek(-10, 2), 1);
    EXPECT_EQ(in.get(), '0');
    CInStreamFile empty("DATA", "EMPTY.TXT");
    ASSERT_TRUE(empty.isOpen());
    EXPECT_EQ(empty.get(), -1);
    EXPECT_EQ(readMember("world", "A.MSN"), "mission");
}

// Overwrites four bytes in little-endian order: 5000 (0x1388) is stored as 88 13 00 00. The string
// is taken by value, so one good image serves for many damaged cases, and the unsigned cast makes
// -1 four FF bytes.
std::string withInt(std::string bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    return bytes;
}

TEST_F(Archives, MalformedArchivesAreRefused) {
    const std::string pod2 = buildPod(PodLayout::Pod2, kMembers);
    const std::string pod3 = buildPod(PodLayout::Pod3, kMembers);
    const std::string old = buildPod(PodLayout::Old, kMembers);
    const std::string epd = buildPod(PodLayout::Epd, kMembers);
    // A POD2 image has a 96-byte header, then 20 bytes per entry, then the names. The name block's
    // size follows from this offset: with three members the names start at 96 + 60 = 156, so an
    // offset of 158 leaves 2 bytes for three names, and 925 leaves 769, one above 3 * 256.
    const size_t firstOffset = 96 + 8; // the first directory entry's data offset field
    const struct {
        const char* why;
        std::string bytes;
        const char* file;
    } cases[] = {
        {"old count 0", withInt(old, 0, 0), "x.pod"},
        {"old count 100000", withInt(old, 0, 100000), "x.pod"},
        {"old directory past the end", old.substr(0, 84 + 40 * 2), "x.pod"},
        {"POD2 name block smaller than the count", withInt(pod2, firstOffset, 96 + 20 * 3 + 2), "x.pod"},
        {"POD2 name block above 256 per member", withInt(pod2, firstOffset, 96 + 60 + 256 * 3 + 1), "x.pod"},
        {"POD2 count past the end", withInt(pod2, 88, 0x7FFFFFFF), "x.pod"},
        {"POD2 negative count", withInt(pod2, 88, -1), "x.pod"},
        {"POD2 name offset outside the block", withInt(pod2, 96, 5000), "x.pod"},
        {"POD2 name offset negative", withInt(pod2, 96, -1), "x.pod"},
        {"POD2 cut in its header", pod2.substr(0, 50), "x.pod"},
        {"POD3 directory offset past the end", withInt(pod3, 264, 1 << 30), "x.pod"},
        {"POD3 name block past the end", withInt(pod3, 272, 700), "x.pod"},
        {"POD3 name block below the count", withInt(pod3, 272, 2), "x.pod"},
        {"epd count past the end", withInt(epd, 260, 1000), "x.epd"},
        {"empty file", "", "x.pod"},
    };
    for (const auto& c : cases) {
        tree.write(c.file, c.bytes);
        CPodFile pod;
        EXPECT_EQ(pod.mount(c.file), 0) << c.why;
        // A refused mount must also leave the object empty, with no entries and no path, and not
        // half filled from the damaged header.
        EXPECT_EQ(pod.entryCount, 0) << c.why;
        EXPECT_EQ(pod.path[0], 0) << c.why;
    }
    CPodFile missing;
    EXPECT_EQ(missing.mount("nowhere.pod"), 0);
}

TEST_F(Archives, NameWithoutTerminatorStaysInsideTheBlock) {
    // One member whose name runs to the end of the name block without a zero.
    std::string bytes = buildPod(PodLayout::Pod2, {{"abc", "data"}});
    // With a single entry the name block starts at 116, so "abc" fills 116 to 118 and its zero
    // sits at 119. Once that is a 'd', the name has to end with the block and not run on into the
    // member's data.
    const size_t nameAt = 96 + 20;
    bytes[nameAt + 3] = 'd'; // overwrite the terminator
    tree.write("t.pod", bytes);
    CPodFile pod;
    ASSERT_EQ(pod.mount("t.pod"), 1);
    EXPECT_STREQ(pod.entries[0].name, "abcd");
}

TEST_F(Archives, EpdExtensionWinsOverTheMagic) {
    std::string bytes = buildPod(PodLayout::Epd, kMembers);
    // The first four bytes now claim POD2, yet the format must stay 0 because the file name ends
    // in .EPD.
    std::memcpy(bytes.data(), "POD2", 4);
    tree.write("x.EPD", bytes);
    CPodFile pod;
    ASSERT_EQ(pod.mount("x.EPD"), 1);
    EXPECT_EQ(pod.format, 0);
    EXPECT_EQ(pod.entryCount, 3);
}

TEST_F(Archives, DataPastTheFileEndReadsAsAnErrorNotBeyond) {
    // A member that claims more bytes than the archive holds.
    std::string bytes = buildPod(PodLayout::Pod2, {{"a.bin", "abcd"}});
    // Offset 4 within an entry is the member's size. The mount still succeeds, so the shortage
    // shows up only when reading: the four real bytes arrive, a longer read gives -2, and a seek
    // to 90000 passes because it is below the claimed 100000.
    bytes = withInt(bytes, 96 + 4, 100000);
    tree.write("t.pod", bytes);
    gPod.mountPod("t.pod");
    CInStreamFile in("", "a.bin");
    ASSERT_TRUE(in.isOpen());
    char buffer[16];
    EXPECT_EQ(in.read(buffer, 4), 4);
    EXPECT_EQ(in.read(buffer, 16), -2);
    EXPECT_EQ(in.seek(90000, 0), 1);
    EXPECT_EQ(in.get(), -1);
}

TEST_F(Archives, PodIniMountsItsArchivesInOrder) {
    writePod(tree.root() + "/first.pod", PodLayout::Pod2, {{"same.txt", "first"}});
    writePod(tree.root() + "/Second.POD", PodLayout::Pod3, {{"same.txt", "second"}, {"only2.txt", "2"}});
    writePod(tree.root() + "/third.pod", PodLayout::Old, {{"same.txt", "third"}});
    // The first line is the number of archives and the names follow in mount order. second.pod
    // must find Second.POD on disk, and third.pod stays out because it is not listed. The archive
    // mounted first wins a shared name, hence "second".
    tree.write("pod.ini", "2\nsecond.pod\nfirst.pod\n");
    CPod::init(&gPod);
    ASSERT_EQ(gPod.count, 2);
    EXPECT_EQ(readMember("", "same.txt"), "second");
    EXPECT_EQ(readMember("", "only2.txt"), "2");
}

TEST_F(Archives, WithoutPodIniEveryPodIsMounted) {
    writePod(tree.root() + "/b.pod", PodLayout::Pod2, {{"world\\a.msn", "b"}});
    writePod(tree.root() + "/a.pod", PodLayout::Pod2, {{"world\\a.msn", "a"}, {"world\\z.txt", ""}});
    CPod::init(&gPod);
    ASSERT_EQ(gPod.count, 2);
    SPodSearch search;
    std::vector<std::string> found;
    // The search reports a match from every archive, so the same path appears twice, and the path
    // is cleared once nothing is left.
    for (int more = CPod::findFirst(&gPod, "WORLD\\*.msn", &search); more;
         more = CPod::findNext(&gPod, &search))
        found.emplace_back(search.info.path);
    EXPECT_EQ(found, (std::vector<std::string>{"world\\a.msn", "world\\a.msn"}));
    EXPECT_STREQ(search.info.path, "");
    int entry = -1;
    // a.pod was written last but is mounted at index 0, and world\z.txt is the second entry in its
    // sorted directory.
    EXPECT_EQ(gPod.findPodOfFile("world", "z.txt", &entry), gPod.pods[0]);
    EXPECT_EQ(entry, 1);
    EXPECT_EQ(gPod.findPodOfFile("world", "none.txt", &entry), nullptr);
}

TEST_F(Archives, FatalLimitsAndRefusals) {
    writePod(tree.root() + "/a.pod", PodLayout::Pod2, kMembers);
    tree.write("bad.pod", "junk");
    EXPECT_EXIT(gPod.mountPod("bad.pod"), ::testing::ExitedWithCode(1), "Can't mount bad.pod");
    // The same archive may be mounted repeatedly, so one file is enough to reach the limit.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 101; ++i)
                gPod.mountPod("a.pod");
        },
        ::testing::ExitedWithCode(1), "Too many .POD files at once!");
    EXPECT_EXIT(CPod::init(nullptr), ::testing::ExitedWithCode(1), "CPod::init - No .POD to init!");
    EXPECT_EXIT(gPod.dismountPod(0), ::testing::ExitedWithCode(1), "CPod::dismountPod - invalid index");
    CPodFile pod;
    ASSERT_EQ(pod.mount("a.pod"), 1);
    // The archive has three entries, so 3 is the first index outside the range 0 to 2.
    EXPECT_EXIT(pod.computeOneFileCRC(3), ::testing::ExitedWithCode(1), "computeOneFileCRC - invalid index");
    EXPECT_EXIT(pod.getDependencyRecord(0, nullptr), ::testing::ExitedWithCode(1),
                "getDependencyRecord - invalid index.  Pod not mounted\\?");
}

TEST_F(Archives, RemountPicksUpARewrittenArchive) {
    writePod(tree.root() + "/a.pod", PodLayout::Pod2, {{"a.txt", "1"}});
    gPod.mountPod("a.pod");
    writePod(tree.root() + "/a.pod", PodLayout::Pod2, {{"a.txt", "1"}, {"b.txt", "22"}});
    // Rereads the directory from disk, so the member added since the first mount appears. When the
    // file no longer parses, the remount is fatal.
    gPod.remountAll();
    EXPECT_EQ(gPod.pods[0]->entryCount, 2);
    tree.write("a.pod", "x");
    EXPECT_EXIT(gPod.remountAll(), ::testing::ExitedWithCode(1), "Can't re-mount .*a.pod");
}

TEST_F(Archives, ChecksumsAreStampedAndVerified) {
    // The checks report through toolkit windows; unanswered, a headless run's list closes by itself.
    CToolkitScreen screen(32, tree.root());
    setToolkitPresentHook(nullptr);
    SPodOptions unstamped;
    unstamped.stampChecksum = false;
    for (PodLayout layout : {PodLayout::Old, PodLayout::Pod2}) {
        writePod(tree.root() + "/a.pod", layout, kMembers, unstamped);
        EXPECT_EQ(verifyPod("a.pod"), 0);
        stampPodChecksum("a.pod");
        EXPECT_EQ(verifyPod("a.pod"), 1);
        // Comparing whole files shows that stamping changed nothing besides the checksum.
        EXPECT_EQ(tree.read("a.pod"), buildPod(layout, kMembers)); // the writer stamps the same value
    }
    // A changed member byte fails the member check of "POD2".
    std::string bytes = buildPod(PodLayout::Pod2, kMembers);
    const size_t at = bytes.find("0123456789");
    bytes[at] = 'X';
    tree.write("a.pod", bytes);
    EXPECT_EQ(verifyPod("a.pod"), 0);
    ASSERT_FALSE(toolkitDialogLog().empty());
    EXPECT_EQ(toolkitDialogLog().back().title, "!!!CRC CHECK FAILED!! on these files:");
    writePod(tree.root() + "/e.epd", PodLayout::Epd, kMembers);
    // An EPD archive merely fails the verification, whereas a POD3 archive ends the process in
    // both functions.
    EXPECT_EQ(verifyPod("e.epd"), 0);
    writePod(tree.root() + "/three.pod", PodLayout::Pod3, kMembers);
    EXPECT_EXIT(stampPodChecksum("three.pod"), ::testing::ExitedWithCode(1),
                "Invalid pod version for three.pod: 300");
    EXPECT_EXIT(verifyPod("three.pod"), ::testing::ExitedWithCode(1),
                "Invalid pod version for three.pod: 300");
    EXPECT_EXIT(stampPodChecksum("none.pod"), ::testing::ExitedWithCode(1),
                "Can't mount none.pod to check version");
}

class MountOrder : public Archives {
  protected:
    // Writes and mounts an archive with a single member. In a dependency, 1 puts this archive
    // after the named one and -1 puts it before.
    void pod3(const char* name, int priority, std::vector<SPodDependency> dependencies = {}) {
        SPodOptions options;
        options.mountPriority = priority;
        options.dependencies = std::move(dependencies);
        writePod(tree.root() + "/" + name, PodLayout::Pod3, {{name, "x"}}, options);
        gPod.mountPod(name);
    }
    // Gives the base names in mount order, each followed by a space, which is why the expected
    // strings end in one.
    std::string order() {
        std::string names;
        for (int i = 0; i < gPod.count; ++i) {
            char name[kMaxPath];
            splitPath(gPod.pods[i]->path, nullptr, nullptr, name, nullptr);
            names += name;
            names += ' ';
        }
        return names;
    }
};

TEST_F(MountOrder, PriorityThenDependencies) {
    pod3("a.pod", 50);
    pod3("b.pod", 10, {{"c:\\data\\A.POD", -1}}); // b before a (already so by priority)
    pod3("c.pod", 10, {{"b.pod", 1}});            // b before c
    pod3("d.pod", 5, {{"a.pod", 1}});             // a before d
    pod3("e.pod", 1, {{"missing.pod", 1}});       // depends on an archive not mounted: dropped
    // Lower priorities come first, which alone would give d, b, c, a. The dependency of d on a
    // then moves d to the end.
    gPod.applyMountOrder();
    EXPECT_EQ(order(), "b c a d ");
    EXPECT_EQ(gPod.pods[0]->mountPriority, 10);
}

TEST_F(MountOrder, CircularDependencyIsFatal) {
    pod3("a.pod", 1, {{"b.pod", 1}});
    pod3("b.pod", 1, {{"a.pod", 1}});
    EXPECT_EXIT(gPod.applyMountOrder(), ::testing::ExitedWithCode(1),
                "Circular POD mount order dependency detected.");
}

TEST_F(Archives, MembersWithSuffixListOnceInUpperCase) {
    writePod(tree.root() + "/a.pod", PodLayout::Pod2,
             {{"ONE.MSN", ""}, {"two.msn", ""}, {"LONGNAME.MSN", ""}});
    writePod(tree.root() + "/b.pod", PodLayout::Pod2, {{"one.MSN", ""}, {"THREE.MSN", ""}});
    gPod.mountPod("a.pod");
    gPod.mountPod("b.pod");
    // Each slot holds seven characters and a terminator, so LONGNAME.MSN is cut to LONGNAM while
    // ONE.MSN just fits.
    char names[4][8];
    const int found = gPod.listMembersWithSuffix(".msn", &names[0][0], 4, 8);
    ASSERT_EQ(found, 3); // two.msn's tail is lower case; b's one.MSN is held by a already
    EXPECT_STREQ(names[0], "LONGNAM");
    EXPECT_STREQ(names[1], "ONE.MSN");
    EXPECT_STREQ(names[2], "THREE.M");
}

} // namespace
