/*
 * Checks a state machine that keeps named states and named transitions in two fixed-size tables
 * and changes state through requests. A request, made by name, by index or by following a
 * transition, is only stored; update carries it out once no delay is left. State indices count
 * from 1, so 0 stands for no state, while transition indices count from 0. The setters of the
 * current state and reset skip the request and act at once.
 */
#include "core/base/console.h"
#include "core/character/ai_state_machine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A machine with "Nothing", "Chasing" and "Burn", and "ChaseComplete" leading to "Chasing".
CAIStateMachine enemyMachine() {
    CAIStateMachine m;
    m.addState("Nothing");
    m.addState("Chasing");
    m.addState("Burn");
    // The target state has to be in the table already: a transition to an unknown state is refused
    // with 0.
    m.addTransition("ChaseComplete", "Chasing");
    m.setInitialState("Nothing");
    // Adding states makes none of them current; without a reset the index can still be 0, as in
    // the two-state test below.
    m.reset();
    return m;
}

std::string consoleText() {
    std::string text;
    // Zero chars are left out because one inside a message would keep find from matching across
    // it.
    for (char c : gConsole->text)
        if (c) text += c;
    return text;
}

} // namespace

TEST(AIStateMachine, NewMachineHasNothing) {
    CAIStateMachine m;
    EXPECT_EQ(m.getStateCount(), 0);
    EXPECT_EQ(m.getTransitionCount(), 0);
    EXPECT_EQ(m.getCurrentStateName(), nullptr);
    EXPECT_EQ(m.getInitialStateName(), nullptr);
    EXPECT_EQ(m.getTransitionName(0), nullptr);
    EXPECT_FALSE(m.isInState(""));
    EXPECT_EQ(m.requestStateIndex(1), 0);
    EXPECT_EQ(m.setTransitionTarget("a", "b"), 0);
    EXPECT_EQ(m.followTransition("a"), 0);
    m.reset();
    EXPECT_EQ(m.getCurrentStateIndex(), 0);
}

TEST(AIStateMachine, AnswersOfAddingStatesAndTransitions) {
    CAIStateMachine m;
    // Adding answers 2 for a new entry, 1 for a name already there and 0 for a refusal.
    EXPECT_EQ(m.addState("Chasing"), 2);
    EXPECT_EQ(m.addState("Chasing"), 1);
    EXPECT_EQ(m.addState("chasing"), 2) << "names differ by case";
    EXPECT_EQ(m.addTransition("Go", "Chasing"), 2);
    EXPECT_EQ(m.addTransition("Go", "nowhere"), 1) << "an existing name is tested first";
    EXPECT_EQ(m.addTransition("Lost", "nowhere"), 0);
    EXPECT_EQ(m.getTransitionCount(), 1);
    // Two states exist, so the names start at S2; S5, the target of the transitions below, comes
    // from this loop.
    for (int i = m.getStateCount(); i < kMaxAIStates; ++i)
        EXPECT_EQ(m.addState(("S" + std::to_string(i)).c_str()), 2);
    EXPECT_EQ(m.addState("TwentyFirst"), 0);
    EXPECT_EQ(m.getStateCount(), kMaxAIStates);
    for (int i = m.getTransitionCount(); i < kMaxAITransitions; ++i)
        EXPECT_EQ(m.addTransition(("T" + std::to_string(i)).c_str(), "S5"), 2);
    EXPECT_EQ(m.addTransition("FiftyFirst", "S5"), 0);
    EXPECT_EQ(m.addTransition("Go", "S5"), 0) << "a full table refuses before the name test";
    // "Go" holds index 0 and the loop began at T1, so each number in a name is also its index; 49
    // is the last valid one.
    EXPECT_STREQ(m.getTransitionName(49), "T49");
    EXPECT_STREQ(m.getTransitionTargetName(49), "S5");
    EXPECT_EQ(m.getTransitionName(50), nullptr);
    EXPECT_TRUE(m.hasTransition("Go", "Chasing"));
    EXPECT_FALSE(m.hasTransition("Go", "chasing"));
    EXPECT_FALSE(m.hasTransition("Gone", "Chasing"));
}

TEST(AIStateMachine, NamesTooLongAreRefusedNotCut) {
    gConsole->clear();
    CAIStateMachine m;
    const std::string state24(24, 'a'), transition27(27, 'b');
    EXPECT_EQ(m.addState(state24.c_str()), 2);
    EXPECT_EQ(m.addState((state24 + "x").c_str()), 0);
    // Cut to 24 characters, both names would equal the first state and be answered with 1 instead
    // of 0.
    EXPECT_EQ(m.addState((state24 + "y").c_str()), 0) << "two long names never clash into one";
    EXPECT_EQ(m.getStateCount(), 1);
    EXPECT_EQ(m.addTransition(transition27.c_str(), state24.c_str()), 2);
    EXPECT_EQ(m.addTransition((transition27 + "x").c_str(), state24.c_str()), 0);
    EXPECT_EQ(m.getTransitionCount(), 1);
    EXPECT_NE(consoleText().find("AI state name too long"), std::string::npos);
    EXPECT_NE(consoleText().find("AI transition name too long"), std::string::npos);
    gConsole->clear();
}

TEST(AIStateMachine, RequestsTakeEffectAtTheNextUpdate) {
    CAIStateMachine m = enemyMachine();
    EXPECT_STREQ(m.getCurrentStateName(), "Nothing");
    EXPECT_EQ(m.requestState("Burn"), 1);
    EXPECT_EQ(m.requestState("Chasing"), 1);
    // The refused request leaves the pending one for "Chasing" in place.
    EXPECT_EQ(m.requestState("Running"), 0);
    EXPECT_TRUE(m.isInState("Nothing"));
    m.update(0.01f);
    EXPECT_TRUE(m.isInState("Chasing")) << "only the later request counts";
    EXPECT_FALSE(m.isInState("chasing"));
    // A request with nothing pending changes nothing.
    m.update(0.01f);
    EXPECT_TRUE(m.isInState("Chasing"));
    // Index requests are checked; the unchecked setter is not.
    EXPECT_EQ(m.requestStateIndex(4), 0);
    EXPECT_EQ(m.requestStateIndex(0), 0);
    EXPECT_EQ(m.setCurrentStateIndex(4), 0);
    EXPECT_EQ(m.setInitialStateIndex(4), 0);
    m.update(0.01f);
    EXPECT_TRUE(m.isInState("Chasing"));
    EXPECT_EQ(m.setCurrentStateIndex(3), 1);
    EXPECT_STREQ(m.getCurrentStateName(), "Burn");
    // Index 0 puts the machine in no state, so isInState fails for the names tried.
    m.setCurrentStateUnchecked(0);
    EXPECT_FALSE(m.isInState("Burn"));
    EXPECT_FALSE(m.isInState("Nothing"));
}

TEST(AIStateMachine, IndexThreeOfTwoStatesChangesNothing) {
    CAIStateMachine m;
    m.addState("A");
    m.addState("B");
    EXPECT_EQ(m.requestStateIndex(3), 0);
    m.update(0.1f);
    EXPECT_EQ(m.getCurrentStateIndex(), 0);
    EXPECT_EQ(m.requestStateIndex(2), 1);
    m.update(0.1f);
    EXPECT_STREQ(m.getCurrentStateName(), "B");
}

TEST(AIStateMachine, DelaysAreNeverExtended) {
    CAIStateMachine m = enemyMachine();
    m.requestState("Chasing");
    m.setDelay(2.0f);
    m.setDelay(5.0f);
    EXPECT_TRUE(m.isDelaying());
    m.update(1.5f);
    EXPECT_TRUE(m.isInState("Nothing"));
    // 2.0 - 1.5 leaves 0.5, which this step uses up exactly; the update that ends the delay also
    // makes the change.
    m.update(0.5f);
    EXPECT_TRUE(m.isInState("Chasing")) << "the change waits 2 seconds, not 5";
    EXPECT_FALSE(m.isDelaying());
    // Once the first delay has run out a new one may start.
    m.requestState("Burn");
    m.setDelay(1.0f);
    m.update(0.75f);
    EXPECT_TRUE(m.isInState("Chasing"));
    // Only 0.25 is left of the delay here, and a step that overshoots it still makes the change.
    m.update(0.5f);
    EXPECT_TRUE(m.isInState("Burn"));
}

TEST(AIStateMachine, TransitionsAreFollowedAndRepointed) {
    CAIStateMachine m = enemyMachine();
    EXPECT_EQ(m.followTransition("ChaseComplete"), 1);
    EXPECT_EQ(m.followTransition("chasecomplete"), 0);
    m.update(0.1f);
    EXPECT_TRUE(m.isInState("Chasing"));
    EXPECT_EQ(m.setTransitionTarget("ChaseComplete", "Burn"), 2);
    // A failed repointing keeps the earlier target, "Burn".
    EXPECT_EQ(m.setTransitionTarget("ChaseComplete", "Nowhere"), 0);
    EXPECT_EQ(m.setTransitionTarget("Nowhere", "Burn"), 0);
    EXPECT_STREQ(m.getTransitionTargetName(0), "Burn");
    m.followTransition("ChaseComplete");
    m.update(0.1f);
    EXPECT_TRUE(m.isInState("Burn"));
    // reset goes straight to the initial state and drops a pending request and a delay.
    m.requestState("Chasing");
    m.setDelay(3.0f);
    m.reset();
    EXPECT_TRUE(m.isInState("Nothing"));
    EXPECT_FALSE(m.isDelaying());
    // With the delay gone, a surviving request for "Chasing" would take effect in this update.
    m.update(0.1f);
    EXPECT_TRUE(m.isInState("Nothing"));
}
