// CMordant: his two forms, the change by key and by condition, the blend drawn mid-change, his blocks
// with a change under way, and an AI that only follows.
#include "core/actor/actor_type.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/heroes/mordant.h"
#include "core/mission/hero_placeholder.h"
#include "core/mission/mission.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/heroes/companion_fixture.h"
#include "tests/fixtures/vizier_hero_models.h"

#include <cmath>
#include <memory>
#include <regex>

class MordantTest : public CompanionTest {
  protected:
    // The base class goes first because the models are written into its tree. The event list is
    // global, so it is emptied both here and in TearDown, and no flag set by one test can start a
    // change in the next.
    void SetUp() override {
        CompanionTest::SetUp();
        ASSERT_TRUE(fixture::writeMordantModels(tree.root()));
        gEventList.clear();
    }
    void TearDown() override {
        gEventList.clear();
        CompanionTest::TearDown();
    }
    // With control type 0 he obeys the control record that the tests fill in; the follow test
    // switches him to 2 so that his AITask drives him.
    CRecording<CMordant>* makeMordant() {
        auto* hero = static_cast<CRecording<CMordant>*>(placeHero(new CRecording<CMordant>, {0, 0, 0}));
        hero->controlType = 0;
        return hero;
    }
};

TEST_F(MordantTest, HeroNumberEightMakesHimAndHisFormsShareTheMotions) {
    std::unique_ptr<CHero> made(CHeroPlaceholder().createHeroOfClass(kHeroClassTable[8]));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getActorType()->name, "CMordant");
    EXPECT_EQ(made->getActorType()->parent, &CHero::actorType);
    loadWorld();
    auto* hero = makeMordant();
    EXPECT_STREQ(hero->modelName(), "mordant_h.dfm");
    // Comparing words instead of the pointer gives a readable failure when the second model was
    // not bound.
    EXPECT_STREQ(hero->otherForm.getModelPtr() ? "bound" : "unbound", "bound");
    EXPECT_EQ(hero->morph.fitToBounds, 0);
    // Either form may be the one shown, so each motion has to be found by name in both motion
    // lists.
    for (const char* motion : {"stand", "walk", "backup"}) {
        EXPECT_GE(hero->modelInstance.getMotionList()->findMotion(motion, 0), 0) << motion;
        EXPECT_GE(hero->otherForm.getMotionList()->findMotion(motion, 0), 0) << motion;
    }
}

TEST_F(MordantTest, TwoPressesWithinTheChangeStartOneAndTheDemonFollowsAfterTwoSeconds) {
    loadWorld();
    makeLeader({-20, 0, -20});
    auto* hero = makeMordant();
    hero->controls.draw = 1;
    run(hero, 1);
    EXPECT_EQ(hero->morphing, 1);
    // With the first frame this makes 30, one second of the two-second change, hence a blend of
    // 0.5.
    run(hero, 29);
    EXPECT_NEAR(hero->blendFactor(), 0.5f, 0.02f); // one second in
    // A press during the change is used up, as the cleared key shows, but it neither restarts the
    // change nor plays the sound again.
    hero->controls.draw = 1;
    run(hero, 1);
    EXPECT_EQ(hero->controls.draw, 0);
    EXPECT_EQ(hero->sounds, std::vector<std::string>{"mordant-morph-todemon.wav"});
    run(hero, 29);
    EXPECT_EQ(hero->inHumanForm, 1); // exactly 2.0 s is not past the change
    // Frames 61 and 62 carry the timer past 2.0 s. The forms then trade places: the demon becomes
    // the shown model, the human becomes otherForm, and the timer returns to zero for the next
    // change.
    run(hero, 2);
    EXPECT_EQ(hero->morphing, 0);
    EXPECT_EQ(hero->inHumanForm, 0);
    EXPECT_FLOAT_EQ(hero->morphTimer, 0.0f);
    EXPECT_STREQ(hero->modelName(), "mordant_d.dfm");
    EXPECT_STREQ(hero->otherForm.getModelPtr()->name, "mordant_h.dfm");
    hero->controls.draw = 1;
    run(hero, 1);
    EXPECT_EQ(hero->sounds.back(), "mordant-morph-tohuman.wav");
}

TEST_F(MordantTest, OnlyARealConditionOfTheShownFormChangesHim) {
    loadWorld();
    makeLeader({-20, 0, -20});
    // The word "none" is no condition, even when a flag of that name is set. A real condition
    // needs its own flag: "yardDemon" ignores "other" and answers to "yardDemon".
    const struct {
        const char* toDemon;
        const char* flag;
        int changes;
    } cases[] = {{"none", "none", 0}, {"", "x", 0}, {"yardDemon", "other", 0}, {"yardDemon", "yardDemon", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toDemon);
        gEventList.clear();
        auto* hero = makeMordant();
        // A new Mordant is in human form, so the condition toward the demon is the one that
        // counts.
        std::snprintf(hero->humanToDemonCond, sizeof hero->humanToDemonCond, "%s", c.toDemon);
        gEventList.setGameFlag(c.flag, 1);
        // The flag stays set for all three frames, yet one sound is expected: a condition that
        // goes on holding starts a single change.
        run(hero, 3);
        EXPECT_EQ(hero->morphing, c.changes);
        EXPECT_EQ(hero->sounds.size(), static_cast<size_t>(c.changes));
    }
}

TEST_F(MordantTest, BlocksKeepTheFormAndAChangeUnderWay) {
    loadWorld();
    makeLeader({-20, 0, -20});
    auto* hero = makeMordant();
    std::snprintf(hero->demonToHumanCond, sizeof hero->demonToHumanCond, "%s", "dawn & bell");
    hero->controls.draw = 1;
    // 70 frames are about 2.33 s, safely past the two-second change.
    run(hero, 70); // changed to the demon
    ASSERT_EQ(hero->inHumanForm, 0);
    hero->controls.draw = 1;
    run(hero, 15); // half a second back toward the human
    const std::string saved = saveText(*hero);
    std::unique_ptr<CMordant> loaded(new CMordant);
    loadText(*loaded, saved);
    EXPECT_EQ(loaded->inHumanForm, 0);
    EXPECT_EQ(loaded->morphing, 1);
    EXPECT_FLOAT_EQ(loaded->morphTimer, hero->morphTimer);
    EXPECT_STREQ(loaded->demonToHumanCond, "dawn & bell");
    // This one was not set by the test, so it shows the default condition coming through the
    // block, next to the changed one with its "&".
    EXPECT_STREQ(loaded->humanToDemonCond, "mordantToDemon");
    // Loading restores the form, and setup() then binds the models to match it. The text saved
    // afterwards must be identical, so setup() may not reset the change under way.
    loaded->setup();
    EXPECT_STREQ(loaded->modelName(), "mordant_d.dfm");
    EXPECT_STREQ(loaded->otherForm.getModelPtr()->name, "mordant_h.dfm");
    EXPECT_EQ(saveText(*loaded), saved);
}

TEST_F(MordantTest, ATimerOutsideTheChangeIsClampedOnLoad) {
    loadWorld();
    auto* hero = makeMordant();
    hero->morphing = 1;
    // A value that is easy to find in the saved text; the pattern below also takes its trailing
    // zeros, so the whole number is replaced.
    hero->morphTimer = 1.25f;
    const std::string saved = saveText(*hero);
    const struct {
        const char* text;
        float expected;
    } cases[] = {{"-1.5", 0.0f}, {"7", 2.0f}, {"2.0001", 2.0f}, {"0.75", 0.75f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = std::regex_replace(saved, std::regex("1\\.25(0*)"), c.text);
        // Guards the case itself: if nothing was replaced, the load would only see 1.25 again.
        ASSERT_NE(text, saved);
        std::unique_ptr<CMordant> loaded(new CMordant);
        loadText(*loaded, text);
        EXPECT_FLOAT_EQ(loaded->morphTimer, c.expected);
        // The blend grows by one half per second, so an unclamped 7 would give 3.5, far outside
        // the range from 0 to 1.
        EXPECT_GE(loaded->blendFactor(), 0.0f);
        EXPECT_LE(loaded->blendFactor(), 1.0f);
    }
}

TEST_F(MordantTest, OnlyFollowMovesHimAndNeverAtARun) {
    loadWorld();
    const struct {
        int task;
        bool moves;
    } cases[] = {{0, false}, {1, true}, {2, false}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        // Removes the leader and the Mordant of the previous case, so that he has one leader to
        // follow, 20 ahead along z.
        clearActors();
        makeLeader({0, 0, 20});
        auto* hero = makeMordant();
        hero->controlType = 2;
        hero->AITask = c.task;
        bool ran = false;
        for (int i = 0; i < 30; ++i) {
            run(hero, 1);
            // Gathered over all 30 frames, so a run asked for in even a single frame fails the
            // case.
            ran = ran || hero->controls.run;
        }
        EXPECT_FALSE(ran);
        EXPECT_EQ(hero->currentState(), c.moves ? 1 : 0);
        EXPECT_EQ(hero->position.z > 0.2f, c.moves);
    }
}

TEST_F(MordantTest, ASuspendedMordantDoesNothing) {
    loadWorld();
    auto* hero = makeMordant();
    hero->AITask = 4;
    hero->controls.draw = 1;
    run(hero, 5);
    EXPECT_EQ(hero->morphing, 0);
    // The press is still there after five frames: suspended by task 4, he does not even read the
    // key, unlike a press during a change, which is used up.
    EXPECT_EQ(hero->controls.draw, 1);
}
