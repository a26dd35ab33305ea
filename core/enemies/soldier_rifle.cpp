#include "core/enemies/soldier_rifle.h"

#include "core/actor/damage_info.h"
#include "core/character/enemy.h"
#include "core/fire/fire.h"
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
    if (!gSet) return;
    gSet->resetRaytraceState();
    gSet->setRayType(1);
    gSet->ignore(soldier);
    // The aim point lies inside the body, often short of every face of its mesh: the shot flies on past it
    // to twice the distance, as a bullet would.
    const float fraction = gSet->traceRay(muzzle, muzzle + (aim - muzzle) * 2.0f);
    CVantorActor* struck = gSet->getHitActor();
    const CVector hitPoint = gSet->ray.hitPoint;
    gSet->resetRaytraceState();
    if (fraction < 0.0f || fraction > 1.0f) return;
    CCharacter* target = asCharacter(struck);
    if (!target || target->getDeathState() > 0) return;
    SDamageInfo damage;
    damage.amount = 10.0f;
    damage.bloodFactor = 1.0f;
    const CVector along = aim - muzzle;
    const float length = along.length();
    damage.direction = length > 0.0f ? along * (10.0f / length) : CVector(0, 0, 0);
    damage.hitPoint = target->worldToLocal(hitPoint);
    damage.kind = 101;
    damage.attackerCarrier = soldier;
    target->takeHit(&damage);
}
