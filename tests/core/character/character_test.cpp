// The character's properties at every format version, its set-up, checksum, model change, the common
// frame's activity test and the follow-slot table.
#include "core/actor/property_io.h"
#include "core/character/character.h"
#include "core/enemies/mobster.h"
#include "core/items/door.h"
#include "core/items/flame.h"
#include "core/items/lever.h"
#include "core/items/vehicle.h"
#include "core/math/crc32.h"
#include "core/mission/mission.h"
#include "core/model/deformable_model.h"
#include "core/model/keyframed_manager.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/character/test_character.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Each test starts with a temporary tree holding the stake model and builds its characters on the
// stack. The property tests turn a set of field values into block text, load it into a character
// at a chosen version and compare the fields or the text saved again; the others call set-up,
// model change or the common frame directly. Actors, heroes, key-framed models and loaded versions
// are process-wide, so TearDown resets them before the next test.
class Character : public ::testing::Test {
  protected:
    CTempTree tree;
    void SetUp() override { ASSERT_TRUE(writeStakeModel(tree.root())); }
    void TearDown() override {
        gSit.clearActors();
        // The heroes are locals of the test bodies, so a pointer left here would outlive its
        // object.
        for (CHero*& hero : heroes)
            hero = nullptr;
        flushKeyFramedModels();
        setLoadedVersionsToCurrent();
    }
    // Registers a prop under the name a block will use. Call it before loading: a hand in the text
    // holds only a name, which has to find its actor in gSit.
    CTestCarriedProp* addProp(const char* propName) {
        auto* prop = new CTestCarriedProp;
        std::strcpy(prop->name, propName);
        gSit.addActor(prop);
        return prop;
    }
};

// Only the character's own version is lowered; the other classes' blocks are still read at their
// current versions. The versions are put back before saving, so the returned text can equal the
// input only when that was a current block.
std::string loadSaved(CCharacter& c, const std::string& text, int version) {
    setLoadedVersionsToCurrent();
    CCharacter::loadedVersion = version;
    loadText(c, text);
    setLoadedVersionsToCurrent();
    return saveText(c);
}

// The fields get values unlike one another where they can, so a field lost or read in the wrong
// place changes the saved text.
TEST_F(Character, TheCurrentBlockSavesLoadsAndSavesTheSameText) {
    addProp("Lamp");
    SCharacterFields f;
    f.hitPoints = 42.5f;
    f.carried = {{1, "Lamp"}};
    f.talkToMeEvent = "Talk(Doc)";
    f.grabbedType = 3;
    f.cloths = {"cape.cth"};
    f.sizeScale = 1.25f;
    f.healthBarMode = 2;
    f.descriptiveName = "Old Doc";
    f.maxHitPoints = 80.0f;
    f.spectralFlag = 1;
    f.invulnerableFlag = 1;
    // Left at 0 between flags that are 1, so a read that slips by one flag shows.
    f.etheralFlag = 0;
    f.phantomEyesActive = 1;
    f.phantomEyeColor[0] = 0.5f;
    const std::string text = characterBlock("CTestWalker", "Doc", 10, f);

    CTestWalker doc;
    std::strcpy(doc.name, "Doc");
    EXPECT_EQ(loadSaved(doc, text, 10), text);
    EXPECT_EQ(doc.hands[0].actor.get(), nullptr);
    EXPECT_STREQ(doc.hands[1].actor->name, "Lamp");
    EXPECT_EQ(doc.clothList.count, 1);
    // Only the first component was set above; 0 and 1 are what SCharacterFields holds for the
    // other two.
    EXPECT_EQ(doc.PhantomEyeColor, CVector(0.5f, 0, 1));

    // A fresh character reads what the first one wrote, so nothing left in the first can hide a
    // value missing from the text.
    CTestWalker copy;
    std::strcpy(copy.name, "Doc");
    EXPECT_EQ(loadSaved(copy, saveText(doc), 10), text);
}

// What each older version holds; the fields it lacks keep their defaults.
TEST_F(Character, OlderVersionsReadTheirOwnFields) {
    addProp("Lamp");
    SCharacterFields f;
    f.hitPoints = 30.0f;
    f.carried = {{1, "Lamp"}};
    f.talkToMeEvent = "Talk(Doc)";
    f.grabbedType = 2;
    f.sizeScale = 2.0f;
    f.healthBarMode = 1;
    f.descriptiveName = "Doc";
    f.maxHitPoints = 90.0f;
    f.spectralFlag = f.invulnerableFlag = f.etheralFlag = f.phantomEyesActive = 1;
    for (int version = 1; version <= 10; ++version) {
        SCOPED_TRACE(version);
        // A new character for each version, so a field the block lacks shows its default and not
        // the value of the round before. At version 4, for example, the grabbed type is 2 but the
        // size scale stays 1 and the most hit points are 30, not 90.
        CTestWalker c;
        std::strcpy(c.name, "Doc");
        loadSaved(c, characterBlock("CTestWalker", "Doc", version, f), version);
        EXPECT_EQ(c.hitPoints, 30.0f);
        EXPECT_EQ(c.hands[1].actor.get() != nullptr, version >= 2);
        EXPECT_EQ(c.hands[0].actor.get(), nullptr);
        EXPECT_STREQ(c.talkToMeEvent, version >= 3 ? "Talk(Doc)" : "");
        EXPECT_EQ(c.grabbedType, version >= 4 ? 2 : 0);
        EXPECT_EQ(c.sizeScale, version >= 5 ? 2.0f : 1.0f);
        EXPECT_EQ(c.healthBarMode, version >= 6 ? 1 : 0);
        // Before version 6 the most hit points are the hit points loaded.
        EXPECT_EQ(c.maxHitPoints, version >= 6 ? 90.0f : 30.0f);
        EXPECT_EQ(c.spectralFlag, version >= 7 ? 1 : 0);
        EXPECT_EQ(c.invulnerableFlag, version >= 8 ? 1 : 0);
        EXPECT_EQ(c.etheralFlag, version >= 9 ? 1 : 0);
        EXPECT_EQ(c.PhantomEyesActive, version >= 10 ? 1 : 0);
    }
}

TEST_F(Character, BothHandsSaveInHandOrder) {
    addProp("Lamp");
    addProp("Gun");
    SCharacterFields f;
    f.carried = {{0, "Gun"}, {1, "Lamp"}};
    const std::string text = characterBlock("CTestWalker", "Doc", 10, f);
    CTestWalker c;
    std::strcpy(c.name, "Doc");
    EXPECT_EQ(loadSaved(c, text, 10), text);
    EXPECT_STREQ(c.hands[0].actor->name, "Gun");
}

// A count or a hand index from the file outside the two hands is the property reader's error.
TEST_F(Character, CarryCountsAndHandsOutsideTheTwoHandsAreFatal) {
    // The prop exists, so the bad rows fail on their count or hand index and not on an unknown
    // name.
    addProp("Lamp");
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::string>> carried;
        // -1 is itself a count under test, so the rows that keep the list's own size use -2.
        int count; // written instead of the list's size when >= -1
        const char* property;
    } cases[] = {
        {"three hands", {{0, "Lamp"}, {1, "Lamp"}, {0, "Lamp"}}, -2, "numCarryHands"},
        {"a negative count", {}, -1, "numCarryHands"},
        {"hand 2", {{2, "Lamp"}}, -2, "carry hand"},
        {"hand -1", {{-1, "Lamp"}}, -2, "carry hand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCharacterFields f;
        f.carried = c.carried;
        std::string text = characterBlock("CTestWalker", "Doc", 10, f);
        if (c.count >= -1) {
            // An empty list is written as a count of 0; that one digit is replaced, which gives
            // "-1" in the same place.
            const size_t at = text.find("0    // numCarryHands");
            ASSERT_NE(at, std::string::npos);
            text.replace(at, 1, std::to_string(c.count));
        }
        // The reader ends the process with code 1, so each case runs in a child. The property
        // named in the message shows which value was refused: one carried prop is a valid count,
        // so those rows get as far as the hand index.
        EXPECT_EXIT(
            {
                CTestWalker w;
                std::strcpy(w.name, "Doc");
                loadSaved(w, text, 10);
            },
            ::testing::ExitedWithCode(1),
            std::string("Property description: ") + c.property + "\nProperty type: Integer");
    }
}

TEST_F(Character, SetUpTellsACarriedActorItsCarrierAndStopsOnAnother) {
    CTestCarriedProp* lamp = addProp("Lamp");
    CTestWalker doc;
    std::strcpy(doc.name, "Doc");
    // Put in the hand directly, as loading would leave it: the prop does not know its carrier
    // until setup tells it.
    doc.hands[0].actor = lamp;
    doc.setup();
    EXPECT_EQ(lamp->carrier, &doc);
    EXPECT_EQ(lamp->pickups, 1);
    doc.setup(); // already its carrier: not told again
    EXPECT_EQ(lamp->pickups, 1);
    EXPECT_EQ(doc.floorHeight, kNoFloor);
    EXPECT_STREQ(doc.descriptiveName, "TestWalker");
    EXPECT_EQ(doc.loopSound, 0);

    CTestWalker other;
    std::strcpy(other.name, "Bob");
    // The prop is still in Doc's hand but names Bob, and setup stops with an error instead of
    // taking it over.
    lamp->carrier = &other;
    EXPECT_EXIT(doc.setup(), ::testing::ExitedWithCode(1),
                "Doc is carrying Lamp, but Lamp thinks it is being carried by Bob");
}

TEST_F(Character, ChecksumWithoutAModelAddsTheBaseAndTheHitPoints) {
    CTestWalker doc;
    std::strcpy(doc.name, "Doc");
    doc.hitPoints = 12.5f;
    // Both sums start from the same seed, and a CRC depends on order: name, position, orientation,
    // creation flag, then hit points.
    uint32_t expected = 0xFFFFFFFFu;
    crc32AddString(expected, "Doc");
    crc32AddVector(expected, doc.position);
    crc32AddVector(expected, doc.orient);
    crc32AddInt(expected, doc.wasCreated);
    // 12.5 is 1.5625 x 2^3, so the exponent field is 130 and the fraction 0.5625. The float goes
    // in by its bits, not rounded to a whole number.
    crc32AddInt(expected, 0x41480000); // the bits of 12.5
    uint32_t crc = 0xFFFFFFFFu;
    doc.addToChecksum(crc);
    EXPECT_EQ(crc, expected);
}

TEST_F(Character, ModelChangeAndEmptyModelSetUp) {
    ASSERT_TRUE(writeDemoBoxMan(tree.root()));
    CTestWalker doc;
    doc.setup(); // no model: nothing loaded
    EXPECT_EQ(doc.lookAtHeadBone, -1);
    EXPECT_EQ(doc.setCharacterModel("boxman.dfm", ""), 1);
    EXPECT_GT(doc.modelBox.max.y, doc.modelBox.min.y); // refreshed from the body
    // Marks that a real model change overwrites; whether they survive tells the next two calls
    // apart.
    doc.headPart = 5;
    doc.mouthFrame = 2;
    doc.clothList.clear();
    doc.clothList.add("old.cth");
    // Exactly the current name: nothing changes.
    EXPECT_EQ(doc.setCharacterModel("boxman.dfm", ""), 0);
    EXPECT_EQ(doc.headPart, 5);
    EXPECT_EQ(doc.mouthFrame, 2);
    EXPECT_EQ(doc.clothList.count, 1);
    // Other capitals are another name: the face is looked up again and the first cloth replaced.
    EXPECT_EQ(doc.setCharacterModel("BOXMAN.DFM", ""), 1);
    EXPECT_EQ(doc.headPart, -1); // looked up again: the box-man has a "head" but no mouth "m1", so no face
    EXPECT_EQ(doc.mouthFrame, 0);
    EXPECT_EQ(doc.blinkTimer, 6.0f);
    EXPECT_EQ(doc.clothList.count, 0);
}

TEST_F(Character, TheCommonFrameRestsWithNoHeroNearAndNoScriptDestination) {
    CStandInHero hero;
    heroes[0] = &hero;
    CTestWalker doc;
    // With a known floor at its own height the character is not falling, so the results below turn
    // on the hero, the destination and the background flag.
    doc.floorHeight = 0.0f;
    doc.onGround = 1;
    doc.pendingMove = CVector(1, 2, 3);
    doc.pendingTurn = 1.0f;
    EXPECT_EQ(doc.updateCommon(0.1f), 1); // the hero stands on it
    // The common frame clears the move and turn asked for in the frame before, so each frame must
    // ask again.
    EXPECT_EQ(doc.pendingMove, CVector(0, 0, 0));
    EXPECT_EQ(doc.pendingTurn, 0.0f);

    hero.position = CVector(60, 0, 0);
    EXPECT_EQ(doc.updateCommon(0.1f), 0);
    hero.position = CVector(0, 25, 0); // above the activity height
    EXPECT_EQ(doc.updateCommon(0.1f), 0);
    CTestCarriedProp goal;
    // The hero is still out of range; the script destination alone keeps the character active.
    doc.scriptDest = &goal;
    EXPECT_EQ(doc.updateCommon(0.1f), 1);
    // Being drawn into the background outweighs the destination, which is still set.
    doc.drawnIntoBackground = 1;
    EXPECT_EQ(doc.updateCommon(0.1f), 0);
}

TEST_F(Character, TimersRunDownAndStopAtZero) {
    CStandInHero hero;
    heroes[0] = &hero;
    CTestWalker doc;
    doc.floorHeight = 0;
    // Less than one step is left, so this timer would reach -0.05 if it were not stopped at 0; the
    // talk timer does the same in the second frame, from 0.05.
    doc.soundCooldown = 0.05f;
    doc.electrocuteTimer = 0.3f;
    doc.talkTimer = 0.15f;
    doc.updateCommon(0.1f);
    EXPECT_EQ(doc.soundCooldown, 0.0f);
    EXPECT_FLOAT_EQ(doc.electrocuteTimer, 0.2f);
    EXPECT_FLOAT_EQ(doc.talkTimer, 0.05f);
    doc.updateCommon(0.1f);
    EXPECT_EQ(doc.talkTimer, 0.0f);
}

// Sets the followee but joins no table: the test calls addFollower itself. The caller owns the
// returned walker.
CTestWalker* followerAt(const CVector& at, CCharacter* leader, float radius = 2.0f) {
    auto* w = new CTestWalker;
    w->position = at;
    w->radius = radius;
    w->followee = leader;
    return w;
}

TEST(FollowSlots, MeasureBearingDistanceAndSpan) {
    CTestWalker leader;
    leader.position = CVector(10, 0, 10);
    // With radius 2 at distances 4, 1 and 0 the ratio for the arcsine is 0.5, 2 and a division by
    // zero, so only the first has an ordinary span.
    std::unique_ptr<CTestWalker> east(followerAt({14, 3, 10}, &leader)),
        inside(followerAt({11, 0, 10}, &leader)), onTop(followerAt({10, 0, 10}, &leader));
    EXPECT_EQ(leader.followSlots.addFollower(east.get(), 4.0f), 2);
    EXPECT_EQ(leader.followSlots.addFollower(inside.get(), 1.0f), 2);
    EXPECT_EQ(leader.followSlots.addFollower(onTop.get(), 3.0f), 2);
    const SFollowSlotStruct* s = leader.followSlots.findSlot(east.get());
    ASSERT_NE(s, nullptr);
    // The follower stands 3 higher, but height is left out of the offset and the place.
    EXPECT_EQ(s->offset, CVector(4, 0, 0));
    EXPECT_EQ(s->place, CVector(14, 0, 10));
    // Bearings run from +z toward +x, so straight along +x is a quarter turn.
    EXPECT_FLOAT_EQ(s->bearing, 1.5707964f);
    EXPECT_FLOAT_EQ(s->spanAngle, 2.0f * std::asin(0.5f)); // radius 2 seen from 4: 60 degrees
    // Inside the radius and on a zero offset the body fills the view: pi, never NaN.
    EXPECT_FLOAT_EQ(leader.followSlots.findSlot(inside.get())->spanAngle, 3.1415927f);
    EXPECT_FLOAT_EQ(leader.followSlots.findSlot(onTop.get())->spanAngle, 3.1415927f);
    EXPECT_EQ(leader.followSlots.findSlot(&leader), nullptr);
}

TEST(FollowSlots, SixteenAtMostAndAnOwnerNeeded) {
    CTestWalker leader;
    CTestWalker follower;
    // The same follower is added every time: the table does not look for duplicates, and each call
    // takes a slot.
    for (int i = 0; i < kMaxFollowSlots; ++i)
        EXPECT_EQ(leader.followSlots.addFollower(&follower, 1.0f), 2);
    EXPECT_EQ(leader.followSlots.addFollower(&follower, 1.0f), -1);
    // This table is empty, so the refusal comes from the missing owner and not from a lack of
    // room.
    SFollowSlotTable ownerless;
    EXPECT_EQ(ownerless.addFollower(&follower, 1.0f), -1);
}

TEST(FollowSlots, FollowersOfAnotherLeaveAtTheNextHalfSecond) {
    CTestWalker leader, other;
    std::unique_ptr<CTestWalker> a(followerAt({1, 0, 0}, &leader)), b(followerAt({0, 0, 1}, &leader)),
        c(followerAt({-1, 0, 0}, &leader));
    for (CTestWalker* w : {a.get(), b.get(), c.get()})
        leader.followSlots.addFollower(w, 2.0f);
    // Changing the followee does not touch the leader's table; the slots stay until update finds
    // that their followers have left.
    a->followee = &other;
    b->followee = &other;
    leader.followSlots.update(0.25f);
    EXPECT_EQ(leader.followSlots.count, 3); // not yet
    // The two quarters add up to exactly 0.5, which is enough for the check to run.
    leader.followSlots.update(0.25f);
    ASSERT_EQ(leader.followSlots.count, 1);
    EXPECT_EQ(leader.followSlots.firstSlot()->follower, c.get());
    EXPECT_EQ(leader.followSlots.firstSlot()->next, nullptr);
    c->followee = nullptr;
    // A follower with no followee leaves as well, and one long step reaches the check as two short
    // ones did.
    leader.followSlots.update(0.5f);
    EXPECT_EQ(leader.followSlots.count, 0);
    EXPECT_EQ(leader.followSlots.firstSlot(), nullptr);
}

} // namespace

namespace {

TEST(HeroQueries, ClosestHeroAndTheActivityCylinder) {
    CStandInHero a, b;
    a.position = CVector(10, 0, 0);
    b.position = CVector(-10, 0, 0);
    heroes[0] = &a;
    heroes[1] = &b;
    EXPECT_EQ(closestHeroToPoint(CVector(0, 0, 0)), &a); // equals: the first
    // From x = -1 the second hero is 9 away and the first 11.
    EXPECT_EQ(closestHeroToPoint(CVector(-1, 0, 0)), &b);
    // The hero is 10 away across the ground and 5 below the point: a height difference equal to
    // the limit still counts, unlike a distance equal to the radius.
    EXPECT_EQ(isHeroInCylinder(CVector(0, 5, 0), 10.5f, 5.0f), 1);
    EXPECT_EQ(isHeroInCylinder(CVector(0, 5.5f, 0), 10.5f, 5.0f), 0); // too far above
    EXPECT_EQ(isHeroInCylinder(CVector(0, 0, 0), 10.0f, 5.0f), 0);    // exactly at the radius: not closer
    // These tests have no fixture to clear the table, and the heroes are locals. With no hero even
    // a huge cylinder answers 0, while asking for the closest one is fatal.
    heroes[0] = heroes[1] = nullptr;
    EXPECT_EQ(isHeroInCylinder(CVector(0, 0, 0), 1e6f, 1e6f), 0);
    EXPECT_EXIT(closestHeroToPoint(CVector(0, 0, 0)), ::testing::ExitedWithCode(1),
                "closestHeroToPoint - no heros!");
}

} // namespace
