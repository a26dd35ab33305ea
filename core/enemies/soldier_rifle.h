// The rifle shot of the soldiers: a muzzle effect, a puff of smoke and the report, then one ray from the
// muzzle through the victim's first aim point (on to twice its distance) that hurts the character it
// strikes.
#pragma once

class CCharacter;
class CEnemy;

// Fires once from the bones breech (butt end) and muzzle at victim (null: nothing). The shot is a ray of
// type 1 ignoring the soldier; a living character struck takes 10 points of bullet damage carried by the
// soldier. A victim without aim points is aimed at at its local box centre.
void fireSoldierRifle(CEnemy* soldier, int breechBone, int muzzleBone, CCharacter* victim);
