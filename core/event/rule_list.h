// CRuleList: up to five (condition, statement list) pairs a prop carries; the first rule whose
// condition holds runs its statements.
#pragma once

constexpr int kMaxRules = 5;
constexpr int kRuleTextSize = 100;

class CRuleList {
  public:
    int ruleCount = 0;
    char conditions[kMaxRules][kRuleTextSize] = {};
    char actions[kMaxRules][kRuleTextSize] = {};

    // Runs the action of the first rule whose condition is true and answers 1; 0 when none is.
    // Condition and statement errors go to the console; nothing here is fatal.
    int runFirstTrueRule();
};

// The list as a sub-block of an actor's properties.
void propRuleList(CRuleList* list, const char* description);
