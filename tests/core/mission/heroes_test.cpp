#include "core/actor/property_io.h"
#include "core/game/game.h"
#include "core/mission/hero_placeholder.h"
#include "core/mission/mission.h"
#include "core/net/net_game.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/fixtures/mission_writer.h"
#include "tests/fixtures/property_writer.h"
#include "tests/fixtures/rook_boxman.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/toolkit_screen.h"
#include "tests/fixtures/vizier_hero_models.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class Heroes : public ::testing::Test {
  protected:
    CTempTree tree; // the main hero's files: a CRook binds his model when made
    // Hero type 3 is Quill, whose coat weapon binds the inventory's ammunition model when made.
    void SetUp() override {
        ASSERT_TRUE(writeRookFiles(tree.root()));
        ASSERT_TRUE(fixture::writeGunModels(tree.root()));
        ASSERT_TRUE(fixture::writeQuillModels(tree.root()));
    }
    void TearDown() override {
        gSit.clear();
        setLoadedVersionsToCurrent();
    }
};

std::string placeholderBlock(int version, int index, const char* heroName, float x) {
    CPropertyBlockWriter w("CHeroPlaceholder", "HeroPlaceholder0");
    w.baseActor(8, 1, x, 2, 3, 0, 0, 0.5f).intValue(index, "index");
    if (version >= 2) w.quoted(heroName, "heroName");
    return w.finish();
}

void loadMission(int placeholderVersion, int index, const char* heroName) {
    CMissionFileWriter w;
    w.sets = {"a.set", "b.set"};
    w.types = {{"CVantorActor", 8}, {"CHeroPlaceholder", placeholderVersion}};
    w.actors = {
        {"CHeroPlaceholder", "HeroPlaceholder0", placeholderBlock(placeholderVersion, index, heroName, 7)}};
    std::string text = w.text();
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    gSit.load(&in, 1);
}

TEST_F(Heroes, PlaceholderReadsBothVersions) {
    loadMission(1, 0, "");
    auto* old = static_cast<CHeroPlaceholder*>(gSit.findActor("HeroPlaceholder0"));
    ASSERT_NE(old, nullptr);
    EXPECT_STREQ(old->heroName, "CRook"); // version 1 has no hero name
    loadMission(2, 3, "CMirela");
    auto* placeholder = static_cast<CHeroPlaceholder*>(gSit.findActor("HeroPlaceholder0"));
    EXPECT_EQ(placeholder->index, 3);
    EXPECT_STREQ(placeholder->heroName, "CMirela");
}

TEST_F(Heroes, TheTableClassIsMadeAtThePlaceholderWhichGoes) {
    loadMission(2, 0, "CMirela");
    int savedHero = gGame.heroNumber;
    gGame.heroNumber = 9;
    ASSERT_EQ(gSit.createHeros(nullptr), 1);
    gGame.heroNumber = savedHero;
    EXPECT_EQ(heroCount, 1);
    CHero* hero = localHero();
    ASSERT_NE(hero, nullptr);
    EXPECT_STREQ(hero->name, "Rook0"); // hero 9 is CRook
    EXPECT_EQ(hero->setIndex, 1);
    EXPECT_FLOAT_EQ(hero->position.x, 7.0f);
    EXPECT_EQ(gSit.findActor("HeroPlaceholder0"), nullptr);
    EXPECT_EQ(gSit.countActors(), 1);
    EXPECT_EQ(gNetGame.getMyControls(), &hero->controls) << "alone, the player steers the local hero";

    // A chain keeps the hero object: it is moved to the next mission's placeholder.
    gSit.removeActor(hero);
    loadMission(2, 0, "CRook");
    ASSERT_EQ(gSit.createHeros(hero), 1);
    EXPECT_EQ(localHero(), hero);
    EXPECT_EQ(gSit.findActor("Rook0"), hero);

    const SHeroControls* heroControls = &hero->controls;
    gSit.clear();
    EXPECT_EQ(heroes[0], nullptr); // the hero's destructor empties its slot
    SHeroControls* noHero = gNetGame.getMyControls();
    ASSERT_NE(noHero, nullptr) << "a record of its own while there is no hero";
    EXPECT_NE(noHero, heroControls);
}

TEST_F(Heroes, AMissingPlaceholderIsReportedAndTheStartFails) {
    loadMission(2, 1, "CRook"); // only hero 1 has a placeholder
    CToolkitScreen screen;
    screen.thenKey(kKeyEnter, '\r'); // "Can't find hero placeholder for hero 0"
    screen.thenKey(kKeyEnter, '\r'); // "Can't run mission - no local hero"
    EXPECT_EQ(gSit.createHeros(nullptr), 0);
    EXPECT_EQ(localHero(), nullptr);
    EXPECT_EQ(gSit.prepareRun(), 0); // "Can't run mission - no local hero"
}

// A network game makes one hero per player at the placeholder of its index: the player's hero kind,
// steered from the network, with the player's aim setting; this machine's player is the local hero.
TEST_F(Heroes, ANetworkGameMakesOneHeroPerPlayer) {
    CMissionFileWriter w;
    w.sets = {"a.set"};
    w.types = {{"CVantorActor", 8}, {"CHeroPlaceholder", 2}};
    for (int i = 0; i < 2; ++i) {
        const std::string name = "HeroPlaceholder" + std::to_string(i);
        w.actors.push_back({"CHeroPlaceholder", name,
                            CPropertyBlockWriter("CHeroPlaceholder", name)
                                .baseActor(8, 0, static_cast<float>(10 * i), 0, 0, 0, 0, 0)
                                .intValue(i, "index")
                                .quoted("CRook", "heroName")
                                .finish()});
    }
    const std::string text = w.text();
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    gSit.load(&in, 1);
    gNetGame.mode = CNetGame::kModeClient;
    gNetGame.playerCount = 2;
    gNetGame.myIndex = 1;
    gNetGame.players[0].heroType = 1;
    gNetGame.players[0].gameSettings = 0;
    gNetGame.players[1].heroType = 3;
    gNetGame.players[1].gameSettings = 2;
    const int made = gSit.createHeros(nullptr);
    const int count = heroCount, local = localHeroIndex;
    CHero* first = heroes[0];
    CHero* second = heroes[1];
    // A frame of the network game steers hero i by player i's controls.
    SSimFrame entry{};
    entry.frame = 7;
    entry.frameTime = gGame.frameTime;
    entry.controls[0].forward = 1;
    entry.controls[1].turn = 0.25f;
    gNetGame.applySimFrameHistory(entry);
    const SPlayerControls firstControls = first ? first->controls : SPlayerControls{};
    const SPlayerControls secondControls = second ? second->controls : SPlayerControls{};
    gNetGame.playerCount = 4; // more than the hero list takes
    const std::string fatal = fatalTextOf([] { gSit.createHeros(nullptr); });
    gNetGame.mode = CNetGame::kModeNone;
    gNetGame.playerCount = 0;
    gNetGame.myIndex = -1;
    ASSERT_EQ(made, 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(local, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->controlType, 1);
    EXPECT_EQ(second->controlType, 0);
    EXPECT_EQ(second->aimMode, 2);
    EXPECT_FLOAT_EQ(second->position.x, 10.0f);
    EXPECT_EQ(gSit.findActor("HeroPlaceholder1"), nullptr);
    EXPECT_EQ(fatal, "CVantorMission::createHeros - too many network players for MAX_HERO");
    EXPECT_EQ(firstControls.forward, 1);
    EXPECT_EQ(firstControls.turn, 0.0f);
    EXPECT_EQ(secondControls.forward, 0);
    EXPECT_EQ(secondControls.turn, 0.25f);
}

TEST_F(Heroes, AJoinWithATypedAddressThatIsNotDottedNumbersJoinsNothing) {
    CToolkitScreen screen;
    screen.then([] {
        for (int i = 0; i < 12; ++i)
            CToolkitScreen::pressKey(kKeyBackspace), CToolkitScreen::releaseKey(kKeyBackspace);
    });
    screen.thenType("server.example");
    screen.thenKey(kKeyEnter, '\r');
    gGame.joinGame();
    EXPECT_FALSE(screen.stuck);
    EXPECT_EQ(gNetGame.mode, CNetGame::kModeNone);
    EXPECT_STREQ(gJoinServerAddress, "127.0.0.1");
}

// A placeholder makes a hero of a registered hero class only: an unknown class name (from a mission's
// "heroName") and a class that is not a hero end in their fatal errors.
TEST(HeroPlaceholder, MakesOnlyRegisteredHeroClasses) {
    CHeroPlaceholder placeholder;
    placeholder.position = CVector(3, 0, 4);
    CHero* hero = placeholder.createHeroOfClass("CStandInHero");
    ASSERT_NE(hero, nullptr);
    EXPECT_FLOAT_EQ(hero->position.z, 4.0f);
    destroyActor(hero);
    EXPECT_EQ(fatalTextOf([&] { placeholder.createHeroOfClass("CNoSuchHero"); }),
              "Can't create actor of unknown class type: CNoSuchHero");
    EXPECT_EQ(fatalTextOf([&] { placeholder.createHeroOfClass("CHeroPlaceholder"); }),
              "CHeroPlaceholder::createHero - failed.");
}

TEST_F(Heroes, EveryRegisteredClassSavesAndLoadsBack) {
    auto* placeholder = static_cast<CHeroPlaceholder*>(createActor("CHeroPlaceholder"));
    placeholder->index = 2;
    std::strcpy(placeholder->heroName, "CQuill");
    gSit.addActor(placeholder);
    gSit.addActor(createActor("CStandInHero"));
    COutStreamMemory out;
    ASSERT_EQ(gSit.saveStream(&out), 1);
    std::string first(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
    CInStreamMemory in(first.data(), static_cast<int>(first.size()));
    gSit.load(&in, 1);
    auto* loaded = static_cast<CHeroPlaceholder*>(gSit.findActor("HeroPlaceholder0"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->index, 2);
    EXPECT_STREQ(loaded->heroName, "CQuill");
    EXPECT_NE(gSit.findActor("StandInHero0"), nullptr);
}

} // namespace
