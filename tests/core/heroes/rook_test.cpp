// The main hero's class: construction and set-up on his box-man, the property block of every version
// with its refusals, and the frame's quarter runs.
#include "core/actor/property_io.h"
#include "core/actor/weapon.h"
#include "core/game/game.h"
#include "core/items/gun.h"
#include "core/items/pickups.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/heroes/rook_fixture.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/mission_writer.h"
#include "tests/fixtures/rook_boxman.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// These version numbers are static and so shared by all tests in the run. A number left over from
// an older-version load would decide how the next test's block is read or written.
void setLoadedVersionsToCurrent() {
    CVantorActor::loadedVersion = 8;
    CCharacter::loadedVersion = CCharacter::actorType.currentVersion;
    CHero::loadedVersion = kHeroVersion;
    CRook::loadedVersion = kRookVersion;
}

// Only the first match is replaced. A missing pattern marks the test as failed and returns the
// text unchanged, because string::replace at npos would throw. EXPECT is needed here, since ASSERT
// cannot be used in a function that returns a value.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST_F(RookTest, ConstructionBindsTheModelCoatAndSixteenLayerActions) {
    CRook rook;
    // The modelName field hides the base-class method of the same name, so the method needs the
    // qualified call. The two can differ, which is why both are checked.
    EXPECT_STREQ(rook.CCharacter::modelName(), "Laz86.dfm");
    EXPECT_STREQ(rook.modelName, "Laz86.dfm");
    EXPECT_STREQ(rook.clothName, "LAZ86CLOTH.cth");
    EXPECT_EQ(rook.clothList.count, 1);
    ASSERT_EQ(rook.layerActionCount, 16);
    EXPECT_STREQ(rook.layerActions[0].motionName, "draw_L_standholster");
    EXPECT_EQ(rook.layerActions[9].fromState, 7);
    EXPECT_EQ(rook.layerActions[9].toState, 7);
    EXPECT_EQ(rook.layerActions[15].fromState, 18);
    EXPECT_EQ(rook.layerActions[15].toState, 2);
    // Marks the entries whose kind must be positive: 4 to 8, 12, 13 and 15. Only the sign is
    // compared, so a zero and a negative kind both count as 0.
    const int oneWay[16] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(rook.layerActions[i].kind > 0 ? 1 : 0, oneWay[i]) << i;
    EXPECT_EQ(rook.drawSecondPass, 1);
    EXPECT_FLOAT_EQ(rook.tossSpeed, 10.0f);
    EXPECT_EQ(rook.turnStepMotion, -1);
    EXPECT_LT(rook.carryBoxMax.x, -1e29f);
    EXPECT_FLOAT_EQ(rook.PhantomEyeColor.x, 0.5f);
    EXPECT_EQ(rook.PhantomEyesActive, 0);
    // Created and destroyed without a set-up: the particle system and the lantern go with it (ASan).
}

TEST_F(RookTest, EveryMotionTheClassAsksForIsInTheFixture) {
    CRook* rook = makeRook();
    CMotionList* list = rook->modelInstance.getMotionList();
    // findMotion answers with an index, so a motion missing from the fixture's model shows up as a
    // negative number. Stopping at the hero's own count lets the check follow the table if it
    // grows.
    for (int i = 0; i < rook->layerActionCount; ++i)
        EXPECT_GE(list->findMotion(rook->layerActions[i].motionName, 0), 0)
            << rook->layerActions[i].motionName;
    for (const char* name : {"stand", "pickup", "turnlstart", "turnrstart", "draw_holsters2aimPistols"})
        EXPECT_GE(list->findMotion(name, 0), 0) << name;
    EXPECT_EQ(list->stateCount, 49);
    EXPECT_EQ(list->findState("GETGRABBED", 0), 36);
    EXPECT_EQ(gRookBones.turnLeftMotion, list->findMotion("turnlstart", 0));
    EXPECT_EQ(rook->hands[1].bone, gRookBones.rHand);
    // The hand at frame 22 of "pickup" sits below the shoulder it hangs from.
    EXPECT_LT(rook->pickupHandPos.y, rook->pickupArmPos.y);
}

TEST_F(RookTest, PlacingKeepsOnlyTheHeading) {
    CRook rook;
    // All three angles are given non-zero values, so a pitch or roll that slipped through would
    // show. Of (0.4, 1.2, -0.3) only the 1.2 about y may remain.
    rook.setPositionAndOrient(CVector(1, 2, 3), CVector(0.4f, 1.2f, -0.3f));
    EXPECT_FLOAT_EQ(rook.orient.x, 0.0f);
    EXPECT_FLOAT_EQ(rook.orient.y, 1.2f);
    EXPECT_FLOAT_EQ(rook.orient.z, 0.0f);
    EXPECT_FLOAT_EQ(rook.position.z, 3.0f);
}

class RookBlocks : public RookTest {
  protected:
    // Restores the versions even when a test stopped between changing them and setting them back.
    void TearDown() override {
        setLoadedVersionsToCurrent();
        RookTest::TearDown();
    }
    // The hero's block written at the version.
    static std::string saveAt(CRook& rook, int version) {
        // Resetting first leaves CRook as the only class at another version, so the base classes'
        // parts of the block stay in their current form.
        setLoadedVersionsToCurrent();
        CRook::loadedVersion = version;
        std::string text = saveText(rook);
        setLoadedVersionsToCurrent();
        return text;
    }
    // Loads the block into the hero, which the mission knows by the block's name meanwhile (its particle
    // systems name it as their owner).
    static void loadAt(CRook& rook, const std::string& text, int version) {
        setLoadedVersionsToCurrent();
        CRook::loadedVersion = version;
        std::strcpy(rook.name, "Rook0");
        gSit.addActor(&rook);
        // The destructor takes the hero out of the mission however loadAt is left. If loadText
        // ends in an exception, gSit would otherwise keep a pointer to a hero that the test is
        // about to destroy.
        struct SRemove {
            CRook& rook;
            ~SRemove() { gSit.removeActor(&rook); }
        } remove{rook};
        loadText(rook, text);
        // Reached only when the load succeeds. After a fatal the caller has to restore the
        // versions itself.
        setLoadedVersionsToCurrent();
    }
};

TEST_F(RookBlocks, TheCurrentBlockRoundTripsByteForByteWithTheLanternKeysDropped) {
    CGun gun;
    std::strcpy(gun.name, "Gun0");
    // References are saved as names, so the gun must be in the mission for "Gun0" to be found
    // again on loading.
    gSit.addActor(&gun);
    CRook rook;
    std::strcpy(rook.name, "Rook0");
    // These values differ from the constructed ones, so the checks after the load cannot pass on a
    // hero that read nothing.
    rook.gunDrawn = 1;
    rook.weapon = &gun;
    rook.actionPending = kPendingPlace;
    rook.layerActionIndex = 3;
    rook.layerBlend = 0.5f;
    const std::string text = saveAt(rook, kRookVersion);
    EXPECT_NE(text.find("\t0    // lanternMode\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\"(none)\"\t\t// LanternPointer\n"), std::string::npos);
    // Only the two lantern rows are altered. Saving the loaded hero must give back the unaltered
    // text, which shows that 3 and "Gun0" are accepted on reading but not kept.
    const std::string withLantern =
        replaced(replaced(text, "\t0    // lanternMode\n", "\t3    // lanternMode\n"),
                 "\t\"(none)\"\t\t// LanternPointer", "\t\"Gun0\"\t\t// LanternPointer");
    CRook loaded;
    std::strcpy(loaded.name, "Rook0");
    loadAt(loaded, withLantern, kRookVersion);
    EXPECT_EQ(loaded.gunDrawn, 1);
    EXPECT_EQ(loaded.weapon.get(), &gun);
    EXPECT_EQ(loaded.actionPending, kPendingPlace);
    EXPECT_EQ(loaded.layerActionIndex, 3);
    EXPECT_FLOAT_EQ(loaded.layerBlend, 0.5f);
    EXPECT_EQ(saveAt(loaded, kRookVersion), text);
    gSit.removeActor(&gun);
}

// The current block cut down to an older version of the hero's own part: the rows from "ladderToDescend"
// on that the version lacks are dropped; versions 2 to 4 get the hero base's four references, version 2
// the two hands.
std::string olderBlock(const std::string& current, int version, const std::string& rightHand = "(none)") {
    struct Row {
        const char* key;
        // The first version that has the row; a block of a lower version loses it.
        int from;
    };
    // For example, version 7 keeps ladderToDescend, gunDrawn and weapon and loses the other eight
    // rows, while version 1 loses all eleven.
    const Row rows[] = {{"ladderToDescend", 4}, {"gunDrawn", 6},         {"weapon", 7},
                        {"actionPending", 8},   {"layerActionIndex", 9}, {"layerActionT", 9},
                        {"lanternMode", 10},    {"lanternTweenPct", 10}, {"LanternPointer", 10},
                        {"modelName", 10},      {"clothName", 10}};
    std::string text = current;
    const size_t own = text.find("// ladderToDescend\n");
    // Start of the hero's own rows. Searches begin here so that a key of the same name in a base
    // class's part further up is not hit. If no newline comes before, npos + 1 wraps to 0, the
    // start of the text.
    size_t lineStart = text.rfind('\n', own) + 1;
    std::string old;
    if (version >= 2 && version <= 4)
        for (const char* key : {"objectToPickUp", "doorToOpen", "leverToPull", "ladderToClimb"})
            old += std::string("\t\"(none)\"\t\t// ") + key + "\n";
    if (version == 2)
        old += "\t\"(none)\"\t\t// lhCarryObject\n\t\"" + rightHand + "\"\t\t// rhCarryObject\n";
    for (const Row& row : rows) {
        if (version >= row.from) continue;
        // Each search starts again from lineStart, which stays valid because rows are erased only
        // at or after it.
        const size_t at = text.find(std::string("// ") + row.key + "\n", lineStart);
        const size_t start = text.rfind('\n', at) + 1;
        // Erases the whole row with its newline, so no empty line is left for the reader.
        text.erase(start, text.find('\n', at) + 1 - start);
    }
    // The old references go ahead of the remaining rows, so in version 4 they come before
    // ladderToDescend.
    text.insert(lineStart, old);
    return text;
}

TEST_F(RookBlocks, OlderVersionsKeepTheConstructedValues) {
    CGun gun;
    std::strcpy(gun.name, "Gun0");
    gSit.addActor(&gun);
    CRook rook;
    std::strcpy(rook.name, "Rook0");
    const std::string current = saveAt(rook, kRookVersion);
    struct Case {
        int version;
        int gunDrawn, hasWeapon, actionPending;
    };
    // Each step adds one value: gunDrawn from 6, weapon from 7, actionPending from 8. Version 5
    // has none of them, so the constructed zeros must remain.
    const Case cases[] = {{1, 0, 0, 0}, {5, 0, 0, 0}, {6, 1, 0, 0},
                          {7, 1, 1, 0}, {8, 1, 1, 3}, {11, 1, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::string text = olderBlock(current, c.version);
        // The version tests are needed because replaced fails the test when the row has been cut
        // out.
        if (c.version >= 6) text = replaced(text, "\t0    // gunDrawn", "\t1    // gunDrawn");
        if (c.version >= 7) text = replaced(text, "\t\"(none)\"\t\t// weapon", "\t\"Gun0\"\t\t// weapon");
        if (c.version >= 8) text = replaced(text, "\t0    // actionPending", "\t3    // actionPending");
        // A new hero for each case, so that no value loaded by an earlier version can pass for a
        // constructed one.
        CRook loaded;
        loadAt(loaded, text, c.version);
        EXPECT_EQ(loaded.gunDrawn, c.gunDrawn);
        EXPECT_EQ(loaded.weapon.get(), c.hasWeapon ? &gun : nullptr);
        EXPECT_EQ(loaded.actionPending, c.actionPending);
    }
    // Version 2 carries the hands.
    CRook hands;
    loadAt(hands, olderBlock(current, 2, "Gun0"), 2);
    EXPECT_EQ(hands.hands[1].actor.get(), &gun);
    hands.hands[1].actor = nullptr;
    gSit.removeActor(&gun);
}

TEST_F(RookBlocks, AReferenceToAnotherClassIsLost) {
    CKeyActor key;
    std::strcpy(key.name, "Key0");
    gSit.addActor(&key);
    CRook rook;
    std::strcpy(rook.name, "Rook0");
    // The references accept a key when assigned. After saving and loading they must be null,
    // although an actor named "Key0" is in the mission, and the load must go through without a
    // fatal.
    rook.weapon = &key;
    rook.ladderToDescend = &key;
    const std::string text = saveAt(rook, kRookVersion);
    CRook loaded;
    loadAt(loaded, text, kRookVersion);
    EXPECT_EQ(loaded.weapon.get(), nullptr);
    EXPECT_EQ(loaded.ladderToDescend.get(), nullptr);
    gSit.removeActor(&key);
}

TEST_F(RookBlocks, ValuesOutsideTheirRangesAreFatal) {
    CRook rook;
    std::strcpy(rook.name, "Rook0");
    const std::string text = saveAt(rook, kRookVersion);
    struct Case {
        const char* from;
        const char* to;
        const char* fatal;
    };
    // Each case spoils one row of an otherwise good block. The whole numbers lie just past their
    // limits: 16 where 15 is the last of the sixteen layer actions, and 8 where 7 is the highest
    // pending action.
    const Case cases[] = {
        {"\t0    // layerActionIndex", "\t16    // layerActionIndex",
         "CRook::archive - layerActionIndex 16 is not 0..15"},
        {"\t0    // layerActionIndex", "\t-1    // layerActionIndex",
         "CRook::archive - layerActionIndex -1 is not 0..15"},
        {"\t0    // layerActionT", "\t1.5    // layerActionT",
         "CRook::archive - layerActionT 1.5 is not 0..1"},
        {"\t0    // layerActionT", "\t-0.25    // layerActionT",
         "CRook::archive - layerActionT -0.25 is not 0..1"},
        {"\t0    // actionPending", "\t8    // actionPending",
         "CRook::archive - actionPending 8 is not 0..7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const std::string spoiled = replaced(text, c.from, c.to);
        CRook loaded;
        EXPECT_EQ(fatalTextOf([&] { loadAt(loaded, spoiled, kRookVersion); }), c.fatal);
        // The fatal breaks off the load half way, so the property reader's state and the static
        // versions must be reset before the next case.
        resetPropertyIo();
        setLoadedVersionsToCurrent();
    }
}

TEST_F(RookBlocks, AMissionOfANewerHeroVersionIsRefused) {
    CMissionFileWriter w;
    w.sets = {"a.set"};
    // CVantorActor is at its current version 8, so CRook at 12, one above the supported 11, is the
    // only type that can cause the refusal.
    w.types = {{"CVantorActor", 8}, {"CRook", 12}};
    const std::string text = w.text();
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(fatalTextOf([&] { gSit.load(&in, 1); }),
              "Actor type CRook is saved in mission in format version 12, but the latest version this .EXE "
              "supports is 11!");
    // gSit is shared between tests, so whatever the broken-off load left in it is cleared here.
    gSit.clear();
}

TEST_F(RookTest, ASavedModelNameIsWornAfterSetUp) {
    CRook rook;
    // Written before setup, as a loaded block would do, to show that setup takes the model from
    // this field and does not put the constructed "Laz86.dfm" back.
    std::snprintf(rook.modelName, sizeof rook.modelName, "boxman.dfm");
    std::snprintf(rook.clothName, sizeof rook.clothName, "LAZ86CLOTH.cth");
    rook.setup();
    EXPECT_STREQ(rook.CCharacter::modelName(), "boxman.dfm");
    EXPECT_STREQ(rook.modelName, "boxman.dfm");
}

TEST_F(RookTest, JumpsFallsLandingsAndMeleeRunInQuarterSteps) {
    loadWorld();
    CRook* rook = makeRook();
    // The worn weapon's frame runs once in every run of the update.
    struct CCountingWeapon : CWeapon {
        int runs = 0;
        void process(float) override { ++runs; }
    } worn;
    rook->weapon = &worn;
    struct Case {
        const char* motion;
        int pending;
        int runs;
    };
    // Either the motion or the pending action can bring the quarter runs: "stand" runs once with
    // nothing pending but four times with 7. "shelfcrate" and "placecrate" run once, unlike the
    // similar "putcrate" and "place".
    const Case cases[] = {{"stand", 0, 1}, {"walk", 0, 1},      {"rjump1", 0, 4},  {"fall", 0, 4},
                          {"place", 0, 4}, {"putcrate", 0, 4},  {"ammobag", 0, 4}, {"shelfcrate", 0, 1},
                          {"stand", 7, 4}, {"placecrate", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion);
        rook->modelInstance.setMotionByName(c.motion, 0.0f);
        rook->actionPending = c.pending;
        // Puts him back at the origin, so that movement from one case does not carry into the
        // next.
        rook->position = CVector(0, 0, 0);
        worn.runs = 0;
        gGame.frameTime = 0.04f;
        rook->process(0.04f);
        EXPECT_EQ(worn.runs, c.runs);
        // The frame time is global. If the quarter runs shorten it, to 0.01 for a frame of 0.04,
        // it must be whole again for whatever runs after the hero.
        EXPECT_FLOAT_EQ(gGame.frameTime, 0.04f);
    }
    // The weapon is a local of this test and the hero outlives it, so the reference must be
    // cleared first.
    rook->weapon = nullptr;
}

} // namespace
