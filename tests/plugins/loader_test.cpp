/*
 * Loads small recording libraries through the renderer plug-in loader and compares two views of
 * the result: the loader's own globals and the call log kept inside the library. A typical test
 * loads a library, clears the log, drives the api wrappers and then compares the log text, which
 * must be read before the library is unloaded. The fixture supplies a small software frame and
 * undoes the load afterwards. The RendererPath tests need no library, as they check only how names
 * map to paths and labels.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/2d/display_list.h"
#include "engine/plugin/renderer_plugin.h"
#include "platform/system.h"
#include "tests/plugins/plugin_frame.h"
#include "wincore/display/frame_buffer.h"

namespace {

// The symbol is looked up in whichever module is bound at the moment of the call. If it isn't
// found, the placeholder text matches no expected log, so the comparison fails instead of calling
// a null pointer.
std::string log() {
    auto fn = reinterpret_cast<const char* (*)()>(findLibrarySymbol(gApiModule, "recordingLog"));
    return fn ? fn() : std::string("<no library>");
}
// Does nothing when the symbol isn't found, so the table test can call it after refused loads too.
void clearLog() {
    auto fn = reinterpret_cast<void (*)()>(findLibrarySymbol(gApiModule, "recordingClear"));
    if (fn) fn();
}

// Loads with the setting on and a small software frame; everything it changes is put back.
class Loader : public ::testing::Test {
  protected:
    // Runs after a failed ASSERT as well. Card and fog colour are stored even while no library or
    // mode takes them, so unloading alone isn't relied on to reset them.
    void TearDown() override {
        killRendererDLL();
        gApiCard = 0;
        gApiFogColor[0] = gApiFogColor[1] = gApiFogColor[2] = 0;
    }
    static int load(const char* name) { return CPluginFrame::load(name); }

    // Must be declared before pixels_, which is bound to a member of it.
    CPluginFrame frame_{8, 4};
    std::vector<uint8_t>& pixels_ = frame_.pixels_;
};

TEST_F(Loader, InformationBlockAndExportsDecideTheLoad) {
    struct Case {
        const char* name;
        int loaded;     // the load's result
        // Differs from loaded in one row: rec_initfail.dll fails to load yet stays bound.
        int stillBound; // gApiLoaded afterwards
    };
    const Case cases[] = {
        {"rec_good.dll", 1, 1},     {"REC_V01FF.DLL", 0, 0}, // the name is a file name: case counts
        {"rec_v01ff.dll", 1, 1},    {"rec_v0200.dll", 0, 0},   {"rec_v00ff.dll", 0, 0},
        {"rec_kindany.dll", 1, 1},  {"rec_kind2.dll", 0, 0},   {"rec_count15.dll", 0, 0},
        {"rec_reserved.dll", 0, 0}, {"rec_nodc.dll", 0, 0},    {"rec_nopolylist.dll", 1, 1},
        {"rec_initfail.dll", 0, 1}, {"rec_missing.dll", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.name), c.loaded);
        // A failed load also switches the setting off, so it ends up equal to the load's result.
        EXPECT_EQ(useDirect3D, c.loaded);
        EXPECT_EQ(isRendererLoaded(), c.stillBound);
        EXPECT_EQ(gApiModule != nullptr, c.stillBound != 0);
        if (c.stillBound) {
            // A good library logs all three calls; rec_initfail.dll stops after APIDLLinit, so no
            // card is selected.
            const std::string expected =
                std::string("APIDLLInformation;APIDLLinit;") + (c.loaded ? "APIDLLselectCard(0);" : "");
            EXPECT_EQ(log(), expected);
        } else {
            // Views the table as a plain array of pointers, to show that a refused load leaves no
            // entry behind.
            for (int i = 0; i < kApiEntryCount; ++i)
                EXPECT_EQ(reinterpret_cast<void**>(&gApiTable)[i], nullptr);
        }
        // Clearing goes through the bound module, so it comes before the unload. The unload
        // returns 1 even for rows where nothing was bound.
        clearLog();
        EXPECT_EQ(killRendererDLL(), 1);
        EXPECT_EQ(isRendererLoaded(), 0);
    }
}

TEST_F(Loader, OptionalEntriesMayBeMissingRequiredMayNot) {
    ASSERT_EQ(load("rec_nopolylist.dll"), 1);
    // A missing optional entry stays null in the table while the load succeeds, so callers have to
    // test it before use.
    EXPECT_EQ(gApiTable.APIDLLdrawPolyList, nullptr);
    EXPECT_NE(gApiTable.APIDLLdrawPolyList2, nullptr);
    EXPECT_NE(gApiTable.APIDLLGetDisplayContext, nullptr);
    killRendererDLL();
    ASSERT_EQ(load("rec_nodc.dll"), 0);
    EXPECT_EQ(gApiBindFailed, 1);
}

TEST_F(Loader, SettingOffLoadsNothingButRemembersTheWindow) {
    std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "rec_good.dll");
    useDirect3D = 0;
    // Only the pointer's value is compared below, so any distinct address will do for the window.
    // The later load passes null and must keep this one.
    EXPECT_EQ(loadRendererDLL(reinterpret_cast<platform::Window*>(&pixels_)), 0);
    EXPECT_EQ(gApiModule, nullptr);
    useDirect3D = 1;
    ASSERT_EQ(loadRendererDLL(nullptr), 1);
    EXPECT_EQ(gApiHost.context, static_cast<void*>(&pixels_));
    EXPECT_EQ(gApiHost.version, kRendererApiVersion);
}

TEST_F(Loader, InitBlockPointsAtLiveEngineState) {
    ASSERT_EQ(load("rec_good.dll"), 1);
    const uintptr_t* w = gApiInitBlock.words;
    // The address is compared, not the value, so the library sees later changes to the variable.
    // Other words hold plain numbers, such as the vertex sizes below.
    EXPECT_EQ(w[kInitClearDepth], reinterpret_cast<uintptr_t>(&gClearDepth));
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(w[kInitConstantOne]), 1);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(w[kInitConstant64]), 64);
    const uintptr_t sizes[7] = {48, 44, 12, 32, 40, 36, 44};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(w[kInitVertexSize + i], sizes[i]);
    for (int i = 0; i < kInitWordCount; ++i)
        EXPECT_NE(w[i], 0u) << i;
}

TEST_F(Loader, SoftwareModeWrappersAreInert) {
    ASSERT_EQ(load("rec_good.dll"), 1);
    clearLog();
    SRenderVertex v[3] = {};
    EXPECT_EQ(apiClear(), 0);
    EXPECT_EQ(apiDrawPolygon(3, v, 0), 0);
    EXPECT_EQ(apiClearZBox(0, 1, 0, 1), 0);
    EXPECT_EQ(apiToggle(0), 0);
    EXPECT_EQ(apiLockFrame(), 0);
    EXPECT_EQ(apiUnlockFrame(1), 0);
    EXPECT_EQ(apiSetFogColor(1, 2, 3), 0);
    EXPECT_EQ(gApiFogColor[2], 3); // remembered for the next mode
    EXPECT_EQ(apiSelectCard(2), 1);
    EXPECT_EQ(gApiCard, 2);
    // This single entry shows that none of the seven calls made before the card selection reached
    // the library: without a video mode they return 0 and stop in the wrapper.
    EXPECT_EQ(log(), "APIDLLselectCard(2);");
    killRendererDLL();
    EXPECT_EQ(apiSelectCard(5), 0);
    EXPECT_EQ(gApiCard, 5); // stored even with nothing loaded
}

TEST_F(Loader, VideoModeLocksTheFrameAndPresentsWithoutCopyingWhatWasDrawnInIt) {
    ASSERT_EQ(load("rec_good.dll"), 1);
    apiSetFogColor(9, 8, 7);
    clearLog();
    uint8_t* softwareRow0 = FrameBuffer.rows[0];
    ASSERT_EQ(apiSetVideoMode(8, 4, 8), 1); // 8 bits per pixel asks for 16
    EXPECT_EQ(gAccelerated, 1);
    EXPECT_EQ(gApiBitsPerPixel, 16);
    EXPECT_EQ(gApiFrameDrawn, 1);
    // The fog colour set before the mode is passed on here. The closing lock and unlock pair lends
    // the frame once, which leaves gApiFrameDrawn at 1.
    EXPECT_EQ(log(), "APIDLLsetVideoMode2(8,4,16);APIDLLsetColorTable16;APIDLLsetFogColor;APIDLLlockFrame;"
                     "APIDLLunlockFrame;");
    EXPECT_EQ(apiRestoreVideoMode(), 1);
    ASSERT_EQ(apiSetVideoMode(8, 4, 32), 1);
    clearLog();
    // The first present keeps the lent frame as drawn.
    EXPECT_EQ(apiToggle(0), 1);
    // Presenting clears the flag, so the next present treats the software frame as the newer one
    // and copies it.
    EXPECT_EQ(gApiFrameDrawn, 0);
    EXPECT_EQ(log(), "APIDLLtoggle;");
    clearLog();
    // A frame drawn in software is copied into the plug-in's frame first.
    std::memset(pixels_.data(), 0x5A, pixels_.size());
    EXPECT_EQ(apiToggle(0), 1);
    EXPECT_EQ(log(), "APIDLLlockFrame;APIDLLunlockFrame;APIDLLtoggle;");
    auto frame = reinterpret_cast<const uint8_t* (*)()>(findLibrarySymbol(gApiModule, "recordingFrame"))();
    EXPECT_EQ(frame[0], 0x5A);
    EXPECT_EQ(frame[8 * 2 * 4 - 1], 0x5A); // the whole of every row at 32 bits
    EXPECT_EQ(FrameBuffer.rows[0], softwareRow0);
    // While lent, the software draws at the plug-in's depth and the flag is clear.
    FrameBuffer.bitsPerPixel = 16;
    // The depth was set to 16 just before, so both the switch to 32 and the return to 16 can be
    // seen.
    ASSERT_EQ(apiLockFrame(), 1);
    EXPECT_EQ(gAccelerated, 0);
    EXPECT_EQ(FrameBuffer.bitsPerPixel, 32);
    EXPECT_NE(FrameBuffer.rows[0], softwareRow0);
    EXPECT_EQ(apiUnlockFrame(1), 1);
    EXPECT_EQ(gAccelerated, 1);
    // Handing back with 1 leaves the frame counted as not drawn.
    EXPECT_EQ(gApiFrameDrawn, 0);
    EXPECT_EQ(FrameBuffer.bitsPerPixel, 16);
    EXPECT_EQ(apiRestoreVideoMode(), 1);
    EXPECT_EQ(gAccelerated, 0);
}

TEST_F(Loader, FaceListWithoutTheEntryGoesOnePolygonAtATime) {
    ASSERT_EQ(load("rec_nopolylist.dll"), 1);
    ASSERT_EQ(apiSetVideoMode(8, 4, 32), 1);
    clearLog();
    // The vertices follow the record in memory, so one aligned, zeroed buffer holds the header and
    // four of them.
    alignas(SFaceRecord) uint8_t storage[sizeof(SFaceRecord) + 4 * sizeof(SFaceVertex)] = {};
    auto* face = reinterpret_cast<SFaceRecord*>(storage);
    face->count = 4;
    // Each entry is a vertex index, then u and v: c = 3 gives {4, 400, 800}, so vertices[4]
    // receives 400 and 800. Index 0 is never named and must stay untouched.
    for (int c = 0; c < 4; ++c)
        face->vertices()[c] = {c + 1, 100 * (c + 1), 200 * (c + 1)};
    const SFaceRecord* faces[1] = {face};
    SRenderVertex vertices[6] = {};
    EXPECT_EQ(apiDrawPolyList(vertices, faces, 1, 0), 1);
    // One face gives one polygon call; its count of 4 comes from the face record.
    EXPECT_EQ(log(), "APIDLLdrawPolygon2;");
    EXPECT_EQ(reinterpret_cast<int (*)()>(findLibrarySymbol(gApiModule, "recordingLastCount"))(), 4);
    EXPECT_EQ(vertices[4].u, 400);
    EXPECT_EQ(vertices[4].v, 800);
    EXPECT_EQ(vertices[0].u, 0);
}

TEST_F(Loader, RefusedInitLeavesTheLibraryBoundButUncalled) {
    EXPECT_EQ(load("rec_initfail.dll"), 0);
    EXPECT_EQ(useDirect3D, 0);
    // Bound doesn't mean usable: after a refused init the mode and card wrappers return 0 without
    // calling the library.
    EXPECT_EQ(isRendererLoaded(), 1);
    clearLog();
    EXPECT_EQ(apiSetVideoMode(8, 4, 16), 0);
    EXPECT_EQ(gAccelerated, 0);
    EXPECT_EQ(apiSelectCard(1), 0);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(killRendererDLL(), 1);
    EXPECT_EQ(isRendererLoaded(), 0);
}

TEST_F(Loader, SetRendererDLLSwitchesLibraryAndRefusesOverlongNames) {
    useDirect3D = 1;
    EXPECT_EQ(setRendererDLL("rec_good.dll", 3), 1);
    EXPECT_EQ(gApiCard, 3);
    EXPECT_STREQ(rendererDLLPath, "rec_good.dll");
    const std::string tooLong(251, 'a');
    // The length is checked before anything changes, so card, path and bound library all stay as
    // they were.
    EXPECT_EQ(setRendererDLL(tooLong.c_str(), 7), 0);
    EXPECT_EQ(gApiCard, 3);
    EXPECT_STREQ(rendererDLLPath, "rec_good.dll");
    EXPECT_EQ(isRendererLoaded(), 1);
    int card = 0;
    EXPECT_STREQ(getRendererDLL(&card), "rec_good.dll");
    EXPECT_EQ(card, 3);
}

TEST(RendererPath, OnlyBareNamesInTheProgramDirectory) {
    const std::string dir = platform::programDirectory();
    // The ending is replaced whatever its case, while the case of the rest is kept.
    EXPECT_EQ(rendererLibraryPath("zand3d.dll"), dir + "zand3d.so");
    EXPECT_EQ(rendererLibraryPath("ZANDX7.DLL"), dir + "ZANDX7.so");
    EXPECT_EQ(rendererLibraryPath("mine.so"), dir + "mine.so");
    // 246 characters plus ".dll" make 250, the longest name accepted here; 251 is refused below.
    const std::string limit(246, 'a');
    EXPECT_EQ(rendererLibraryPath((limit + ".dll").c_str()), dir + limit + ".so");
    for (const char* refused : {"..\\zand3d.dll", "../zand3d.dll", "/tmp/x.dll", "sub\\x.dll", "sub/x.dll",
                                "C:\\x.dll", "C:x.dll", "", ".", "..", "a..b.dll"})
        EXPECT_EQ(rendererLibraryPath(refused), "") << refused;
    EXPECT_EQ(rendererLibraryPath(std::string(251, 'a').c_str()), "");
}

// Known names match in any case, an empty one gives None and an unknown one gives Custom.
TEST(RendererPath, GraphicOptionsLineNamesTheLibrary) {
    EXPECT_STREQ(rendererApiLine(""), "3D API : None");
    EXPECT_STREQ(rendererApiLine("ZAND3D.dll"), "3D API : DirectX 5");
    EXPECT_STREQ(rendererApiLine("zandx6.dll"), "3D API : DirectX 6");
    EXPECT_STREQ(rendererApiLine("zandx7.DLL"), "3D API : DirectX 7");
    EXPECT_STREQ(rendererApiLine("zan3dfx.dll"), "3D API : Voodoo Blit Emulation");
    EXPECT_STREQ(rendererApiLine("rec_good.dll"), "3D API : Custom");
}

// Libraries planted where a refused name could point, and one on the search path, would each write the
// marker from their constructors; none of them is ever opened.
TEST_F(Loader, PlantedLibrariesOutsideTheProgramDirectoryAreNeverOpened) {
    namespace fs = std::filesystem;
    const fs::path dir = platform::programDirectory();
    const fs::path work = fs::temp_directory_path() / ("morvale_plant_" + std::to_string(getpid()));
    fs::create_directories(work / "sub");
    const fs::path marker = work / "marker";
    // A copy of a library that loads properly, so a refusal can't be put down to a broken file.
    const fs::path source = dir / "rec_good.so";
    fs::copy_file(source, work / "x.so", fs::copy_options::overwrite_existing);
    fs::copy_file(source, work / "sub" / "x.so", fs::copy_options::overwrite_existing);
    fs::copy_file(source, work / "planted_only.so", fs::copy_options::overwrite_existing);
    const char* savedLd = std::getenv("LD_LIBRARY_PATH");
    // Copied because setenv may invalidate the pointer from getenv; afterwards savedLd serves only
    // as a null test.
    const std::string keptLd = savedLd ? savedLd : "";
    setenv("MORVALE_PLUGIN_MARKER", marker.c_str(), 1);
    setenv("LD_LIBRARY_PATH", work.c_str(), 1);
    const std::string absolute = (work / "x.dll").string();
    const std::string relative = "..\\" + work.filename().string() + "\\x.dll";
    // The last name is a plain file name and passes the path rules; it fails because no such
    // library is in the program directory.
    for (const std::string& name :
         {absolute, relative, std::string("sub\\x.dll"), std::string("C:\\x.dll"), std::string(""),
          std::string(251, 'x'), std::string("planted_only.dll")}) {
        SCOPED_TRACE(name);
        // Each failed load clears the setting, and with it off the next name would return 0
        // without being tried.
        useDirect3D = 1;
        std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "%s", name.c_str());
        EXPECT_EQ(loadRendererDLL(nullptr), 0);
        EXPECT_EQ(useDirect3D, 0);
        EXPECT_FALSE(fs::exists(marker));
    }
    unsetenv("MORVALE_PLUGIN_MARKER");
    // An unset variable differs from an empty one, so each case is restored in its own way.
    if (savedLd)
        setenv("LD_LIBRARY_PATH", keptLd.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
    fs::remove_all(work);
}

} // namespace
