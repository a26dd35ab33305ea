// CAIStateMachine: the named-state machine of the basic enemies. States and transitions are declared by
// name, changes are requested by name and take effect at the next update (optionally after a delay), and
// the owner saves the current and initial states by name.
#pragma once

constexpr int kMaxAIStates = 20;
constexpr int kAIStateNameSize = 25; // 24 characters and the terminator
constexpr int kMaxAITransitions = 50;
constexpr int kAITransitionNameSize = 28; // 27 characters and the terminator

struct SAITransition {
    char name[kAITransitionNameSize] = "";
    int target = 0; // the target state's number (from 1)
};

// Names are compared exactly (capitals matter). State numbers count from 1; 0 means none.
class CAIStateMachine {
  public:
    char stateNames[kMaxAIStates][kAIStateNameSize] = {};
    SAITransition transitions[kMaxAITransitions];
    int stateCount = 0;
    int transitionCount = 0;
    int initialState = 0;
    int currentState = 0;
    int pendingState = 0;
    float delay = 0.0f; // seconds; while above 0 the pending state waits

    // 0 when the table is full (or the name is too long for its field: refused with a console line, so
    // two long names never clash), 1 when the name exists already, 2 when added.
    int addState(const char* name);
    // 0 when the table is full or the name too long; 1 when the name exists (tested first); 0 when the
    // target state is not declared; 2 when added.
    int addTransition(const char* name, const char* targetState);
    // 2 when the transition now leads to that state; 0 when either name is not declared.
    int setTransitionTarget(const char* name, const char* targetState);
    // Requests the transition's target state: 1 done, 0 without such a transition.
    int followTransition(const char* name);
    // The pending state becomes the named one (1); 0 without such a state.
    int requestState(const char* name);
    int requestStateIndex(int n);
    int setInitialState(const char* name);
    int setInitialStateIndex(int n);
    // The same checks as requestStateIndex; the current state changes at once.
    int setCurrentStateIndex(int n);
    // No checks.
    void setCurrentStateUnchecked(int n) { currentState = n; }

    // Counts a running delay down and applies the pending state when it ends (at once without a delay).
    void update(float dt);
    void applyPendingState();
    // Straight into the initial state, when there is one.
    void reset();
    // Starts a delay unless one runs already (a running delay is never extended or shortened).
    void setDelay(float seconds);
    int isDelaying() const { return delay > 0.0f; }

    int isInState(const char* name) const;
    int hasTransition(const char* name, const char* targetState) const;

    int getCurrentStateIndex() const { return currentState; }
    int getInitialStateIndex() const { return initialState; }
    int getStateCount() const { return stateCount; }
    int getTransitionCount() const { return transitionCount; }
    // Null without states or outside 1..stateCount.
    const char* getStateName(int n) const;
    const char* getCurrentStateName() const { return getStateName(currentState); }
    const char* getInitialStateName() const { return getStateName(initialState); }
    // Transitions by position from 0; null outside 0..transitionCount-1.
    const char* getTransitionName(int index) const;
    const char* getTransitionTargetName(int index) const;

    // The state's number, 0 when not declared.
    int findState(const char* name) const;
    // The transition's position, -1 when not declared.
    int findTransition(const char* name) const;
};
