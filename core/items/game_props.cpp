// The game's props lent to the set, the actor base and the fire pools: panes, triggers and flame cans,
// registered before the game starts.
#include "core/actor/damage_info.h"
#include "core/base/console.h"
#include "core/character/trigger.h"
#include "core/fire/fire_world.h"
#include "core/items/flame_can.h"
#include "core/items/glass.h"
#include "core/set/props.h"

namespace {

// Each call finds out what kind of prop the actor is and ignores kinds it does not handle, except
// drawMirrorPane(), which relies on its caller.
class CGameProps final : public CProps {
  public:
    // The amount matters to triggers alone: a breakable pane shatters and a flame can ignites
    // whatever its size.
    void blast(CVantorActor* actor, float amount) override {
        if (CGlass* glass = asGlass(actor)) {
            if (glass->isBreakable()) glass->shatter(glass->position);
        } else if (isActorOfTypeHash(actor, CTrigger::actorType.hash)) {
            CTrigger* trigger = static_cast<CTrigger*>(actor);
            if (trigger->whoTriggers == 7 && trigger->hitPoints > 0.0f) trigger->takeDamage(amount);
        } else if (CFlameCan* can = asFlameCan(actor)) {
            can->ignite();
        }
    }

    void meleeHit(CVantorActor* weapon, CVantorActor* target, const CVector& tip, int strike) override {
        if (isActorOfTypeHash(target, CTrigger::actorType.hash)) {
            CTrigger* trigger = static_cast<CTrigger*>(target);
            if (!trigger->acceptsDamageFrom(weapon)) return;
            // The tip is taken into the target's own space, where its box is axis-aligned; a tip
            // within one unit of the box still counts as a hit.
            if (!target->getLocalBox().touchesSphere(target->worldToLocal(tip), 1.0f)) return;
            SDamageInfo record;
            // The weapon fills the record, the trigger loses that amount, and the weapon is then
            // told of the damage with the same record.
            weapon->getDamageInfo(strike, &record, target);
            gConsole->printf("%s causing %5.2f damage to %s\n", weapon->name, record.amount, target->name);
            trigger->takeDamage(record.amount);
            weapon->damageDealt(strike, &record, target);
        } else if (CGlass* pane = asGlass(target)) {
            if (!target->getLocalBox().touchesSphere(target->worldToLocal(tip), 1.0f)) return;
            SDamageInfo record;
            weapon->getDamageInfo(strike, &record, target);
            // The weapon is told of the hit even when the pane's condition keeps it whole.
            weapon->damageDealt(strike, &record, target);
            if (pane->isBreakable()) pane->shatter(tip);
        }
    }

    int isAimTarget(CVantorActor* actor) override {
        auto* trigger = static_cast<CTrigger*>(asActorOfType(actor, CTrigger::actorType.hash));
        return trigger && trigger->whoTriggers == 4 && trigger->autoAimAtMe;
    }

    int isPane(CVantorActor* actor) override { return asGlass(actor) != nullptr; }

    SMirror* mirrorOf(CVantorActor* actor) override {
        CGlass* pane = asGlass(actor);
        return pane && pane->mirrorFlag ? &pane->mirror : nullptr;
    }

    // The cast is unchecked, so the actor must be one for which isPane() answers 1.
    void drawMirrorPane(CVantorActor* pane) override { static_cast<CGlass*>(pane)->drawPane(); }
};

CGameProps gGameProps;
// The comma expression makes the call run during static initialisation. gGameProps is defined
// above it in the same file, so it is already constructed by then.
[[maybe_unused]] const bool gGamePropsLent = (setProps(&gGameProps), true);

int isFlameCan(CVantorActor* actor) {
    return asFlameCan(actor) ? 1 : 0;
}
void igniteFlameCan(CVantorActor* actor) {
    if (CFlameCan* can = asFlameCan(actor)) can->ignite();
}
[[maybe_unused]] const bool gFlameCansLent = (lendFlameCans(isFlameCan, igniteFlameCan), true);

} // namespace
