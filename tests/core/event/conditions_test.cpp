/*
 * Runs condition texts through gEventList.testCondition and compares the value and the console
 * line with what each table row expects. The fixture fills the list with a flag, two counters and
 * a bound actor variable, while its recording context supplies the actors and the answers the
 * conditions ask for. A test first sets those answers, then hands a table to check, which sends
 * each row through test. Some tests change the context between two tables, so the order of the
 * tables matters. The last test uses checkCondition, which returns the error text instead of
 * printing it.
 */
#include "core/event/event_list.h"
#include "tests/fixtures/event_context.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One table row. The pointers are not copied, so a text built at run time must outlive the check
// call that reads it.
struct Case {
    const char* condition;
    int value;
    const char* error; // "" when the condition parses
};

// The names set here are shared by the tables below: changing a value or the guard's position
// changes the expected results of several tests.
class ConditionTest : public ::testing::Test, protected EventTestBase {
  protected:
    ConditionTest() {
        doc = context.addHero("Doc");
        guard = context.addActor("Guard", {"CNPC", "CCharacter"});
        // From the origin this is sqrt(1 + 4) = 2.236 away and atan(1 / 2) = 26.6 degrees off +Z;
        // the limits in PlaceFunctions are picked just on either side of these two numbers.
        guard->position = CVector{1.0f, 0.0f, 2.0f};
        context.addActor("Door1", {"CDoor"});
        context.addActor("Pane", {"CGlass"});
        // Two different non-zero values, so cmp can compare a counter with a number and with
        // another counter, and an unset name, which reads as 0, stands apart from both.
        gEventList.setCounter("count", 2);
        gEventList.setCounter("limit", 5);
        gEventList.setPersistentEvent("gotKey", 1);
        // Binds a variable to an actor of class CNPC, so @boss can be tried both where that class
        // fits and where it does not.
        gEventList.setActorVariable("boss", guard);
    }
    // The value of testCondition and the console line it printed ("" when none).
    std::pair<int, std::string> test(const std::string& condition) {
        // Lines left by the row before would otherwise be taken for this condition's error.
        context.console.clear();
        int value = gEventList.testCondition(condition.c_str());
        // A condition may print one line at most; without this check a second message would go
        // unnoticed, because just the first is returned.
        EXPECT_LE(context.console.size(), 1u) << condition;
        return {value, context.console.empty() ? "" : context.console[0]};
    }
    // Uses EXPECT and not ASSERT, so one wrong row does not hide the rows after it; the condition
    // text in the message tells which row failed.
    void check(const std::initializer_list<Case>& cases) {
        for (const Case& c : cases) {
            auto [value, error] = test(c.condition);
            EXPECT_EQ(value, c.value) << c.condition;
            EXPECT_EQ(error, c.error) << c.condition;
        }
    }
    CRecordingContext context;
    CTestActor* doc;
    CTestActor* guard;
};

TEST_F(ConditionTest, GrammarOperatorsAndErrors) {
    // The operators & and | have equal rank and group from the left. The row "TRUE | nothing &
    // nothing" settles this: (1 | 0) & 0 is 0, while a stronger & would give 1. An unknown word is
    // simply 0 and prints nothing. The 63-character word is a temporary string whose buffer lives
    // until the whole check call ends, which is long enough for the table to read it.
    check({
        {"gotKey", 1, ""},
        {"GOTKEY", 1, ""},
        {"nothing", 0, ""},
        {"none", 0, ""},
        {"", 0, ""},
        {"TRUE | nothing & nothing", 0, ""}, // (TRUE | nothing) & nothing
        {"nothing & nothing | TRUE", 1, ""},
        {"gotKey && TRUE || nothing", 1, ""},
        {"!nothing", 1, ""},
        {"!(gotKey & TRUE)", 0, ""},
        {"!!gotKey", 1, ""},
        {"((gotKey)) & (TRUE | (nothing))", 1, ""},
        {" .gotKey ", 1, ""},
        {"my-event_2", 0, ""},
        {"gotKey &", 0, "Unexpected end of string"},
        {"(gotKey", 0, "Matching ')' is missing"},
        {"gotKey)", 0, "Syntax error"},
        {"gotKey TRUE", 0, "Syntax error"},
        {"gotKey & %", 0, "Syntax error"},
        {"frobnicate(1)", 0, "Invalid meta-function"},
        {"isDead (Guard)", 0, "Syntax error"}, // a blank before "(" makes a bare word
        {std::string(63, 'w').c_str(), 0, ""},
    });
    // One character past the longest word. It stands outside the table because the expected
    // message contains the word itself and is put together at run time.
    std::string word(64, 'w');
    auto [value, error] = test(word);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(error, "Condition word \"" + word + "\" is longer than 63 characters");
}

TEST_F(ConditionTest, CmpReadsIntegersAndCounters) {
    // With count 2 and limit 5. The operator needs blanks around it, so count<3 fails to parse
    // while count < 3 is true. Either side may be a number or a counter, and an unset counter
    // reads as 0, which makes nothing <= 0 true. Text left over after the second value, or a
    // missing bracket, is a parameter error.
    check({
        {"cmp(count<3)", 0, "Error parsing cmp parameters."},
        {"cmp(count < 3)", 1, ""},
        {"cmp(count < limit)", 1, ""},
        {"cmp( count  >=  3 )", 0, ""},
        {"cmp(count == 2)", 1, ""},
        {"cmp(-2 != count)", 1, ""},
        {"cmp(nothing <= 0)", 1, ""},
        {"cmp(limit > count)", 1, ""},
        {"cmp(count <> 3)", 0, "Invalid relational operator in cmp statement"},
        {"cmp(count < 3 4)", 0, "Error parsing cmp parameters."},
        {"cmp(count < 3", 0, "Error parsing cmp parameters."},
    });
}

TEST_F(ConditionTest, ActorFunctions) {
    // An answer is stored under the text of the question. Questions without an entry come out as 0
    // in the table, as for isDead(Doc). A state of 2 must still give a condition value of 1.
    context.answers["deathState Guard"] = 2;
    context.answers["broken Pane"] = 1;
    context.answers["isTalking Guard"] = 1;
    context.answers["gasMask Doc"] = 2;
    context.answers["reachedDest Doc"] = 1;
    // The flag is asked for by number: invulnerableFlag in the table reaches the context as 1.
    context.answers["bool Guard 1"] = 1;
    // The type expression is part of the question as one text, so the key must match its spelling,
    // blanks included.
    context.answers["hasItemType Doc CGun | CRifle"] = 1;
    // An actor written by name that is missing or of the wrong class prints an error, while an
    // unbound @variable gives 0 without a message; exists prints for neither. Boolean variable
    // names must match in case, unlike flag names.
    check({
        {"exists(Guard)", 1, ""},
        {"exists(@boss)", 1, ""},
        {"exists(Nobody)", 0, ""},
        {"exists(@nobody)", 0, ""},
        {"exists()", 0, "Must specify actor name"},
        {"exists(Guard", 0, "Error parsing exists parameters."},
        {"isDead(Guard)", 1, ""},
        {"isDead(Doc)", 0, ""},
        {"isDead(Nobody)", 0, "Actor \"Nobody\" does not exist."},
        {"isDead(Door1)", 0,
         "Actor \"Door1\" is of type CDoor, this command requires an actor of type CCharacter."},
        {"isDead(Guard", 0, "Error parsing isDead parameters."},
        {"gotKey & !isDead(@guard)", 1, ""}, // unbound: isDead is false
        {"isDead(@boss)", 1, ""},
        {"isBroken(Pane)", 1, ""},
        {"isBroken(Guard)", 0,
         "Actor \"Guard\" is of type CNPC, this command requires an actor of type CGlass."},
        {"isBroken()", 0, "Must specify actor name"},
        {"isTalking(Guard)", 1, ""},
        {"isTalking(Doc)", 0, ""},
        {"isTalking(Door1)", 0,
         "Actor \"Door1\" is of type CDoor, this command requires an actor of type CCharacter."},
        {"isVictim(Guard)", 0, ""},
        {"isVictim(Guard,)", 0, "Error parsing isVictim parameters."},
        {"isWeaponDrawn(Doc)", 0, ""},
        {"isWeaponDrawn(Guard)", 0,
         "Actor \"Guard\" is of type CNPC, this command requires an actor of type CHero."},
        {"isWeaponDrawn(@boss)", 0, ""}, // wrong class through a variable: unbound
        {"isWearingGasMask($)", 1, ""},
        {"isWearingGasMask(Doc", 0, "Error parsing isWearingGasMask parameters."},
        {"reachedDest(Doc)", 1, ""},
        {"reachedDest(Guard)", 0, ""},
        {"reachedDest Doc", 0, "Syntax error"},
        {"testActorBool(Guard, invulnerableFlag)", 1, ""},
        {"testActorBool(Guard, spectralFlag)", 0, ""},
        {"testActorBool(Guard, SPECTRALFLAG)", 0, "SPECTRALFLAG is not a valid boolean actor variable name"},
        {"testActorBool(Guard)", 0, "Error parsing testActorBool parameters."},
        {"hasItemType(Doc, CGun | CRifle)", 1, ""},
        {"hasItemType(Doc, CKnife)", 0, ""},
        {"hasItemType(Doc)", 0, "Error parsing hasItemType parameters."},
        {"isOfType(Guard, CCharacter & !CHero)", 1, ""},
        {"isOfType(Doc, CCharacter & !CHero)", 0, ""},
        {"isOfType(Door1, (CDoor | CLever) & !CGlass)", 1, ""},
        {"isOfType(Door1)", 0, "Error parsing isOfType parameters."},
    });
}

// The guard at 26.6 degrees fails a limit of 20 and passes 27, and also passes the limit used when
// none is given. At distance 2.236 he is within 2.24 but not within 2.2. Two equal points are in
// range at 0, so the range includes its limit.
TEST_F(ConditionTest, PlaceFunctions) {
    // Doc stands at the origin facing +Z; the guard is 26.6 degrees to his right.
    check({
        {"isFacing(Doc, Guard)", 1, ""},
        {"isFacing(Doc, Guard, 20)", 0, ""},
        {"isFacing(Doc, Guard, 27)", 1, ""},
        {"isFacing(Guard, Doc, 180)", 1, ""},
        {"isFacing(Doc, Guard, 200)", 0, "isFacing() angle must be in range 0..180."},
        {"isFacing(Doc, @nobody)", 0, ""},
        {"isFacing(Doc)", 0, "Error parsing isFacing parameters."},
        {"isInRange({0, 0, 0}, Guard, 2.24)", 1, ""},
        {"isInRange({0,0,0},Guard,2.2)", 0, ""},
        {"isInRange( { 1, 0, 2 } , { 1, 0, 2 }, 0)", 1, ""},
        {"isInRange(Doc, @nobody, 100)", 0, ""},
        {"isInRange({1, 2}, Guard, 5)", 0, "Error parsing vector location"},
        {"isInRange(, Guard, 5)", 0, "Error parsing vector location"},
        {"isInRange(Doc, Guard)", 0, "Error parsing isInRange parameters."},
        {"isInRange(Doc, Nobody, 5)", 0, "Actor \"Nobody\" does not exist."},
    });
    guard->orient = CVector{0.0f, 3.14159265f, 0.0f}; // turned round: Doc is behind the guard's back
    guard->updateOrientation();
    // The same pair passes at 170 degrees and fails at 10, so the angle after the turn lies
    // between the two.
    check({{"isFacing(Guard, Doc, 170)", 1, ""}, {"isFacing(Guard, Doc, 10)", 0, ""}});
}

TEST_F(ConditionTest, GameAndWorldFunctions) {
    context.answers["fieldNotesOpen"] = 1;
    context.answers["hasItem Crowbar"] = 1;
    context.answers["hasKey 4"] = 1;
    context.answers["light Lamp"] = 1;
    context.answers["lightOn Lamp"] = 1;
    context.answers["light Dark"] = 1;
    // An answer of 0 differs from no answer: Broken is a known spotlight without an engine light,
    // whereas Nowhere has no entry and is reported as not existing.
    context.answers["light Broken"] = 0;
    context.answers["puzzle safe"] = 1;
    context.answers["nudity"] = 1;
    context.texts["currentCamera"] = "Cam1";
    // Folder, extension and case are ignored when sets are compared, so both castle and
    // other\castle.set match this text.
    context.texts["currentSet"] = "models\\Castle.SET";
    // The sound must be playing before setSfxHandle is called, since the handle of an ended sound
    // is dropped at once.
    context.sounds[0x30] = 1.0;
    context.samples[0x30] = "bell.wav";
    gEventList.setSfxHandle("bell", 0x30);
    // A key mask needs exactly one bit set: 4 and 8 pass, 6 is 4 + 2 and is refused, and 0 has a
    // message of its own.
    check({
        {"fieldNotesDisplayed()", 1, ""},
        {"fieldNotesDisplayed(x)", 0, "Error parsing fieldNotesDisplayed condition."},
        {"hasItem(Crowbar)", 1, ""},
        {"hasItem(Rope)", 0, ""},
        {"hasItem(Rope", 0, "Error parsing hasItem parameters."},
        {"hasKeyMask(4)", 1, ""},
        {"hasKeyMask(8)", 0, ""},
        {"hasKeyMask(0)", 0, "hasKeyMask(0) always returns false!"},
        {"hasKeyMask(6)", 0,
         "mask value must be a power of 2.\n(To test for multiple keys, use multiple hasKeyMask() tests)"},
        {"hasKeyMask(four)", 0, "Error parsing hasKeyMask parameters."},
        {"isCurrentCamera(CAM1)", 1, ""},
        {"isCurrentCamera(Cam2)", 0, ""},
        {"isCurrentCamera(Cam1", 0, "Error parsing isCurrentCamera parameters."},
        {"isCurrentSet(castle)", 1, ""},
        {"isCurrentSet(other\\castle.set)", 1, ""},
        {"isCurrentSet(keep)", 0, ""},
        {"isCurrentSet(keep", 0, "Error parsing isCurrentSet parameters."},
        {"isFadeFinished()", 0, ""},
        {"isFadeFinished(1)", 0, "Error parsing isFadeFinished function."},
        {"isLightOn(Lamp)", 1, ""},
        {"isLightOn(Dark)", 0, ""},
        {"isLightOn(Nowhere)", 0, "Spotlight Nowhere doesn't exist."},
        {"isLightOn(Broken)", 0, "Can't find CVantorLight for light Broken in isLightOn condition"},
        {"isLightOn(Lamp", 0, "Error parsing isLightOn parameters."},
        {"isNudityEnabled()", 1, ""},
        {"isNudityEnabled(", 0, "Error parsing isNudityEnabled()."},
        {"isSfxActive(BELL)", 1, ""},
        {"isSfxActive(drum)", 0, ""},
        {"isSfxActive(bell", 0, "Error parsing isSfxActive parameters."},
        {"isPuzzleActive(safe)", 0, ""},
        {"isPuzzleActive(vault)", 0, "No such puzzle 'vault'"},
    });
    // The puzzle was known from the start but not open, so isPuzzleActive(safe) changes from 0 to
    // 1 here.
    context.answers["puzzleOpen"] = 1;
    context.answers["fadeFinished"] = 1;
    // Without a current set the condition is false, not an error.
    context.texts.erase("currentSet");
    check({{"isPuzzleActive(safe)", 1, ""}, {"isFadeFinished()", 1, ""}, {"isCurrentSet(castle)", 0, ""}});
    // The item and the key are still held, so the 0 in these rows comes from the refusal and not
    // from the answer.
    context.network = 1;
    check({
        {"hasItem(Crowbar)", 0, "Can't use hasItem condition in multi-player"},
        {"hasKeyMask(4)", 0, "Can't use hasKeyMask condition in multi-player"},
        {"isDead($)", 0, "Can't use '$' actor specifier in multi-player"},
    });
}

TEST_F(ConditionTest, EveryTermIsEvaluated) {
    // Each randBool takes one number and is true when it lies below the chance: 0.9 gives 0, 0.1
    // gives 1 and 0.1 gives 1 for the first condition.
    context.randoms = {0.9f, 0.1f, 0.1f, 0.2f};
    EXPECT_EQ(gEventList.testCondition("randBool(0.5) & randBool(0.5) | randBool(0.5)"), 1); // (0 & 1) | 1
    EXPECT_EQ(context.randomDraws, 3);
    EXPECT_EQ(gEventList.testCondition("nothing & randBool(0.25)"), 0);
    // 0.2 is below 0.25, but the result was already settled by the false first term. The fourth
    // draw shows that the second term still ran; skipping it would shift the numbers later
    // conditions receive.
    EXPECT_EQ(context.randomDraws, 4);
    EXPECT_EQ(test("randBool(often)").second, "Error parsing randBool parameters.");
}

TEST_F(ConditionTest, CheckModeReturnsTheErrorAndPrintsNothing) {
    // A null result means the text is valid, not that it is true: no death state is set for the
    // guard here.
    EXPECT_EQ(checkCondition("gotKey & isDead(Guard)"), nullptr);
    EXPECT_EQ(checkCondition(""), nullptr);
    EXPECT_STREQ(checkCondition("isDead(Nobody)"), "Actor \"Nobody\" does not exist.");
    EXPECT_STREQ(checkCondition("gotKey |"), "Unexpected end of string");
    EXPECT_TRUE(context.console.empty());
    // The check flag must be back at 0, or later calls of testCondition would still run in check
    // mode.
    EXPECT_EQ(gEventCheckOnly, 0);
}

} // namespace
