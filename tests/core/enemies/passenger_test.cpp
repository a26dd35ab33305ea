// The werewolf passenger: its block at versions 1 to 6, the hidden werewolf and the two-second morph.
#include "core/enemies/passenger.h"

#include "core/actor/actor_type.h"
#include "core/enemies/werewolf.h"
#include "core/event/event_list.h"
#include "core/mission/mission.h"
#include "core/model/model_flush.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/friendly_writer.h"
#include "tests/fixtures/monster_models.h"

#include <cstring>
#include <string>

namespace {

class Passenger : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        ASSERT_TRUE(writeFriendlyModels(tree.root()));
        flushSkeletons();
        gSit.deleteCount = 0;
    }
    void TearDown() override {
        gSit.deleteCount = 0;
        MonsterWorld::TearDown();
    }
    static int state(CCharacter* c) { return c->modelInstance.getCurrentMotion()->state; }
};

TEST_F(Passenger, BlocksOfEveryVersionLoadWithTheirGatesAndRoundTrip) {
    SPassengerFields f;
    f.transformEvent = "moonUp";
    f.wolfModelName = "wolfbrn.dfm";
    f.morphTime = 0.25f;
    f.wolfSize = 1.5f;
    f.nameOfWolf = "Rolf";
    f.transformWav = "howl.wav";
    for (int version = 1; version <= 6; ++version) {
        SCOPED_TRACE(version);
        CPassenger::loadedVersion = version;
        CPassenger passenger;
        std::strcpy(passenger.name, "P");
        loadText(passenger, passengerBlock("P", version, f));
        EXPECT_STREQ(passenger.transformEvent, "moonUp");
        EXPECT_FLOAT_EQ(passenger.morphTime, 0.25f);
        EXPECT_FLOAT_EQ(passenger.wolfSize, version >= 3 ? 1.5f : 1.0f);
        EXPECT_STREQ(passenger.nameOfWolf, version >= 4 ? "Rolf" : "nameMePlease");
        EXPECT_STREQ(passenger.transformWav, version >= 6 ? "howl.wav" : "");
        CPassenger::loadedVersion = 6;
        const std::string saved = saveText(passenger);
        CPassenger copy;
        std::strcpy(copy.name, "P");
        loadText(copy, saved);
        EXPECT_EQ(saveText(copy), saved);
    }
}

// Set-up makes the werewolf (kept out of the mission, in "transform" at frame 0) and starts the morph over;
// a wolf body without "transform" is fatal.
TEST_F(Passenger, SetupMakesTheHiddenWerewolfAndStartsOver) {
    addHero({0, 0, 5});
    CVantorActor* made = createActor("CPassenger");
    ASSERT_NE(made, nullptr);
    monsters.emplace_back(made);
    auto* passenger = static_cast<CPassenger*>(made);
    EXPECT_STREQ(passenger->modelName(), "trainman.dfm");
    std::strcpy(passenger->name, "P");
    passenger->position = CVector(1, 0, 2);
    passenger->morphTime = 0.5f; // as a save taken mid-way holds it
    passenger->setup();
    ASSERT_NE(passenger->werewolf, nullptr);
    EXPECT_FLOAT_EQ(passenger->morphTime, 0.0f);
    EXPECT_STREQ(passenger->werewolf->name, "nameMePlease");
    EXPECT_FLOAT_EQ(passenger->werewolf->position.z, 2.0f);
    EXPECT_STREQ(passenger->werewolf->modelInstance.getCurrentMotion()->name, "transform");
    EXPECT_EQ(gSit.findActor("nameMePlease"), nullptr);

    CPassenger odd;
    std::strcpy(odd.name, "Q");
    std::strcpy(odd.wolfModelName, "wolfbrn_notransform.dfm");
    const std::string text = fatalTextOf([&] { odd.setup(); });
    EXPECT_NE(text.find("transform"), std::string::npos) << text;
    delete odd.werewolf; // made before its body failed
    odd.werewolf = nullptr;
}

// "false" never transforms; the condition starts motion 1, which leads into 2; after exactly 2 s in state 2
// the werewolf is in the mission under its name where the passenger stood, and the passenger is queued.
TEST_F(Passenger, TransformsOverTwoSecondsAndHandsTheWerewolfOver) {
    addHero({0, 0, 5});
    auto* passenger = new CPassenger;
    monsters.emplace_back(passenger);
    std::strcpy(passenger->name, "P");
    std::strcpy(passenger->nameOfWolf, "Rolf");
    passenger->setup();
    addToSet(passenger);
    std::strcpy(passenger->transformWav, "howl.wav");
    for (int i = 0; i < 30; ++i)
        passenger->process(kStep);
    EXPECT_EQ(state(passenger), 0);
    std::strcpy(passenger->transformEvent, "moonUp");
    gEventList.runScript("flagOn(moonUp)");
    passenger->process(kStep);
    EXPECT_EQ(passenger->modelInstance.desiredState, 1);
    EXPECT_STREQ(passenger->transformWav, "") << "played once, then forgotten";
    int guard = 0;
    while (state(passenger) != 2 && guard++ < 100)
        passenger->process(kStep);
    ASSERT_EQ(state(passenger), 2);
    CWerewolf* wolf = passenger->werewolf;
    for (int i = 0; i < 59; ++i)
        passenger->process(kStep);
    EXPECT_LT(passenger->morphTime, 1.0f);
    EXPECT_EQ(gSit.deleteCount, 0);
    passenger->process(kStep);
    EXPECT_GE(passenger->morphTime, 1.0f);
    EXPECT_EQ(gSit.findActor("Rolf"), wolf);
    EXPECT_EQ(passenger->ownsWerewolf, 0);
    ASSERT_EQ(gSit.deleteCount, 1);
    EXPECT_EQ(gSit.deleteQueue[0], passenger);
    EXPECT_FLOAT_EQ(wolf->position.x, passenger->position.x);
    EXPECT_FLOAT_EQ(wolf->position.z, passenger->position.z);
    const float done = passenger->morphTime;
    passenger->process(kStep);
    EXPECT_FLOAT_EQ(passenger->morphTime, done);
}

// A passenger deleted mid-way frees the werewolf it still owns (the address sanitizer sees a leak otherwise).
TEST_F(Passenger, DeletedMidWayFreesItsWerewolf) {
    addHero({0, 0, 5});
    auto* passenger = new CPassenger;
    std::strcpy(passenger->name, "P");
    passenger->setup();
    passenger->morphTime = 0.5f;
    EXPECT_EQ(passenger->ownsWerewolf, 1);
    delete passenger;
}

} // namespace
