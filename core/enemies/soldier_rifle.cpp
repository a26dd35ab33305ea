/*
 * Gives soldiers their rifle shot, their close fight and the handling of their motion signals. The
 * functions keep no state of their own: the caller passes the soldier, the two rifle bones and the
 * swing choice. soldierMeleeAttack picks the blow's motion, and signals that arrive through
 * handleSoldierSignal do the firing and striking.
 */
#include "core/enemies/soldier_rifle.h"

#include "core/actor/damage_info.h"
#include "core/character/basic_enemy.h"
#include "core/enemies/monster_kit.h"
#include "core/fire/fire.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "core/sound/sound.h"

void fireSoldierRifle(CEnemy* soldier, int breechBone, int muzzleBone, CCharacter* victim) {
    if (!victim) return;
    const CVector breech = soldier->boneToWorld(breechBone, CVector(0, 0, 0));
    const CVector muzzle = soldier->boneToWorld(muzzleBone, CVector(0, 0, 0));
    spawnMuzzleEffect(breech + (muzzle - breech) * 0.66f, soldier->matrix);
    spawnSmoke(breech, 1.5f, nullptr, 0xFFFF);
    gSound.playSfxAt(soldier, "shotgun.wav", muzzle);

    CVector points[kMaxTargetPoints];
    CVector aim;
    if (victim->getTargetPoints(points) > 0) {
        aim = victim->localToWorld(points[0]);
    } else {
        const CBoundingBox3D box = victim->getLocalBox();
        aim = victim->localToWorld((box.min + box.max) * 0.5f);
    }
    // Without a set there is nothing to trace against, so the shot ends here with its flash, smoke
    // and sound already made.
    if (!gSet) return;
    gSet->resetRaytraceState();
    gSet->setRayType(1);
    gSet->ignore(soldier);
    // The aim point lies inside the body, often short of every face of its mesh: the shot flies on past it
    // to twice the distance, as a bullet would.
    const float fraction = gSet->traceRay(muzzle, muzzle + (aim - muzzle) * 2.0f);
    CVantorActor* struck = gSet->getHitActor();
    const CVector hitPoint = gSet->ray.hitPoint;
    // The struck actor and the hit point are read before this reset, which keeps the ray type and
    // the ignored soldier from carrying over into the next trace.
    gSet->resetRaytraceState();
    if (fraction < 0.0f || fraction > 1.0f) return;
    CCharacter* target = asCharacter(struck);
    // The ray may strike somebody other than the victim, and that character takes the damage; the
    // dead are passed over.
    if (!target || target->getDeathState() > 0) return;
    SDamageInfo damage;
    damage.amount = 10.0f;
    damage.bloodFactor = 1.0f;
    const CVector along = aim - muzzle;
    const float length = along.length();
    // Scales the direction to length 10: an offset of 3, 0, 4 has length 5 and becomes 6, 0, 8. A
    // zero length would divide by zero, hence the test.
    damage.direction = length > 0.0f ? along * (10.0f / length) : CVector(0, 0, 0);
    damage.hitPoint = target->worldToLocal(hitPoint);
    damage.kind = 101;
    damage.attackerCarrier = soldier;
    target->takeHit(&damage);
}

void soldierMeleeAttack(CBasicEnemy* soldier, int* swing) {
    if (!soldier->checkVictim()) return;
    const CVector victim = soldier->victim->position;
    if (monster_kit::groundDistance(victim, soldier->position) > 7.0f) {
        soldier->aiStates.setDelay(1.0f);
        soldier->aiStates.requestState("Chasing");
        return;
    }
    soldier->turnTowardPoint(victim);
    monster_kit::wantState(soldier, *swing == 0 ? 5 : 9);
    const int state = monster_kit::currentState(soldier);
    // Until the playing blow has passed 0.9 the choice stays put, so the state asked for does not
    // change in mid swing.
    if ((state == 5 || state == 9) && soldier->modelInstance.getMarkerPosition() > 0.9f)
        *swing = randomInt(0, 1);
}

int handleSoldierSignal(CBasicEnemy* soldier, int signal, int breechBone, int muzzleBone) {
    switch (signal) {
    case 8300:
        fireSoldierRifle(soldier, breechBone, muzzleBone, asCharacter(soldier->victim.get()));
        return 1;
    case 8301:
        if (randomInt(0, 4) > 2) soldier->playSfx("confedstab01.wav");
        return 1;
    case 8302:
        soldier->playSfx("confedbutt01.wav");
        return 1;
    case 8303:
        // The impact sound depends on the strike landing, but the signal counts as handled either
        // way.
        if (soldier->strikeWithBone(2.5f, muzzleBone, 1.0f)) soldier->playSfx("swordimpactflesh0?.wav");
        return 1;
    case 8304:
        if (soldier->strikeWithBone(2.5f, breechBone, 1.0f)) soldier->playSfx("riflebutt01");
        return 1;
    default:
        return 0;
    }
}
