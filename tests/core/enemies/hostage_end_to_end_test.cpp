// The real program headless on the demo tree with a hostage in the hall: the script warps the hero to
// "rescueCorner", beside him; the hostage is found, is near enough home to go there by himself, walks to
// his goal, the doorway, then onto the bench he sits on (a golden frame); once he is seated the hero is
// warped to the doorway, and a quick save, a load and another save keep him seated there.
#include "core/character/waypoint.h"
#include "core/enemies/hostage.h"
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_blocks.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/friendly_writer.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/keyboard_run.h"
#include "tests/fixtures/mission_writer.h"
#include "tests/fixtures/waypoint_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void addRescue(CMissionFileWriter& mission) {
    addClassRows(mission, &CWayPoint::actorType);
    addClassRows(mission, &CHostage::actorType);
    const struct {
        const char* name;
        float x, z;
    } points[] = {{"rescueCorner", 23, 18}, {"doorway", 20, 18.5f}, {"bench", 20, 20}};
    for (const auto& p : points) {
        SWayPointText w;
        w.name = p.name;
        w.x = p.x;
        w.z = p.z;
        mission.actors.push_back({"CWayPoint", p.name, writeWayPointBlock(w)});
    }
    CHostage jeb;
    jeb.modelInstance.setModelName("hickdad.dfm");
    std::strcpy(jeb.rescueCondition, "true");
    std::strcpy(jeb.rescueEvent, "jebHome");
    std::strcpy(jeb.heroFoundMeEvent, "flagOn(jebFound)");
    std::strcpy(jeb.sitDownEvent, "flagOn(jebSeated)");
    // Three units and more from his goal, off the hero's way to it.
    std::string block = savedBlock(jeb, "Jeb", CVector(22.5f, 0, 21));
    for (const char* ref : {"goalWayPoint", "sitDownWayPoint"}) {
        const std::string none = std::string("\"(none)\"\t\t// ") + ref;
        const size_t at = block.find(none);
        if (at != std::string::npos)
            block.replace(at, none.size(),
                          std::string(ref[0] == 'g' ? "\"doorway\"" : "\"bench\"") + "\t\t// " + ref);
    }
    mission.actors.push_back({"CHostage", "Jeb", block});
}

} // namespace

TEST(HostageEndToEnd, FoundInTheCornerHeGoesHomeAndStaysSeatedThroughALoad) {
    const std::string root = makeHeadlessRunTree("hostage-rescue", "logConsoleFlag=1\n");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeFriendlyModels(root));
    ASSERT_TRUE(joinDemoMission(root, addRescue));
    {
        const std::string mission = readWholeFile(root + "/world/AWAKENING.msn");
        ASSERT_NE(mission.find("\"doorway\"\t\t// goalWayPoint"), std::string::npos);
        ASSERT_NE(mission.find("\"bench\"\t\t// sitDownWayPoint"), std::string::npos);
    }
    std::ofstream(fs::path(root) / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\nwait(1.0)\nwarpTo($, rescueCorner)\nwaitFor(jebFound)\nwaitFor(jebSeated)\n"
           "warpTo($, doorway)\n:play\nwait(1.0)\ngoto play\n";
    ASSERT_TRUE(frameHallFigures(root, 20.0f, 19.0f));
    std::vector<SInputLine> input = playMissionInput();
    input.insert(input.end(), {{200, "dump " + root + "/seated.png"},
                               {205, "keydown 64"}, // F6
                               {206, "keyup 64"},
                               {220, "keydown 67"}, // F9
                               {221, "keyup 67"},
                               {240, "keydown 64"}, // F6 again
                               {241, "keyup 64"},
                               {260, "close"}});
    ASSERT_EQ(runHeadless(root, input, "7"), 0) << readWholeFile(root + "/stderr.txt");
    const std::string console = readWholeFile(root + "/console.txt");
    // In this order, each once.
    size_t from = 0;
    for (const char* line : {"Jeb rescued, entering follow mode", "Jeb was led close enough, going home!",
                             "Jeb reached waypoint doorway!", "Jeb rescued and taken home!"}) {
        const size_t at = console.find(line, from);
        EXPECT_NE(at, std::string::npos) << line << "\n" << console;
        if (at == std::string::npos) continue;
        EXPECT_EQ(console.find(line, at + 1), std::string::npos) << line << "\n" << console;
        from = at;
    }
    for (const char* lost : {"Jeb confused", "Jeb got confused", "Jeb doesn't know"})
        EXPECT_EQ(console.find(lost), std::string::npos) << lost << "\n" << console;
    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(root + "/save/quicksavedgame.mor"), text, refusal), 1)
        << refusal;
    const SSavedPlace jeb = savedPlace(text, "CHostage", "Jeb");
    ASSERT_TRUE(jeb.found);
    EXPECT_NEAR(jeb.x, 20.0f, 0.1f);
    EXPECT_NEAR(jeb.z, 20.0f, 0.1f);
    const std::string block = savedBlock(text, "CHostage", "Jeb");
    // Seated at home: the sit motion, hostage state 4 (home) before his goal, the bench used up.
    EXPECT_NE(block.find("\t\t\"sit\","), std::string::npos) << block;
    EXPECT_NE(block.find("\t4\n\t\"doorway\"\t\t// goalWayPoint"), std::string::npos) << block;
    EXPECT_EQ(compareGoldenPng(root + "/seated.png", "hostage_seated"), "");
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}
