/*
 * Keeps states and transitions in fixed tables and moves between states in two steps.
 * followTransition and the request methods only write pendingState, and applyPendingState,
 * normally reached through update, makes it current. A transition holds its target as a state
 * number, so states have to be declared before the transitions that lead to them. States are not
 * removed here, which keeps stored numbers valid.
 */
#include "core/character/ai_state_machine.h"

#include "core/base/console.h"

#include <cstring>

namespace {

// The terminator needs a place too: with a size of 25, a name of 24 characters passes and one of
// 25 is refused.
bool fits(const char* name, int size, const char* what) {
    if (std::strlen(name) < static_cast<size_t>(size)) return true;
    if (gConsole) gConsole->printf("AI %s name too long: %s\n", what, name);
    return false;
}

} // namespace

int CAIStateMachine::findState(const char* name) const {
    for (int i = 0; i < stateCount; ++i)
        if (std::strcmp(stateNames[i], name) == 0) return i + 1;
    return 0;
}

int CAIStateMachine::findTransition(const char* name) const {
    for (int i = 0; i < transitionCount; ++i)
        if (std::strcmp(transitions[i].name, name) == 0) return i;
    return -1;
}

// The full table is tested first, so with all 20 places taken even a name that exists already
// answers 0.
int CAIStateMachine::addState(const char* name) {
    if (stateCount >= kMaxAIStates) return 0;
    if (findState(name)) return 1;
    if (!fits(name, kAIStateNameSize, "state")) return 0;
    std::strcpy(stateNames[stateCount++], name);
    return 2;
}

int CAIStateMachine::addTransition(const char* name, const char* targetState) {
    if (transitionCount >= kMaxAITransitions) return 0;
    if (findTransition(name) >= 0) return 1;
    const int target = findState(targetState);
    if (!target) return 0;
    if (!fits(name, kAITransitionNameSize, "transition")) return 0;
    SAITransition& t = transitions[transitionCount++];
    std::strcpy(t.name, name);
    t.target = target;
    return 2;
}

int CAIStateMachine::setTransitionTarget(const char* name, const char* targetState) {
    const int index = findTransition(name);
    const int target = findState(targetState);
    if (index < 0 || !target) return 0;
    transitions[index].target = target;
    return 2;
}

int CAIStateMachine::followTransition(const char* name) {
    const int index = findTransition(name);
    if (index < 0) return 0;
    pendingState = transitions[index].target;
    return 1;
}

int CAIStateMachine::requestState(const char* name) {
    const int n = findState(name);
    if (!n) return 0;
    pendingState = n;
    return 1;
}

// A later request replaces an earlier one that has not been applied yet.
int CAIStateMachine::requestStateIndex(int n) {
    if (stateCount == 0 || n < 1 || n > stateCount) return 0;
    pendingState = n;
    return 1;
}

int CAIStateMachine::setInitialState(const char* name) {
    const int n = findState(name);
    if (!n) return 0;
    initialState = n;
    return 1;
}

int CAIStateMachine::setInitialStateIndex(int n) {
    if (stateCount == 0 || n < 1 || n > stateCount) return 0;
    initialState = n;
    return 1;
}

// pendingState is left alone, so a request already waiting still replaces this state when it is
// applied.
int CAIStateMachine::setCurrentStateIndex(int n) {
    if (stateCount == 0 || n < 1 || n > stateCount) return 0;
    currentState = n;
    return 1;
}

// With a delay of 0.5 and steps of 0.2 the third call applies the state. Requests made meanwhile
// overwrite each other, and the one standing when the delay ends wins.
void CAIStateMachine::update(float dt) {
    if (delay > 0.0f) {
        delay -= dt;
        if (delay <= 0.0f) applyPendingState();
    } else {
        applyPendingState();
    }
}

// The delay is cleared even when nothing is pending, so a direct call also cuts a running delay
// short.
void CAIStateMachine::applyPendingState() {
    if (pendingState) currentState = pendingState;
    delay = 0.0f;
    pendingState = 0;
}

// Without an initial state this still applies whatever was pending.
void CAIStateMachine::reset() {
    if (initialState) requestStateIndex(initialState);
    applyPendingState();
}

void CAIStateMachine::setDelay(float seconds) {
    if (delay <= 0.0f) delay = seconds;
}

int CAIStateMachine::isInState(const char* name) const {
    const char* current = getCurrentStateName();
    return current && std::strcmp(current, name) == 0;
}

// Subtracting 1 stays within the table because addTransition and setTransitionTarget refuse a
// target of 0.
int CAIStateMachine::hasTransition(const char* name, const char* targetState) const {
    const int index = findTransition(name);
    return index >= 0 && std::strcmp(stateNames[transitions[index].target - 1], targetState) == 0;
}

const char* CAIStateMachine::getStateName(int n) const {
    if (stateCount == 0 || n < 1 || n > stateCount) return nullptr;
    return stateNames[n - 1];
}

const char* CAIStateMachine::getTransitionName(int index) const {
    if (index < 0 || index >= transitionCount) return nullptr;
    return transitions[index].name;
}

const char* CAIStateMachine::getTransitionTargetName(int index) const {
    if (index < 0 || index >= transitionCount) return nullptr;
    return getStateName(transitions[index].target);
}
