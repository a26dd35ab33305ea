#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/file/file.h"
#include "engine/file/file_finder.h"
#include "engine/pod/pod.h"
#include "support/stream/stream.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/pod_writer.h"
#include "tests/fixtures/temp_tree.h"

namespace {

std::string readAll(std::FILE* file, int size) {
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    bytes.resize(got);
    std::fclose(file);
    return bytes;
}

class FileLayer : public ::testing::Test {
  protected:
    void SetUp() override { installFileHooks(); }
    void TearDown() override { gPod.dismountAll(); }
    CTempTree tree;
};

TEST_F(FileLayer, ArchiveIsAskedBeforeDisk) {
    tree.write("art/x.raw", "disk");
    writePod(tree.root() + "/a.pod", PodLayout::Pod2,
             {{"junk\\pad.bin", "0123456789"}, {"art\\x.raw", "archived"}});
    gPod.mountPod("a.pod");
    std::FILE* file = openFile("ART", "X.RAW", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readAll(file, getFileSize("art", "x.raw")), "archived");
    // An update mode has no "w": it is a read through the hooks as well.
    file = openFile("art", "x.raw", "r+b");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readAll(file, 8), "archived");

    gPod.dismountByName("A.POD");
    EXPECT_EQ(gPod.count, 0);
    file = openFile("art", "x.raw", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readAll(file, 4), "disk");
}

TEST_F(FileLayer, WritingMakesFoldersOnDiskEvenWhenAnArchiveHoldsThePath) {
    writePod(tree.root() + "/a.pod", PodLayout::Pod2, {{"save\\a\\b\\g.mor", "old"}});
    gPod.mountPod("a.pod");
    std::FILE* file = openFile("save\\a\\b", "g.mor", "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("new", file);
    std::fclose(file);
    EXPECT_EQ(tree.read("save/a/b/g.mor"), "new");
    // Existing folders are reused whatever their case.
    file = openFile("SAVE\\A", "h.mor", "wt");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_TRUE(tree.exists("save/a/h.mor"));
}

TEST_F(FileLayer, CaseBlindLookupOnDisk) {
    tree.write("Art/Sub/X.Raw", "12345");
    EXPECT_EQ(getFileSize("ART\\sub", "x.RAW"), 5);
    EXPECT_EQ(getFileSize("art/sub", "x.raw"), 5);
    EXPECT_EQ(getFileSize(".\\art\\\\sub", "x.raw"), 5);
    tree.write("empty.txt", "");
    EXPECT_EQ(getFileSize("", "EMPTY.TXT"), 0);
    EXPECT_EQ(getFileSize(nullptr, "missing.txt"), -1);
    EXPECT_EQ(getFileTime(nullptr, "missing.txt"), 0);
    EXPECT_EQ(openFile("art", "missing.raw", "rb"), nullptr);
    CInStreamFile in("art\\SUB", "x.raw");
    EXPECT_EQ(in.get(), '1');
}

// One path resolves alike in the archives and on disk: a drive, a leading "\" or ".\" all name the
// game's root, the program's (current) folder, never the file system's root.
TEST_F(FileLayer, RootedPathsResolveAlikeOnDiskAndInArchives) {
    tree.write("art/x.raw", "disk");
    const char* paths[] = {"art\\x.raw",   ".\\art\\x.raw", "\\art\\x.raw",     "C:\\art\\x.raw",
                           "c:art\\x.raw", "D:/ART/X.RAW",  "\\.\\art\\\\x.raw"};
    for (const char* path : paths) {
        EXPECT_EQ(getFileSize("", path), 4) << path;
        CInStreamFile in(nullptr, path);
        EXPECT_EQ(in.get(), 'd') << path;
    }
    writePod(tree.root() + "/a.pod", PodLayout::Pod2, {{"art\\x.raw", "archived"}});
    gPod.mountPod("a.pod");
    for (const char* path : paths) {
        EXPECT_EQ(getFileSize("", path), 8) << path;
        std::FILE* file = openFile(nullptr, path, "rb");
        ASSERT_NE(file, nullptr) << path;
        EXPECT_EQ(readAll(file, 8), "archived") << path;
    }
    gPod.dismountAll();
    // A host path from the root is the host's own.
    EXPECT_EQ(getFileSize("", (tree.root() + "/art/x.raw").c_str()), 4);
    // Writing through a rooted path lands in the game's folder too.
    std::FILE* out = openFile("\\save", "a.mor", "wb");
    ASSERT_NE(out, nullptr);
    std::fclose(out);
    EXPECT_TRUE(tree.exists("save/a.mor"));
    EXPECT_EQ(makeDirectories("C:\\made\\here"), 1);
    EXPECT_TRUE(tree.exists("made/here"));
}

// Files of 2 GiB and more are found with their true size; the 32-bit streams refuse them.
TEST_F(FileLayer, FilesOfTwoGibibytesAndMoreAreFound) {
    const int64_t big = (int64_t{1} << 31) + 5;
    const std::string host = tree.write("data/big.bin", "");
    ASSERT_EQ(truncate(host.c_str(), big), 0); // sparse: no disk space used
    EXPECT_EQ(getFileSize("data", "big.bin"), big);
    SFileInfo info;
    joinPath(&info, "data", "big.bin");
    ASSERT_EQ(getFileInfo(&info), 1);
    EXPECT_EQ(info.size, big);
    std::FILE* file = openFile("data", "big.bin", "rb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    CInStreamFile in("data", "big.bin");
    EXPECT_EQ(in.isOpen(), 0);
}

TEST_F(FileLayer, FileMadeAfterAFolderWasCachedIsFound) {
    tree.write("data/a.txt", "a");
    EXPECT_EQ(getFileSize("DATA", "A.TXT"), 1);
    tree.write("data/B.txt", "bb");
    EXPECT_EQ(getFileSize("data", "b.TXT"), 2);
    EXPECT_EQ(deleteFile("DATA\\b.txt"), 1);
    EXPECT_EQ(getFileSize("data", "b.txt"), -1);
    EXPECT_EQ(deleteFile("data\\b.txt"), 0);
}

// A name missing from a cached folder reads the folder again only when its times moved: the folder last
// changed long ago (its listing trusted) must still show a file made after the miss, also when the file's
// maker put the folder's modification time back.
TEST_F(FileLayer, FileMadeAfterAMissInASettledFolderIsFound) {
    tree.write("art/a.raw", "a");
    const time_t hourAgo = time(nullptr) - 3600;
    auto settle = [&] {
        const timespec times[2] = {{hourAgo, 0}, {hourAgo, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (tree.root() + "/art").c_str(), times, 0), 0);
    };
    settle();
    EXPECT_EQ(getFileSize("ART", "A.RAW"), 1);
    EXPECT_EQ(getFileSize("art", "b.opa"), -1);
    EXPECT_EQ(getFileSize("art", "b.opa"), -1); // the settled folder's miss, answered from its stamp
    tree.write("art/B.opa", "bb");
    EXPECT_EQ(getFileSize("art", "b.opa"), 2);
    settle();
    EXPECT_EQ(getFileSize("art", "c.opa"), -1); // read again: settled now
    tree.write("art/c.opa", "ccc");
    settle(); // the modification time as it was when the folder was read: its change time still moved
    EXPECT_EQ(getFileSize("art", "C.OPA"), 3);
    EXPECT_EQ(deleteFile("art\\b.opa"), 1);
    EXPECT_EQ(getFileSize("art", "b.opa"), -1);
}

TEST_F(FileLayer, MakeDirectoriesAnswersForTheLastFolder) {
    EXPECT_EQ(makeDirectories("one\\two\\three"), 1);
    struct stat status;
    EXPECT_EQ(stat("one/two/three", &status), 0);
    EXPECT_EQ(makeDirectories("ONE\\TWO\\THREE"), 0); // exists already
}

TEST(PathUtilities, JoinSplitMakeAndAbsolute) {
    SFileInfo info;
    defaultJoinPath(&info, "world", "a.msn");
    EXPECT_STREQ(info.path, "world\\a.msn");
    defaultJoinPath(&info, "", "a.msn");
    EXPECT_STREQ(info.path, "a.msn");
    defaultJoinPath(&info, nullptr, "a.msn");
    EXPECT_STREQ(info.path, "a.msn");

    char drive[kMaxPath], directory[kMaxPath], name[kMaxPath], extension[kMaxPath];
    splitPath("C:\\games\\data\\a.b.kfm", drive, directory, name, extension);
    EXPECT_STREQ(drive, "C:");
    EXPECT_STREQ(directory, "\\games\\data\\");
    EXPECT_STREQ(name, "a.b");
    EXPECT_STREQ(extension, ".kfm");
    char result[kMaxPath];
    makePath(result, "D:", "dir", "file", "txt");
    EXPECT_STREQ(result, "D:dir\\file.txt");
    std::strcpy(result, "models\\a.kfm");
    replaceExtension(result, ".dfm");
    EXPECT_STREQ(result, "models\\a.dfm");
    removeExtension(result);
    EXPECT_STREQ(result, "models\\a");
    directoryPart("C:\\games", drive, result);
    EXPECT_STREQ(drive, "C:");
    EXPECT_STREQ(result, "\\games\\");

    struct {
        const char* path;
        const char* expected;
    } cases[] = {{"models\\a.kfm", "C:\\games\\data\\models\\a.kfm"},
                 {"\\art\\b.raw", "C:\\art\\b.raw"},
                 {"D:\\x.txt", "D:\\x.txt"},
                 {"\\\\server\\share\\y.txt", "\\\\server\\share\\y.txt"}};
    for (const auto& c : cases) {
        absolutePath("C:\\games\\data", c.path, result);
        EXPECT_STREQ(result, c.expected) << c.path;
    }
}

TEST(FileHooks, SixthHookIsFatal) {
    EXPECT_EXIT(
        {
            for (int i = 0; i < 6; ++i)
                addGetFileInfoHook(getDiskFileInfo);
        },
        ::testing::ExitedWithCode(1), "addGetFileInfoHook - too many!");
}

TEST(FileFinder, SearchesByPatternCaseBlind) {
    CTempTree tree;
    tree.write("world/A.MSN", "abc");
    tree.write("world/b.msn", "");
    tree.write("world/c.txt", "");
    CFileFinder finder;
    ASSERT_EQ(finder.findFirst("WORLD\\*.msn"), 1);
    EXPECT_STREQ(finder.name, "A.MSN");
    EXPECT_EQ(finder.size, 3);
    EXPECT_EQ(finder.attributes & 4, 0);
    struct stat status;
    ASSERT_EQ(stat("world/A.MSN", &status), 0);
    EXPECT_EQ(finder.time, status.st_mtime + 3600);
    EXPECT_EQ(finder.open(), 1);
    EXPECT_STREQ(finder.name, "b.msn");
    EXPECT_EQ(finder.open(), 0);
    EXPECT_STREQ(finder.name, "");
    finder.close();
    EXPECT_EQ(finder.findFirst("*.none"), 0);
    ASSERT_EQ(finder.findFirst("wor?d"), 1);
    EXPECT_EQ(finder.attributes & 4, 4);
    EXPECT_EXIT(
        {
            CFileFinder closed;
            closed.open();
        },
        ::testing::ExitedWithCode(1), "CFileFinder::open - search not opened!");
}

} // namespace
