#include "core/event/rule_list.h"

#include "core/event/event_list.h"

int CRuleList::runFirstTrueRule() {
    int count = ruleCount < 0 ? 0 : ruleCount > kMaxRules ? kMaxRules : ruleCount;
    for (int i = 0; i < count; ++i) {
        if (!gEventList.testCondition(conditions[i])) continue;
        gEventList.runScript(actions[i]);
        return 1;
    }
    return 0;
}
