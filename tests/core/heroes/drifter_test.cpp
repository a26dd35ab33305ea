// The second hero's class: construction with an empty inventory, set-up on his box-man, the property block
// of every version with its refusals.
#include "core/actor/property_io.h"
#include "core/game/game.h"
#include "core/items/gun.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/heroes/drifter_fixture.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/mission_writer.h"

#include <cstring>
#include <string>

namespace {

// Changes the first match only. A missing text is recorded as a test failure and the input comes
// back unchanged, so a case cannot pass unnoticed with nothing replaced.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST_F(DrifterTest, ConstructionWithAnEmptyInventoryNamesHisModelCoatAndLayerActions) {
    CDrifter drifter; // the inventory is still empty: no current weapon gets a model
    EXPECT_STREQ(drifter.CCharacter::modelName(), "drifter.dfm");
    EXPECT_EQ(drifter.modelInstance.modelPtr, nullptr) << "bound at set-up";
    EXPECT_EQ(drifter.clothList.count, 1);
    EXPECT_STREQ(drifter.clothList.names[0], "strcoat.cth");
    ASSERT_EQ(drifter.layerActionCount, 17);
    struct Row {
        int index, from, to;
        const char* motion;
        int oneWay;
    };
    // A sample of the 17 rows: index, from state, to state, motion, and whether the action is
    // one-way, which is read from kind being above zero. Row 8, for example, goes from state 11 to
    // state 4 one-way.
    const Row rows[] = {{0, 0, 1, "draw_stand2holsters", 0}, {1, 1, 2, "draw_holsters2aimPistols", 0},
                        {6, 0, 6, "draw_stand2TossAim", 1},  {8, 11, 4, "draw_shotGunRecoil", 1},
                        {10, 7, 7, "draw_tommyRecoil", 0},   {13, 12, 8, "draw_spearOverheadswing", 1},
                        {14, 9, 9, "draw_holdCrate", 0},     {16, 10, 0, "draw_gasMask2Stand", 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(drifter.layerActions[r.index].fromState, r.from);
        EXPECT_EQ(drifter.layerActions[r.index].toState, r.to);
        EXPECT_STREQ(drifter.layerActions[r.index].motionName, r.motion);
        EXPECT_EQ(drifter.layerActions[r.index].kind > 0 ? 1 : 0, r.oneWay);
    }
    EXPECT_EQ(drifter.drawSecondPass, 0);
    EXPECT_LT(drifter.carryBoxMax.x, -1e29f);
    EXPECT_FLOAT_EQ(drifter.tossSpeed, 10.0f);
    EXPECT_FLOAT_EQ(gDrifterRightHandGun.x, 0.523f);
    EXPECT_FLOAT_EQ(gDrifterLeftHandGun.x, -0.523f);
    EXPECT_FLOAT_EQ(gDrifterLeftHandGun.y, 0.056f);
}

TEST_F(DrifterTest, SetUpBindsHisModelHatAndHeadPartAndClearsThePutDownHeight) {
    CDrifter drifter;
    std::strcpy(drifter.name, "Drifter0");
    // All three parts start non-zero, so the checks below can tell the cleared height (2 becomes
    // 0) from the x that must survive as 1.
    drifter.putDownPos = CVector(1, 2, 3);
    drifter.setup();
    ASSERT_NE(drifter.modelInstance.modelPtr, nullptr);
    EXPECT_NE(drifter.hat.modelPtr, nullptr);
    EXPECT_STREQ(drifter.hat.getModelName(), "drifter-hat.kfm");
    EXPECT_EQ(gDrifterHeadPart, 0); // the box-man's first part is "head"
    EXPECT_FLOAT_EQ(drifter.putDownPos.x, 1.0f);
    EXPECT_FLOAT_EQ(drifter.putDownPos.y, 0.0f);
    EXPECT_GE(gDrifterBones.spine1, 0);
    EXPECT_EQ(drifter.hands[1].bone, gDrifterBones.rHand);
}

TEST_F(DrifterTest, ADrawMotionOutOfRangeIsFatal) {
    CDrifter* drifter = makeDrifter();
    // With 17 layer actions the valid indices are 0 to 16, so 17 is the first one out of range.
    drifter->layerActionIndex = 17;
    EXPECT_EQ(fatalTextOf([&] { drifter->makeDrawDecision(); }),
              "CDrifter::makeDrawDecision - draw motion out of range!");
    drifter->layerActionIndex = 0;
}

class DrifterBlocks : public DrifterTest {
  protected:
    // The loaded versions are static and outlive a test, so they are reset here even when a test
    // stopped half-way.
    void TearDown() override {
        setLoadedVersionsToCurrent();
        DrifterTest::TearDown();
    }
    // Puts every class at its current version, then changes CDrifter's alone, so only his own part
    // of the block depends on the argument. The versions are current again on return.
    static std::string saveAt(CDrifter& drifter, int version) {
        setLoadedVersionsToCurrent();
        CDrifter::loadedVersion = version;
        std::string text = saveText(drifter);
        setLoadedVersionsToCurrent();
        return text;
    }
    // Reads the block into a hero who is in the mission's actor list under the name Drifter0 for
    // the length of the load. The text must have been cut to the same version, since the version
    // decides which keys are read.
    static void loadAt(CDrifter& drifter, const std::string& text, int version) {
        setLoadedVersionsToCurrent();
        CDrifter::loadedVersion = version;
        std::strcpy(drifter.name, "Drifter0");
        gSit.addActor(&drifter);
        // Takes the hero out of the actor list on every way out of the function, including an
        // exception from a fatal error, so that the list keeps no pointer to the caller's local
        // object.
        struct SRemove {
            CDrifter& drifter;
            ~SRemove() { gSit.removeActor(&drifter); }
        } remove{drifter};
        loadText(drifter, text);
        setLoadedVersionsToCurrent();
    }
};

TEST_F(DrifterBlocks, TheCurrentBlockRoundTripsByteForByteWithGunsDrawnAndNoNewerKeys) {
    CGun gun;
    std::strcpy(gun.name, "Gun0");
    // The block stores the weapon by name, so the gun has to be in the actor list for the load to
    // turn Gun0 back into a pointer.
    gSit.addActor(&gun);
    CDrifter drifter;
    std::strcpy(drifter.name, "Drifter0");
    drifter.gunDrawn = 1;
    drifter.weapon = &gun;
    drifter.actionPending = kPendingToss;
    // The highest valid index, which the load must accept.
    drifter.layerActionIndex = 16;
    drifter.layerBlend = 0.25f;
    const std::string text = saveAt(drifter, kDrifterVersion);
    EXPECT_NE(text.find("\t1    // gunsDrawn\n"), std::string::npos) << text;
    for (const char* absent :
         {"// gunDrawn", "lanternMode", "lanternTweenPct", "LanternPointer", "modelName", "clothName"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    CDrifter loaded;
    loadAt(loaded, text, kDrifterVersion);
    EXPECT_EQ(loaded.gunDrawn, 1);
    EXPECT_EQ(loaded.weapon.get(), &gun);
    EXPECT_EQ(loaded.actionPending, kPendingToss);
    EXPECT_EQ(loaded.layerActionIndex, 16);
    EXPECT_FLOAT_EQ(loaded.layerBlend, 0.25f);
    // Saving the loaded hero again also covers the values that have no check of their own above.
    EXPECT_EQ(saveAt(loaded, kDrifterVersion), text);
    gSit.removeActor(&gun);
}

// The current block cut down to an older version: the rows the version lacks are dropped; versions 2 to 4
// get the hero base's four references, version 2 the two hands.
std::string olderBlock(const std::string& current, int version) {
    // A key and the first version that has it; an older block must not contain its line.
    struct Row {
        const char* key;
        int from;
    };
    const Row rows[] = {{"ladderToDescend", 4}, {"gunsDrawn", 6},        {"weapon", 7},
                        {"actionPending", 8},   {"layerActionIndex", 9}, {"layerActionT", 9}};
    std::string text = current;
    const size_t own = text.find("// ladderToDescend\n");
    // Start of the hero's first own line. All erasing happens at or after this point, so the
    // offset stays valid for the insertion at the end.
    const size_t lineStart = text.rfind('\n', own) + 1;
    std::string old;
    if (version >= 2 && version <= 4)
        for (const char* key : {"objectToPickUp", "doorToOpen", "leverToPull", "ladderToClimb"})
            old += std::string("\t\"(none)\"\t\t// ") + key + "\n";
    if (version == 2) old += "\t\"(none)\"\t\t// lhCarryObject\n\t\"Gun0\"\t\t// rhCarryObject\n";
    for (const Row& row : rows) {
        if (version >= row.from) continue;
        // Searching from the hero's own part avoids a line with the same key in the part before
        // it. The whole line goes, with its newline.
        const size_t at = text.find(std::string("// ") + row.key + "\n", lineStart);
        const size_t start = text.rfind('\n', at) + 1;
        text.erase(start, text.find('\n', at) + 1 - start);
    }
    // The old references go in front of what is left of his own lines. For version 2 that is four
    // references and two hands with all six newer rows gone; for version 5 nothing is added and
    // only ladderToDescend stays.
    text.insert(lineStart, old);
    return text;
}

TEST_F(DrifterBlocks, EachVersionReadsOnlyItsOwnKeys) {
    CGun gun;
    std::strcpy(gun.name, "Gun0");
    gSit.addActor(&gun);
    CDrifter drifter;
    std::strcpy(drifter.name, "Drifter0");
    const std::string current = saveAt(drifter, kDrifterVersion);
    struct Case {
        int version;
        int gunDrawn, hasWeapon, actionPending, layerAction, rightHand;
    };
    // Each column turns on at the version that brought its key: gunsDrawn at 6, weapon at 7,
    // actionPending at 8, layerActionIndex at 9. The right hand is filled only at version 2, where
    // olderBlock writes Gun0 for it.
    const Case cases[] = {{1, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 1}, {5, 0, 0, 0, 0, 0}, {6, 1, 0, 0, 0, 0},
                          {7, 1, 1, 0, 0, 0}, {8, 1, 1, 3, 0, 0}, {9, 1, 1, 3, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::string text = olderBlock(current, c.version);
        // Each value is changed only where the version still has its line, because replaced
        // reports a missing one as a failure. At version 7 the first two changes apply, giving a
        // drawn gun and the weapon Gun0.
        if (c.version >= 6) text = replaced(text, "\t0    // gunsDrawn", "\t1    // gunsDrawn");
        if (c.version >= 7) text = replaced(text, "\t\"(none)\"\t\t// weapon", "\t\"Gun0\"\t\t// weapon");
        if (c.version >= 8) text = replaced(text, "\t0    // actionPending", "\t3    // actionPending");
        if (c.version >= 9) text = replaced(text, "\t0    // layerActionIndex", "\t5    // layerActionIndex");
        CDrifter loaded;
        loadAt(loaded, text, c.version);
        EXPECT_EQ(loaded.gunDrawn, c.gunDrawn);
        EXPECT_EQ(loaded.weapon.get(), c.hasWeapon ? &gun : nullptr);
        EXPECT_EQ(loaded.actionPending, c.actionPending);
        EXPECT_EQ(loaded.layerActionIndex, c.layerAction);
        EXPECT_EQ(loaded.hands[1].actor.get(), c.rightHand ? &gun : nullptr);
        // Lets go of the gun before this hero is destroyed, as the same gun serves the next case.
        loaded.hands[1].actor = nullptr;
    }
    gSit.removeActor(&gun);
}

TEST_F(DrifterBlocks, ValuesOutsideTheirRangesAreFatal) {
    CDrifter drifter;
    std::strcpy(drifter.name, "Drifter0");
    const std::string text = saveAt(drifter, kDrifterVersion);
    struct Case {
        const char* from;
        const char* to;
        const char* fatal;
    };
    // Each case spoils one value of a good block and lands just outside its range: 17 above 16, 2
    // above 1, and -1 below 0.
    const Case cases[] = {
        {"\t0    // layerActionIndex", "\t17    // layerActionIndex",
         "CDrifter::archive - layerActionIndex 17 is not 0..16"},
        {"\t0    // layerActionT", "\t2    // layerActionT",
         "CDrifter::archive - layerActionT 2 is not 0..1"},
        {"\t0    // actionPending", "\t-1    // actionPending",
         "CDrifter::archive - actionPending -1 is not 0..7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const std::string spoiled = replaced(text, c.from, c.to);
        CDrifter loaded;
        EXPECT_EQ(fatalTextOf([&] { loadAt(loaded, spoiled, kDrifterVersion); }), c.fatal);
        // The fatal error breaks off the load before loadAt reaches its closing reset, so the
        // property reader and the versions are put back before the next case.
        resetPropertyIo();
        setLoadedVersionsToCurrent();
    }
}

TEST_F(DrifterBlocks, AMissionOfVersionTenIsRefused) {
    CMissionFileWriter w;
    w.sets = {"a.set"};
    // Version 10 is one above the 9 that is supported. The type table alone is enough for the
    // refusal, so no actor is given to the writer.
    w.types = {{"CVantorActor", 8}, {"CDrifter", 10}};
    const std::string text = w.text();
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(
        fatalTextOf([&] { gSit.load(&in, 1); }),
        "Actor type CDrifter is saved in mission in format version 10, but the latest version this .EXE "
        "supports is 9!");
    // The load was broken off part-way, so whatever it had already set up is cleared.
    gSit.clear();
}

} // namespace
