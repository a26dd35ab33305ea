// The four companion classes by name: the hero numbers that make them, and their blocks (the hero's
// property exchange) read at several hero versions, saved, and read back to the same text.
#include "core/actor/actor_type.h"
#include "core/character/hero.h"
#include "core/game/game.h"
#include "core/heroes/boxcar.h"
#include "core/heroes/commodore.h"
#include "core/heroes/millstone.h"
#include "core/heroes/mirela.h"
#include "core/mission/hero_placeholder.h"
#include "core/mission/mission.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/heroes/companion_fixture.h"
#include "tests/fixtures/hero_writer.h"

#include <memory>

namespace {

const char* const kClasses[] = {"CCommodore", "CMillstone", "CBoxcar", "CMirela"};

} // namespace

TEST_F(CompanionTest, HeroNumbersMakeTheCompanionClasses) {
    const struct {
        // An index into kHeroClassTable, whose entry the placeholder turns into an object.
        int heroNumber;
        const char* className;
    } cases[] = {{1, "CMirela"}, {5, "CBoxcar"}, {6, "CMillstone"}, {7, "CCommodore"}};
    for (const auto& c : cases) {
        // The placeholder is a temporary that is gone after this line; the hero belongs to the
        // pointer.
        std::unique_ptr<CHero> hero(CHeroPlaceholder().createHeroOfClass(kHeroClassTable[c.heroNumber]));
        ASSERT_NE(hero, nullptr);
        EXPECT_STREQ(hero->getActorType()->name, c.className);
        // Each class derives directly from CHero, with no other actor type in between.
        EXPECT_EQ(hero->getActorType()->parent, &CHero::actorType);
        EXPECT_EQ(hero->getActorType()->currentVersion, 1);
    }
}

TEST_F(CompanionTest, BlocksOfSeveralHeroVersionsLoadSaveAndLoadTheSame) {
    for (const char* className : kClasses)
        for (int version : {9, 13, 17}) {
            SCOPED_TRACE(testing::Message() << className << " v" << version);
            SHeroBlock b;
            // The version decides how the block is written and has to match the loadedVersion set
            // for CHero below, or the text would be read in the wrong layout.
            b.version = version;
            b.className = className;
            b.name = "Friend";
            b.character.hitPoints = 64.0f;
            b.controlType = 2;
            b.AITask = 1;
            std::unique_ptr<CVantorActor> first(createActor(className));
            // The loaded versions are shared by all objects of a class. They are first all set to
            // current and then three are overridden; the other order would wipe out the overrides.
            setLoadedVersionsToCurrent();
            CVantorActor::loadedVersion = 8;
            CCharacter::loadedVersion = 1;
            CHero::loadedVersion = version;
            loadText(*first, heroBlock(b));
            // Saving writes the current layout, so the versions go back to current before the
            // saved text is read again.
            setLoadedVersionsToCurrent();
            auto* hero = asHero(first.get());
            // The round trip below can't notice a value already lost in the first load, as both
            // texts would lack it; these checks can.
            EXPECT_FLOAT_EQ(hero->hitPoints, 64.0f);
            EXPECT_EQ(hero->AITask, 1);
            EXPECT_STREQ(hero->name, "Friend");
            const std::string saved = saveText(*first);
            std::unique_ptr<CVantorActor> second(createActor(className));
            loadText(*second, saved);
            // Loading the saved text into a fresh object and saving again has to give the same
            // text, character for character.
            EXPECT_EQ(saveText(*second), saved);
        }
}
