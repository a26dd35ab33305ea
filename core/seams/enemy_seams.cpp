/*
 * Appends each emitted fire particle to a global record until it is reset.
 */
#include "core/seams/enemy_seams.h"

SEnemySeamRecord gEnemySeamRecord;

void seamEnemyEmitFireParticle(CVantorActor* enemy, const CVector& point, const CVector& velocity) {
    gEnemySeamRecord.fireParticles.push_back({enemy, point, velocity});
}
