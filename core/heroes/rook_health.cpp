// The main hero's hits and death: the damage settings, a short immunity after each hit, the automatic
// health item, his own hurt and death motions and cries, flies over the body and the release of what his
// hands hold, before the character's common reactions.
#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/event/event_list.h"
#include "core/gore/gore.h"
#include "core/heroes/rook.h"
#include "core/items/tommy_gun.h"
#include "core/math/random.h"
#include "core/sound/sound.h"

#include <cstring>

namespace {

constexpr float kImmunity = 0.5f;
constexpr float kSwarmImmunity = 0.15f; // a swarm's bites come fast: a shorter window
constexpr int kLastDeathType = 11;      // kinds above are damage types
constexpr int kDamageGas = 105;
constexpr int kDeathDrown = 1;
constexpr float kHurtChance = 0.4f;
constexpr float kTommyGunHurtChance = 0.333f;
constexpr int kFlyGatherCount = 50;
constexpr float kFlyRate = 50.0f;

bool isOfClassNamed(CVantorActor* actor, const char* className) {
    return actor && std::strcmp(actor->getActorType()->name, className) == 0;
}

// The local hero's status box.
void showHeroHealthBar() {
    if (CHero* hero = localHero()) hero->inventories[0].showHealthBox();
}

} // namespace

int CRook::takeHit(SDamageInfo* damage) {
    if (invulnerableFlag) return 0;
    if (gGameState->godMode || !gGameState->allowDamageFlag) damage->amount = 0.0f;
    releaseTurret();
    if (invulnerableTime > 0.0f && damage->kind > kLastDeathType) {
        damage->amount = 0.0f;
        return 0;
    }
    invulnerableTime = isOfClassNamed(damage->attackerCarrier.get(), "CBugs") ? kSwarmImmunity : kImmunity;
    hitPoints -= damage->amount;
    if (gGameState->autoUseHealth && damage->kind > kLastDeathType && hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        gConsole->printf("Using auto health\n");
        inventories[0].autoUseHealth();
        gConsole->printf("hit points: %3.2f\n", hitPoints);
    }
    if (hitPoints > 0.0f && damage->amount > 0.0f) {
        if (damage->kind != kDamageGas && !ladderToClimb.get() && !ladderToDescend.get() &&
            actionPending == kPendingNone) {
            const bool byTommyGun = isActorOfTypeHash(damage->attacker.get(), CTommyGun::actorType.hash);
            if (randomChance(byTommyGun ? kTommyGunHurtChance : kHurtChance))
                modelInstance.setDesiredState(kRookHurt, 1);
        }
        if (!gSound.isSfxPlaying(voiceSfx)) voiceSfx = playSfx("lazhit0?.wav");
    }
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        stopGettingGrabbed();
        const int state = currentState();
        if (state != kRookDying2 && state != kRookDying1) {
            int death = kRookDie1;
            if (ladderToClimb.get() || ladderToDescend.get()) {
                death = kRookFalling;
                ladderToClimb = nullptr;
                ladderToDescend = nullptr;
            } else if (damage->kind == kDeathDrown) {
                death = kRookDrown;
            } else if (randomFloat(0.0f, 100.0f) <= 50.0f) {
                death = kRookDie2;
            }
            modelInstance.setDesiredState(death, 1);
            gSound.killSfx(voiceSfx);
            voiceSfx = 0;
            if (damage->kind != kDeathDrown) voiceSfx = playSfx("lazdeath0?.wav");
            gGore.createFliesOnBody(this, kFlyGatherCount, kFlyRate, nullptr);
        }
        // An empty hand has nothing to let go of.
        for (int hand = 0; hand < kCharacterHands; ++hand) {
            if (!hands[hand].actor.get()) continue;
            if (weapon.get() == hands[hand].actor.get()) weapon = nullptr;
            releaseHand(hand, nullptr);
        }
    }
    if (damage->amount > 0.0f) showHeroHealthBar();
    return CCharacter::takeHit(damage);
}

int CRook::getDeathState() {
    // The condition is parsed text and matters only to a hero who is dying or dead, so it is asked last.
    const int state = CCharacter::getDeathState();
    if (state == 0 || gEventList.testCondition("docCannotDie")) return 0;
    return state;
}
