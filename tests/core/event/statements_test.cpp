/*
 * Runs statement lists through the global gEventList and compares the results with tables of
 * expected text. The recording context answers the questions that commands ask, from its answers
 * and texts maps, and logs the calls they make; listState() adds what changed inside the event
 * list. run() puts each row through runScript() and then checkStatements(), with reset() before
 * both because they share the same list and context. Cases where the two modes disagree, or that
 * need several steps, frames or a fatal error, have tests of their own.
 */
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "tests/fixtures/event_context.h"
#include "tests/fixtures/fatal_catch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One statement list with its expected results. A row only borrows its strings, so they must
// outlive the call to run().
struct Row {
    const char* statements;
    const char* effect; // the context's log, then what changed in the list
    const char* error;  // the console text in run mode ("" none; " | " between lines)
};

class StatementTest : public ::testing::Test, protected EventTestBase {
  protected:
    StatementTest() {
        doc = context.addHero("Doc");
        // Nonzero outer angles show that warpTo() keeps what it is not given: warpTo($, 1,2,3,0.5)
        // replaces the middle one and logs (0.1 0.5 0.2).
        doc->orient = CVector{0.1f, 0.0f, 0.2f};
        guard = context.addActor("Guard", {"CNPC", "CCharacter"});
        guard->position = CVector{1.0f, 0.0f, 2.0f};
        door = context.addActor("Door1", {"CDoor"});
        // Warping to the door must take over both this position and the set index below:
        // "warpActor Guard 2 (5 0 5)".
        door->position = CVector{5.0f, 0.0f, 5.0f};
        door->setIndex = 2;
        context.addActor("Lever1", {"CLever"});
        context.addActor("Crate", {"CBoxActor"});
        // Entry replies give the kind: task1 (2) passes as a task, page1 (0) does not. Lamp has 3
        // filters, so frames 0 to 2 are valid. title.raw has 640 * 480 = 307200 bytes, so a claim
        // of 640 by 400 fails. secret.raw is present with the single byte that a 1 by 1 picture
        // needs, so displayBitmap(..\secret.raw, 1, 1) can be refused only because of its path.
        context.answers = {
            {"entry task1", 2},
            {"entry page1", 0},
            {"entry map1", 5},
            {"light Lamp", 1},
            {"filters Lamp", 3},
            {"puzzle safe", 1},
            {"camera cam1", 1},
            {"channelEnabled 1", 1},
            {"file art\\title.raw", 640 * 480},
            {"file art\\..\\secret.raw", 1},
            {"state Guard run", 1},
            {"motion Guard wave", 1},
        };
        // Hand 1 of Guard holds Crate, so dropItem(Guard, crate) can find the hand by item name,
        // ignoring case, while dropItem(Guard, Rope) does nothing. The model name appears in the
        // errors for a missing state or motion.
        context.texts = {{"held Guard 1", "Crate"}, {"modelName Guard", "guard.dfm"}};
    }
    // Gives each run the same start: a list that holds just the "bell" handle, whose value 0x30
    // shows up as 48 in the expected logs. Answers, texts, actors and the hero are not touched, so
    // a test that alters them keeps its changes until it ends.
    void reset() {
        gEventList.clear();
        gEventList.gameFlagCount = 0;
        context.sounds = {{0x30, 1.0}};
        context.samples = {{0x30, "bell.wav"}};
        gEventList.setSfxHandle("bell", 0x30);
        context.log.clear();
        context.console.clear();
    }
    // Describes the list in a fixed order of kinds, so a row must name its effects in this order
    // and not in that of its statements. Timers show only their names; the 2.5 in setTimer(t, 2.5)
    // is not compared.
    std::string listState() const {
        std::string state;
        auto add = [&state](const std::string& part) { state += (state.empty() ? "" : " ") + part; };
        for (int i = 0; i < gEventList.eventCount; ++i)
            add(std::string("raised:") + gEventList.events[i]);
        for (int i = 0; i < gEventList.persistentEventCount; ++i)
            add(std::string("persistent:") + gEventList.persistentEvents[i]);
        for (int i = 0; i < gEventList.gameFlagCount; ++i)
            add(std::string("game:") + gEventList.gameFlags[i]);
        for (int i = 0; i < gEventList.counterCount; ++i)
            add(std::string("counter:") + gEventList.counterNames[i] + "=" +
                std::to_string(gEventList.counterValues[i]));
        for (int i = 0; i < gEventList.timerCount; ++i)
            add(std::string("timer:") + gEventList.timerNames[i]);
        // reset() registers "bell" before each run, so it is left out here; otherwise each row
        // would have to expect it.
        for (int i = 0; i < gEventList.sfxCount; ++i)
            if (std::string(gEventList.sfx[i].name) != "bell")
                add(std::string("sfx:") + gEventList.sfx[i].name);
        return state;
    }
    // Logged calls come first, then the list. "playSfx CueDrums 1; sfx:drums" is one call and one
    // new handle name, and the separator appears only when both parts have text.
    std::string effects() const {
        std::string log = context.logText(), state = listState();
        return log + (!log.empty() && !state.empty() ? "; " : "") + state;
    }
    std::string consoleText() const {
        std::string text;
        for (const auto& line : context.console)
            text += (text.empty() ? "" : " | ") + line;
        return text;
    }
    // Each row runs, then is checked: check mode changes nothing and returns the first error.
    void run(std::initializer_list<Row> rows) {
        for (const Row& row : rows) {
            reset();
            // runScript() returns 1 even when the statements are invalid; the failure shows in the
            // console instead.
            EXPECT_EQ(gEventList.runScript(row.statements), 1);
            EXPECT_EQ(effects(), row.effect) << row.statements;
            EXPECT_EQ(consoleText(), row.error) << row.statements;
            // The second pass must start clean, or the effects of the first would be taken for
            // changes made by the check.
            reset();
            const char* error = checkStatements(row.statements);
            std::string first = row.error;
            // Of "A | B" the check is expected to return only "A". Without a separator find()
            // gives npos, and substr() then keeps the whole text.
            first = first.substr(0, first.find(" | "));
            EXPECT_EQ(error ? error : "", first) << "check: " << row.statements;
            EXPECT_EQ(effects(), "") << "check: " << row.statements;
            // Errors found by the check come back as its return value, not as console lines.
            EXPECT_TRUE(context.console.empty());
        }
    }
    CRecordingContext context;
    CTestActor* doc;
    CTestActor* guard;
    CTestActor* door;
};

// Event names are raised in upper case and only once: three spellings of door-1 give a single
// DOOR-1. A leading dot is dropped, and empty statements and "none" are skipped. Statements are
// cut at semicolons even inside parentheses, so "flagOn(a;b)" becomes "flagOn(a" and "b)", each
// with its own error.
TEST_F(StatementTest, EventNamesListsAndKeywords) {
    // Both are one over a limit: a name may have 31 characters, as the row with 31 letters shows,
    // and a statement 99.
    std::string longEvent(32, 'E'), tooLong(100, 'x');
    std::string longError = "Event name " + longEvent + " is too long";
    std::string tooLongError = "Statement \"" + tooLong.substr(0, 40) + "...\" is longer than 99 characters";
    // Some rows point into temporary strings such as std::string(31, 'E'). Those live until the
    // end of this full expression, so run() must finish within it; storing the rows in a variable
    // first would leave dangling pointers.
    run({
        {"door_open", "raised:DOOR_OPEN", ""},
        {"Door-1; door-1; DOOR-1", "raised:DOOR-1", ""},
        {".door1", "raised:DOOR1", ""},
        {"door open", "", "Event name door open is not valid"},
        {"door!", "", "Event name door! is not valid"},
        {longEvent.c_str(), "", longError.c_str()},
        {std::string(31, 'E').c_str(), ("raised:" + std::string(31, 'E')).c_str(), ""},
        {"none", "", ""},
        {"NONE; door2", "raised:DOOR2", ""},
        {"  ; ;door3 ;  ", "raised:DOOR3", ""},
        {"", "", ""},
        {"flagOn(key1); flagOn(key2)", "persistent:KEY1 persistent:KEY2", ""},
        {"FLAGON(key1);flagoff(KEY1) ; flagOn(key2)", "persistent:KEY2", ""},
        {"flagOn(a;b)", "", "Can't find closing parenthesis | Event name b) is not valid"},
        {"bad name; flagOn(k); worse name", "persistent:K",
         "Event name bad name is not valid | Event name worse name is not valid"},
        {"explode(now)", "", "Unknown meta-function starting at explode(now)"},
        {"flagOnce(x)", "", "Unknown meta-function starting at flagOnce(x)"},
        {"flagOn(a) x", "", "Extra characters found"},
        {"flagOn (a)  ", "persistent:A", ""},
        {"flagOn a)", "", "Event name flagOn a) is not valid"},
        {"flagOn x(a)", "", "No opening parenthesis"},
        {"flagOn(a", "", "Can't find closing parenthesis"},
        {("flagOn(" + longEvent + ")").c_str(), "", "Argument too long"},
        {"gameFlagOn(hard); gameFlagOn(easy); gameFlagOff(easy)", "game:HARD", ""},
        {tooLong.c_str(), "", tooLongError.c_str()},
    });
}

// An unbound variable such as @nobody makes a command do nothing without an error, while the
// unknown plain names in these rows are reported. Omitted arguments get defaults:
// createExplosion() then logs 4 as its last value, switchCamera() 3, and killCharacter() an angle
// of -1. A fade time of 0 turns fadeSfx() into a direct volume change, and setCounter(c) with no
// value removes the counter.
TEST_F(StatementTest, EveryKeyword) {
    // Several expected values are converted from the arguments. The second and third angles are
    // swapped, so 0.1, 0.2, 0.3 is logged as (0.1 0.3 0.2). killCharacter() takes degrees: 90
    // becomes 1.5708 radians. Ambient values are percentages: 25 becomes 0.25. setSunlight()
    // scales its direction to unit length: (0, -3, 4) has length 5 and becomes (0, -0.6, 0.8),
    // while a zero direction stays zero.
    run({
        {"activateGadget($, compass, TRUE)", "setHeroGadget Doc 0 1", ""},
        {"activateGadget(Doc, SPS, nothing | isDead(@x))", "setHeroGadget Doc 1 0", ""},
        {"activateGadget(Doc, radar, TRUE)", "", "Invalid gadget type: radar"},
        {"activateGadget(Guard, sps, TRUE)", "",
         "Actor \"Guard\" is of type CNPC, this command requires an actor of type CHero."},
        {"activateGadget(Doc, sps, isDead(Nobody))", "", "Actor \"Nobody\" does not exist."},
        {"activateGadget(Doc, sps)", "", "Error parsing activateGadget command"},
        {"activateGadget(@nobody, sps, TRUE)", "", ""},
        {"activatePuzzle(safe)", "activatePuzzle safe", ""},
        {"activatePuzzle(vault)", "", "No such puzzle 'vault'"},
        {"activatePuzzle()", "", "Error parsing activatePuzzle command"},
        {"addFieldNotesTask(task1)", "enableEntry task1", ""},
        {"addFieldNotesTask(page1)", "", "Field notes entry 'page1' is not a task"},
        {"addFieldNotesTask(lost)", "", "Field notes entry 'lost' not found"},
        {"addFieldNotesTask(a, b)", "", "Error parsing addFieldNotesTask command"},
        {"advanceLightFilter(Lamp)", "advanceLightFilter Lamp", ""},
        {"advanceLightFilter(Nowhere)", "", "SpotLight Nowhere doesn't exist."},
        {"advanceLightFilter()", "", "Error parsing advanceLightFilter parms"},
        {"beginCarryItem(Guard, Crate, 1, 1, 2, 3, 0.1, 0.2, 0.3)",
         "beginCarry Guard Crate 1 (1 2 3) (0.1 0.3 0.2)", ""},
        {"beginCarryItem(Guard, Crate, 2, 1, 2, 3, 0, 0, 0)", "", "Invalid hand index: 2"},
        {"beginCarryItem(Door1, Crate, 0, 1, 2, 3, 0, 0, 0)", "",
         "Actor \"Door1\" is of type CDoor, this command requires an actor of type CCharacter."},
        {"beginCarryItem(Guard, Crate, 1, 1, 2, 3)", "", "Error parsing beginCarryItem() parms"},
        {"completeFieldNotesTask(task1)", "completeTask task1", ""},
        {"completeFieldNotesTask(page1)", "", "Field notes entry 'page1' is not a task"},
        {"completeFieldNotesTask()", "", "Error parsing completeFieldNotesTask command"},
        {"createExplosion(2, 1, 2, 3)", "createExplosion (1 2 3) 2 1500 4", ""},
        {"createExplosion(2, 1, 2, 3, 6)", "createExplosion (1 2 3) 2 1500 6", ""},
        {"createExplosion(3, Guard)", "createExplosion (1 0 2) 3 1500 4", ""},
        {"createExplosion(3, Guard, 8)", "createExplosion (1 0 2) 3 1500 8", ""},
        {"createExplosion(3, Nobody)", "", "Actor \"Nobody\" does not exist."},
        {"createExplosion(3, @nobody)", "", ""},
        {"createExplosion(big, 1, 2, 3)", "", "Error parsing createExplosion() parms"},
        {"createExplosion(2, 1, 2, 3", "", "Error parsing createExplosion() parms, expected matching ')'"},
        {"deleteActor(Crate)", "deleteActor Crate", ""},
        {"deleteActor()", "", "Error parsing deleteActor parms"},
        {"hurtCharacter( , Fire, 1)", "", "Must specify actor name"},
        {"displayBitmap(title.raw, 640, 480)", "queuePicture title.raw 640 480 0", ""},
        {"displayBitmap( title.raw , 640 , 480 , 5 )", "queuePicture title.raw 640 480 5", ""},
        {"displayBitmap(title.raw, 640, 400)", "", "Bitmap file size does not match specified dimensions"},
        {"displayBitmap(..\\secret.raw, 1, 1)", "", "Bitmap doesn't exist"},
        {"displayBitmap(c:\\secret.raw, 1, 1)", "", "Bitmap doesn't exist"},
        {"displayBitmap(\\secret.raw, 1, 1)", "", "Bitmap doesn't exist"},
        {"displayBitmap(missing.raw, 1, 1)", "", "Bitmap doesn't exist"},
        {"displayBitmap(title.raw, 640, 480, soon)", "", "Error parsing displayBitmap time argument"},
        {"displayBitmap(title.raw, wide, 480)", "", "Error parsing displayBitmap() parms"},
        {"displayBitmap(title.raw, 640, 480", "", "Can't find matching ) in displayBitmap command"},
        {"displayFieldNotes(TRUE)", "setFieldNotesOpen 1", ""},
        {"displayFieldNotes((TRUE) & nothing)", "setFieldNotesOpen 0", ""},
        {"displayFieldNotes(isDead(Nobody))", "", "Actor \"Nobody\" does not exist."},
        {"displayFieldNotes()", "", "Error parsing displayFieldNotes command parms"},
        {"dropItem(Guard, 1)", "releaseHand Guard 1", ""},
        {"dropItem(Guard, crate)", "releaseHand Guard 1", ""},
        {"dropItem(Guard, Rope)", "", ""},
        {"dropItem(Guard, 3)", "", "Invalid hand index: 3"},
        {"dropItem(Door1, 0)", "",
         "Actor \"Door1\" is of type CDoor, this command requires an actor of type CCharacter."},
        {"dropItem(Guard)", "", "Error parsing dropItem() parms"},
        {"enableFieldNotesEntry(page1)", "enableEntry page1", ""},
        {"enableFieldNotesEntry(task1)", "",
         "Field notes entry 'task1' is a task (use addFieldNotesTask for this)"},
        {"enableFieldNotesEntry()", "", "Error parsing enableFieldNotesEntry command"},
        {"enableFieldNotesAnnotation(map1, tower)", "enableAnnotation map1 tower", ""},
        {"enableFieldNotesAnnotation(lost, tower)", "", "Field notes entry 'lost' not found"},
        {"enableFieldNotesAnnotation(map1)", "", "Error parsing enableFieldNotesAnnotation command"},
        {"fadeAmbientSound(50, 2)", "fadeAmbientSound 50 2", ""},
        {"fadeAmbientSound(50)", "", "Error parsing fadeAmbientSound parms"},
        {"fadeSfx(bell, 0.5, 2)", "fadeSfx 48 0.5 2 0", ""},
        {"fadeSfx(BELL, 0.2, 0)", "setSfxVolume 48 0.2", ""},
        {"fadeSfx(drum, 0.2, 1)", "", ""},
        {"fadeSfx(bell, loud, 2)", "", "Error parsing fadeSfx parms"},
        {"hurtCharacter(Guard, Fire, 10)", "hurtCharacter Guard 102 10", ""},
        {"hurtCharacter(Guard, gas, 1)", "hurtCharacter Guard 105 1", ""},
        {"hurtCharacter(Guard, acid, 1)", "", "Unknown damage type \"acid\" in hurtCharacter command."},
        {"hurtCharacter(Guard, Fire)", "", "Syntax error in hurtCharacter() parms"},
        {"incCounter(c); incCounter(C)", "counter:c=2", ""},
        {"incCounter()", "", "Error parsing incCounter arguments"},
        {"killCharacter(Guard, drown)", "killCharacter Guard 1 none -1.0000", ""},
        {"killCharacter(Guard, FIRE, 1, 2, 3)", "killCharacter Guard 10 (1 2 3) -1.0000", ""},
        {"killCharacter(Guard, fallApart, 1, 2, 3, 90)", "killCharacter Guard 4 (1 2 3) 1.5708", ""},
        {"killCharacter(Guard, melt)", "", "Unknown death type \"melt\" in killCharacter command."},
        {"killCharacter(Guard, drown, 1)", "", "Syntax error in killCharacter() parms"},
        {"killHero(shatter)", "killCharacter Doc 5 none -1.0000", ""},
        {"killHero(gas)", "killCharacter Doc 105 none -1.0000", ""},
        {"killHero(melt)", "", "Unknown death type \"melt\" in killHero command."},
        {"killHero()", "", "Syntax error in killHero() parms"},
        {"killSfx(bell)", "stopSfx 48", ""},
        {"killSfx(bell, 2)", "fadeSfx 48 0 2 1", ""},
        {"killSfx(bell, soon)", "", "Error parsing killSfx parms"},
        {"killSfx(bell", "", "Can't find matching ) in killSfx command"},
        {"lightning()", "lightning", ""},
        {"lightning(1)", "", "Error parsing lightning command"},
        {"playSfx(door.wav @ 2.0)", "playSfx door.wav @ 2.0 0", ""},
        {"playSfx(CueDrums, drums)", "playSfx CueDrums 1; sfx:drums", ""},
        {"playSfx(x, twenty-characters!!!)", "",
         "handle name twenty-characters!!! is too long, max 19 chars"},
        {"playSfx()", "", "Error parsing playSfx parms"},
        {"playSfx(door", "", "Can't find matching ) in playSfx command"},
        {"resetGore()", "resetGore", ""},
        {"resetGore(now)", "", "Error parsing resetGore command"},
        {"setActorBool(Guard, spectralFlag, TRUE)", "setActorBool Guard 0 1", ""},
        {"setActorBool(Guard, invulnerableFlag, nothing)", "setActorBool Guard 1 0", ""},
        {"setActorBool(Guard, flying, TRUE)", "", "flying is not a valid boolean actor variable name"},
        {"setActorBool(Door1, spectralFlag, TRUE)", "",
         "Actor \"Door1\" is of type CDoor, this command requires an actor of type CCharacter."},
        {"setActorBool(Guard, spectralFlag)", "", "Error parsing setActorBool parms"},
        {"setCameraAmbient(cam1, 50)", "setCameraAmbient cam1 0.5", ""},
        {"setCameraAmbient(cam1, 0)", "setCameraAmbient cam1 0", ""},
        {"setCameraAmbient(cam1, 101)", "", "Ambient value 101 is out of range (1..100)"},
        {"setCameraAmbient(cam9, 50)", "", "Camera \"cam9\" does not exist."},
        {"setCameraAmbient(cam1)", "", "Error parsing setCameraAmbient parms"},
        {"setCounter(c, 5)", "counter:c=5", ""},
        {"setCounter(c, 5); setCounter(c)", "", ""},
        {"setCounter(c, many)", "", "Error parsing setCounter value argument"},
        {"setCounter()", "", "Error parsing setCounter arguments"},
        {"setDoorState(Door1, open)", "setDoorState Door1 2", ""},
        {"setDoorState(Door1, Closing)", "setDoorState Door1 3", ""},
        {"setDoorState(Door1, ajar)", "", "Invalid door state 'ajar'"},
        {"setDoorState(Guard, open)", "",
         "Actor \"Guard\" is of type CNPC, this command requires an actor of type CDoor."},
        {"setDoorState(Door1)", "", "Error parsing setDoorState command parms"},
        {"setGroupAmbient(2, 25)", "setGroupAmbient 2 0.25", ""},
        {"setGroupAmbient(2, -1)", "", "Ambient value -1 is out of range (1..100)"},
        {"setGroupAmbient(two, 25)", "", "Error parsing setGroupAmbient parms"},
        {"setLightFilterFrame(Lamp, 2)", "setLightFilterFrame Lamp 2", ""},
        {"setLightFilterFrame(Lamp, 3)", "", "Invalid filter frame, Lamp has 3 filters"},
        {"setLightFilterFrame(Nowhere, 0)", "", "SpotLight Nowhere doesn't exist."},
        {"setLightFilterFrame(Lamp)", "", "Error parsing setLightFilterFrame parms"},
        {"setLeverState(Lever1, TRUE)", "setLeverState Lever1 1", ""},
        {"setLeverState(Lever1, nothing)", "setLeverState Lever1 0", ""},
        {"setLeverState(Door1, TRUE)", "",
         "Actor \"Door1\" is of type CDoor, this command requires an actor of type CLever."},
        {"setLeverState(Lever1)", "", "Error parsing setLeverState command parms"},
        {"setModelState(Guard, run)", "setModelState Guard run", ""},
        {"setModelState(Guard, fly)", "", "Model guard.dfm does not have state fly"},
        {"setModelState(Guard)", "", "Error parsing setModelState command parms"},
        {"setSunlight(0, -3, 4, 0.8)", "setSunlight (0.000 -0.600 0.800) 0.8", ""},
        {"setSunlight(0, 0, 0, 1)", "setSunlight (0.000 0.000 0.000) 1", ""},
        {"setSunlight(0, 0, 1)", "", "Error parsing setSunlight command parms"},
        {"setTimer(t, 2.5)", "timer:t", ""},
        {"setTimer(t, -1)", "", "Invalid timer duration"},
        {("setTimer(" + std::string(32, 't') + ", 1)").c_str(), "",
         ("Timer name \"" + std::string(32, 't') + "\" is too long, (max 31 chars)").c_str()},
        {"setTimer(t)", "", "Error parsing setTimer command parms"},
        {"setWeather(RAIN)", "setWeather 1", ""},
        {"setWeather(hail)", "", "Invalid weather type: hail"},
        {"setWeather()", "", "Error parsing setWeather command parms"},
        {"shakeScreen(1, 2, 3, 4)", "shakeScreen 1 2 3 4", ""},
        {"shakeScreen(1, 2, 3)", "", "Error parsing shakeScreen command parms"},
        {"slamModelToMotion(Guard, wave)", "slamModelToMotion Guard wave", ""},
        {"slamModelToMotion(Guard, dance)", "", "Model guard.dfm does not have motion dance"},
        {"slamModelToMotion(Guard)", "", "Error parsing slamModelToMotion command parms"},
        {"switchCamera(cam1)", "switchCamera cam1 3", ""},
        {"switchCamera(cam1, 1.5)", "switchCamera cam1 1.5", ""},
        {"switchCamera(cam9)", "", "Camera \"cam9\" doesn't exist"},
        {"switchCamera(cam1, soon)", "", "Syntax error in switchCamera() parms"},
        {"switchCamera(cam1", "", "Missing ')' in switchCamera() statement"},
        {"turnToFieldNotesEntry(task1)", "turnToEntry task1", ""},
        {"turnToFieldNotesEntry(lost)", "", "Field notes entry 'lost' not found"},
        {"turnToFieldNotesEntry()", "", "Error parsing turnToFieldNotesEntry command"},
        {"warpTo($, 1,2,3,0.5)", "warpActor Doc 0 (1 2 3) (0.1 0.5 0.2)", ""},
        {"warpTo(Guard, 1, 2, 3)", "warpActor Guard 0 (1 2 3) (0 0 0)", ""},
        {"warpTo(Guard, 1, 2, 3, 0.1, 0.2, 0.3)", "warpActor Guard 0 (1 2 3) (0.1 0.3 0.2)", ""},
        {"warpTo(Guard, Door1)", "warpActor Guard 2 (5 0 5) (0 0 0)", ""},
        {"warpTo(Guard, @nobody)", "", ""},
        {"warpTo(Guard, 1, 2)", "", "Error parsing warpTo command parms"},
        {"warpTo(Guard, 1, 2, 3x)", "", "Error parsing warpTo command parms"},
        {"warpTo(Guard)", "", "Error parsing warpTo command parms"},
    });
}

// run() expects the same first error from both modes, so these cases can't be rows there.
TEST_F(StatementTest, ModesDifferWhereTheCommandSaysSo) {
    reset();
    gEventList.runScript("deleteActor(Nobody); enableFieldNotesAnnotation(page1, tower)");
    EXPECT_EQ(consoleText(), "'page1' is not a map"); // a missing actor is ignored when executing
    EXPECT_STREQ(checkStatements("deleteActor(Nobody)"), "Actor \"Nobody\" does not exist.");
    // The check accepts an annotation on a page; whether the entry is a map is tested only on
    // execution.
    EXPECT_EQ(checkStatements("enableFieldNotesAnnotation(page1, tower)"), nullptr);

    context.answers["channelEnabled 1"] = 0; // cue sounds play only on an enabled channel 1
    gEventList.runScript("playSfx(cueDrums, drums); playSfx(door.wav, door)");
    EXPECT_EQ(context.logText(), "playSfx door.wav 0");
    // The suppressed cue leaves its name without a handle, which reads as 0, while the plain sound
    // in the same script still starts and gets one.
    EXPECT_EQ(gEventList.getSfxHandle("drums"), 0);
    EXPECT_EQ(gEventList.getSfxHandle("door"), 0x41);
}

// Covers the two indirect ways to name an actor: @name looks up a variable of the list, and $
// stands for the hero. The log is not cleared between the steps, so the last expectation also
// contains the line from the first script.
TEST_F(StatementTest, ActorSpecifiers) {
    reset();
    gEventList.setActorVariable("who", guard);
    gEventList.setActorVariable("gate", door);
    // @who is a CCharacter and gets hurt, @gate is bound to a door, and @none is not bound here. A
    // plain name of the wrong class would print an error instead, as the setActorBool(Door1, ...)
    // row shows.
    gEventList.runScript(
        "hurtCharacter(@who, bullet, 1); hurtCharacter(@gate, bullet, 1); hurtCharacter(@none, bullet, 1)");
    EXPECT_EQ(context.logText(), "hurtCharacter Guard 101 1"); // wrong class or unbound: silent
    EXPECT_EQ(consoleText(), "");
    context.hero = nullptr;
    gEventList.runScript("killHero(drown); warpTo($, 1, 2, 3)");
    EXPECT_EQ(consoleText(), ""); // no hero: nothing to act on
    // With the hero back, the refusals below can only come from the network setting.
    context.hero = doc;
    context.network = 1;
    // Both hero shortcuts are refused, but the same actor can still be warped when named as Doc.
    gEventList.runScript("warpTo($, 1, 2, 3); killHero(drown); warpTo(Doc, 1, 2, 3)");
    EXPECT_EQ(consoleText(),
              "Can't use '$' actor specifier in multi-player | Can't use killHero command in multi-player");
    EXPECT_EQ(context.logText(), "hurtCharacter Guard 101 1; warpActor Doc 0 (1 2 3) (0.1 0 0.2)");
}

// Follows events through process(), which brings raised events into view and drops those already
// shown. door1 is false when just raised, true after the first call, true after the second because
// it was raised again in between, and false after the third because it was not.
TEST_F(StatementTest, RaisedEventsBecomeVisibleForOneFrame) {
    // gGame is global, so the old frame time is put back at the end. EXPECT checks carry on after
    // a failure, so that last line is still reached; a failing ASSERT would skip it.
    float saved = gGame.frameTime;
    gGame.frameTime = 0.05f;
    reset();
    gEventList.runScript("door1");
    EXPECT_FALSE(gEventList.isEventTrue("DOOR1"));
    gEventList.process();
    EXPECT_TRUE(gEventList.isEventTrue("DOOR1"));
    gEventList.runScript("door1"); // raised again: true for another frame
    gEventList.process();
    EXPECT_TRUE(gEventList.isEventTrue("door1"));
    gEventList.process();
    EXPECT_FALSE(gEventList.isEventTrue("door1"));
    gEventList.runScript("door2");
    // EXPECT_STREQ with nullptr passes only for a null result. The check runs between raising
    // door2 and process(), which shows that it leaves pending events alone.
    EXPECT_STREQ(checkStatements("door3"), nullptr); // validated, not raised
    gEventList.process();
    EXPECT_TRUE(gEventList.isEventTrue("door2"));
    EXPECT_FALSE(gEventList.isEventTrue("door3"));
    gGame.frameTime = saved;
}

// Covers errors that end the program rather than print a line. The hook turns them into exceptions
// for the length of this test, so that it can catch them and go on.
TEST_F(StatementTest, FatalErrors) {
    reset();
    ScopedFatalThrow hook;
    for (int i = 0; i < 100; ++i)
        gEventList.runScript(("e" + std::to_string(i)).c_str());
    gEventList.runScript("e5"); // already raised: no new slot
    // The inner catch compares the message and throws again, because EXPECT_THROW needs to see the
    // exception leave the statement.
    EXPECT_THROW(
        try { gEventList.runScript("one_more"); } catch (const FatalErrorException& e) {
            EXPECT_STREQ(e.what(), "Too many events");
            throw;
        },
        FatalErrorException);
    // Dead has filters but no light object. Its 2 filters make frame 1 valid, so
    // setLightFilterFrame() gets past the range test and fails only at the light.
    context.answers["light Dead"] = 0;
    context.answers["filters Dead"] = 2;
    // The check does not look for the light object, so it accepts both statements that are fatal
    // when run below.
    EXPECT_EQ(checkStatements("advanceLightFilter(Dead); setLightFilterFrame(Dead, 1)"), nullptr);
    EXPECT_THROW(
        try { gEventList.runScript("advanceLightFilter(Dead)"); } catch (const FatalErrorException& e) {
            EXPECT_STREQ(e.what(),
                         "Can't find CVantorLight for light Dead in advanceLightFilter meta-command");
            throw;
        },
        FatalErrorException);
    EXPECT_THROW(
        try { gEventList.runScript("setLightFilterFrame(Dead, 1)"); } catch (const FatalErrorException& e) {
            EXPECT_STREQ(e.what(),
                         "Can't find CVantorLight for light Dead in setLightFilterFrame meta-command");
            throw;
        },
        FatalErrorException);
}

// Without ScopedFatalThrow the fatal error really exits, with code 1 and its message on stderr.
// EXPECT_EXIT runs the block in a child process, so neither the exit nor the filled list reaches
// other tests. There is no fixture here, so the block makes its own context. The loop includes i =
// 100: e0 to e99 fill the 100 places and e100 is one too many.
TEST(StatementDeathTest, TheHundredAndFirstEventEndsTheProgram) {
    EXPECT_EXIT(
        {
            CRecordingContext context;
            gEventList.clear();
            for (int i = 0; i <= 100; ++i)
                gEventList.runScript(("e" + std::to_string(i)).c_str());
        },
        ::testing::ExitedWithCode(1), "Too many events");
}

} // namespace
