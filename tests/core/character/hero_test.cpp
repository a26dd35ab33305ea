// The hero base: what counts as moving, hit tests under god mode and invulnerability, grabs, the reset
// between chained missions, the hero-list queries, the owner index and task operations, and the hero's
// property block of every version.
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/character/hero.h"
#include "core/game/game.h"
#include "core/items/pickups.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_manager.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/hero_writer.h"
#include "tests/fixtures/skeleton_writer.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

// A hero whose death state a test sets and whose body is a cylinder of radius 0.5 up to 1.8.
class CTestHero : public CStandInHero {
  public:
    // The cases below use 0 for alive, 1 for dying and 2 for dead.
    int deathState = 0;
    int getDeathState() override { return deathState; }
    // The hit tests further down work on this shape: a point at height 1 on the axis lies inside
    // it, and a segment along x from -2 to 2 at that height crosses it.
    CollisionType getCollisionInfo(SCollisionInfo* info) override {
        info->cylinderBottom = 0.0f;
        info->cylinderTop = 1.8f;
        info->cylinderRadius = 0.5f;
        return eCollisionCylinder;
    }
};

// Joins the console's characters into one string and leaves out the zero bytes, so that find can
// search across them.
std::string consoleText() {
    std::string text;
    for (char c : gConsole->text)
        if (c) text += c;
    return text;
}

// The box-man's skeleton with the three grab states; "getgrabbed" plays in GETGRABBED.
void writeGrabbableBoxMan(const std::string& root) {
    // A failed ASSERT returns from this helper only; the test that called it goes on.
    ASSERT_TRUE(writeDemoBoxMan(root));
    fixture::SkeletonFile file = fixture::boxManSkeleton();
    auto& states = file.motionList.states;
    // Taken before the insert, so it is the index that GETGRABBED, the first of the three new
    // states, will get.
    const int grabbed = static_cast<int>(states.size());
    states.insert(states.end(), {"GETGRABBED", "GETGRABBED_FRONT", "GETGRABBED_BACK"});
    fixture::SkeletonMotion m;
    m.name = "getgrabbed";
    m.state = grabbed;
    m.frameStart = 28;
    m.frameCount = 6;
    m.exitFrom = 6;
    // The third number is the list's size before push_back, which is the index this motion itself
    // is about to take. Computed after the push it would be one too high.
    m.exit = {0, 1, static_cast<int>(file.motionList.motions.size()), 0, 0, 0};
    file.motionList.motions.push_back(m);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before a model loads it. Opening it replaces a boxman.skl already there.
    std::ofstream(root + "/data/boxman.skl", std::ios::binary) << fixture::writeSkeleton(file);
}

// The tests share globals: the hero slots, the actor list, the game settings, the model caches and
// the loaded versions. TearDown puts them back, so that no test depends on the one before it.
class HeroBase : public ::testing::Test {
  protected:
    CTempTree tree;
    void SetUp() override {
        ASSERT_TRUE(writeStakeModel(tree.root()));
        gConsole->clear();
    }
    // Runs after the test body, when heroes that were locals there are already destroyed; the
    // slots and the actor list must not keep pointers to them. The skeletons and models are
    // flushed because the next test may write other files under the same names.
    void TearDown() override {
        gSit.clearActors();
        for (CHero*& hero : heroes)
            hero = nullptr;
        gGame.godMode = 0;
        flushSkeletons();
        flushKeyFramedModels();
        setLoadedVersionsToCurrent();
        gConsole->clear();
    }
};

// Death is decided first: a dead hero does not move even in the air with fire held, while a dying
// one does. Then being off the ground counts, then the controls. The analogue controls need a size
// above 0.1 in either direction: strafe 0.1 is still, strafe -0.11 moves. Run and drop alone do
// not count.
TEST_F(HeroBase, MovingFollowsDeathControlsAndGround) {
    struct Case {
        const char* what;
        int death;
        int onGround;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*set)(SPlayerControls&);
        int moving;
    };
    const Case cases[] = {
        {"still on the ground", 0, 1, [](SPlayerControls&) {}, 0},
        {"in the air", 0, 0, [](SPlayerControls&) {}, 1},
        {"dying", 1, 1, [](SPlayerControls&) {}, 1},
        {"dead, fire held", 2, 0, [](SPlayerControls& c) { c.fire = 1; }, 0},
        {"forward", 0, 1, [](SPlayerControls& c) { c.forward = 1; }, 1},
        {"back", 0, 1, [](SPlayerControls& c) { c.back = 1; }, 1},
        {"fire", 0, 1, [](SPlayerControls& c) { c.fire = 1; }, 1},
        {"useItem", 0, 1, [](SPlayerControls& c) { c.useItem = 1; }, 1},
        {"light", 0, 1, [](SPlayerControls& c) { c.light = 1; }, 1},
        {"draw", 0, 1, [](SPlayerControls& c) { c.draw = 1; }, 1},
        {"reserved", 0, 1, [](SPlayerControls& c) { c.reserved = 1; }, 1},
        {"spare", 0, 1, [](SPlayerControls& c) { c.spare = 1; }, 1},
        {"run alone", 0, 1, [](SPlayerControls& c) { c.run = 1; }, 0},
        {"drop alone", 0, 1, [](SPlayerControls& c) { c.drop = 1; }, 0},
        {"strafe 0.1", 0, 1, [](SPlayerControls& c) { c.strafe = 0.1f; }, 0},
        {"strafe -0.11", 0, 1, [](SPlayerControls& c) { c.strafe = -0.11f; }, 1},
        {"turn 0.2", 0, 1, [](SPlayerControls& c) { c.turn = 0.2f; }, 1},
        {"pitch -0.1", 0, 1, [](SPlayerControls& c) { c.pitch = -0.1f; }, 0},
        {"pitch 0.25", 0, 1, [](SPlayerControls& c) { c.pitch = 0.25f; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new hero for each case, so that controls set by one row cannot leak into the next.
        CTestHero hero;
        hero.deathState = c.death;
        hero.onGround = c.onGround;
        c.set(hero.controls);
        EXPECT_EQ(hero.isMoving(), c.moving);
    }
}

// Both hit tests must agree in each case, since a shot may be tested as a point or as a segment.
TEST_F(HeroBase, HitTestsAnswerNothingUnderGodModeOrInvulnerability) {
    struct Case {
        int godMode;
        float invulnerableTime;
        int hit;
    };
    // The time is compared with zero, not tested for being positive: -0.01 still blocks hits, just
    // as 0.5 does.
    const Case cases[] = {{0, 0.0f, 1}, {1, 0.0f, 0}, {0, 0.5f, 0}, {0, -0.01f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.godMode << " " << c.invulnerableTime);
        CTestHero hero;
        gGame.godMode = c.godMode;
        hero.invulnerableTime = c.invulnerableTime;
        CVector hit;
        EXPECT_EQ(hero.isPointInside(CVector(0, 1, 0), 0.0f), c.hit);
        EXPECT_EQ(hero.intersectSegment(CVector(-2, 1, 0), CVector(2, 1, 0), &hit), c.hit);
    }
    gGame.godMode = 0;
    CTestHero hero;
    hero.invulnerableTime = 3.0f;
    // Death ends the invulnerability at once: the 3.0 left drops to 0 without a frame being run.
    hero.kill(0, nullptr, 0.0f);
    EXPECT_EQ(hero.invulnerableTime, 0.0f);
}

// This hero has no model, so there are no grab motions to play. Type 0 needs them and is refused,
// while type 2 is accepted without them.
TEST_F(HeroBase, GrabsWithoutGrabMotions) {
    CTestHero hero, ghoul;
    std::strcpy(ghoul.name, "Ghoul");
    EXPECT_EQ(hero.canBeGrabbed(&ghoul), 0);
    // A missing grabber is refused even for type 2, which would otherwise succeed here.
    EXPECT_EQ(hero.startGettingGrabbed(nullptr, 2), 0);
    // Refused, yet still logged: the console check below expects the line for type 0 as well. The
    // attempt is therefore printed before it is judged, and grabbedBy stays empty.
    EXPECT_EQ(hero.startGettingGrabbed(&ghoul, 0), 0);
    EXPECT_EQ(hero.grabbedBy.get(), nullptr);
    EXPECT_EQ(hero.canBeGrabbedWithType(&ghoul, 2), 1);
    EXPECT_EQ(hero.startGettingGrabbed(&ghoul, 2), 1);
    EXPECT_EQ(hero.grabbedBy.get(), &ghoul);
    EXPECT_EQ(hero.grabbedType, 2);
    const std::string text = consoleText();
    EXPECT_NE(text.find("CHero::startGettingGrabbed by Ghoul, type 0"), std::string::npos) << text;
    EXPECT_NE(text.find("CHero::startGettingGrabbed by Ghoul, type 2"), std::string::npos) << text;
    // The two searches also agree when the text is absent, as both then give npos, so the next
    // check has to show that it was printed at all.
    EXPECT_EQ(text.find("We are grabbed"), text.rfind("We are grabbed")); // once, for type 2
    EXPECT_NE(text.find("We are grabbed"), std::string::npos);
}

TEST_F(HeroBase, GrabsPickFrontOrBackByTheGrabbersSideAndReleaseToStand) {
    writeGrabbableBoxMan(tree.root());
    struct Case {
        float grabberZ;
        const char* state;
    };
    // The z is in the hero's own space: 2 is in front of him and -2 behind.
    for (const Case& c : {Case{2.0f, "GETGRABBED_FRONT"}, Case{-2.0f, "GETGRABBED_BACK"}}) {
        SCOPED_TRACE(c.state);
        CTestHero hero, ghoul;
        std::strcpy(ghoul.name, "Ghoul");
        hero.orient = CVector(0, 3.14159265f, 0); // facing -z: "in front" is in hero space
        // Must follow the change to orient, so that the side test works with the turned hero.
        hero.updateOrientation();
        hero.modelInstance.setModelName("boxman.dfm");
        hero.modelInstance.preCache();
        // The hero is turned by half a circle, so the sign flips in the world: a grabber 2 in
        // front of him stands at world z -2.
        ghoul.position = CVector(0, 0, -c.grabberZ);
        EXPECT_EQ(hero.canBeGrabbed(&ghoul), 1);
        ASSERT_EQ(hero.startGettingGrabbed(&ghoul, 0), 1);
        CMotionList* list = hero.modelInstance.getMotionList();
        // States are compared by index, looked up by name in the same motion list, so the test
        // does not depend on their order in the file.
        EXPECT_EQ(hero.modelInstance.desiredState, list->findState(c.state, 1));

        // Released while the grab motion plays: back to standing.
        hero.modelInstance.setMotionByName("getgrabbed", 0.0f);
        hero.createStatus = kActorAlive;
        // The log line checked below names the grabber, so the release has to print it before it
        // lets go of grabbedBy.
        hero.stopGettingGrabbed();
        EXPECT_EQ(hero.modelInstance.desiredState, list->findState("STAND", 1));
        EXPECT_EQ(hero.grabbedBy.get(), nullptr);
        EXPECT_NE(consoleText().find("CHero::stopGettingGrabbed by Ghoul, type 0"), std::string::npos);
    }
}

TEST_F(HeroBase, ResetForMissionForgetsInteractionsKeysWeaponAndHands) {
    CTestHero hero, thing;
    // The test never deletes the key once the inventory has it. After the reset it is looked up by
    // name and not through this pointer, which may no longer be valid.
    CKeyActor* key = new CKeyActor;
    std::strcpy(key->name, "Key1");
    ASSERT_EQ(hero.inventories[0].addItem(key, 0), 1);
    // One list serves both to fill the references and to check them. A new interaction reference
    // that the reset must forget belongs here.
    ActorRef* refs[] = {&hero.doorToOpen,    &hero.objectToPickUp, &hero.pushedObject,      &hero.leverToPull,
                        &hero.ladderToClimb, &hero.operatedTurret, &hero.activeInteraction, &hero.grabbedBy};
    for (ActorRef* ref : refs)
        *ref = &thing;
    hero.hands[0].actor = &thing;
    hero.hands[1].actor = &thing;
    hero.weaponDrawn = 1;
    hero.resetForMission();
    for (ActorRef* ref : refs)
        EXPECT_EQ(ref->get(), nullptr);
    EXPECT_EQ(hero.hands[0].actor.get(), nullptr);
    EXPECT_EQ(hero.hands[1].actor.get(), nullptr);
    EXPECT_EQ(hero.weaponDrawn, 0);
    EXPECT_EQ(hero.inventories[0].findItemByName("Key1"), nullptr);
}

TEST_F(HeroBase, ConstructionDestructionAndTheListQueries) {
    // Made with new because the test deletes them halfway, to see what the destructor does to the
    // hero slots.
    auto* a = new CTestHero;
    auto* b = new CTestHero;
    EXPECT_FLOAT_EQ(a->radius, 0.9f);
    // This is 4 pi, two full turns in radians.
    EXPECT_FLOAT_EQ(a->turnRate, 12.566371f);
    EXPECT_EQ(a->burnable, 0);
    EXPECT_EQ(a->healthBarMode, 1);
    EXPECT_EQ(a->getPathMap(), &a->pathMap);
    EXPECT_EQ(a->ignoresShots(), 1);
    EXPECT_EQ(a->isFoe(b), 1);
    a->position = CVector(3, 0, 4); // 5 from the origin
    b->position = CVector(0, 4, 3); // 5 from the origin too, 4 above
    heroes[1] = a;
    heroes[3] = b;                                      // slots 0 and 2 empty
    EXPECT_EQ(closestHeroToPoint(CVector(0, 0, 0)), a); // the first of equals
    // From here b is 1 away and a is the square root of 9 + 16 + 4, about 5.4, so the later slot
    // wins on distance.
    EXPECT_EQ(closestHeroToPoint(CVector(0, 4, 2)), b);
    struct Case {
        CVector point;
        float radius, halfHeight;
        int near, inCylinder;
    };
    // The near test uses the full distance and leaves out its limit: at 5.01 both heroes are near,
    // at 5.0 neither. The cylinder test takes the distance across and the height apart, and
    // includes its height limit: b, 4 up, is outside at half height 3.9 and inside at 4.0.
    const Case cases[] = {
        {{0, 0, 0}, 5.01f, 1.0f, 1, 1},
        {{0, 0, 0}, 5.0f, 10.0f, 0, 1}, // a is 5 across; b 3 across, 4 up
        {{0, 0, 0}, 3.1f, 3.9f, 0, 0},
        {{0, 0, 0}, 3.1f, 4.0f, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isHeroNearPoint(c.point, c.radius), c.near) << c.radius;
        EXPECT_EQ(isHeroInCylinder(c.point, c.radius, c.halfHeight), c.inCylinder)
            << c.radius << " " << c.halfHeight;
    }
    // The destructor empties the hero's own slot, so the list queries never meet a deleted hero.
    delete a;
    EXPECT_EQ(heroes[1], nullptr);
    delete b;
    EXPECT_EQ(heroes[3], nullptr);
}

// The statement runs in a child process, so emptying the slots and the exit with code 1 leave this
// process alone. Unlike the near and cylinder queries, which can answer 0, the closest query has
// no answer without a hero.
TEST(HeroBaseDeathTest, ClosestHeroWithNoHeroIsFatal) {
    EXPECT_EXIT(
        {
            for (CHero*& hero : heroes)
                hero = nullptr;
            closestHeroToPoint(CVector(0, 0, 0));
        },
        testing::ExitedWithCode(1), "closestHeroToPoint - no heros!");
}

TEST_F(HeroBase, OwnerIndexTaskAndKeys) {
    CTestHero hero;
    hero.setInventoryIndex(3);
    EXPECT_EQ(hero.inventories[0].owner, 3);
    EXPECT_EQ(hero.HeroInventoryIndex, 3);
    // One past the last owner and one below the first. A refused index changes neither the
    // inventory's owner nor the hero's own index, so both keep the 3.
    for (int bad : {5, -1}) {
        hero.setInventoryIndex(bad);
        EXPECT_EQ(hero.inventories[0].owner, 3);
        EXPECT_EQ(hero.HeroInventoryIndex, 3);
    }
    EXPECT_NE(consoleText().find("setInventoryIndex - 5 is not an owner 0..4"), std::string::npos);

    hero.controls.forward = 1;
    hero.controls.turn = 0.2f;
    // A new task also clears the controls, so input left from the old one does not carry on into
    // it.
    hero.setHeroTask(3);
    EXPECT_EQ(hero.AITask, 3);
    EXPECT_EQ(hero.controls.forward, 0);
    EXPECT_EQ(hero.controls.turn, 0.0f);

    CKeyActor* red = new CKeyActor;
    CKeyActor* blue = new CKeyActor;
    std::strcpy(red->name, "Red");
    std::strcpy(blue->name, "Blue");
    red->keyMask = 1;
    blue->keyMask = 2;
    hero.inventories[0].addItem(red, 0);
    hero.inventories[0].addItem(blue, 0);
    // The argument is a key mask: 2 matches the blue key and shares no bit with the red key's 1.
    hero.removeKeys(2);
    EXPECT_NE(hero.inventories[0].findItemByName("Red"), nullptr);
    EXPECT_EQ(hero.inventories[0].findItemByName("Blue"), nullptr);
}

// Loads a hero block of the version with the character at format 1.
void loadHero(CHero& hero, const std::string& text, int version, int characterVersion = 1) {
    // The loaded versions are static and shared by all objects of a class. They go to current
    // first, then three are set for this block, and after the load they go back, so that later
    // loads and saves are not affected.
    setLoadedVersionsToCurrent();
    CVantorActor::loadedVersion = 8;
    CCharacter::loadedVersion = characterVersion;
    CHero::loadedVersion = version;
    loadText(hero, text);
    setLoadedVersionsToCurrent();
}

TEST_F(HeroBase, BlocksOfEveryVersionLoadTheirFields) {
    for (int version = 1; version <= 17; ++version) {
        SCOPED_TRACE(version);
        // The checked fields get values that differ from the constructed ones. A field the version
        // does not read then shows its default: at version 5 controlType is 1 but AITask is still
        // 2.
        SHeroBlock b;
        b.version = version;
        b.character.hitPoints = 42.0f;
        b.controlType = 1;
        b.AITask = 4;
        b.isWearingGasMask = 1;
        b.isWearingGoggles = 1;
        b.keys = 7;
        b.keyNames.assign(32, "oldkey");
        b.HeroInventoryIndex = 2;
        b.owners = {3, 1};
        b.InventoryIndex = 4;
        for (int i = 0; i < 3; ++i)
            b.inventories[i].battery = 10.0f * static_cast<float>(i + 1);
        CTestHero hero;
        std::strcpy(hero.name, "Hero0");
        loadHero(hero, heroBlock(b), version);
        EXPECT_FLOAT_EQ(hero.hitPoints, version >= 3 ? 42.0f : 100.0f);
        EXPECT_EQ(hero.controlType, version >= 5 ? 1 : 2);
        EXPECT_EQ(hero.AITask, version >= 9 ? 4 : 2);
        EXPECT_EQ(hero.isWearingGasMask, version >= 12 ? 1 : 0);
        EXPECT_EQ(hero.isWearingGoggles, version >= 13 ? 1 : 0);
        EXPECT_FLOAT_EQ(hero.inventories[0].battery, version >= 6 ? 10.0f : 100.0f);
        // The third inventory is read only in versions 14 to 16; from 17 on it keeps its
        // constructed 100, as it does before 14.
        EXPECT_FLOAT_EQ(hero.inventories[2].battery, version >= 14 && version <= 16 ? 30.0f : 100.0f);
        EXPECT_EQ(hero.HeroInventoryIndex, version >= 15 ? 2 : 0);
        EXPECT_EQ(hero.inventories[0].owners[0], version >= 15 ? 3 : 0);
        EXPECT_EQ(hero.inventories[0].owners[1], version >= 15 ? 1 : 0);
        // Comes one version later than the other owner fields: at 15 HeroInventoryIndex is already
        // 2 while the owner is still 0.
        EXPECT_EQ(hero.inventories[0].owner, version >= 16 ? 4 : 0);
    }
}

TEST_F(HeroBase, TheCurrentBlockLoadsThenSavesByteForByte) {
    CTestHero pickup;
    std::strcpy(pickup.name, "Lamp");
    // The block stores the object to pick up by name, so the actor must be in the list before the
    // load can find it.
    gSit.addActor(&pickup);
    SHeroBlock b;
    b.characterVersion = 10;
    b.character.healthBarMode = 1; // the hero's own default
    b.controlType = 0;
    b.objectToPickUp = "Lamp";
    b.AITask = 1;
    b.isWearingGoggles = 1;
    b.HeroInventoryIndex = 1;
    b.owners = {0, 4, 2};
    b.InventoryIndex = 1;
    b.inventories[0].battery = 55.5f;
    const std::string text = heroBlock(b);
    CTestHero hero;
    std::strcpy(hero.name, "Hero0");
    loadHero(hero, text, kHeroVersion, 10);
    EXPECT_EQ(hero.objectToPickUp.get(), &pickup);
    // loadHero has put the versions back to current. The block was read with the actor part at 8,
    // so 8 is set again for the save to give the same bytes.
    CVantorActor::loadedVersion = 8;
    EXPECT_EQ(saveText(hero), text);
    setLoadedVersionsToCurrent();
    // The pickup is a local, so it has to leave the list before it is destroyed.
    gSit.removeActor(&pickup);
}

TEST_F(HeroBase, OwnerIndicesOutsideTheFiveOwnersAreRefused) {
    struct Case {
        int version;
        void (*spoil)(SHeroBlock&);
        const char* fatal;
    };
    // Each row uses a version that reads the field it spoils: the owner list at 17,
    // HeroInventoryIndex at 15 and InventoryIndex at 16.
    const Case cases[] = {
        {17,
         [](SHeroBlock& b) {
             // The first owner is valid and the second is not, so the check has to look beyond the
             // first entry.
             b.owners = {0, 5};
         },
         "CHero::archive - inventoryIndex 5 is not an owner 0..4"},
        {15, [](SHeroBlock& b) { b.HeroInventoryIndex = -1; },
         "CHero::archive - HeroInventoryIndex -1 is not an owner 0..4"},
        {16, [](SHeroBlock& b) { b.InventoryIndex = 7; },
         "CHero::archive - InventoryIndex 7 is not an owner 0..4"},
    };
    for (const Case& c : cases) {
        SHeroBlock b;
        b.version = c.version;
        c.spoil(b);
        CTestHero hero;
        EXPECT_EQ(fatalTextOf([&] { loadHero(hero, heroBlock(b), c.version); }), c.fatal);
        // The failed load stops in the middle of a block, so the reader's state and the versions
        // are put back by hand before the next case.
        resetPropertyIo();
        setLoadedVersionsToCurrent();
    }
}

} // namespace
