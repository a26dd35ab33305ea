/*
 * Checks how a list of condition and action pairs picks the entry to run, and that it survives
 * being saved and loaded with an actor's properties. setRule() fills slots, runFirstTrueRule()
 * evaluates them, and the effects are read back from the shared gEventList and from the console
 * lines the recording context collects.
 */
#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/event/rule_list.h"
#include "support/stream/stream.h"
#include "tests/core/actor/test_actors.h"
#include "tests/fixtures/event_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Both texts must fit their slot's array, since strcpy() does not check. The count only grows:
// filling slot 4 of a four-rule list makes it 5, while rewriting slot 0 leaves it alone.
void setRule(CRuleList& list, int index, const char* condition, const char* action) {
    std::strcpy(list.conditions[index], condition);
    std::strcpy(list.actions[index], action);
    if (list.ruleCount <= index) list.ruleCount = index + 1;
}

class RuleListTest : public ::testing::Test, protected EventTestBase {
  protected:
    RuleListTest() {
        boss = context.addActor("Bishop", {"CEnemy", "CCharacter"});
        gEventList.setActorVariable("boss", boss);
        setRule(rules, 0, "isDead(@boss)", "flagOn(bossDead)");
        setRule(rules, 1, "TRUE", "flagOn(fallback); door_opened");
    }
    CRecordingContext context;
    CTestActor* boss;
    CRuleList rules;
};

TEST_F(RuleListTest, TheFirstTrueRuleRuns) {
    CRuleList empty;
    EXPECT_EQ(empty.runFirstTrueRule(), 0);

    EXPECT_EQ(rules.runFirstTrueRule(), 1); // the boss lives: the "TRUE" rule runs
    EXPECT_TRUE(gEventList.isPersistentEvent("fallback"));
    EXPECT_TRUE(gEventList.isRaised("DOOR_OPENED"));
    EXPECT_FALSE(gEventList.isPersistentEvent("bossDead"));

    // Cleared so that the last check can tell whether the second run reached the fallback rule
    // again.
    gEventList.setPersistentEvent("fallback", 0);
    context.answers["deathState Bishop"] = 2;
    EXPECT_EQ(rules.runFirstTrueRule(), 1);
    EXPECT_TRUE(gEventList.isPersistentEvent("bossDead"));
    EXPECT_FALSE(gEventList.isPersistentEvent("fallback"));
    EXPECT_TRUE(context.console.empty());
}

TEST_F(RuleListTest, NoneEmptyAndBadConditionsAreNeverChosen) {
    CRuleList list;
    setRule(list, 0, "none", "flagOn(a)");
    setRule(list, 1, "", "flagOn(b)");
    setRule(list, 2, "isDead(Nobody)", "flagOn(c)");
    setRule(list, 3, "nothing", "flagOn(d)");
    EXPECT_EQ(list.runFirstTrueRule(), 0);
    EXPECT_EQ(gEventList.persistentEventCount, 0);
    // Only the unknown actor is reported; the other three conditions are just false.
    ASSERT_EQ(context.console.size(), 1u);
    EXPECT_EQ(context.console[0], "Actor \"Nobody\" does not exist.");

    setRule(list, 4, "TRUE", "bad name; flagOn(e)"); // a failing statement does not stop the list
    EXPECT_EQ(list.runFirstTrueRule(), 1);
    EXPECT_TRUE(gEventList.isPersistentEvent("e"));
    // Rule 2 was evaluated again on the way and reported its actor again, so only the newest line
    // is compared.
    EXPECT_EQ(context.console.back(), "Event name bad name is not valid");
}

TEST_F(RuleListTest, RoundTripsThroughThePropertyFormat) {
    CTestAllProps actor, copy;
    std::strcpy(actor.name, "Lever7");
    actor.rules = rules;
    setRule(actor.rules, 2, "cmp(count >= 3) & !gotKey", "setCounter(count); playSfx(click.wav)");
    COutStreamMemory out;
    saveActorProperties(&actor, &out);
    // Built with an explicit length, so the stream's bytes need no terminating null.
    std::string text(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
    EXPECT_NE(text.find("\t{ // rules\n\t\t3 // ruleCount\n\t\t\"isDead(@boss)\" => \"flagOn(bossDead)\"\n"),
              std::string::npos)
        << text;
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    loadActorProperties(&copy, &in);
    ASSERT_EQ(copy.rules.ruleCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(copy.rules.conditions[i], actor.rules.conditions[i]);
        EXPECT_STREQ(copy.rules.actions[i], actor.rules.actions[i]);
    }
    // The boss still lives, so the loaded copy has to fall through to its "TRUE" rule.
    EXPECT_EQ(copy.rules.runFirstTrueRule(), 1);
    EXPECT_TRUE(gEventList.isPersistentEvent("fallback"));
}

} // namespace
