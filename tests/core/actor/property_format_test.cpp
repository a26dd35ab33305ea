/*
 * Pins the text form of actor properties byte by byte and checks how the reader treats older, odd
 * and broken input. Most tests build a block, by saving an actor or with CPropertyBlockWriter,
 * load it into a fresh actor, and compare fields or save again and compare text. Reading is driven
 * by position and by the loaded version of each class, not by the comments in the text. Those
 * versions, the comments switch and the actors in gSit are global, so the fixture puts them back
 * after each test. Refused blocks end the process with exit code 1, which is why those cases run
 * as death tests.
 */
#include "core/actor/property_io.h"

#include "core/actor/actor.h"
#include "core/actor/actor_ref_check.h"
#include "core/base/console.h"
#include "core/mission/mission.h"
#include "engine/toolkit/toolkit_frame.h"
#include "support/stream/stream.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/actor/test_actors.h"
#include "tests/fixtures/property_writer.h"
#include "tests/fixtures/toolkit_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Loads with the given loaded version of the base class (as a mission's class table would set it).
void loadBaseVersion(CVantorActor& actor, int version, const std::string& text) {
    // The reset comes first so that derived classes are read as current whatever an earlier step
    // left behind; only then is the base version lowered. Setting the version before the reset
    // would lose it.
    setLoadedVersionsToCurrent();
    CVantorActor::loadedVersion = version;
    loadText(actor, text);
    // The version is global state, so a later load in the same test would otherwise read its text
    // by the old layout.
    setLoadedVersionsToCurrent();
}

void setName(CVantorActor& actor, const char* name) {
    // Relies on name being an array inside the actor: sizeof gives the field's capacity, and
    // snprintf cuts a longer name and still ends it with a zero.
    std::snprintf(actor.name, sizeof actor.name, "%s", name);
}

class PropertyFormat : public ::testing::Test {
  protected:
    // Runs after a test's own local actors are destroyed, and also when an ASSERT has left the
    // test early, so tests need no cleanup of their own for these three globals.
    void TearDown() override {
        setPropertyCommentsOff(0);
        gSit.clearActors();
        setLoadedVersionsToCurrent();
    }
};

// The reference text for a saved block. Location is the set index followed by x, y, z. Orient is
// written pitch, bank, heading, while the vector holds pitch, heading, bank, so {0.5, 1, -0.25}
// appears as 0.5,-0.25,1. Each particle system takes two lines, an active flag and a reference: a
// quoted name, "(none)", or a bare hexadecimal marker. Plain values are followed by four spaces
// before their comment, references by two tabs.
const char kDoorText[] = "{ CTestDoor \"Door1\"\n"
                         "\t2,1,2.5,-3    // location\n"
                         "\t0.5,-0.25,1    // orient\n"
                         "\t1    // wasCreated\n"
                         "\t0.1    // createProb\n"
                         "\t\"\"    // createEvent\n"
                         "\t0    // ParticleSystem0\n"
                         "\t\"(none)\"\t\t// ParticleSystem0\n"
                         "\t1    // ParticleSystem1\n"
                         "\t\"Lever2\"\t\t// ParticleSystem1\n"
                         "\t0    // ParticleSystem2\n"
                         "\tffffffff\t\t// ParticleSystem2\n"
                         "\t0    // ParticleSystem3\n"
                         "\t\"(none)\"\t\t// ParticleSystem3\n"
                         "\t0    // ParticleSystem4\n"
                         "\t\"(none)\"\t\t// ParticleSystem4\n"
                         "} CTestDoor \"Door1\"\n";

// Fills a door with the values behind kDoorText; the two must be changed together. Slot 1 holds a
// real actor, slot 2 a marker, and the others stay unset, so the three forms of a reference all
// occur. The lever must be in the mission under the name "Lever2" for the text to load back to the
// same pointer.
void makeDoor(CTestDoor& door, CVantorActor* lever) {
    setName(door, "Door1");
    door.position = {1, 2.5f, -3};
    door.setIndex = 2;
    door.orient = {0.5f, 1.0f, -0.25f}; // pitch, heading, bank
    door.wasCreated = 1;
    door.createProb = 0.1f;
    door.createEvent[0] = 0;
    door.particleSystems[1].active = 1;
    door.particleSystems[1].owner = lever;
    door.particleSystems[2].owner = ActorRef::marker(0xFFFFFFFFu);
}

// "Lever2", in the mission.
CTestLever* missionLever() {
    // Allocated on the heap and handed to gSit; tests keep the pointer for comparison and do not
    // delete it themselves.
    auto* lever = new CTestLever;
    setName(*lever, "Lever2");
    gSit.addActor(lever);
    return lever;
}

// Checks saving and loading separately against the fixed text, so a matching mistake in writer and
// reader cannot cancel out as it could in a plain round trip.
TEST_F(PropertyFormat, ExactSavedTextOfABaseActorAndItsRoundTrip) {
    CTestLever* lever = missionLever();
    CTestDoor door;
    makeDoor(door, lever);
    // ASSERT stops here on a mismatch, since the later comparisons would only repeat the same
    // difference.
    ASSERT_EQ(saveText(door), kDoorText);

    CTestDoor copy;
    loadText(copy, kDoorText);
    EXPECT_STREQ(copy.name, "Door1");
    EXPECT_EQ(copy.setIndex, 2);
    EXPECT_EQ(copy.position, (CVector{1, 2.5f, -3}));
    EXPECT_EQ(copy.orient, (CVector{0.5f, 1.0f, -0.25f}));
    EXPECT_EQ(copy.wasCreated, 1);
    EXPECT_EQ(copy.createProb, 0.1f); // 0.1 survives "%g" and "%f"
    EXPECT_STREQ(copy.createEvent, "");
    EXPECT_EQ(copy.particleSystems[1].active, 1);
    // Pointer equality shows that the quoted name was looked up in the mission rather than turned
    // into a new actor.
    EXPECT_EQ(copy.particleSystems[1].owner.get(), lever);
    EXPECT_TRUE(copy.particleSystems[2].owner.isMarker());
    EXPECT_EQ(copy.particleSystems[2].owner.markerValue(), 0xFFFFFFFFu);
    // A marker is distinct from an unset reference, yet get() gives null for both. Code that must
    // tell them apart has to ask isMarker().
    EXPECT_EQ(copy.particleSystems[2].owner.get(), nullptr);
    EXPECT_EQ(copy.particleSystems[0].owner, ActorRef());
    EXPECT_EQ(saveText(copy), kDoorText);
}

// A reference whose actor was freed is written as none, byte for byte as a reference never set; the check
// of the long runs finds nothing dead in the block, and the visit lists the block's references in order.
TEST_F(PropertyFormat, AReferenceToAFreedActorIsSavedAsNone) {
    CTestLever* lever = missionLever();
    CTestDoor door;
    makeDoor(door, lever);
    // The visit reads as a save at the current versions, and leaves the loaded ones and the console alone.
    CVantorActor::loadedVersion = 6;
    // Emptied so that the later check of the first character proves that the visit itself printed
    // nothing.
    gConsole->clear();
    std::vector<std::string> listed;
    CVantorActor* const visited[] = {&door};
    visitActorReferences(
        visited, 1,
        [](CVantorActor* owner, const ActorRef& ref, const char* description, void* context) {
            // The callback captures nothing and receives the list through the context pointer, so
            // the cast must match the type of the object passed as the last argument.
            auto* seen = static_cast<std::vector<std::string>*>(context);
            // isMarker() is tested before get(), because get() is null for a marker and slot 2
            // would otherwise be listed as "none".
            seen->push_back(std::string(owner->name) + " " + description + " " +
                            (ref.isMarker() ? "marker"
                             : ref.get()    ? ref.get()->name
                                            : "none"));
        },
        &listed);
    EXPECT_EQ(listed, (std::vector<std::string>{"Door1 ParticleSystem0 none", "Door1 ParticleSystem1 Lever2",
                                                "Door1 ParticleSystem2 marker", "Door1 ParticleSystem3 none",
                                                "Door1 ParticleSystem4 none"}));
    EXPECT_EQ(CVantorActor::loadedVersion, 6);
    EXPECT_EQ(gConsole->text[0], 0);
    setLoadedVersionsToCurrent();
    EXPECT_EQ(findDeadActorReference(&door), "");
    // Removal takes two steps: marking queues the actor, and processing the queue frees it. The
    // local lever pointer must not be used after the second step.
    gSit.markActorToDelete(lever, 1);
    gSit.processDeleteQueue();
    EXPECT_EQ(findDeadActorReference(&door), "");
    std::string expected = kDoorText;
    const std::string named = "\t\"Lever2\"\t\t// ParticleSystem1\n";
    // Only the reference line changes. The active flag of slot 1 is still saved as 1, because
    // losing the actor does not switch the particle system off. If the line were absent, find
    // would return npos and replace would throw, so the test cannot pass by accident.
    expected.replace(expected.find(named), named.size(), "\t\"(none)\"\t\t// ParticleSystem1\n");
    EXPECT_EQ(saveText(door), expected);
}

// The switch removes comments from plain values only. References and the headings and counts of
// sub-blocks keep theirs, so turning comments off does not give a text free of comments.
TEST_F(PropertyFormat, CommentsOffLeavesReferencesAndSubBlocksTheirComments) {
    CTestAllProps actor;
    setName(actor, "All");
    setPropertyCommentsOff(1);
    std::string text = saveText(actor);
    EXPECT_NE(text.find("\n\t0,0,0,0\n"), std::string::npos) << text; // location alone
    EXPECT_NE(text.find("\n\t\"(none)\"\t\t// target\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\t{ // partStatus\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t0 // clothCount\n"), std::string::npos) << text;
    // Four spaces before the slashes are the mark of a plain value's comment; the kept comments
    // are preceded by tabs or a single space and do not match.
    EXPECT_EQ(text.find("    //"), std::string::npos) << text;
    // The localization tag is part of the greeting's comment and goes away with it.
    EXPECT_EQ(text.find("!LOCALIZE!"), std::string::npos) << text;
    CTestAllProps copy;
    // Loads while the switch is still on, showing that the reader does not depend on the removed
    // comments.
    loadText(copy, text);
    EXPECT_STREQ(copy.name, "All");
}

TEST_F(PropertyFormat, EveryPrimitiveRoundTrips) {
    CTestDoor* other = new CTestDoor;
    setName(*other, "Other");
    // Must be in the mission before the load below, since the target is saved as the name "Other"
    // and found again by it.
    gSit.addActor(other);

    CTestAllProps actor;
    setName(actor, "All");
    actor.count = -12;
    // More digits than the text keeps: it is saved as 1.23457, so the copy is compared with
    // 1.23457f and not with this value.
    actor.speed = 1.23456789f;
    actor.velocity = {-1.5f, 0, 1e-3f};
    actor.rotation.w = 0.5f;
    actor.rotation.z = -0.5f;
    std::strcpy(actor.label, "short");
    std::strcpy(actor.greeting, "Good evening");
    actor.target = other;
    actor.marker = ActorRef::marker(0xFF000000u);
    actor.model.setModelName("Lantern.kfm");
    actor.body.setModelName("body.dfm");
    // One cleared entry among defaults of 1 gives the line its recognizable start, 1 1 1 0 1, and
    // shows an index shifted by one. The texture set below is entry 29, the last of 30, and covers
    // the end of the table.
    actor.body.partStatus[3] = 0;
    actor.body.partTexture[29] = 4;
    actor.cloths.count = 2;
    std::strcpy(actor.cloths.names[0], "cape.cth");
    std::strcpy(actor.cloths.names[1], "skirt.cth");
    actor.rules.ruleCount = 1;
    std::strcpy(actor.rules.conditions[0], "flag1");
    std::strcpy(actor.rules.actions[0], "open Door1");
    actor.addedInTwo = 22;
    actor.addedInThree = 33;

    std::string text = saveText(actor);
    EXPECT_NE(text.find("\t1.23457    // speed\n"), std::string::npos) << text; // six significant digits
    EXPECT_NE(text.find("\t\"Good evening\"    // greeting !LOCALIZE!\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tff000000\t\t// marker\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t\"flag1\" => \"open Door1\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t{ // partStatus\n\t\t30\n\t\t1 1 1 0 1 "), std::string::npos) << text;

    CTestAllProps copy;
    loadText(copy, text);
    EXPECT_EQ(copy.count, -12);
    EXPECT_EQ(copy.speed, 1.23457f);
    // Comparing with the source is exact here, unlike for speed, because -1.5, 0 and 0.001 all fit
    // in six significant digits.
    EXPECT_EQ(copy.velocity, actor.velocity);
    EXPECT_EQ(copy.rotation.w, 0.5f);
    EXPECT_EQ(copy.rotation.z, -0.5f);
    EXPECT_STREQ(copy.label, "short");
    EXPECT_STREQ(copy.greeting, "Good evening");
    EXPECT_EQ(copy.target.get(), other);
    EXPECT_EQ(copy.marker.markerValue(), 0xFF000000u);
    EXPECT_STREQ(copy.model.modelName, "Lantern.kfm");
    EXPECT_STREQ(copy.body.modelName, "body.dfm");
    EXPECT_EQ(copy.body.partStatus[3], 0);
    EXPECT_EQ(copy.body.partStatus[4], 1);
    EXPECT_EQ(copy.body.partTexture[29], 4);
    EXPECT_EQ(copy.cloths.count, 2);
    EXPECT_STREQ(copy.cloths.names[1], "skirt.cth");
    EXPECT_EQ(copy.rules.ruleCount, 1);
    EXPECT_STREQ(copy.rules.actions[0], "open Door1");
    EXPECT_EQ(copy.addedInTwo, 22);
    EXPECT_EQ(copy.addedInThree, 33);
    // The second save must match although speed lost digits: the loss happens once, and 1.23457 is
    // written as 1.23457 again.
    EXPECT_EQ(saveText(copy), text);
}

// The three creation properties enter the base format at version 6, so 5 and 6 are the cases on
// either side of the step. Below it they are absent from the text and the actor keeps its
// constructor values: 0, 1 and "none".
TEST_F(PropertyFormat, OlderBaseVersionsHoldFewerProperties) {
    const struct {
        int version;
        bool creation; // wasCreated, createProb, createEvent
    } cases[] = {{1, false}, {5, false}, {6, true}, {7, true}, {8, true}};
    for (const auto& c : cases) {
        // The angles go in as pitch 0.25, bank 0.5, heading 0.75, which is why the vector expected
        // below is {0.25, 0.75, 0.5}.
        std::string text = CPropertyBlockWriter("CTestLever", "Old")
                               .baseActor(c.version, 3, 1, 2, 3, 0.25f, 0.5f, 0.75f, 2, 0.5f, "ev1")
                               .finish();
        // A new actor per case, as values loaded by an earlier version would hide a property that
        // was wrongly skipped or kept.
        CTestLever lever;
        loadBaseVersion(lever, c.version, text);
        EXPECT_EQ(lever.setIndex, 3) << c.version;
        EXPECT_EQ(lever.position, (CVector{1, 2, 3})) << c.version;
        EXPECT_EQ(lever.orient, (CVector{0.25f, 0.75f, 0.5f})) << c.version;
        EXPECT_EQ(lever.wasCreated, c.creation ? 2 : 0) << c.version;
        EXPECT_EQ(lever.createProb, c.creation ? 0.5f : 1.0f) << c.version;
        EXPECT_STREQ(lever.createEvent, c.creation ? "ev1" : "none") << c.version;
        // Saving always writes the current format: no fov, ten particle-system lines.
        std::string saved = saveText(lever);
        EXPECT_EQ(saved.find("fov"), std::string::npos);
        EXPECT_NE(saved.find("// ParticleSystem4\n"), std::string::npos);
    }
}

// The loaded version is held per class, so one block can mix a current base part with an old
// derived part. At version 1 the text ends after the rules; addedInTwo and addedInThree have no
// lines, and trying to read them would run into the closing brace. The empty partStatus still
// needs its two blank lines, one for statuses and one for textures.
TEST_F(PropertyFormat, EachClassGatesItsOwnPropertiesByItsOwnVersion) {
    // The derived class is read as version 1 while the base is current.
    std::string text = CPropertyBlockWriter("CTestAllProps", "All")
                           .baseActor(8, 0, 0, 0, 0, 0, 0, 0)
                           .intValue(4, "count")
                           .floatValue(2, "speed")
                           .line("0,0,0")
                           .line("1,0,0,0")
                           .quoted("x")
                           .quoted("y")
                           .actorRef("(none)", "target")
                           .actorRef("(none)", "marker")
                           .quoted("m.kfm")
                           .quoted("b.dfm")
                           .beginSub("motion state")
                           .line("\"walk\",2.5 // current motion name, curFrameNumber")
                           .endSub()
                           .beginSub("partStatus")
                           .intValue(0)
                           .line("")
                           .line("")
                           .endSub()
                           .beginSub("simBox")
                           .line("boxVersion")
                           .intValue(1)
                           .line("boxStateInfo")
                           .line("0.000000,0.000000,0.000000")
                           .line("0.000000,0.000000,0.000000")
                           .line("0.000000,0.000000,0.000000")
                           .line("0.000000")
                           .line("0.000000,0.000000,0.000000")
                           .line("0.000000,0.000000,0.000000")
                           .intValue(0)
                           .endSub()
                           .beginSub("clothList")
                           .line("0 // clothCount")
                           .endSub()
                           .beginSub("rules")
                           .line("0 // ruleCount")
                           .endSub()
                           .finish();
    CTestAllProps actor;
    setLoadedVersionsToCurrent();
    // Set after the reset, which would overwrite it, and not through loadBaseVersion, which
    // performs that reset itself.
    CTestAllProps::loadedVersion = 1;
    loadText(actor, text);
    EXPECT_EQ(actor.count, 4);
    EXPECT_STREQ(actor.label, "x");
    EXPECT_EQ(actor.addedInTwo, 0);
    EXPECT_EQ(actor.addedInThree, 0);
}

// A reader takes the value it needs and drops the remainder of the line, so "5 other words" yields
// 5 and a string ends at its closing quote. Leading spaces are accepted. Version 7 is used because
// its base part ends after createEvent, with no particle systems to supply.
TEST_F(PropertyFormat, ReadingIsPositionalAndSkipsTheRestOfEachLine) {
    std::string text = CPropertyBlockWriter("CTestLever", "L")
                           .line("0,1,2,3 trailing words", "location")
                           .line("  0,0,0", "")
                           .line("5 other words // a comment", "wasCreated")
                           .line("1", "createProb")
                           .line("\"ev\" and more \"text\"", "createEvent")
                           .finish();
    CTestLever lever;
    loadBaseVersion(lever, 7, text);
    EXPECT_EQ(lever.position, (CVector{1, 2, 3}));
    EXPECT_EQ(lever.wasCreated, 5);
    EXPECT_STREQ(lever.createEvent, "ev");
}

TEST_F(PropertyFormat, TagCaseDifferencesAreAccepted) {
    // Both the class tag and the name differ in case between the two ends of the block. At version
    // 5 one further number follows orient, and the creation properties are not present yet.
    std::string text = "{ ctestlever \"Lever\"\n\t0,0,0,0\n\t0,0,0\n\t60\n} CTESTLEVER \"LEVER\"\n";
    CTestLever lever;
    loadBaseVersion(lever, 5, text);
    EXPECT_STREQ(lever.name, "Lever"); // the opening line's spelling
}

// Too much text for a field is cut, not refused. The fields keep 31, 99 and 15 characters plus the
// ending zero, and reading goes on at the next line, so the surplus never spills into the
// following property.
TEST_F(PropertyFormat, OverLongNamesAndStringsAreCutAtTheirField) {
    const std::string longName(45, 'n');
    const std::string longEvent(150, 'e');
    std::string text = CPropertyBlockWriter("CTestLever", longName)
                           .baseActor(7, 0, 0, 0, 0, 0, 0, 0, 0, 1, longEvent)
                           .finish();
    CTestLever lever;
    loadBaseVersion(lever, 7, text);
    EXPECT_EQ(std::string(lever.name), longName.substr(0, 31));
    EXPECT_EQ(std::string(lever.createEvent), longEvent.substr(0, 99));

    CTestAllProps actor;
    setName(actor, "All");
    std::string saved = saveText(actor);
    // Searches with the quotes included: this finds the default value "label" and not the comment
    // after it, which has no quotes. The 7 below is the length of that quoted word.
    size_t at = saved.find("\"label\"");
    ASSERT_NE(at, std::string::npos);
    saved.replace(at, 7, "\"" + std::string(40, 'L') + "\"");
    CTestAllProps copy;
    loadText(copy, saved);
    EXPECT_EQ(std::string(copy.label), std::string(15, 'L'));
    EXPECT_STREQ(copy.greeting, "Hello"); // the next property is still in place
}

TEST_F(PropertyFormat, ActorReferencesResolveByName) {
    CToolkitScreen screen; // the warning is a toolkit error box, answered with Enter
    // One Enter is enough, since just the "Ghost" case opens a box. Another case that warns needs
    // another key here.
    screen.thenKey(kKeyEnter, '\r');
    CTestLever* lever = missionLever();
    // Names, including "(NONE)", match without regard to case, and so do the hexadecimal digits.
    // An unknown name is not fatal: it warns and leaves the reference empty. For anything but a
    // marker the expected marker value is 0.
    const struct {
        std::string line;
        CVantorActor* actor;
        uint32_t marker;
        bool warned;
    } cases[] = {
        {"\"LEVER2\"\t\t// p", lever, 0, false},    {"\"(NONE)\"", nullptr, 0, false},
        {"  \"Ghost\" trailing", nullptr, 0, true}, {"ffffffff\t\t// p", nullptr, 0xFFFFFFFFu, false},
        {"FF000001", nullptr, 0xFF000001u, false},
    };
    for (const auto& c : cases) {
        std::string text = CPropertyBlockWriter("CTestLever", "L").baseActor(8, 0, 0, 0, 0, 0, 0, 0).finish();
        size_t at = text.find("\"(none)\"");
        // The first "(none)" belongs to ParticleSystem0. Everything up to the line end is
        // replaced, its comment too, so each case controls the whole line.
        text.replace(at, text.find('\n', at) - at, c.line);
        const size_t warnings = toolkitDialogLog().size();
        CTestLever actor;
        loadText(actor, text);
        EXPECT_EQ(actor.particleSystems[0].owner.get(), c.actor) << c.line;
        EXPECT_EQ(actor.particleSystems[0].owner.markerValue(), c.marker) << c.line;
        // The log grows over the loop, so the growth is compared and not the total. This has to be
        // an ASSERT: back() below would be undefined on an empty log.
        ASSERT_EQ(toolkitDialogLog().size(), warnings + (c.warned ? 1 : 0)) << c.line;
        if (c.warned) {
            EXPECT_EQ(toolkitDialogLog().back().title + ": " + toolkitDialogLog().back().text,
                      "Error: WARNING.  Can't find actor 'Ghost' in L property ParticleSystem0.  "
                      "(Please note this in a bug report...)");
        }
    }
}

// A contained actor is written as a full block one tab deeper, with its own properties at two
// tabs. Saving it changes the shared mode and indent, which must be back at none and empty when
// the outer block is done; a leftover indent would shift whatever is saved next.
TEST_F(PropertyFormat, NestedBlocksRestoreTheOuterState) {
    CTestContainer box;
    setName(box, "Box");
    box.item = createActor("CTestAllProps");
    setName(*box.item, "Item");
    std::string text = saveText(box);
    EXPECT_NE(text.find("\n\t{ CTestAllProps \"Item\"\n\t\t0,0,0,0    // location\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\n\t} CTestAllProps \"Item\"\n} CTestContainer \"Box\"\n"), std::string::npos)
        << text;
    EXPECT_EQ(propertyMode(), ePropNone);
    EXPECT_STREQ(propertyIndent(), "");

    CTestContainer copy;
    loadText(copy, text);
    // Nothing in this test gives the copy an item, so it has to come from the load. ASSERT guards
    // the dereferences that follow.
    ASSERT_NE(copy.item, nullptr);
    EXPECT_STREQ(copy.item->name, "Item");
    EXPECT_EQ(saveText(copy), text);
}

// A count larger than its table is legal input: all entries are consumed, those that fit are
// stored, and the stored count is limited. Here 32 parts, 12 cloths and 6 rules are reduced to 30,
// 10 and 5.
TEST_F(PropertyFormat, SubBlockCountsBeyondTheirTablesAreReadThroughAndDropped) {
    CTestAllProps actor;
    setName(actor, "All");
    std::string text = saveText(actor);
    auto replaceBlock = [&](const std::string& from, const std::string& to) {
        size_t at = text.find(from);
        // ASSERT returns from this lambda only, not from the test, so after a failure the
        // following steps still run on unchanged text.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    std::string statuses, textures;
    for (int i = 0; i < 32; ++i)
        statuses += "0 ", textures += std::to_string(i) + " ";
    // Puts the count and both value lines, 32 statuses and then 32 textures, ahead of the existing
    // 30 + 30 values.
    replaceBlock("\t\t30\n", "\t\t32\n\t\t" + statuses + "\n\t\t" + textures + "\n");
    // the original 30 + 30 values follow and are now the rest of the text: drop them
    size_t begin = text.find("\t\t" + textures + "\n") + textures.size() + 3;
    // begin lies just past the new texture line, the added 3 being its two tabs and its line end.
    // Erasing up to the sub-block's closing brace makes that brace directly follow the new values.
    size_t end = text.find("\t}\n", begin);
    text.erase(begin, end - begin);
    std::string cloths = "\t\t12 // clothCount\n";
    for (int i = 0; i < 12; ++i)
        cloths += "\t\t\"c" + std::to_string(i) + "\"\n";
    replaceBlock("\t\t0 // clothCount\n", cloths);
    std::string rules = "\t\t6 // ruleCount\n";
    for (int i = 0; i < 6; ++i)
        rules += "\t\t\"a" + std::to_string(i) + "\" => \"b\"\n";
    replaceBlock("\t\t0 // ruleCount\n", rules);

    CTestAllProps copy;
    loadText(copy, text);
    // Entry 29 is the last that fits. Its status differs from the default of 1 and its texture
    // equals its own index, so a shifted read or a write past the table's order would show.
    EXPECT_EQ(copy.body.partStatus[29], 0);
    EXPECT_EQ(copy.body.partTexture[29], 29);
    EXPECT_EQ(copy.cloths.count, 10);
    EXPECT_STREQ(copy.cloths.names[9], "c9");
    EXPECT_EQ(copy.rules.ruleCount, 5);
    EXPECT_STREQ(copy.rules.conditions[4], "a4");
    // Reaching this property without a fatal error shows that the surplus cloths and rules were
    // read through.
    EXPECT_EQ(copy.addedInThree, 0);
}

// Blocks whose reading is refused, with the text the error names.
TEST_F(PropertyFormat, BadBlocksAreFatalWithTheirMessage) {
    const std::string good =
        CPropertyBlockWriter("CTestLever", "L").baseActor(8, 0, 0, 0, 0, 0, 0, 0).finish();
    // Changes the first match only. A pattern that no longer occurs makes replace throw, so a
    // stale case cannot turn into a test of the unchanged block.
    auto edit = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        size_t at = text.find(from);
        text.replace(at, from.size(), to);
        return text;
    };
    // Covers both tags, each kind of value, references and cut-off text. Removing the last 5
    // characters leaves the closing line as } CTestLever without its name. The value 12345678
    // shows that eight hexadecimal digits alone do not make a marker. The text cut right after the
    // first particle flag is reported for the flag's property, not as an actor pointer error.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {edit("{ CTestLever", "{ CTestDoor"), "Start of actor file tag mismatch for class CTestLever"},
        {edit("{ CTestLever \"L\"", "CTestLever \"L\""),
         "Start of actor file tag mismatch for class CTestLever"},
        {edit("} CTestLever \"L\"", "} CTestLever \"M\""),
         "End of actor file tag mismatch for class CTestLever name \"L\""},
        {edit("} CTestLever", "} CTestDoor"),
         "End of actor file tag mismatch for class CTestLever name \"L\""},
        {good.substr(0, good.size() - 5), "End of actor file tag mismatch"},
        {edit("0,0,0,0", "0,0,0"), "Error loading actor property.\nActor name: L\nActor type: "
                                   "CTestLever\nProperty description: location\n"
                                   "Property type: 4D location\n"},
        {edit("0,0,0    // orient", "x"),
         "Property description: orient\nProperty type: Euler PBH orientation"},
        {edit("\t0    // wasCreated", "\tno"),
         "Property description: wasCreated\nProperty type: Integer value"},
        {edit("\t1    // createProb", "\tx"),
         "Property description: createProb\nProperty type: Floating point value"},
        {edit("\"none\"", "none"), "Property description: createEvent\nProperty type: String"},
        {edit("\"(none)\"", "\"\""),
         "Error reading actor pointer.\nOwner: L\nDescription: ParticleSystem0\n"},
        {edit("\"(none)\"", "12345678"),
         "Error reading actor pointer.\nOwner: L\nDescription: ParticleSystem0"},
        {edit("\"(none)\"", "0"), "Error reading actor pointer"},
        {edit("\"(none)\"", "zz"), "Error reading actor pointer"},
        {good.substr(0, good.find("\"(none)\"") + 4), "Error reading actor pointer"},
        {good.substr(0, good.find("\t0    // ParticleSystem0") + 2), "Property description: ParticleSystem0"},
        {"", "Start of actor file tag mismatch"},
    };
    for (const auto& c : cases) {
        CTestLever lever;
        // The load runs in a child process, so its exit does not end the test run; the message is
        // matched against what the child writes to stderr.
        EXPECT_EXIT(loadText(lever, c.text), ::testing::ExitedWithCode(1), ::testing::HasSubstr(c.message))
            << c.text;
    }
}

TEST_F(PropertyFormat, BadSubBlocksAreFatal) {
    CTestAllProps actor;
    setName(actor, "All");
    const std::string good = saveText(actor);
    auto edit = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        size_t at = text.find(from);
        text.replace(at, from.size(), to);
        return text;
    };
    // With a count of 31, the 31st status is taken from the first texture, leaving 29 textures
    // before the brace; hence the error names a texture entry. A count of 1 with no entry meets
    // the closing brace instead. The line end after "sim box state" in the last two messages keeps
    // them from matching the longer "sim box state info opening brace".
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {edit("\t\t30\n", "\t\tmany\n"),
         "Property description: description\nProperty type: part status entry"},
        {edit("\t\t30\n", "\t\t31\n"), "Property type: part texture entry"},
        {edit("\t\t0 // clothCount\n", "\t\t1 // clothCount\n"), "Property type: cloth filename entry"},
        {edit("\t\t0 // clothCount\n", "\t\tx\n"),
         "Property description: clothCount\nProperty type: cloth count"},
        {edit("\t\t0 // ruleCount\n", "\t\t1 // ruleCount\n\t\t\"a\" \"b\"\n"), "Property type: rule"},
        {edit("\t\t0 // ruleCount\n", "\t\t1 // ruleCount\n\t\t\"a\" =>\n"), "Property type: rule"},
        {good.substr(0, good.find("{ // simBox") + 5), "Property type: sim box state info opening brace"},
        {good.substr(0, good.find("{ // simBox") + 12), "Property type: sim box state\n"},
        {good.substr(0, good.find("boxStateInfo") + 20), "Property type: sim box state\n"},
    };
    for (const auto& c : cases) {
        CTestAllProps copy;
        EXPECT_EXIT(loadText(copy, c.text), ::testing::ExitedWithCode(1), ::testing::HasSubstr(c.message))
            << c.text;
    }
}

// Covers the two ways a save is refused: an actor without a name, which could not be found again
// by reference, and a stream that runs out of room.
TEST_F(PropertyFormat, SaveFailures) {
    CTestLever lever;
    EXPECT_EXIT(saveText(lever), ::testing::ExitedWithCode(1),
                "CVantorActor::save - tried to save actor of class CTestLever with no name");
    setName(lever, "L");
    // Sized to fail at the first property: the opening line takes 17 of the 24 bytes, and even the
    // shortest location, a tab and 0,0,0,0, needs 8 more.
    char small[24];
    COutStreamMemory out(small, sizeof small);
    EXPECT_EXIT(lever.save(&out), ::testing::ExitedWithCode(1),
                ::testing::HasSubstr("Error saving actor property.\nActor name: L\nActor type: CTestLever\n"
                                     "Property description: location\nProperty type: 4D location"));
}

} // namespace
