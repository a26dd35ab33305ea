// The second hero in the demo mission: hero number 2 makes him the local hero at the placeholder; he walks,
// and a saved game holds his block and brings him back.
#include "core/game/game.h"
#include "core/heroes/drifter.h"
#include "core/mission/mission.h"
#include "core/mission/saved_game.h"
#include "core/script/script.h"
#include "tests/fixtures/demo_tree_screen.h"
#include "tests/fixtures/drifter_boxman.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DrifterMission, HeroNumberTwoPlaysHimAndASavedGameKeepsHim) {
    SQuietDemoTree demo;
    ASSERT_TRUE(demo.write()) << demo.error;
    ASSERT_TRUE(writeDemoDrifter(demo.tree.root()));
    const int savedHero = gGame.heroNumber;
    // The number matters only until createHeros has run, so the old one goes back straight after
    // it.
    gGame.heroNumber = 2;
    gSit.load("AWAKENING.msn", 0);
    ASSERT_EQ(gSit.createHeros(nullptr), 1);
    gGame.heroNumber = savedHero;
    ASSERT_EQ(gSit.prepareRun(), 1);
    CDrifter* drifter = static_cast<CDrifter*>(asActorOfType(localHero(), CDrifter::actorType.hash));
    ASSERT_NE(drifter, nullptr);
    EXPECT_STREQ(drifter->CCharacter::modelName(), "drifter.dfm");

    // He walks forward along his heading.
    const CVector start = drifter->position;
    drifter->controls.forward = 1;
    // Thirty steps of 1/30 s make one second of walking. The step is written to gGame.frameTime as
    // well as passed in, so both agree.
    for (int i = 0; i < 30; ++i) {
        gGame.frameTime = 1.0f / 30.0f;
        drifter->process(1.0f / 30.0f);
    }
    drifter->controls = SPlayerControls();
    EXPECT_GT((drifter->position - start).length(), 0.5f);
    // Differs from a new hero's 0, so a 1 after the load must have come from the saved block.
    drifter->gunDrawn = 1;

    ASSERT_EQ(saveGame("quicksavedgame.mor"), 1);
    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(demo.tree.read("save/quicksavedgame.mor"), text, refusal), 1) << refusal;
    const size_t block = text.find("{ CDrifter \"");
    ASSERT_NE(block, std::string::npos);
    // Empties the mission first, so the hero found below can only come from the saved game. The
    // old pointer is not used again; he is looked up afresh.
    gSit.clear();
    ASSERT_EQ(loadGame("quicksavedgame.mor", 0), 1);
    CDrifter* loaded = static_cast<CDrifter*>(asActorOfType(localHero(), CDrifter::actorType.hash));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->gunDrawn, 1);
    // These globals outlive the test, so they are put back by hand for whatever runs next.
    gGame.loadingGame = 0;
    gGame.missionTime = 0;
    lastFileName[0] = 0;
    gSit.clear();
    gScript.clear();
    gSavedLightStates = SSavedLightStates{};
}

} // namespace
