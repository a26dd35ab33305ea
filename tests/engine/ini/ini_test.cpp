/*
 * Exercises the settings file from single key lookups up to loadSettings and saveSettings. A test
 * writes a complete morvale.ini into a temporary tree, runs the code on it, and compares either
 * the exact text left on disk or the globals that were filled. Exact text matters because a write
 * must keep the other lines and their order. Loading writes into gGame and several loose globals,
 * so the fixture resets them before each test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/console.h"
#include "core/game/game.h"
#include "engine/ini/ini.h"
#include "engine/ini/settings.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/replace_fault.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/text_writers.h"

namespace {

// Resets the globals in SetUp only, to values that differ from what the load test expects; a
// renderer path of zandx7.dll or a logToFile of 1 can then only come from loading.
class Settings : public ::testing::Test {
  protected:
    void SetUp() override {
        gGame = CGame();
        useDirect3D = useAGPFlag = firstTimeFlag = currentBoard = 0;
        particleDensity = 65535;
        std::strcpy(rendererDLLPath, "zand3d.dll");
        gConsole->logToFile = 0;
    }
    void writeSettings(const std::string& text) { tree.write("system/morvale.ini", text); }
    std::string settings() { return tree.read("system/morvale.ini"); }
    CTempTree tree;
};

TEST_F(Settings, KeySearchRunsPastTheNextHeader) {
    writeSettings(settingsText({{"Graphics", {{"gamePIXX", "800"}}}, {"Control", {{"gamma", "40000"}}}}));
    char buffer[32] = "default";
    // The same buffer serves as default and destination, so a miss leaves the current text in
    // place. The section only sets where the search begins: gamma is stored under Control and is
    // still found from Graphics.
    EXPECT_EQ(gIni.getProfileString("Graphics", "gamma", buffer, buffer, sizeof buffer, kSettingsFileName),
              1);
    EXPECT_STREQ(buffer, "40000");
    EXPECT_EQ(gIni.getProfileInt("Graphics", "gamePIXX", 1, kSettingsFileName), 800);
    EXPECT_EQ(gIni.getProfileInt("Sound", "gamePIXX", 7, kSettingsFileName), 7);    // no such section
    EXPECT_EQ(gIni.getProfileInt("graphics", "gamePIXX", 7, kSettingsFileName), 7); // case counts
}

TEST_F(Settings, WritesReplaceAddAndAppend) {
    writeSettings("[Graphics]\ngamePIXX=640\n[Control]\nkeyFire=512\n");
    CIniFile ini(kSettingsFileName, "Graphics");
    // Each set call rewrites the file at once; there is no separate save step, so the text can be
    // compared straight after it.
    ini.setInt("gamePIXX", 800);
    EXPECT_EQ(settings(), "[Graphics]\ngamePIXX=800\n[Control]\nkeyFire=512\n");
    ini.setInt("gamePIXY", 600); // a missing key goes right after its section's header
    EXPECT_EQ(settings(), "[Graphics]\ngamePIXY=600\ngamePIXX=800\n[Control]\nkeyFire=512\n");
    ini.setSection("Game");
    ini.setString("score", "12"); // a missing section is appended with the key
    EXPECT_EQ(settings(),
              "[Graphics]\ngamePIXY=600\ngamePIXX=800\n[Control]\nkeyFire=512\n[Game]\nscore=12\n");
    EXPECT_FALSE(tree.exists("system/morvale.inx"));
}

// A write that fails on the way (full disk, power cut before the rename) keeps the old settings whole.
TEST_F(Settings, FailedWriteKeepsTheOldFile) {
    const std::string before = "[Graphics]\ngamePIXX=640\n";
    writeSettings(before);
    CIniFile ini(kSettingsFileName, "Graphics");
    for (platform::ReplaceStep step : kReplaceStepsBeforeRename) {
        // The fault lasts for one pass of the loop, so the write after the loop runs without one
        // and must succeed.
        CScopedReplaceFault fault(step);
        if (step == platform::ReplaceStep::Create) {
            // A failure to create the new file is fatal, unlike the later steps, which return 0.
            // Turning the fatal exit into an exception lets the test go on and look at the files.
            ScopedFatalThrow fatal;
            EXPECT_THROW(ini.setInt("gamePIXX", 800), FatalErrorException);
        } else {
            EXPECT_EQ(gIni.writeProfileString("Graphics", "gamePIXX", "800", kSettingsFileName), 0);
        }
        EXPECT_EQ(settings(), before) << static_cast<int>(step);
        EXPECT_FALSE(tree.exists("system/morvale.inx"));
    }
    EXPECT_EQ(gIni.writeProfileString("Graphics", "gamePIXX", "800", kSettingsFileName), 1);
    EXPECT_EQ(settings(), "[Graphics]\ngamePIXX=800\n");
}

TEST_F(Settings, LastLineWithoutNewlineStaysALine) {
    writeSettings("[Graphics]\ngamePIXX=640");
    CIniFile ini(kSettingsFileName, "Control");
    // The missing line end has to be added before the new section, or the header would be glued to
    // the value as "640[Control]".
    ini.setInt("keyFire", 1);
    EXPECT_EQ(settings(), "[Graphics]\ngamePIXX=640\n[Control]\nkeyFire=1\n");
    int value = 0;
    ini.setSection("Graphics");
    ini.getInt("gamePIXX", value);
    EXPECT_EQ(value, 640); // no line end: the last digit is not taken for one
    writeSettings("[Graphics]\r\ngamePIXX=1024\r\n");
    ini.getInt("gamePIXX", value);
    EXPECT_EQ(value, 1024);
}

TEST_F(Settings, UnchangedValueLeavesTheFileUntouched) {
    writeSettings("[Graphics]\ngamePIXX=640\n");
    const std::string host = tree.root() + "/system/morvale.ini";
    // A time far in the past shows up any rewrite, even one that writes identical bytes, which a
    // comparison of the text could not detect.
    struct utimbuf old = {1000000, 1000000};
    ASSERT_EQ(utime(host.c_str(), &old), 0);
    CIniFile ini(kSettingsFileName, "Graphics");
    ini.setInt("gamePIXX", 640);
    struct stat status;
    ASSERT_EQ(stat(host.c_str(), &status), 0);
    EXPECT_EQ(status.st_mtime, 1000000);
}

TEST_F(Settings, TypedReadsKeepTheCurrentValueOnMisses) {
    writeSettings(settingsText({{"Game", {{"word", "abc"}, {"f", "2.5"}, {"d", "0.125"}}}}));
    CIniFile ini(kSettingsFileName, "Game");
    int number = 42;
    // "abc" is not a number, so the stored value counts as a miss and 42 stays.
    ini.getInt("word", number);
    EXPECT_EQ(number, 42);
    ini.getInt("absent", number);
    EXPECT_EQ(number, 42);
    float f = 0;
    ini.getFloat("f", f);
    EXPECT_FLOAT_EQ(f, 2.5f);
    double d = 0;
    ini.getDouble("d", d);
    EXPECT_DOUBLE_EQ(d, 0.125);
    char buffer[10];
    std::memcpy(buffer, "123456789", 10); // nine characters and the terminator fit
    // The buffer's current text is the fallback, so it must fit with its terminator. Nine
    // characters in 10 bytes do, and the call returns 1 even though the key is absent.
    EXPECT_EQ(ini.getString("absent", buffer, 10), 1);
    char full[10];
    std::memcpy(full, "0123456789", 10); // a current text of 10 characters does not fit
    EXPECT_EQ(ini.getString("absent", full, 10), 0);
    EXPECT_EQ(std::memcmp(full, "0123456789", 10), 0);
    // A line break inside a key or value would split the entry into two lines of the file, so both
    // are refused with 0.
    EXPECT_EQ(ini.setString("bad\nkey", "1"), 0);
    EXPECT_EQ(ini.setString("key", "two\nlines"), 0);
}

// No settings file is written here, which is what makes the loadSettings case fail. The first
// cases also fix the order of the checks: a missing file name is reported before a missing
// section.
TEST_F(Settings, FatalErrors) {
    struct {
        void (*call)();
        const char* text;
    } cases[] = {
        {[] {
             char b[4] = "";
             CIniFile().getString("k", b, 4);
         },
         "CIniFile::getString - filename not set!"},
        {[] {
             char b[4] = "";
             CIniFile("f.ini").getString("k", b, 4);
         },
         "CIniFile::getString - section not set!"},
        {[] { CIniFile().setString("k", "v"); }, "CIniFile::setString - filename not set!"},
        {[] { CIniFile("f.ini").setString("k", "v"); }, "CIniFile::setString - section not set!"},
        {[] { CIniFile("missing.ini", "S").setString("k", "v"); },
         "cIni::FindLineNumberOfVariable: Unable to open input"},
        {[] { loadSettings(); }, "Please copy Morvale to your hard drive"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(1), c.text);
}

TEST_F(Settings, LoadSetsDefaultsOfTheControlTypeBeforeBindings) {
    writeSettings(defaultSettingsText());
    loadSettings();
    EXPECT_EQ(gGame.gamePIXX, 800);
    EXPECT_EQ(gGame.gamePIXY, 600);
    EXPECT_EQ(gGame.gameBPP, 32);
    EXPECT_STREQ(rendererDLLPath, "zandx7.dll");
    // The default bindings depend on the control type, so it has to be known before the keys are
    // set. Type 0 is the keyboard.
    EXPECT_EQ(gGame.gameControl, 0);
    EXPECT_EQ(gGame.keyRight, 333); // keyboard default, not the mouse axis
    EXPECT_EQ(gGame.keyFire, 57);
    EXPECT_EQ(gConsole->logToFile, 1);
    EXPECT_EQ(gGame.bloodFlag, 1);
}

TEST_F(Settings, ContentLockForcesFlagsOffAndKeepsTheirStoredLines) {
    writeSettings(settingsText({{"Graphics",
                                 {{"bloodFlag", "1"},
                                  {"nudityFlag", "1"},
                                  {"foulLanguageFlag", "1"},
                                  {"shadowFlag", "1"},
                                  {"tessockFlag", "1"}}}}));
    loadSettings();
    EXPECT_EQ(gGame.bloodFlag, 0);
    EXPECT_EQ(gGame.nudityFlag, 0);
    EXPECT_EQ(gGame.foulLanguageFlag, 0);
    // Changed by hand to show that saving does write flags. shadowFlag goes from 1 to 0 in the
    // file, while the three forced flags are 0 in memory and keep their stored 1.
    gGame.shadowFlag = 0;
    saveSettings();
    const std::string text = settings();
    EXPECT_NE(text.find("bloodFlag=1\nnudityFlag=1\nfoulLanguageFlag=1\nshadowFlag=0\n"), std::string::npos)
        << text;
}

TEST_F(Settings, SavedFileReadsBackWithAnOrdinaryIniReader) {
    writeSettings(defaultSettingsText());
    loadSettings();
    gGame.gamePIXX = 1024;
    gGame.gamma = 50000;
    gGame.keyDrop = 19;
    useAGPFlag = 2;
    saveSettings();
    const std::string dump = tree.root() + "/dump.txt";
    // The script opens its files by relative path, so the working directory must be the tree's
    // root. optionxform=str keeps the case of the keys. The four backslashes become two in the C++
    // string and one after the shell's double quotes, leaving Python a newline escape.
    const std::string command =
        "python3 -c \"import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform=str\n"
        "c.read('system/morvale.ini')\n"
        "out=open('dump.txt','w')\n"
        "[out.write(s+'.'+k+'='+c[s][k]+'\\\\n') for s in c.sections() for k in c[s]]\"";
    // configparser raises on a repeated key or section, which makes the command fail, so a save
    // that duplicated entries is caught here.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string values = tree.read("dump.txt");
    // Mixes values changed above with ones left as loaded, so both kinds must survive the save.
    for (const char* line :
         {"Graphics.gamePIXX=1024\n", "Graphics.gamma=50000\n", "Graphics.useAGPFlag=2\n",
          "Graphics.rendererDLLPath=zandx7.dll\n", "Control.keyDrop=19\n", "Control.keyFire=57\n",
          "Control.keyRight=333\n", "Debug.logConsoleFlag=1\n", "Game.counter=3\n"})
        EXPECT_NE(values.find(line), std::string::npos) << line << values;

    // Saving again changes nothing.
    const std::string before = settings();
    saveSettings();
    EXPECT_EQ(settings(), before);
    CGame loaded;
    // Clears the game state first, so that 1024 and 19 can only have come from the file.
    gGame = CGame();
    loadSettings();
    EXPECT_EQ(gGame.gamePIXX, 1024);
    EXPECT_EQ(gGame.keyDrop, 19);
}

} // namespace
