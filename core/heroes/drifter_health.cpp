// CDrifter's hits and death: the damage settings, two seconds of immunity after each hit, the automatic
// health item, his hurt and death motions and cries, flies over the body and the release of what his hands
// hold, before the character's common reactions.
#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/gore/gore.h"
#include "core/heroes/drifter.h"
#include "core/items/tommy_gun.h"
#include "core/math/random.h"
#include "core/sound/sound.h"

#include <cstring>

namespace {

// Works a hit through in one pass: the checks that can cancel it, the loss of hit points, the
// automatic item, then either the hurt reaction or the death. The damage record is changed in
// place, so whoever passed it, and CCharacter::takeHit at the end, see a cancelled amount as zero.
// Kinds up to kLastDeathType get past both the immunity and the automatic item.
constexpr float kImmunity = 2.0f;
constexpr float kSwarmImmunity = 0.15f;
constexpr int kLastDeathType = 11; // kinds above are damage types
constexpr int kDamageGas = 105;
constexpr int kDeathDrown = 1;
constexpr float kTommyGunHurtChance = 0.333f;

} // namespace

int CDrifter::takeHit(SDamageInfo* damage) {
    if (invulnerableFlag) return 0;
    // Just the amount is cleared; the hit goes on and still lets go of the turret.
    if (gGameState->godMode || !gGameState->allowDamageFlag) damage->amount = 0.0f;
    releaseTurret();
    // The return comes before the timer is set, so a hit that falls within the immunity does not
    // lengthen it.
    if (invulnerableTime > 0.0f && damage->kind > kLastDeathType) {
        damage->amount = 0.0f;
        return 0;
    }
    CVantorActor* carrier = damage->attackerCarrier.get();
    const bool swarm = carrier && std::strcmp(carrier->getActorType()->name, "CBugs") == 0;
    invulnerableTime = swarm ? kSwarmImmunity : kImmunity;
    hitPoints -= damage->amount;
    if (gGameState->autoUseHealth && damage->kind > kLastDeathType && hitPoints <= 0.0f) {
        // Overkill is dropped before the item is used: 10 points less a hit of 40 would be -30,
        // but the item starts from 0.
        hitPoints = 0.0f;
        gConsole->printf("Using auto health\n");
        inventories[0].autoUseHealth();
        gConsole->printf("hit points: %3.2f\n", hitPoints);
    }
    const bool onLadder = ladderToClimb.get() || ladderToDescend.get();
    if (hitPoints > 0.0f && damage->amount > 0.0f) {
        if (damage->kind != kDamageGas && !onLadder && actionPending == kPendingNone) {
            const bool byTommyGun = isActorOfTypeHash(damage->attacker.get(), CTommyGun::actorType.hash);
            if (!byTommyGun || randomChance(kTommyGunHurtChance))
                modelInstance.setDesiredState(kDrifterHurt, 1);
        }
        if (!gSound.isSfxPlaying(voiceSfx)) voiceSfx = playSfx("drifter_hit??.wav");
    }
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        stopGettingGrabbed();
        const int state = currentState();
        // Once a dying motion runs, more hits do not restart it, the cry or the flies, though the
        // hands are emptied again.
        if (state != kDrifterDying2 && state != kDrifterDying1) {
            int death = kDrifterDie1;
            if (onLadder) {
                death = kRookFalling;
                ladderToClimb = nullptr;
                ladderToDescend = nullptr;
            } else if (damage->kind == kDeathDrown) {
                death = kDrifterDrown;
            } else if (randomFloat(0.0f, 100.0f) <= 50.0f) {
                death = kDrifterDie2;
            }
            modelInstance.setDesiredState(death, 1);
            gSound.killSfx(voiceSfx);
            voiceSfx = 0;
            if (damage->kind != kDeathDrown) voiceSfx = playSfx("drifter_die??.wav");
            gGore.createFliesOnBody(this, 50, 50.0f, nullptr);
        }
        for (int hand = 0; hand < kCharacterHands; ++hand) {
            if (!hands[hand].actor.get()) continue;
            // The weapon reference goes first, so it does not name an object the hand has let go.
            if (weapon.get() == hands[hand].actor.get()) weapon = nullptr;
            releaseHand(hand, nullptr);
        }
    }
    if (damage->amount > 0.0f)
        if (CHero* local = localHero()) local->inventories[0].showHealthBox();
    return CCharacter::takeHit(damage);
}
