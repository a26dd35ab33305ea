/*
 * Walks a prop's conditions through the shared event list and runs at most one matching script per
 * call.
 */
#include "core/event/rule_list.h"

#include "core/actor/property_io.h"
#include "core/event/event_list.h"

int CRuleList::runFirstTrueRule() {
    // The count is clamped to 0..5, so a bad value cannot index past the arrays.
    int count = ruleCount < 0 ? 0 : ruleCount > kMaxRules ? kMaxRules : ruleCount;
    for (int i = 0; i < count; ++i) {
        if (!gEventList.testCondition(conditions[i])) continue;
        gEventList.runScript(actions[i]);
        return 1;
    }
    return 0;
}

void propRuleList(CRuleList* list, const char* description) {
    propRuleTexts(&list->ruleCount, list->conditions[0], list->actions[0], kMaxRules, kRuleTextSize,
                  description);
}
