/*
 * Tests how set files are parsed and loaded, working throughout on the global gSet and the water,
 * train ground and grid globals it fills. richSet describes a set, writeSetFile turns it into text
 * for a chosen version, and the checks compare the globals with what that version can carry. Tests
 * on SetFile parse the text straight from memory, while those on SetLoad write a scratch tree and
 * go through gSet->load, which also brings in the geometry, set model and thumbnails. These
 * globals outlive a test, so TearDown resets what parsing changes, and a test that loads a grid
 * has to clear gWorldGrid itself.
 */
#include "core/base/console.h"
#include "core/ground/ground.h"
#include "core/model/keyframed_model.h"
#include "core/model/set_keyframed_model.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/loading_indicator.h"
#include "core/set/set.h"
#include "core/set/train_ground.h"
#include "core/set/water.h"
#include "engine/pod/pod.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/events.h"
#include "support/stream/stream.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/ground_writer.h"
#include "tests/fixtures/image_writers.h"
#include "tests/fixtures/kfm_writer.h"
#include "tests/fixtures/pod_writer.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/set_writer.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/input.h"
#include "wincore/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

namespace {

// A set with one light of each kind, two cameras, a room, a director box, PVS lists and an obsolete block.
SSetFile richSet(int version) {
    // Most values here differ on purpose from what the reader falls back to, so a field skipped by
    // an old version can be told from one that was read. The wave amplitude is 0.75 here against a
    // fallback of 0.25, and skyOn is 0 against 1. A value changed to match its fallback would
    // still pass but prove nothing.
    SSetFile set;
    set.version = version;
    set.geometry = "castle1.geo";
    set.defaultAmbient = 0.125f;
    set.sunDirection = {0.5f, -0.75f, 0.25f};
    set.sunIntensity = 0.6f;
    set.fog = {10, 20, 30, {1.5f, 0, -2}, {100, 400}, 28.5f};
    set.waterLevel = -3.5f;
    set.waterTileSize = 32;
    set.waveAmplitude = 0.75f;
    set.waterFramePeriod = 4096;
    set.waterScrollU = 0.25f;
    set.waterScrollV = -0.5f;
    set.setModelOn = 1;
    set.setModelName = "windmill";
    set.wavesOn = 1;
    set.skyOn = 0;
    set.skyParam = 9000;
    set.skyName = "DAYSKY.RAW";
    set.weatherMode = 2;
    set.compassOffset = 1.25f;
    SSetFileLight spot;
    // The spaces are deliberate: the name has to come back as one whole line, not be cut at the
    // first word.
    spot.name = "moon light one";
    spot.position = {1, 2, 3};
    spot.angles = {0.1f, 0.2f, 0.3f};
    spot.fieldOfView = 40;
    spot.depthScale = 2;
    spot.spread = 0.5f;
    spot.type = 0;
    spot.color[0] = 0.25f;
    spot.extra = 9;
    spot.radius = 4;
    spot.mapWidth = 128;
    spot.mapHeight = 64;
    spot.filterKind = 3;
    spot.filters = {{0.5f, 2, "fire1"}, {0.25f, 1, "fire2"}};
    spot.firstFilter = 1;
    spot.animated = 1;
    spot.speedU = 65536;
    spot.speedV = -32768;
    spot.offsetU = 5;
    spot.offsetV = 6;
    spot.blinkOnTime = 0.25f;
    spot.blinkPeriod = 1;
    // The light is seen from camera 1 within the box 10, 20, 30, 40. Camera 0 is left out, so the
    // tests can also check that its entry stays 0.
    spot.visibleFrom = {{1, {10, 20, 30, 40}}};
    SSetFileLight omni;
    omni.name = "lamp";
    set.lights = {spot, omni};
    SSetFileCamera first;
    first.name = "hall01";
    first.position = {5, 6, 7};
    first.angles = {0.5f, 1.5f, -0.5f};
    first.fieldOfView = 35;
    first.pvs = {0, 3, 5};
    SSetFileCamera second;
    // This camera leaves its position and angles alone and has its own fog, view box and reverb.
    // For versions without those fields it shows the fallback to the set's environment.
    second.name = "hall02";
    second.useSetEnvironment = 0;
    second.fog = {1, 2, 3, {0, 0, 0}, {5, 6}, 20.0f};
    second.viewBoxMin = {-10, -20, 1};
    second.viewBoxMax = {10, 20, 50};
    second.reverbPreset = 7;
    second.pvs = {1};
    set.cameras = {first, second};
    set.defaultRoomType = 4;
    set.rooms = {{{1, 2, 3}, {4, 5, 6}, {0, 0.5f, 0}, 9}};
    set.defaultGroundType = 5;
    set.reverbPreset = 12;
    set.obsolete = {{"thing", {"a", "b c"}}, {"other", {}}};
    set.directorBoxes = {{{7, 8, 9}, {1, 1, 2}, {0, 0, 0}, 0}};
    return set;
}

// The reader writes into globals, so this fixture puts them back between tests; a new test that
// touches another global has to restore that one itself.
class SetFile : public ::testing::Test {
  protected:
    // The console is emptied because tests search its text for complaints, and a message left by
    // an earlier test would be found too.
    void SetUp() override {
        gConsole->clear();
        savedGroundType = gSet->defaultGroundType;
    }
    void TearDown() override {
        clearTrainGround();
        gSetKeyFramedModel.free();
        gWater = CWater();
        gWaterShared = SWaterShared();
        gSet->defaultGroundType = savedGroundType;
        gSet->cameraCount = gSet->lightCount = 0;
        // load compares the new set's geometry name with this one and keeps the grid when they
        // match. A name left behind could make a later test skip its geometry.
        gSet->geometryName[0] = 0;
    }
    // Receives the geometry name from the reader: 31 characters and the terminating zero, the
    // limit LongNamesAreCutAtTheirFields checks.
    char geometry[32] = {};
    // Parses text without touching the disk or the steps of load. The name serves the messages,
    // which is why some tests pass their own and look for it in the error text.
    void read(const std::string& text, const char* name = "test.set") {
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        gSet->readSetFile(&in, name, geometry);
    }
    int savedGroundType = 2;
};

// Writes and reads the same set once for each version from 0 to 31. Writer and reader must agree
// on which lines a version has; if they differ, every later line is read into the wrong field, so
// even fields common to all versions are worth checking each time.
TEST_F(SetFile, EveryVersionReadsBackWhatItsGatesCarry) {
    for (int v = 0; v <= 31; ++v) {
        SCOPED_TRACE("version " + std::to_string(v));
        const SSetFile set = richSet(v);
        read(writeSetFile(set));
        CVantorSet& s = *gSet;
        // The sun line asks the gate itself, while the checks below spell out their version
        // numbers and so also pin down where those gates lie.
        auto open = [&](SetGate gate) { return setGateOpen(gate, v); };
        EXPECT_EQ(s.version, v);
        EXPECT_STREQ(geometry, "castle1.geo");
        EXPECT_FLOAT_EQ(s.defaultAmbient, 0.125f);
        if (open(SetGate::SunLine)) {
            EXPECT_EQ(s.sunDirection, (CVector{0.5f, -0.75f, 0.25f}));
            EXPECT_FLOAT_EQ(s.sunIntensity, 0.6f);
        } else {
            // Without a sun line the direction falls back to a diagonal: -0.57735 is minus one
            // over the square root of 3, the component of a unit vector whose three parts are
            // equal in size. The intensity of 0 goes with it.
            EXPECT_NEAR(s.sunDirection.x, -0.57735f, 1e-5f);
            EXPECT_NEAR(s.sunDirection.z, -0.57735f, 1e-5f);
            EXPECT_EQ(s.sunIntensity, 0.0f);
        }
        EXPECT_EQ(s.fog.fogR, 10);
        EXPECT_EQ(s.fog.fogB, 30);
        EXPECT_FLOAT_EQ(s.fog.fogVel[0], 1.5f);
        EXPECT_FLOAT_EQ(s.fog.fogScalars[1], 400);
        EXPECT_FLOAT_EQ(s.fog.temperature, v >= 26 ? 28.5f : 50.0f);
        EXPECT_FLOAT_EQ(gWater.level, -3.5f);
        EXPECT_FLOAT_EQ(gWater.tileSize, 32);
        EXPECT_FLOAT_EQ(gWaterShared.waveAmplitude, v >= 31 ? 0.75f : 0.25f);
        EXPECT_EQ(gWaterShared.waterFramePeriod, v >= 31 ? 4096 : 8192);
        EXPECT_EQ(s.setModelOn, 1);
        EXPECT_STREQ(s.setModelName, "windmill");
        EXPECT_EQ(gWater.wavesOn, v >= 5 ? 1 : 0);
        EXPECT_EQ(s.skyOn, v >= 6 ? 0 : 1);
        EXPECT_EQ(s.skyParam, v >= 12 ? 9000 : 16384);
        EXPECT_STREQ(s.skyName, v >= 12 ? "DAYSKY.RAW" : "NITESKY.RAW");
        EXPECT_EQ(s.weatherMode, v >= 25 ? 2 : 0);
        EXPECT_FLOAT_EQ(s.compassOffset, v >= 29 ? 1.25f : 0.0f);
        EXPECT_EQ(s.trainGroundOn, 0);

        ASSERT_EQ(s.lightCount, 2);
        const C3DSLight& spot = s.lights[0];
        EXPECT_STREQ(spot.name, "moon light one");
        EXPECT_EQ(spot.position, (CVector{1, 2, 3}));
        EXPECT_EQ(spot.angles, (CVector{0.1f, 0.2f, 0.3f}));
        EXPECT_FLOAT_EQ(spot.fieldOfView, 40);
        EXPECT_FLOAT_EQ(spot.depthScale, v >= 21 ? 2.0f : 1.0f);
        EXPECT_FLOAT_EQ(spot.spread, v >= 22 ? 0.5f : 1.0f);
        EXPECT_EQ(spot.type, 0);
        EXPECT_FLOAT_EQ(spot.color[0], 0.25f);
        EXPECT_FLOAT_EQ(spot.colorExtra, 9);
        EXPECT_FLOAT_EQ(spot.radius, 4);
        // The square and the inverse are not in the file but derived from the radius on reading: a
        // radius of 4 gives 16 and 0.25.
        EXPECT_FLOAT_EQ(spot.radiusSquared, 16);
        EXPECT_FLOAT_EQ(spot.inverseRadius, 0.25f);
        EXPECT_EQ(spot.shadowMapWidth, 128);
        EXPECT_EQ(spot.shadowMapHeight, 64);
        EXPECT_EQ(spot.filterKind, v >= 9 ? 3 : 1);
        ASSERT_EQ(spot.filterCount, 2);
        EXPECT_STREQ(spot.filterNames[1], "fire2");
        EXPECT_FLOAT_EQ(spot.filterTimes[0], 0.5f);
        // Version 16 is the first to carry a shift for each filter. Older files still give the
        // filter's time and name, so only the shift falls back to 0.
        EXPECT_EQ(spot.filterShifts[0], v >= 16 ? 2 : 0);
        EXPECT_EQ(spot.currentFilter, 1);
        EXPECT_EQ(spot.filterAnimated, v >= 19 ? 1 : 0);
        EXPECT_EQ(spot.scrollSpeedV, v >= 19 ? -32768 : 0);
        EXPECT_EQ(spot.scrollOffsetV, v >= 19 ? 6 : 0);
        EXPECT_FLOAT_EQ(spot.blinkOnTime, 0.25f);
        EXPECT_EQ(spot.visibleFrom[1], 1);
        EXPECT_EQ(spot.visibleFrom[0], 0);
        // From version 2 on the box comes from the file, so its last number is 40; versions 0 and
        // 1 only say which cameras see the light.
        if (v >= 2) {
            EXPECT_EQ(spot.screenBox[1][3], 40);
        } else {
            EXPECT_EQ(spot.screenBox[1][1], 318); // the old table's fixed box
            EXPECT_EQ(spot.screenBox[1][3], 238);
        }
        EXPECT_STREQ(s.lights[1].name, "lamp");
        EXPECT_EQ(s.lights[1].type, 1);

        ASSERT_EQ(s.cameraCount, 2);
        const C3DSCamera& first = s.cameras[0];
        EXPECT_STREQ(first.name, "hall01");
        EXPECT_EQ(first.position, (CVector{5, 6, 7}));
        EXPECT_EQ(first.angles, (CVector{0.5f, 1.5f, -0.5f}));
        EXPECT_FLOAT_EQ(first.fieldOfView, 35);
        EXPECT_EQ(first.viewMatrix[4], 1.0f);
        EXPECT_EQ(first.useSetEnvironment, 1);
        EXPECT_EQ(first.fog.fogG, 20);
        const C3DSCamera& second = s.cameras[1];
        // Before version 18 a camera cannot have its own environment, so the second one takes the
        // set's fog and its green reads 20 instead of 2.
        EXPECT_EQ(second.useSetEnvironment, v >= 18 ? 0 : 1);
        EXPECT_EQ(second.fog.fogG, v >= 18 ? 2 : 20);
        EXPECT_EQ(second.viewBoxMax, v >= 23 ? CVector(10, 20, 50) : CVector(300, 300, 300));
        EXPECT_EQ(second.viewBoxMin, v >= 23 ? CVector(-10, -20, 1) : CVector(-300, -300, 0));
        EXPECT_EQ(second.reverbPreset, v >= 23 ? 7 : 0);
        EXPECT_EQ(first.panning, 0);
        // The lists have different lengths, 3 and 1, so a count carried over from one camera to
        // the next would show.
        if (v >= 20) {
            ASSERT_EQ(first.pvsCount, 3);
            EXPECT_EQ(first.pvsList[2], 5);
            ASSERT_EQ(second.pvsCount, 1);
        } else {
            EXPECT_EQ(first.pvsCount, 0);
        }

        if (v >= 1) {
            EXPECT_EQ(s.defaultRoomType, 4);
            ASSERT_EQ(s.roomCount, 1);
            EXPECT_EQ(s.rooms[0].centre, (CVector{1, 2, 3}));
            EXPECT_EQ(s.rooms[0].halfExtents, (CVector{4, 5, 6}));
            EXPECT_EQ(s.rooms[0].value, 9);
            // Angles written x, z, y: the y angle 0.5 turns the room about the vertical axis.
            CMatrix expected;
            expected.fromEulerAngles({0, 0.5f, 0});
            EXPECT_FLOAT_EQ(s.rooms[0].orientation.m[2], expected.m[2]);
        } else {
            EXPECT_EQ(s.roomCount, 0);
            EXPECT_EQ(s.defaultRoomType, 0); // "castle" sets no room type
        }
        EXPECT_EQ(s.defaultGroundType, v >= 3 ? 5 : 2);
        EXPECT_EQ(s.reverbPreset, v >= 24 ? 12 : 0);
        EXPECT_EQ(s.directorBoxCount, v >= 5 ? 1 : 0);
        if (v >= 5) EXPECT_EQ(s.directorBoxes[0].halfExtents, (CVector{1, 1, 2}));
        // The console is emptied in SetUp and not for each version, so one complaint can make the
        // later versions fail here as well. Look at the first version reported.
        EXPECT_FALSE(consoleShows("unexpected")) << "version " << v;
        EXPECT_FALSE(consoleShows("ends early")) << "version " << v;
    }
}

// Fields an old version lacks are chosen by how the geometry name starts, whatever its case. For
// ndun.geo in version 2 the room type 4 comes from the file, while ground type 8 and the waves
// come from the name; in version 4 the ground type 5 is read as well, and only the waves still
// come from the name.
TEST_F(SetFile, GeometryPrefixesGiveTheOldVersionsTheirDefaults) {
    struct SCase {
        const char* geometry;
        int version;
        int roomType, groundType, wavesOn;
    } cases[] = {
        {"NDUN01.GEO", 0, 3, 8, 1}, {"mauso.geo", 0, 2, 8, 0},   {"H109x.geo", 0, 0, 3, 0},
        {"smill.geo", 0, 3, 2, 0},  {"Pier59a.geo", 0, 0, 7, 0}, {"castle.geo", 0, 0, 2, 0},
        {"other.geo", 0, 0, 2, 0},  {"ndun.geo", 2, 4, 8, 1},    {"ndun.geo", 4, 4, 5, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.geometry) + " v" + std::to_string(c.version));
        SSetFile set = richSet(c.version);
        set.geometry = c.geometry;
        read(writeSetFile(set));
        EXPECT_EQ(gSet->defaultRoomType, c.roomType);
        EXPECT_EQ(gSet->defaultGroundType, c.groundType);
        EXPECT_EQ(gWater.wavesOn, c.wavesOn);
    }
}

// The whole name before the extension must be "train" in any case: "TRAIN" without an extension
// counts, "trainyard.geo" does not, and neither does "Train.x.y", although its part before the
// first dot matches. The order of cases matters too, since the off cases follow on cases and so
// prove that loaded terrain is released, and the last one loads it again.
TEST_F(SetFile, TrainGroundFollowsTheGeometrysNamePart) {
    struct SCase {
        const char* geometry;
        int on;
    } cases[] = {{"train.geo", 1}, {"TRAIN", 1}, {"Train.x.y", 0}, {"trainyard.geo", 0}, {"train.GEO", 1}};
    CTempTree tree;
    SGroundFiles ground;
    ground.heights[5] = 2; // a cell of height 2 x 128 once the terrain is loaded
    ASSERT_TRUE(writeGroundFiles(tree.root() + "/data", "junk", ground));
    for (const SCase& c : cases) {
        SSetFile set = richSet(31);
        set.geometry = c.geometry;
        // A value other than 0, so that the check below can tell a restarted scroll from one that
        // was never touched.
        gTrainGround.scrollOffset = 77;
        read(writeSetFile(set));
        EXPECT_EQ(gSet->trainGroundOn, c.on) << c.geometry;
        EXPECT_EQ(gTrainGround.trainGroundActive, c.on) << c.geometry;
        if (c.on) {
            ASSERT_NE(gGround.cells, nullptr) << c.geometry;
            EXPECT_EQ(gGround.cells[5].height, 256) << c.geometry;
            EXPECT_EQ(gTrainGround.scrollOffset, 0) << c.geometry; // the scroll starts again
        } else {
            EXPECT_EQ(gGround.cells, nullptr) << c.geometry; // the terrain is released
        }
    }
}

TEST_F(SetFile, Version12HasItsSkyLineRightAfterTheFlag) {
    SSetFile set = richSet(12);
    const std::string text = writeSetFile(set);
    // The exact text is checked first, because writer and reader could share a wrong line order
    // and still agree with each other.
    EXPECT_NE(text.find("// sky\n0\n9000,DAYSKY.RAW\n"), std::string::npos);
    read(text);
    EXPECT_EQ(gSet->skyParam, 9000);
}

TEST_F(SetFile, PanningIsReadOnlyInVersion27AndRefused) {
    SSetFile set = richSet(27);
    read(writeSetFile(set));
    EXPECT_EQ(gSet->cameraCount, 2);
    set.cameras[1].panning = 1;
    {
        // While this object lives a fatal error arrives as an exception. The inner block ends it
        // before the version 28 file is read, which must succeed without it.
        ScopedFatalThrow fatal;
        try {
            read(writeSetFile(set));
            ADD_FAILURE() << "no fatal error";
        } catch (const FatalErrorException& e) {
            EXPECT_STREQ(e.what(), "Panning cameras not supported, bucko!");
        }
    }
    set.version = 28;
    // The description still has panning set to 1, but version 28 does not write it. The reverb
    // preset of 7 shows that the camera's other lines are still read in step.
    read(writeSetFile(set)); // not in the file at all
    EXPECT_EQ(gSet->cameraCount, 2);
    EXPECT_EQ(gSet->cameras[1].reverbPreset, 7);
}

// Each case damages one number in an otherwise valid file and expects the exact fatal message. The
// values are the first ones outside a range, such as 251 cameras for a table of 250, or -1, which
// a check against the upper limit alone would let through.
TEST_F(SetFile, CountsBeyondTheirTablesAreFatal) {
    struct SCase {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"cameras", "31\n", "odd.set: 251 cameras (at most 250)"},
        {"lights", "31\n", "odd.set: 201 lights (at most 200)"},
        {"negative lights", "31\n", "odd.set: -1 lights (at most 200)"},
        {"rooms", "31\n", "odd.set: 21 rooms (at most 20)"},
        {"boxes", "31\n", "odd.set: 251 director boxes (at most 250)"},
        {"filters", "31\n", "odd.set: light 'light' has 33 filters (at most 32)"},
        {"camera number", "31\n", "Invalid camera number in visiblilty list!"},
        {"negative camera number", "31\n", "Invalid camera number in visiblilty list!"},
    };
    for (SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SSetFile set = richSet(31);
        // With one light and one camera left, the text has counts of 1 that the replacements below
        // search for.
        set.lights.resize(1);
        set.cameras.resize(1);
        std::string text = writeSetFile(set);
        // A failed ASSERT leaves only this lambda, not the test. The text then stays valid, and
        // the missing fatal error is reported below as a second failure.
        auto replace = [&](const std::string& from, const std::string& to) {
            const size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        };
        const std::string what = c.what;
        if (what == "cameras") replace("// cameras\n1\n", "// cameras\n251\n");
        if (what == "lights") replace("// lights\n1\n", "// lights\n201\n");
        if (what == "negative lights") replace("// lights\n1\n", "// lights\n-1\n");
        // The 4 is the default room type, which comes before the count; only the 1 after it
        // becomes 21.
        if (what == "rooms") replace("// rooms\n4\n1\n", "// rooms\n4\n21\n");
        if (what == "boxes") replace("// director boxes\n1\n", "// director boxes\n251\n");
        if (what == "filters") {
            // The message quotes the light's name, so the light gets a plain one and the text has
            // to be written again before the count is changed.
            set.lights[0].name = "light";
            text = writeSetFile(set);
            replace("// filters\n2\n", "// filters\n33\n");
        }
        // Camera numbers run from 0 to 249, so 250 is the first one past the table. The four
        // numbers after it are the light's box and stay as they were.
        if (what == "camera number") replace("1,10,20,30,40", "250,10,20,30,40");
        if (what == "negative camera number") replace("1,10,20,30,40", "-1,10,20,30,40");
        ScopedFatalThrow fatal;
        try {
            read(text, "odd.set");
            ADD_FAILURE() << "no fatal error";
        } catch (const FatalErrorException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(SetFile, BadLinesKeepTheirDefaultsAndNameTheLine) {
    SSetFile set = richSet(31);
    std::string text = writeSetFile(set);
    // The compass line becomes text; a 300-character comment replaces the weather comment.
    const size_t compass = text.find("// compass\n1.25\n");
    ASSERT_NE(compass, std::string::npos);
    // The 16 characters replaced are the whole comment line and the value line with both line
    // ends, so the number of lines stays the same and the fields after it keep their places.
    text.replace(compass, 16, "// compass\nnorth\n");
    const size_t weather = text.find("// weather\n");
    // The comment line grows to 302 characters. However long it is, it must count as one line, or
    // the weather mode after it would be lost.
    text.replace(weather, 11, "//" + std::string(300, 'w') + "\n");
    read(text, "bad.set");
    EXPECT_EQ(gSet->compassOffset, 0.0f);
    EXPECT_EQ(gSet->weatherMode, 2);
    EXPECT_EQ(gSet->cameraCount, 2);
    EXPECT_STREQ(gSet->cameras[1].name, "hall02");
    int line = 1;
    for (size_t i = 0; i < text.find("north"); ++i)
        line += text[i] == '\n';
    EXPECT_TRUE(consoleShows("bad.set line " + std::to_string(line) + ": unexpected text"));
}

// Each field keeps one character less than its size, for the terminating zero: 40 letters g and
// ".geo" come back as 31 letters, with the extension gone. The rest of a long line must be dropped
// rather than read as the next field, which the second camera's intact name proves.
TEST_F(SetFile, LongNamesAreCutAtTheirFields) {
    SSetFile set = richSet(31);
    set.geometry = std::string(40, 'g') + ".geo";
    set.setModelName = std::string(20, 'm');
    set.skyName = std::string(40, 's');
    set.cameras[0].name = std::string(300, 'c');
    set.lights[0].filters[0].name = std::string(50, 'f');
    read(writeSetFile(set));
    EXPECT_EQ(std::string(geometry), std::string(31, 'g'));
    EXPECT_EQ(std::string(gSet->setModelName), std::string(15, 'm'));
    EXPECT_EQ(std::string(gSet->skyName), std::string(31, 's'));
    EXPECT_EQ(std::string(gSet->cameras[0].name), std::string(255, 'c'));
    EXPECT_EQ(std::string(gSet->lights[0].filterNames[0]), std::string(39, 'f'));
    EXPECT_STREQ(gSet->cameras[1].name, "hall02");
}

// A small tree with the set's geometry: the room of the geometry writer.
class SetLoad : public SetFile {
  protected:
    // The base SetUp has to be called by hand, since this override replaces it and the ground type
    // would otherwise not be saved. The hooks let load find files in the scratch tree.
    void SetUp() override {
        SetFile::SetUp();
        installFileHooks();
        const std::vector<uint8_t> room = geometryBytes(roomWithDoorway().triangles, roomWithDoorwayGrid());
        roomBytes.assign(room.begin(), room.end());
    }
    // Geometry bytes held as a string because the tree writes strings; a std::string keeps zero
    // bytes, so nothing is cut.
    std::string roomBytes;
};

TEST_F(SetLoad, StepsRunInOrderAndTheSameGeometryKeepsTheGrid) {
    CTempTree tree;
    SSetFile set = richSet(31);
    set.geometry = "Room.Geo";
    // Entries 0 and 3 lie within the room's grid, while 100000 and -2 fall off either end. Two
    // entries stay and two are reported as dropped.
    set.cameras[0].pvs = {0, 3, 100000, -2};
    tree.write("models/first.set", writeSetFile(set));
    tree.write("data/room.geo", roomBytes);
    gSet->geometryName[0] = 0;
    // The map is never handed to load; it is reached by the reset of all actor volumes. It must
    // therefore exist before load runs, and its 7 turning to 0 is the sign that the reset took
    // place.
    CPathMap watcher; // a reset forgets its last result
    watcher.lastResult = 7;
    tree.write("models/windmill", fixture::writeKfm(fixture::cubeKfm(1.0, "MILL.RAW")));
    gSet->load("FIRST.SET");
    EXPECT_STREQ(gSetKeyFramedModel.name, "windmill");
    EXPECT_EQ(gSetKeyFramedModel.vertexCount, 8);
    // The thumbnail file holds 12288 bytes for each camera, so 24576 for the two here.
    EXPECT_EQ(tree.read("data/Room.zth").size(), 12288u * static_cast<size_t>(gSet->cameraCount));
    EXPECT_STREQ(gSet->geometryName, "Room.Geo");
    ASSERT_NE(gWorldGrid.cubes, nullptr);
    EXPECT_EQ(watcher.lastResult, 0);
    // Set again so that the second load has to prove its own reset; the 0 left by the first would
    // pass by itself.
    watcher.lastResult = 7;
    EXPECT_EQ(gSet->cameras[0].pvsCount, 2); // the entries outside the grid went
    EXPECT_TRUE(consoleShows("Camera hall01: 2 PVS entries outside the grid dropped"));
    EXPECT_EQ(gSet->cameras[1].ambient, 0.125f);
    EXPECT_EQ(gSet->cameras[1].enabled, 1);
    EXPECT_EQ(gSet->setJustLoaded, 1);

    // The same geometry in another case: the grid stays, the actor volumes are reset.
    CVantorCube* cubes = gWorldGrid.cubes;
    set.geometry = "ROOM.GEO";
    set.setModelOn = 0;
    tree.write("models/second.set", writeSetFile(set));
    // If the second load opened the geometry again it would stop on this text, so getting through
    // shows that the grid was kept because of the name alone.
    tree.write("data/room.geo", "garbage that would be fatal to read");
    gSet->load("second.set");
    EXPECT_EQ(gSetKeyFramedModel.vertexCount, 0); // the last set's model is freed, none is loaded
    EXPECT_EQ(gWorldGrid.cubes, cubes);
    EXPECT_EQ(watcher.lastResult, 0);           // by the volume reset
    EXPECT_FALSE(tree.exists("data/ROOM.zth")); // the cache was read, not written again
    // TearDown empties the geometry name but leaves the grid, so it is released here, while the
    // scratch tree that fed it still exists.
    gWorldGrid.clear();
}

// Unlike the train ground's name, a thumbnail's name is cut at the first dot: "a.b.c" gives
// "a.zth", not "a.b.zth".
TEST_F(SetLoad, ThumbnailNamesLoseEverythingFromTheFirstDot) {
    CTempTree tree;
    tree.write("data/room.geo", roomBytes);
    struct SCase {
        const char* geometry;
        const char* thumbs;
    } cases[] = {{"room.geo", "data/room.zth"}, {"a.b.c", "data/a.zth"}};
    for (const SCase& c : cases) {
        SSetFile set = richSet(31);
        set.geometry = c.geometry;
        set.setModelOn = 0;
        tree.write("models/t.set", writeSetFile(set));
        gSet->geometryName[0] = 0;
        strcpy(gSet->geometryName, "room.geo"); // no geometry load and no warning screen
        // The current name is made equal to the set's, so load takes the geometry as already
        // present. The tree has no file called a.b.c, and without this the load would stop at the
        // warning and wait for a key.
        if (std::string(c.geometry) != "room.geo") strcpy(gSet->geometryName, c.geometry);
        gSet->load("t.set");
        EXPECT_TRUE(tree.exists(c.thumbs)) << c.geometry;
    }
}

TEST_F(SetLoad, AMissingSetIsFatal) {
    CTempTree tree;
    ScopedFatalThrow fatal;
    // The message must repeat the name just as it was passed, including the backslash and the step
    // to the parent folder.
    for (const char* name : {"nope.set", "..\\up.set"}) {
        try {
            gSet->load(name);
            ADD_FAILURE() << "no fatal error";
        } catch (const FatalErrorException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("CVantorSet::Unable to open ") + name);
        }
    }
    // A set model the set file names but the models folder lacks.
    tree.write("data/room.geo", roomBytes);
    SSetFile set = richSet(31);
    set.geometry = "room.geo";
    tree.write("models/mill.set", writeSetFile(set));
    try {
        gSet->load("mill.set");
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "Can't open keyframed model windmill");
    }
    // The geometry may have been loaded before the missing model ended the load, so the grid is
    // released here too.
    gWorldGrid.clear();
}

TEST_F(SetLoad, TheSetInAnArchiveAndItsGeometryLooseInAnotherCase) {
    CTempTree tree;
    SSetFile set = richSet(31);
    set.geometry = "ROOM.GEO";
    set.setModelOn = 0;
    // The archive entry has a backslash and lower case, while load asks for "Packed.Set"; the
    // geometry lies outside the archive in a folder and file of yet another case. Both lookups
    // have to ignore case.
    writePod(tree.root() + "/sets.pod", PodLayout::Pod2, {{"models\\packed.set", writeSetFile(set)}});
    gPod.mountPod("sets.pod");
    tree.write("Data/Room.geo", roomBytes);
    gSet->geometryName[0] = 0;
    gSet->load("Packed.Set");
    // Dismounted before the checks, because a failing ASSERT returns at once and would leave the
    // archive mounted for later tests.
    gPod.dismountByName("sets.pod");
    EXPECT_EQ(gSet->cameraCount, 2);
    ASSERT_NE(gWorldGrid.cubes, nullptr);
    EXPECT_EQ(gWorldGrid.countX, roomWithDoorwayGrid().count[0]);
    gWorldGrid.clear();
}

TEST_F(SetLoad, AMissingGeometryShowsTheWarningAndWaitsForAKey) {
    CTempTree tree;
    CTestDisplay display(tree.root());
    // The clock now moves only when it is stepped, so the outcome does not depend on how long the
    // machine takes.
    platform::setManualClock(true);
    const int savedActive = gAppActive;
    gAppActive = 1;
    SSetFile set = richSet(31);
    set.geometry = "lost.geo";
    set.setModelOn = 0;
    tree.write("models/lost.set", writeSetFile(set));
    // A key typed before the warning is emptied away; the one typed while it waits ends it. The typist
    // waits for the warning's present and one more (the wait has begun by then).
    platform::pushEvent(platform::charEvent('a'));
    // Taken before the thread starts and before load, so that the presents made by the warning are
    // counted from here.
    const int before = platform::presentCount();
    std::atomic<bool> typed{false};
    std::thread typist([&] {
        // With a count of 5 before, the typist waits for 7. It relies on load presenting at least
        // twice: with fewer presents this loop would not end, and neither would the join below.
        while (platform::presentCount() < before + 2)
            std::this_thread::yield();
        platform::pushEvent(platform::charEvent('x'));
        typed = true;
    });
    gSet->geometryName[0] = 0;
    gSet->load("lost.set");
    typist.join();
    EXPECT_TRUE(typed);
    EXPECT_EQ(typedKeyAvailable(), 0); // both keys were taken
    // The frame still shows the warning in the top left corner and nothing else.
    platform::PresentedFrame frame;
    ASSERT_TRUE(platform::readPresentedFrame(frame));
    int inkTop = 0, inkBelow = 0;
    // Ink is any pixel unlike the top left one, which must itself be background. Rows 0 to 11 hold
    // the line of text; rows 12 to 39 have to be empty.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 400; ++x)
            (y < 12 ? inkTop : inkBelow) += frame.pixels[y * frame.width + x] != frame.pixels[0] ? 1 : 0;
    EXPECT_GT(inkTop, 50);
    EXPECT_EQ(inkBelow, 0);
    EXPECT_EQ(gWorldGrid.cubes, nullptr);
    EXPECT_EQ(gSet->cameras[0].pvsCount, 0); // nothing is inside an empty grid
    // Both are settings of the whole program, so they are put back for the tests that run
    // afterwards.
    gAppActive = savedActive;
    platform::setManualClock(false);
}

TEST_F(SetLoad, TheDemoTreesSetLoads) {
    CTempTree tree;
    SProgramTreeOptions options;
    // Loading a set needs neither, so the tree is written without them.
    options.fonts = options.movie = false;
    ASSERT_TRUE(writeProgramTree(tree.root(), options));
    gSet->geometryName[0] = 0;
    gSet->load("demo.set");
    // The counts are taken from the same description the tree was written from, so the test still
    // holds when the demo set gains or loses a camera or light.
    const SSetFile written = demoSet();
    EXPECT_EQ(gSet->cameraCount, int(written.cameras.size()));
    EXPECT_EQ(gSet->lightCount, int(written.lights.size()));
    EXPECT_EQ(gSet->roomCount, int(written.rooms.size()));
    EXPECT_EQ(gSet->directorBoxCount, int(written.directorBoxes.size()));
    // Entries outside the grid are dropped during load, so a count above 0 shows that the demo
    // set's lists fit its geometry.
    EXPECT_GT(gSet->cameras[0].pvsCount, 0);
    ASSERT_NE(gWorldGrid.cubes, nullptr);
    EXPECT_FALSE(consoleShows("unexpected"));
    gWorldGrid.clear();
}

} // namespace
