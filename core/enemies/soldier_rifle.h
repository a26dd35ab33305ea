// What the riflemen share: the rifle shot (a muzzle effect, a puff of smoke and the report, then one ray
// from the muzzle through the victim's first aim point, on to twice its distance, that hurts the character
// it strikes), the close fight with bayonet and butt, and the signals of their motions.
#pragma once

class CBasicEnemy;
class CCharacter;
class CEnemy;

// Fires once from the bones breech (butt end) and muzzle at victim (null: nothing). The shot is a ray of
// type 1 ignoring the soldier; a living character struck takes 10 points of bullet damage carried by the
// soldier. A victim without aim points is aimed at at its local box centre.
void fireSoldierRifle(CEnemy* soldier, int breechBone, int muzzleBone, CCharacter* victim);

// One step of the close fight: nothing without a victim (checkVictim); beyond 7 units across the ground a
// chase after a 1 s delay; else the soldier turns to the victim and plays the blow *swing names (0 the
// thrust, motion state 5; 1 the butt, 9), choosing the next one at random once a blow passes its 0.9 mark.
void soldierMeleeAttack(CBasicEnemy* soldier, int* swing);

// The signals of the soldiers' motions: 8300 fires the rifle at the victim, 8301 the bayonet sound (2 in
// 5), 8302 the butt sound, 8303 and 8304 a 2.5-point blow at the muzzle and at the butt with their impact
// sounds. 1 when the signal was one of these, else 0 (the caller handles it).
int handleSoldierSignal(CBasicEnemy* soldier, int signal, int breechBone, int muzzleBone);
