// The journal through the game's own script and event contexts: the mission script loads it, event
// statements reveal entries, tasks, maps and annotations (their checks read the real entry states), and
// the open condition and statement read and write the book's open flag.
#include "core/base/console.h"
#include "core/event/event_context.h"
#include "core/event/event_list.h"
#include "core/journal/field_notes.h"
#include "core/script/script_context.h"
#include "engine/file/data_path.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/journal_writer.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/toolkit_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The console's rows run together (it wraps long lines).
std::string consoleText() {
    // Rows lie kConsoleMaxColumns characters apart in one buffer, and each is read up to its
    // terminator. They are joined without a separator, so a message that wrapped onto the next row
    // is still found by one search.
    std::string text;
    for (int row = 0; row < gConsole->rows; ++row)
        text += std::string(gConsole->text + row * kConsoleMaxColumns);
    return text;
}

// Runs the statements against the global journal. The path cache is emptied on both sides of a
// case because the files live in a temporary tree that belongs to that case alone.
class JournalCalls : public ::testing::Test {
  protected:
    void SetUp() override {
        installFileHooks();
        clearDataPathCache();
        ASSERT_TRUE(writeDemoJournal(tree.root()));
        setEventContext(nullptr); // the game's own
        setScriptContext(nullptr);
        gConsole->clear();
    }
    // The open flag and the image suffix are cleared by hand besides the reset, so that neither
    // carries over into the next case through the global journal.
    void TearDown() override {
        gFieldNotes.reset();
        gFieldNotes.open = 0;
        gFieldNotes.imageSuffix[0] = 0;
        clearDataPathCache();
    }
    CTempTree tree;
};

TEST_F(JournalCalls, TheScriptLoadsTheJournalAndEventsRevealItsEntries) {
    ASSERT_EQ(gameScriptContext()->loadFieldNotes("demo_notes.txt"), 1);
    EXPECT_STREQ(gFieldNotes.fileName, "demo_notes.txt");
    // Hidden states differ by kind: 0 for a plain entry, 2 for a task, 5 for a map. The steps
    // below move them to 1, to 3 and then 4, and to 6.
    EXPECT_EQ(gFieldNotes.getEntryState("arrival"), 0);
    EXPECT_EQ(gFieldNotes.getEntryState("findkey"), 2);
    EXPECT_EQ(gFieldNotes.getEntryState("housemap"), 5);

    // The statements' checks see the loaded entries.
    EXPECT_STREQ(checkStatements("enableFieldNotesEntry(nowhere)"), "Field notes entry 'nowhere' not found");
    EXPECT_STREQ(checkStatements("completeFieldNotesTask(arrival)"),
                 "Field notes entry 'arrival' is not a task");
    EXPECT_STREQ(checkStatements("enableFieldNotesEntry(findkey)"),
                 "Field notes entry 'findkey' is a task (use addFieldNotesTask for this)");

    // The order matters for findkey: it goes from 2 to 3 when added and from 3 to 4 when
    // completed, so the two rows can't be swapped.
    const struct {
        const char* statement;
        const char* entry;
        int state;
    } steps[] = {{"enableFieldNotesEntry(arrival)", "arrival", 1},
                 {"addFieldNotesTask(findkey)", "findkey", 3},
                 {"completeFieldNotesTask(findkey)", "findkey", 4},
                 {"enableFieldNotesEntry(housemap)", "housemap", 6}};
    for (const auto& s : steps) {
        gEventList.runScript(s.statement);
        EXPECT_EQ(gFieldNotes.getEntryState(s.entry), s.state) << s.statement;
    }

    // The cellar is the second annotation of the map, so index 1 turns visible while index 0 must
    // stay hidden.
    gEventList.runScript("enableFieldNotesAnnotation(housemap, cellar)");
    const NotesMap& map = gFieldNotes.maps[0];
    ASSERT_EQ(map.annotationCount, 2);
    EXPECT_EQ(map.annotations[0].visible, 0);
    EXPECT_EQ(map.annotations[1].visible, 1);
    gEventList.runScript("enableFieldNotesAnnotation(housemap, attic)");
    EXPECT_NE(consoleText().find("No such annotion 'attic' found on map 'housemap'"), std::string::npos)
        << consoleText();
    gEventList.runScript("enableFieldNotesAnnotation(arrival, door)");
    EXPECT_NE(consoleText().find("'arrival' is not a map"), std::string::npos) << consoleText();
}

TEST_F(JournalCalls, TheOpenFlagIsTheBooks) {
    EXPECT_EQ(gEventList.testCondition("fieldNotesDisplayed()"), 0);
    gEventList.runScript("displayFieldNotes(true)");
    EXPECT_EQ(gFieldNotes.open, 1);
    EXPECT_EQ(gEventList.testCondition("fieldNotesDisplayed()"), 1);
    // The flag is changed directly, without a statement, to show that the condition reads the book
    // itself and not a copy kept by the event code.
    gFieldNotes.open = 0; // the player closes the book
    EXPECT_EQ(gEventList.testCondition("fieldNotesDisplayed()"), 0);
}

TEST_F(JournalCalls, AMissingJournalOrOneOutsideTheWorldFolderIsNotLoaded) {
    CToolkitScreen screen(32, tree.root()); // the error box
    // One name has no file behind it, the other climbs out of the world folder. Both must return 0
    // and leave no sections behind.
    for (const char* name : {"missing.txt", "..\\system\\morvale.ini"}) {
        EXPECT_EQ(gameScriptContext()->loadFieldNotes(name), 0) << name;
        EXPECT_EQ(gFieldNotes.sectionCount, 0) << name;
    }
    gameScriptContext()->setFieldNotesImageSuffix("_night");
    EXPECT_STREQ(gFieldNotes.imageSuffix, "_night");
}

} // namespace
