// The skeleton: its block at every version and the checked container count, the scatter and the glide
// back, the death condition, the stick search and its bounds, and the tint against an independent HSV
// conversion.
#include "core/enemies/boneguy.h"

#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/event/event_list.h"
#include "core/items/body_part.h"
#include "core/items/box_actor.h"
#include "core/math/random.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/fatal_catch.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Fixture that can build a skeleton's block as any version from 1 to 5 wrote it: baseLines(), then
// tail(), then the closing line, which the tests add themselves.
class BoneGuy : public MonsterWorld {
  protected:
    // The monster base's lines of a saved block (everything up to its victim line).
    static std::string baseLines() {
        // Saves a default skeleton and keeps the text up to and including the victim line, so the
        // base part is in the current format and only the skeleton's own lines differ by version.
        // The name "B" has to match the closing line the tests add.
        CBoneGuy current;
        std::strcpy(current.name, "B");
        const std::string whole = saveText(current);
        return whole.substr(0, whole.find("// victim\n") + std::strlen("// victim\n"));
    }
    // The skeleton's lines at the version with count containers (the first at (1, 2, 3), named "(none)").
    static std::string tail(int version, int count) {
        // What each version holds: guardDistance only before 4, the scatter state and containers
        // from 2 on, victimHeight only in 3 and 4. The order of the lines is the order in which
        // they are read.
        std::string t = "\t1.05    // speed\n\t\"boneguy.dfm\"    // modelName\n";
        if (version < 4) t += "\t7    // guardDistance\n";
        t += "\t{ // motion state\n\t\t\"walk\",0 // current motion name, curFrameNumber\n\t}\n";
        if (version > 1) {
            t += "\t\"skeletonsDown\"    // deathEvent\n\t5    // recombineTime\n\t1    // blownUp\n\t0.5    "
                 "// param\n";
            t += "\t" + std::to_string(count) + "    // boxCount\n";
            t += "\t{ // partStatus\n\t\t30\n\t\t0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 1 1 1 "
                 "\n"
                 "\t\t0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \n\t}\n";
            // The containers are all alike, so checking boxes[1] after a load shows that the
            // reader was still in step after the first one.
            for (int i = 0; i < count; ++i)
                t += "\t1,2,3    // boxListPos\n\t0,0.5,0    // boxListOrient\n\t1,0,0,0    // "
                     "boxListDestOrient\n"
                     "\t1,0,0,0    // boxListStartOrient\n\t4,5,6    // sourcePos\n\t\"(none)\"\t\t// "
                     "boxListPart\n";
        }
        if (version == 3 || version == 4) t += "\t4    // victimHeight\n";
        return t;
    }
};

TEST_F(BoneGuy, BlocksOfEveryVersionReadAndWriteBack) {
    const std::string head = baseLines();
    for (int version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        CBoneGuy copy;
        std::strcpy(copy.name, "B");
        // loadedVersion is shared by all skeletons. It is set just for this one load and put back
        // afterwards, because the text saved below is in the current format and would be misread
        // under an old version.
        CBoneGuy::loadedVersion = version;
        loadText(copy, head + tail(version, 2) + "} CBoneGuy \"B\"\n");
        setLoadedVersionsToCurrent();
        EXPECT_EQ(copy.speed, 1.05f);
        // Compares two truths, so it also fails if a version without the line still ends up with
        // 7. The victimHeight check works the same way.
        EXPECT_EQ(copy.guardDistance == 7.0f, version < 4);
        EXPECT_EQ(copy.victimHeight == 4.0f, version == 3 || version == 4);
        EXPECT_STREQ(copy.deathEvent, version > 1 ? "skeletonsDown" : "boneguydie");
        EXPECT_EQ(copy.boxCount, version > 1 ? 2 : 0);
        EXPECT_EQ(copy.blownUp, version > 1 ? 1 : 0);
        if (version > 1) {
            EXPECT_EQ(copy.boxes[1].boxListPos, CVector(1, 2, 3));
            EXPECT_EQ(copy.boxes[1].sourcePos, CVector(4, 5, 6));
            EXPECT_EQ(copy.modelInstance.partStatus[0], 0);
        }
        // The copy is saved in the current format whatever version it came from; a second load and
        // save must give the same text.
        const std::string saved = saveText(copy);
        CBoneGuy again;
        std::strcpy(again.name, "B");
        loadText(again, saved);
        EXPECT_EQ(saveText(again), saved);
    }
}

// The container count is checked before the containers are read: 20 fits, 21 and -1 are the reader's fatal.
TEST_F(BoneGuy, ContainerCountsOutsideTheTableAreRefused) {
    const std::string head = baseLines();
    const struct {
        int count;
        bool refused;
    } cases[] = {{20, false}, {0, false}, {21, true}, {-1, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.count);
        CBoneGuy copy;
        std::strcpy(copy.name, "B");
        // For 21 the text really holds 21 containers, so the refusal comes from the count and not
        // from text that runs out. A negative count cannot be written that way, so the block is
        // built with 0 containers and the number is patched in; the replaced piece, from the tab
        // to the end of "boxCount", is 17 characters.
        const std::string text = head + tail(5, k.count < 0 ? 0 : k.count) + "} CBoneGuy \"B\"\n";
        std::string block = text;
        if (k.count < 0) block.replace(block.find("\t0    // boxCount"), 17, "\t-1    // boxCount");
        // The text is empty when the load ends without a fatal error, which is what the accepted
        // counts expect.
        const std::string fatal = fatalTextOf([&] { loadText(copy, block); });
        if (k.refused) {
            EXPECT_NE(fatal.find("Error loading actor property"), std::string::npos) << fatal;
            EXPECT_NE(fatal.find("boxCount"), std::string::npos) << fatal;
        } else {
            EXPECT_EQ(fatal, "");
        }
    }
}

TEST_F(BoneGuy, AModelOfMoreThanTwentyPartsIsFatal) {
    // The fatal error ends the process, so the statement runs in a child process, whose exit code
    // and error output are checked. Setup alone must reach the check, long before anything
    // scatters.
    EXPECT_EXIT(
        {
            CBoneGuy guy;
            guy.modelInstance.setModelName("boneguy21.dfm");
            guy.setup();
        },
        ::testing::ExitedWithCode(1), "CBoneGuy::explode - Not enough containers");
}

TEST_F(BoneGuy, TheRecipeHoldsTheBonesAndStates) {
    CBoneGuy* guy = addMonster<CBoneGuy>({0, 0, 0});
    EXPECT_EQ(guy->boxCount, 20);
    for (int bone : CBoneGuy::bones)
        EXPECT_GE(bone, 0);
    EXPECT_EQ(guy->modelInstance.getMotionList()->stateCount, 8);
    EXPECT_EQ(guy->hands[1].bone, CBoneGuy::bones[CBoneGuy::bRHand]);
}

// Out of hit points it scatters: no collision, no aim points, hit points 1; after recombineTime it glides
// back over 2 s, the parts at the midpoint half-way, and stands whole with 100, recombining sooner each time.
TEST_F(BoneGuy, ScatterAndGlideBack) {
    loadFloor();
    addHero({0, 0, 30});
    CBoneGuy* guy = addMonster<CBoneGuy>({0, 0, 0});
    CVector points[kMaxTargetPoints];
    SCollisionInfo info{};
    EXPECT_EQ(guy->getTargetPoints(points), 5);
    SDamageInfo damage;
    damage.amount = 500.0f;
    guy->takeHit(&damage);
    EXPECT_EQ(guy->blownUp, 1);
    EXPECT_EQ(guy->hitPoints, 1.0f);
    EXPECT_EQ(guy->getTargetPoints(points), 0);
    EXPECT_EQ(guy->getCollisionInfo(&info), eCollisionNone);
    ASSERT_EQ(guy->boxCount, 20);
    // Asserted, not just expected, because the loops below use each part without a null check.
    for (int i = 0; i < guy->boxCount; ++i)
        ASSERT_NE(guy->boxes[i].boxListPart.get(), nullptr) << i;

    // The glide at 0.5: each part half-way from where it lies to its place.
    for (int i = 0; i < guy->boxCount; ++i)
        guy->boxes[i].boxListPart->position += CVector(6, 0, -4);
    // The parts must be moved before this call, since the glide starts from where they lie now. No
    // frame has run since the hit, so each part was still at its boxListPos; moved by (6, 0, -4)
    // and brought half-way back, it is (3, 0, -2) off.
    guy->reassemble();
    monster_kit::glideParts(guy->boxes, guy->boxCount, 0.5f);
    for (int i = 0; i < guy->boxCount; ++i) {
        const monster_kit::SBoneGuyBox& box = guy->boxes[i];
        const CVector expected = box.boxListPos + CVector(3, 0, -2);
        EXPECT_NEAR(box.boxListPart->position.x, expected.x, 1e-4f);
        EXPECT_NEAR(box.boxListPart->position.z, expected.z, 1e-4f);
    }

    // recombineTime as it stands after the first, second and third return: 5, then half of that,
    // then no shorter. The first round finishes the glide begun above; the later ones start from a
    // new hit and include the wait on the ground.
    const float expectedTimes[] = {5.0f, 2.5f, 2.5f};
    for (float expectedTime : expectedTimes) {
        int frames = 0;
        // The frame limit makes a skeleton that never gets up fail the assertion below instead of
        // hanging the test.
        while (guy->blownUp != 0 && frames < 600) {
            guy->process(kStep);
            ++frames;
        }
        ASSERT_EQ(guy->blownUp, 0);
        EXPECT_EQ(guy->hitPoints, 100.0f);
        EXPECT_EQ(guy->recombineTime, expectedTime);
        for (int i = 0; i < guy->boxCount; ++i)
            EXPECT_EQ(guy->boxes[i].boxListPart.get(), nullptr);
        // The containers have let go of their parts by now; emptying the delete queue clears out
        // what was queued before the next hit scatters a new set.
        gSit.processDeleteQueue();
        guy->takeHit(&damage);
        ASSERT_EQ(guy->blownUp, 1);
    }
}

// Its death condition scatters it for good: hit points 0, state 5, no return.
TEST_F(BoneGuy, TheDeathConditionEndsIt) {
    loadFloor();
    addHero({0, 0, 30});
    CBoneGuy* guy = addMonster<CBoneGuy>({0, 0, 0});
    std::strcpy(guy->deathEvent, "bonesDown");
    // Sets the flag that deathEvent names, so the next frame finds the condition true. Unlike a
    // scatter by damage, which leaves 1 hit point and a way back, this one leaves 0.
    gEventList.runScript("flagOn(bonesDown)");
    guy->process(kStep);
    EXPECT_EQ(guy->blownUp, 1);
    EXPECT_EQ(guy->hitPoints, 0.0f);
    EXPECT_EQ(guy->poolMe, 1);
    EXPECT_EQ(guy->modelInstance.getCurrentMotion()->state, 5);
    // 900 frames, well over the 600 within which the scatter test expects a full return.
    for (int i = 0; i < 30 * 30; ++i)
        guy->process(kStep);
    EXPECT_EQ(guy->blownUp, 1);
}

// A stick placed for the tests: a stand-in box with a fixed local box that anyone may carry.
class CTestStick : public CBoxActor {
  public:
    // Within all the limits of the search: 0.3 wide and high, 4.0 long. The bounds test replaces
    // it for each case.
    CBoundingBox3D box{{-0.15f, 0, 0}, {0.15f, 0.3f, 4.0f}};
    CTestStick() { pickupType = 3; }
    CBoundingBox3D getLocalBox() override { return box; }
};

// The stick search: boxes less than 1.0 across, between 2.0 and 6.0 long (both exclusive), 5..15 away by
// sqrt(dx^2 + dz^2 + dy^8).
TEST_F(BoneGuy, SticksAreChosenByTheirBoundsAndDistance) {
    // The eighth power makes height count little below 1 and steeply above it. At dx 4, dy 1.3
    // gives sqrt(16 + 8.16), about 4.9 and too near, while dy 1.4 gives sqrt(16 + 14.76), about
    // 5.5 and in range.
    const struct {
        const char* what;
        CVector size;
        CVector at;
        bool chosen;
    } cases[] = {
        {"0.99 wide, 2.01 long", {0.99f, 0.99f, 2.01f}, {10, 0, 0}, true},
        {"1.0 wide", {1.0f, 0.3f, 4.0f}, {10, 0, 0}, false},
        {"1.0 high", {0.3f, 1.0f, 4.0f}, {10, 0, 0}, false},
        {"2.0 long", {0.3f, 0.3f, 2.0f}, {10, 0, 0}, false},
        {"6.0 long", {0.3f, 0.3f, 6.0f}, {10, 0, 0}, false},
        {"5.99 long", {0.3f, 0.3f, 5.99f}, {10, 0, 0}, true},
        {"dy 1.3 at dx 4 is too near", {0.3f, 0.3f, 4.0f}, {4, 1.3f, 0}, false},
        {"dy 1.4 at dx 4 is in", {0.3f, 0.3f, 4.0f}, {4, 1.4f, 0}, true},
        {"16 away", {0.3f, 0.3f, 4.0f}, {16, 0, 0}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Leaves this case's stick as the only candidate among the set actors.
        gSet->setActors.count = 0;
        CBoneGuy guy;
        std::strcpy(guy.name, "Bones");
        CTestStick stick;
        std::strcpy(stick.name, "stick");
        stick.box = {{-k.size.x / 2, 0, 0}, {k.size.x / 2, k.size.y, k.size.z}};
        stick.position = k.at;
        gSet->setActors.actors[gSet->setActors.count++] = &stick;
        EXPECT_EQ(guy.findStick(kStep), k.chosen ? 1 : 0);
        EXPECT_EQ(guy.pickupTarget.get() == &stick, k.chosen);
        if (k.chosen) EXPECT_EQ(guy.pickupDelay, -40.0f);
        // The set holds a bare pointer to a stick that goes out of scope here, so the list is
        // emptied before the next case.
        gSet->setActors.count = 0;
    }
}

// Two skeletons choose the same stick; once the first carries it the second gives up on it and waits.
TEST_F(BoneGuy, TwoSkeletonsOneStick) {
    CTestStick stick;
    std::strcpy(stick.name, "stick");
    stick.position = CVector(10, 0, 0);
    gSet->setActors.actors[gSet->setActors.count++] = &stick;
    CBoneGuy first, second;
    std::strcpy(first.name, "first");
    std::strcpy(second.name, "second");
    ASSERT_EQ(first.findStick(kStep), 1);
    // Choosing a stick does not reserve it; only being carried takes it out of the running.
    ASSERT_EQ(second.findStick(kStep), 1);
    EXPECT_EQ(second.pickupTarget.get(), &stick);
    stick.pickedUp(&first);
    // The second skeleton looks at its target again, finds it carried and lets go: no target, and
    // the delay goes from the -40 set by choosing back to 0.
    EXPECT_EQ(second.findStick(kStep), 0);
    EXPECT_EQ(second.pickupTarget.get(), nullptr);
    EXPECT_EQ(second.pickupDelay, 0.0f);
    EXPECT_TRUE(consoleShows("sombody else beat me to it"));
    // A stick somebody carries is no candidate.
    EXPECT_EQ(second.findStick(kStep), 0);
    gSet->setActors.count = 0;
}

// The tint against Python's colorsys over 1,000 seeded colours (skipped without python3).
TEST_F(BoneGuy, TheTintMatchesAnIndependentHsvConversion) {
    // A fixed seed gives the same colours on every run, so a failing index can be looked at again.
    setRandomSeed(1000);
    std::ostringstream input;
    std::vector<std::array<int, 3>> ours;
    for (int i = 0; i < 1000; ++i) {
        const int h = randomInt(0, 255), s = randomInt(0, 40), v = randomInt(106, 256);
        input << h << ' ' << s << ' ' << v << '\n';
        std::array<int, 3> out{};
        boneGuyTint(h, s, v, out.data());
        ours.push_back(out);
    }
    tree.write("hsv.txt", input.str());
    // Hue and saturation are scaled to 0..1 but v is passed as it is, and the result is multiplied
    // by 256. Grey with v = 128 therefore comes out as 32768 in each channel, the scale the tint
    // has to match.
    const std::string script = "import colorsys\n"
                               "for line in open('" +
                               tree.root() +
                               "/hsv.txt'):\n"
                               "    h, s, v = map(int, line.split())\n"
                               "    r, g, b = colorsys.hsv_to_rgb(h / 255.0, s / 255.0, v)\n"
                               "    print(round(r * 256), round(g * 256), round(b * 256))\n";
    tree.write("hsv.py", script);
    const std::string command = "python3 " + tree.root() + "/hsv.py 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = pclose(pipe);
    // A missing interpreter makes the shell return a nonzero status, with its message sent to
    // /dev/null.
    if (status != 0 || output.empty()) GTEST_SKIP() << "python3 is not available";
    std::istringstream lines(output);
    for (int i = 0; i < 1000; ++i) {
        // If the output ends early these stay at -1, far from any tint in the tested range, so
        // missing lines fail the comparison.
        int r = -1, g = -1, b = -1;
        lines >> r >> g >> b;
        // Python rounds halves to even; ours rounds them away from zero: a half apart at most.
        EXPECT_LE(std::abs(ours[static_cast<size_t>(i)][0] - r), 1) << i;
        EXPECT_LE(std::abs(ours[static_cast<size_t>(i)][1] - g), 1) << i;
        EXPECT_LE(std::abs(ours[static_cast<size_t>(i)][2] - b), 1) << i;
    }
}

} // namespace

namespace {

// Saved half-way through its glide, a skeleton read back finds its containers and body parts and finishes.
TEST_F(BoneGuy, ASaveMidGlideReloadsAndFinishes) {
    loadFloor();
    addHero({0, 0, 30});
    CBoneGuy* guy = addMonster<CBoneGuy>({0, 0, 0});
    SDamageInfo damage;
    damage.amount = 500.0f;
    guy->takeHit(&damage);
    for (int i = 0; i < guy->boxCount; ++i) {
        CVantorActor* part = guy->boxes[i].boxListPart.get();
        ASSERT_NE(part, nullptr);
        // The block refers to body parts by name, so each needs a name of its own for the copy to
        // find the right one.
        std::snprintf(part->name, sizeof part->name, "bonePart%d", i);
    }
    guy->reassemble();
    for (int i = 0; i < 15; ++i)
        guy->process(kStep);
    // blownUp is 0 when whole, 1 when lying scattered and 2 during the glide, so the save is taken
    // in the middle of it.
    ASSERT_EQ(guy->blownUp, 2);
    ASSERT_GT(guy->param, 0.2f);
    const std::string text = saveText(*guy);

    CBoneGuy* copy = addMonster<CBoneGuy>({0, 0, 0});
    // The copy takes over the original's name, which the saved block carries.
    std::strcpy(copy->name, guy->name);
    // Takes the original out of the lists so that only the copy stands in the set under that name.
    // Only the counts are reset: the actors live on, and guy is still read below. The hero is then
    // put back.
    gSet->characters.count = 0;
    gSet->enemies.count = 0;
    gSet->setActors.count = 0;
    MonsterWorld::addToSet(heroList.back().get());
    loadText(*copy, text);
    // Setup runs after the load and must leave the loaded glide as it is; the checks below would
    // catch a skeleton reset to whole.
    copy->setup();
    MonsterWorld::addToSet(copy);
    EXPECT_EQ(copy->blownUp, 2);
    EXPECT_FLOAT_EQ(copy->param, guy->param);
    // The same actors, not new ones: the names led back to the parts the original scattered.
    for (int i = 0; i < copy->boxCount; ++i)
        EXPECT_EQ(copy->boxes[i].boxListPart.get(), guy->boxes[i].boxListPart.get());
    int frames = 0;
    while (copy->blownUp != 0 && frames < 120) {
        copy->process(kStep);
        ++frames;
    }
    EXPECT_EQ(copy->blownUp, 0);
    // The glide takes 2 s and more than 0.2 of it was done at the save, so less than 0.8 * 2 = 1.6
    // s may remain. A glide started afresh would take longer.
    EXPECT_LT(frames * kStep, 1.6f);
    EXPECT_EQ(copy->hitPoints, 100.0f);
    EXPECT_EQ(copy->recombineTime, 5.0f);
}

} // namespace
