// CDrifter's weapon handling: the upper-body layer-action choice (his states: holsters, coat pocket, the
// aims of his guns, the spear hold, the gas mask) with its timed events, the fire button (alternating
// pistols with the lock turn, the shotgun's recoil, spear swings), the worn weapon's frame with a
// burnt-out stick let go, and the start of a throw.
#include "core/actor/inventory.h"
#include "core/actor/mission_actors.h"
#include "core/heroes/drifter.h"
#include "core/heroes/main_hero_common.h"
#include "core/items/dynamite.h"
#include "core/items/hand_lights.h"
#include "core/items/melee.h"
#include "core/items/shotgun.h"
#include "core/items/trap.h"

#include <algorithm>
#include <cstring>

namespace {

// Layer actions of CDrifter's table by index.
constexpr int kActionStandHolsters = 0;
constexpr int kActionStandPocket = 2;
constexpr int kActionTossAim = 6;
constexpr int kActionTossBack = 7;
constexpr int kActionShotgunRecoil = 8;
constexpr int kActionStandSpear = 11;
constexpr int kActionSpearStab = 12;
constexpr int kActionSpearSwing = 13;

constexpr int kKindRevolver = 0;
constexpr int kKindDynamite = 3;
constexpr int kKindShovel = 7;
constexpr int kRecoilShotgun = 2; // the weapon's recoil kind (shotStyle)
constexpr int kShortStickBit = 4;
constexpr int kSpearShapeBits = 3;
constexpr int kMaxSwingTries = 20;
constexpr float kTossSpeedRest = 10.0f;

// Where the hand takes a weapon from and puts it back: 0 with none.
int drawState(CWeapon* weapon) {
    if (!weapon) return kDLayerEmpty;
    switch (weapon->weaponKind) {
    case 0:
        return kDLayerHolsters;
    case 7:
    case 9: {
        CMelee* melee = actorAs<CMelee>(weapon);
        return melee && melee->canGoInInventory ? kDLayerCoatPocket : kDLayerEmpty;
    }
    default:
        return kDLayerCoatPocket;
    }
}

int lockStateOf(const SArmAim& aim) {
    int lockState;
    std::memcpy(&lockState, &aim.v[7], sizeof lockState);
    return lockState;
}

} // namespace

int drifterAimState(int kind) {
    switch (kind) {
    case 0:
    case 5:
        return kDLayerPistolsAim;
    case 1:
        return kDLayerShotgunAim;
    case 2:
        return kDLayerFlameAim;
    case 4:
        return kDLayerTommyAim;
    case 7:
        return kDLayerSpear;
    default:
        return kDLayerEmpty;
    }
}

float CDrifter::layerWeight(int state) {
    return getLayerActionWeight(state);
}

int CDrifter::tryStartToss() {
    CVantorActor* held = hands[1].actor.get();
    CWeapon* worn = actorAs<CWeapon>(weapon.get());
    const bool stick = held && (held->classifyShape() & kShortStickBit);
    if (!stick && !(worn && worn->weaponKind == kKindDynamite)) return 0;
    actionPending = kPendingToss;
    tossSpeed = kTossSpeedRest;
    return 1;
}

CVector CDrifter::getThrowVector() {
    return mainHeroThrowVector(rightArmAim, tossSpeed);
}

void CDrifter::processWeapon(float dt) {
    CVantorActor* worn = weapon.get();
    if (!worn) return;
    worn->process(dt);
    // A stick whose fuse burnt down in his hand goes off where it is.
    CDynamite* stick = actorAs<CDynamite>(weapon.get());
    if (!stick || !CDynamite::isFuseOut(stick)) return;
    stick->throwVelocity = CVector(0, 0, 0);
    stick->fire();
    weapon = nullptr;
    layerActionIndex = kActionStandHolsters;
    layerBlend = 0.0f;
    tossSpeed = kTossSpeedRest;
    if (actionPending == kPendingToss) actionPending = kPendingNone;
}

void CDrifter::layerActionEvents(float t0, float t1) {
    CWeapon* worn = actorAs<CWeapon>(weapon.get());
    switch (layerActionIndex) {
    case kActionTossAim:
        if (CDynamite* stick = actorAs<CDynamite>(worn); stick &&
                                                         mainHeroMarkPassed(t0, t1, mainHeroFrameElevenMark(*this)) &&
                                                         !CDynamite::isFuseBurning(stick))
            CDynamite::lightFuse(stick);
        break;
    case kActionTossBack:
        if (mainHeroMarkPassed(t0, t1, mainHeroFrameElevenMark(*this)) && actionPending == kPendingToss)
            mainHeroThrow(*this, weapon, actionPending, tossSpeed, getThrowVector());
        if (layerBlend >= 1.0f) {
            layerActionIndex = kActionStandHolsters;
            layerBlend = 0.0f;
        }
        break;
    case kActionShotgunRecoil:
        if (CShotgun* shotgun = actorAs<CShotgun>(worn); shotgun && mainHeroMarkPassed(t0, t1, 0.6f))
            shotgun->ejectShell();
        break;
    case kActionSpearStab:
    case kActionSpearSwing: {
        // The spear is the worn shovel, or the stick in the right hand.
        CVantorActor* spear = worn ? static_cast<CVantorActor*>(worn) : hands[1].actor.get();
        const bool stab = layerActionIndex == kActionSpearStab;
        if (spear && mainHeroMarkPassed(t0, t1, stab ? 0.37f : 0.66f)) spear->dealDamage(stab ? 1 : 2);
        break;
    }
    default:
        break;
    }
}

void CDrifter::updateLayerActions(float dt) {
    if (layerActionIndex == kDrifterHoldCrate && !hands[1].actor.get()) {
        layerActionIndex = kActionStandHolsters;
        layerBlend = 0.0f;
    }

    // What the player wants in hand.
    CInventory& inventory = inventories[0];
    CWeapon* wish = nullptr;
    bool spearWish = false; // a stick that is no weapon, held like a spear
    if (operatedTurret.get()) {
        gunDrawn = 0;
    } else if (gunDrawn) {
        CVantorActor* right = hands[1].actor.get();
        if (!right) {
            wish = inventory.getCurrentWeapon();
        } else if (actorAs<CLantern>(right)) {
            wish = inventory.getCurrentWeapon();
        } else if (!actorAs<CWeapon>(right) && (right->classifyShape() & kSpearShapeBits)) {
            spearWish = true;
        }
        if (!wish && !spearWish) gunDrawn = 0;
    }
    // The carried light while it is on (none when off or missing): the hold mode follows it.
    const int lightOn = inventory.getActiveLight() != nullptr ? 1 : 0;

    float time = dt;
    for (int pass = 0; pass < 2 && time > 0.0f; ++pass) {
        CWeapon* worn = actorAs<CWeapon>(weapon.get());
        const bool emptyRight = hands[1].actor.get() == nullptr;
        int want = -1;
        if (actionPending == kPendingStash) {
            want = stateWeight(kRookPickUpGround) >= 0.1f ? kDLayerEmpty : kDLayerCoatPocket;
        } else if (activeInteraction.get()) {
            want = emptyRight ? kDLayerCoatPocket : kDLayerEmpty;
        } else if (actionPending == kPendingPlace) {
            want = kDLayerEmpty;
        } else if (actionPending == kPendingToss) {
            want = kDLayerTossAim;
            if (layerWeight(kDLayerTossAim) > 0.99f) {
                mainHeroChargeThrow(tossSpeed, dt);
                if (controls.fire) return;
                want = kDLayerEmpty;
            }
        } else {
            want = mainHeroLightWant(lightOn, lightHoldMode, kDLayerCoatPocket, kDLayerGasMask);
        }
        if (want < 0) {
            if (worn && worn != wish)
                want = drawState(worn); // put it away first
            else if (worn)
                want = drifterAimState(worn->weaponKind);
            else if (spearWish)
                want = kDLayerSpear;
            else
                want = wish ? drawState(wish) : kDLayerEmpty;
        }

        const float t0 = layerBlend;
        const int reached = advanceLayerAction(&time, want);
        layerActionEvents(t0, layerBlend);
        if (reached < 0) continue;

        mainHeroSwapWeaponAt(weapon, wish, reached, drawState);
        worn = actorAs<CWeapon>(weapon.get());
        if (actionPending == kPendingStash && reached == kDLayerCoatPocket) {
            stowHeldItem(1);
            actionPending = kPendingNone;
        }
        // The drop is carried out at the state it wanted: a trap is put down, anything else placed.
        if (CVantorActor* item = activeInteraction.get(); item && reached == want) {
            if (reached == kDLayerCoatPocket) {
                if (worn) {
                    // The drawn weapon goes back into the coat; the hand takes the item.
                    worn->setWeaponState(1);
                    weapon = nullptr;
                    gunDrawn = 0;
                }
                mainHeroTakeDroppedItem(*this, item);
            }
            if (actorAs<CTrap>(item)) {
                modelInstance.setDesiredState(kRookPutDown, 1);
                actionPending = kPendingPutDown;
            } else {
                modelInstance.setDesiredState(kRookPlaceObject, 1);
                actionPending = kPendingPlace;
            }
            activeInteraction = nullptr;
        }
        mainHeroLightReached(reached, lightOn, lightHoldMode, kDLayerCoatPocket, kDLayerGasMask);
        if (actionPending == kPendingMelee && reached == kDLayerSpear) actionPending = kPendingNone;
        if ((layerActionIndex == kActionSpearStab || layerActionIndex == kActionSpearSwing) &&
            layerBlend >= 1.0f && actionPending == kPendingNone) {
            layerActionIndex = kActionStandSpear;
            layerBlend = 1.0f;
        }
        if (layerActionIndex == kActionStandHolsters && layerBlend == 0.0f && !wish) {
            layerActionIndex = kActionStandPocket;
            layerBlend = 0.0f;
        }
        chooseNextLayerAction(want);
    }
}

void CDrifter::handleFireButton(float) {
    shotFired = 0;
    if (!controls.fire || grabbedBy.get() || actionPending != kPendingNone || !gunDrawn) return;
    CWeapon* worn = actorAs<CWeapon>(weapon.get());

    // Spear swings: the worn shovel, or with no weapon worn a stick in the right hand.
    CVantorActor* swung = worn ? (worn->weaponKind == kKindShovel ? worn : nullptr) : hands[1].actor.get();
    if (swung && swung->classifyShape() != 0) {
        const int shape = swung->classifyShape();
        for (int tries = 0; tries < kMaxSwingTries; ++tries) {
            meleeSwingIndex ^= 1;
            if (shape & (1 << meleeSwingIndex)) {
                layerActionIndex = kActionSpearStab + meleeSwingIndex;
                layerBlend = 0.0f;
                actionPending = kPendingMelee;
                break;
            }
        }
        return;
    }

    // Dynamite is thrown, and a melee weapon is never fired.
    if (!worn || worn->weaponKind == kKindDynamite || actorAs<CMelee>(worn)) return;
    const bool revolver = worn->weaponKind == kKindRevolver;
    if (!revolver) nextPistol = 0;
    // With automatic aim the turn goes to a pistol whose arm is on its target when the other's is not.
    if (revolver && aimMode == 0) {
        const SArmAim& inTurn = nextPistol ? leftArmAim : rightArmAim;
        const SArmAim& other = nextPistol ? rightArmAim : leftArmAim;
        if (lockStateOf(other) == 2 && lockStateOf(inTurn) != 2) nextPistol ^= 1;
    }
    const SArmAim& arm = nextPistol ? leftArmAim : rightArmAim;
    if (layerWeight(drifterAimState(worn->weaponKind)) < 0.99f) return;
    if (arm.v[5] < 1.0f || arm.v[4] > 0.0f || !worn->isReady()) return;
    int fired;
    if (revolver) {
        placeWornWeapon(nextPistol);
        fired = worn->fire();
        placeWornWeapon(0);
        if (fired) nextPistol ^= 1;
    } else {
        fired = worn->fire();
    }
    if (!fired) return;
    shotFired = 1;
    if (worn->shotStyle == kRecoilShotgun) {
        layerActionIndex = kActionShotgunRecoil;
        layerBlend = 0.0f;
    }
}
