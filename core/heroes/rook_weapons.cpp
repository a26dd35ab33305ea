// CRook's weapon handling: the upper-body layer-action choice (what the hands should hold, the draw and
// stow of the worn weapon, stashing, dropping, throwing) with its timed events, the fire button (melee
// swings and the worn gun, reloading from the inventory), the worn weapon's frame and the start of a throw.
#include "core/actor/inventory.h"
#include "core/actor/mission_actors.h"
#include "core/actor/weapon.h"
#include "core/heroes/main_hero_common.h"
#include "core/heroes/rook.h"
#include "core/items/ammo.h"
#include "core/items/cross.h"
#include "core/items/dynamite.h"
#include "core/items/hand_lights.h"
#include "core/items/melee.h"

#include <algorithm>

namespace {

// Layer actions of CRook's table by index.
constexpr int kActionStandHolster = 0;
constexpr int kActionStandScabbard = 2;
constexpr int kActionScabbardMelee = 3;
constexpr int kActionSwordSwing1 = 4;
constexpr int kActionSwordSwing4 = 6;
constexpr int kActionAxeSwing = 7;
constexpr int kActionCrossSwing = 8;
constexpr int kActionHoldCrate = 9;
constexpr int kActionTossAim = 12;
constexpr int kActionTossBack = 13;
constexpr int kActionReload = 15;
constexpr int kActionHolsterAim = 1;

constexpr int kKindDynamite = 3;
constexpr int kKindSword = 6;
constexpr int kKindAxe = 8;
constexpr int kKindCross = 13;
constexpr int kLightHeld = 8; // a state no layer action of the table reaches
constexpr int kShortStickBit = 4;
constexpr int kMeleeStrike = 2; // dealDamage's mode for a swing
constexpr float kTossSpeedRest = 10.0f;

// The kinds that the fire button swings instead of firing. Kind 9 is put away like these but is
// not swung.
int isMeleeKind(int kind) {
    return kind == 6 || kind == 7 || kind == 8 || kind == 13;
}

// Where the hand takes a weapon from and puts it back: 0 with none.
int drawState(CWeapon* weapon) {
    if (!weapon) return kLayerEmpty;
    switch (weapon->weaponKind) {
    case 0:
    case 5:
    case 12:
        return kLayerHolster;
    case 6:
    case 7:
    case 8:
    case 9:
    case 13: {
        // A melee weapon that can't go into the inventory has no scabbard place, so it changes
        // hands at the empty state.
        CMelee* melee = actorAs<CMelee>(weapon);
        return melee && melee->canGoInInventory ? kLayerScabbard : kLayerEmpty;
    }
    default:
        return kLayerCoatPocket;
    }
}

// Marks are tested against the span covered by a step, since a frame will rarely stop exactly on
// one.
bool passes(float t0, float t1, float mark) {
    return mainHeroMarkPassed(t0, t1, mark);
}

} // namespace

// Only the action and its start are set; updateLayerActions plays it and moves on to the aim when
// the blend reaches 1.
void CRook::beginReload() {
    layerActionIndex = kActionReload;
    layerBlend = 0.0f;
}

void CRook::processWeapon(float dt) {
    if (CVantorActor* worn = weapon.get()) worn->process(dt);
}

// Returns 1 only when dynamite is worn and the right hand holds no short stick. Nothing is thrown
// yet: the pending action makes updateLayerActions raise the arm, and the speed starts again from
// rest.
int CRook::tryStartToss() {
    CVantorActor* held = hands[1].actor.get();
    if (held && (held->classifyShape() & kShortStickBit)) return 0;
    CWeapon* worn = actorAs<CWeapon>(weapon.get());
    if (!worn || worn->weaponKind != kKindDynamite) return 0;
    actionPending = kPendingToss;
    tossSpeed = kTossSpeedRest;
    return 1;
}

float CRook::frameElevenMark() const {
    return mainHeroFrameElevenMark(*this);
}

void CRook::throwNow() {
    mainHeroThrow(*this, weapon, actionPending, tossSpeed, getThrowVector());
}

// t0 and t1 are the blend before and after one advance of the current action, so this must run
// straight after advanceLayerAction, before the index or blend is changed.
void CRook::layerActionEvents(float t0, float t1) {
    CWeapon* worn = actorAs<CWeapon>(weapon.get());
    switch (layerActionIndex) {
    case kActionSwordSwing1:
    case kActionSwordSwing1 + 1:
    case kActionSwordSwing4:
        // One sword swing can strike up to three times. A step from 0.25 to 0.45 passes two marks
        // and deals damage twice.
        for (float mark : {0.3f, 0.4f, 0.5f})
            if (passes(t0, t1, mark) && worn) worn->dealDamage(kMeleeStrike);
        break;
    case kActionAxeSwing:
        if (passes(t0, t1, 0.3f)) playSfx("axeswing0?.wav");
        if (passes(t0, t1, 0.7f) && worn) worn->dealDamage(kMeleeStrike);
        break;
    case kActionCrossSwing:
        if (CCross* cross = actorAs<CCross>(worn); cross && passes(t0, t1, 0.3f)) cross->releaseBlast();
        break;
    case kActionTossAim:
        if (CDynamite* stick = actorAs<CDynamite>(worn);
            stick && passes(t0, t1, frameElevenMark()) && !CDynamite::isFuseBurning(stick))
            CDynamite::lightFuse(stick);
        break;
    case kActionTossBack:
        // The pending check ties the release to a toss that is still wanted; the arm can finish
        // its swing without throwing.
        if (passes(t0, t1, frameElevenMark()) && actionPending == kPendingToss) throwNow();
        if (layerBlend >= 1.0f) {
            layerActionIndex = kActionStandHolster;
            layerBlend = 0.0f;
        }
        break;
    default:
        break;
    }
}

// First the wished weapon is settled, then up to two passes each choose a wanted layer state,
// advance towards it and act on the state reached. Weapon swaps, stowing and drops happen only on
// arrival, so the hands are in place for them.
void CRook::updateLayerActions(float dt) {
    // The crate left the hand some other way, so the holding pose has to be given up here.
    if (layerActionIndex == kActionHoldCrate && !hands[1].actor.get()) {
        layerActionIndex = kActionStandHolster;
        layerBlend = 0.0f;
    }

    // What the player wants in hand.
    CInventory& inventory = inventories[0];
    CWeapon* wish = nullptr;
    bool forced = false;
    if (operatedTurret.get()) {
        // At a turret nothing is wished for, so a worn weapon is put away.
        gunDrawn = 0;
    } else if (gunDrawn) {
        CVantorActor* right = hands[1].actor.get();
        if (!right) {
            wish = inventory.getCurrentWeapon();
            forced = actorAs<CMelee>(wish) != nullptr;
        } else if (actorAs<CLantern>(right)) {
            wish = inventory.getCurrentWeapon();
        }
        // Anything but a lantern in the right hand leaves no wish, and so does an empty inventory
        // slot; the drawn flag is then cleared instead of staying set with nothing to draw.
        if (!wish && !forced) gunDrawn = 0;
    }
    // The carried light while it is on (none when off or missing): the hold mode follows it.
    const bool lightOn = inventory.getActiveLight() != nullptr;

    // advanceLayerAction takes what it uses out of this time, so a remainder can start the next
    // action within the same frame.
    float time = dt;
    for (int pass = 0; pass < 2 && time > 0.0f; ++pass) {
        CWeapon* worn = actorAs<CWeapon>(weapon.get());
        const bool emptyRight = hands[1].actor.get() == nullptr;
        // -1 means nothing special is asked for. Stashing, dropping, placing and tossing come in
        // that order before the light and the worn weapon.
        int want = -1;
        if (actionPending == kPendingStash) {
            // The empty hand is held while he is still rising from the ground; only then does it
            // go to the scabbard, where the item is stowed.
            want = stateWeight(kRookPickUpGround) >= 0.1f ? kLayerEmpty : kLayerScabbard;
        } else if (activeInteraction.get()) {
            // An object already in hand needs no fetching. Otherwise the item is reached at the
            // ready pose when a weapon is wished for, or at the scabbard.
            want = !emptyRight ? kLayerEmpty : wish ? kLayerMeleeReady : kLayerScabbard;
        } else if (actionPending == kPendingPlace) {
            want = kLayerMeleeReady;
        } else if (actionPending == kPendingToss) {
            want = kLayerTossAim;
            if (layerWeight(kLayerTossAim) > 0.99f) {
                mainHeroChargeThrow(tossSpeed, dt);
                // While fire is held the aim is kept and the charge grows; letting go asks for the
                // empty state, which leads through the throwing swing.
                if (controls.fire) return;
                want = kLayerEmpty;
            }
        } else {
            want = mainHeroLightWant(lightOn ? 1 : 0, lightHoldMode, kLayerCoatPocket, kLightHeld);
        }
        if (want < 0) {
            // Changing from weapon A to B takes three stages: go to A's place and stow it, go to
            // B's place and take it, then go to the aim or ready state.
            if (worn && worn != wish)
                want = drawState(worn); // put it away first
            else if (worn)
                want = forced ? kLayerMeleeReady : rookAimState(worn->weaponKind);
            else
                want = wish ? drawState(wish) : kLayerEmpty;
        }

        const float t0 = layerBlend;
        const int reached = advanceLayerAction(&time, want);
        layerActionEvents(t0, layerBlend);
        // Between two states there is no arrival, so none of the steps below may run.
        if (reached < 0) continue;

        mainHeroSwapWeaponAt(weapon, wish, reached, drawState);
        worn = actorAs<CWeapon>(weapon.get());
        if (actionPending == kPendingStash && reached == kLayerScabbard) {
            stowHeldItem(1);
            actionPending = kPendingNone;
        }
        // The drop is carried out at the state it wanted (passing states on the way do nothing).
        if (CVantorActor* item = activeInteraction.get(); item && reached == want) {
            if (reached == kLayerScabbard || reached == kLayerMeleeReady) {
                mainHeroTakeDroppedItem(*this, item);
                // Here the item leaves from the ready hand, so the worn weapon and the drawn flag
                // must go with it, or he would keep wearing what he put down.
                if (reached == kLayerMeleeReady) {
                    weapon = nullptr;
                    gunDrawn = 0;
                    layerActionIndex = kActionStandScabbard;
                    layerBlend = 0.0f;
                }
            }
            modelInstance.setDesiredState(kRookPutDown, 1);
            actionPending = kPendingPutDown;
            activeInteraction = nullptr;
        }
        mainHeroLightReached(reached, lightOn, lightHoldMode, kLayerCoatPocket, kLightHeld);
        if (actionPending == kPendingMelee && reached == kLayerMeleeReady) actionPending = kPendingNone;
        // This relies on the pending swing having been cleared just above. The finished swing then
        // settles at the ready end of the scabbard action, from where the next one can start.
        if (layerActionIndex >= kActionSwordSwing1 && layerActionIndex <= kActionCrossSwing &&
            layerBlend >= 1.0f && actionPending == kPendingNone) {
            layerActionIndex = kActionScabbardMelee;
            layerBlend = 1.0f;
        }
        if (layerActionIndex == kActionStandHolster && layerBlend == 0.0f && !wish) {
            layerActionIndex = kActionStandScabbard;
            layerBlend = 0.0f;
        }
        // The end of the reload is exchanged for the end of the holster-to-aim action, so he can
        // shoot on without drawing again.
        if (layerActionIndex == kActionReload && layerBlend >= 1.0f) {
            layerActionIndex = kActionHolsterAim;
            layerBlend = 1.0f;
        }
        chooseNextLayerAction(want);
    }
}

void CRook::handleFireButton(float) {
    if (!controls.fire || grabbedBy.get() || actionPending != kPendingNone || !gunDrawn) return;
    CWeapon* worn = actorAs<CWeapon>(weapon.get());

    // A worn melee weapon is swung, and with nothing worn so is a weapon held in the right hand; a
    // worn gun gives null and goes on to the firing code.
    CVantorActor* swung = worn ? (isMeleeKind(worn->weaponKind) ? worn : nullptr) : hands[1].actor.get();
    if (swung && swung->classifyShape() != 0) {
        if (CWeapon* melee = actorAs<CWeapon>(swung)) {
            switch (melee->weaponKind) {
            case kKindSword:
                // The index flips between 0 and 1, so repeated presses alternate between actions 4
                // and 5.
                layerActionIndex = kActionSwordSwing1 + meleeSwingIndex;
                meleeSwingIndex ^= 1;
                layerBlend = 0.0f;
                actionPending = kPendingMelee;
                playSfx("swordswing0?.wav");
                break;
            case kKindAxe:
                layerActionIndex = kActionAxeSwing;
                layerBlend = 0.0f;
                actionPending = kPendingMelee;
                break;
            case kKindCross:
                layerActionIndex = kActionCrossSwing;
                layerBlend = 0.0f;
                actionPending = kPendingMelee;
                break;
            default:
                break;
            }
            // The press ends here even for a kind that has no swing of its own, so a held weapon
            // never reaches the firing code.
            return;
        }
    }

    // Dynamite is thrown, and a melee weapon is never fired.
    if (!worn || worn->weaponKind == kKindDynamite || actorAs<CMelee>(worn)) return;
    // The arm must be almost fully in the aim pose and nearly out of the reload, otherwise the
    // press is ignored.
    if (layerWeight(rookAimState(worn->weaponKind)) < 0.99f || layerWeight(kLayerReload) > 0.1f) return;
    if (leftArmAim.v[5] < 1.0f || leftArmAim.v[4] > 0.0f || !worn->isReady()) return;
    // The gun is otherwise placed on him only when he is drawn: a hero out of view would shoot from where
    // it was last drawn (or from the world's origin). It leaves from where his pose holds it now.
    if (const int flag = wornWeaponPlacement(); flag >= 0) placeWornWeapon(flag);
    // When no shot was made, ammunition is looked for among the current owner's items. The first
    // one that yields a round fills the gun to six and starts the reload; if none does, nothing
    // changes.
    if (worn->fire()) return;
    CInventory& inventory = inventories[0];
    for (int i = 0; i < inventory.count; ++i) {
        CAmmo* ammo = actorAs<CAmmo>(inventory.items[i]);
        if (!ammo || inventory.owners[i] != inventory.owner) continue;
        if (ammo->takeRoundForGun(this) != 1) continue;
        worn->ammoCount = 6;
        layerActionIndex = kActionReload;
        layerBlend = 0.0f;
        return;
    }
}
