#include "core/actor/property_io.h"
#include "core/game/game.h"
#include "core/mission/hero_placeholder.h"
#include "core/mission/mission.h"
#include "core/seams/hero_seams.h"
#include "support/stream/stream.h"
#include "tests/fixtures/mission_writer.h"
#include "tests/fixtures/property_writer.h"
#include "tests/fixtures/toolkit_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class Heroes : public ::testing::Test {
  protected:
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
    EXPECT_STREQ(hero->name, "StandInHero0"); // CRook is not built: the stand-in stands for it
    EXPECT_EQ(hero->setIndex, 1);
    EXPECT_FLOAT_EQ(hero->position.x, 7.0f);
    EXPECT_EQ(gSit.findActor("HeroPlaceholder0"), nullptr);
    EXPECT_EQ(gSit.countActors(), 1);

    // A chain keeps the hero object: it is moved to the next mission's placeholder.
    gSit.removeActor(hero);
    loadMission(2, 0, "CRook");
    ASSERT_EQ(gSit.createHeros(hero), 1);
    EXPECT_EQ(localHero(), hero);
    EXPECT_EQ(gSit.findActor("StandInHero0"), hero);

    gSit.clear();
    EXPECT_EQ(heroes[0], nullptr); // the hero's destructor empties its slot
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

TEST_F(Heroes, EveryRegisteredClassSavesAndLoadsBack) {
    auto* placeholder = static_cast<CHeroPlaceholder*>(createActor("CHeroPlaceholder"));
    placeholder->index = 2;
    std::strcpy(placeholder->heroName, "CQuill");
    gSit.addActor(placeholder);
    gSit.addActor(seamCreateHeroOfClass("CStandInHero"));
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
