// Stand-in for the rule list of props (condition and statement pairs) until game flow's rule lists
// land: the texts the "rule list" property reads and writes, nothing that runs them.
#pragma once

constexpr int kMaxRules = 5;

class CRuleList {
  public:
    int count = 0;
    char conditions[kMaxRules][100] = {};
    char actions[kMaxRules][100] = {};
};
