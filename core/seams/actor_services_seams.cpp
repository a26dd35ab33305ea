// Stand-in bodies of the actor base's collision, sound and damage services until they are built:
// no sound starts (handle 0), no floor is found, no shape is classified and no damage is dealt.
#include "core/actor/actor.h"

SfxHandle CVantorActor::playFootstep(float) {
    return 0;
}
SfxHandle CVantorActor::playFootstepAt(const CVector&, float) {
    return 0;
}
SfxHandle CVantorActor::playGroundSound(const CVector&, int, float) {
    return 0;
}
SfxHandle CVantorActor::playSfx(const char*) {
    return 0;
}
SfxHandle CVantorActor::playSfxFollow(const char*) {
    return 0;
}
SfxHandle CVantorActor::playSfxDelayed(const char*, float) {
    return 0;
}
SfxHandle CVantorActor::playSfxFollowDelayed(const char*, float) {
    return 0;
}
float CVantorActor::findFloor(float, CVector*) {
    return -1e37f;
}
void CVantorActor::drawTargetPoints() {}
int CVantorActor::classifyShape() {
    return 0;
}
int CVantorActor::dealDamage(int) {
    return 0;
}
void CVantorActor::getDamageInfo(int, SDamageInfo*, CVantorActor*) {}
int CVantorActor::isPointInside(const CVector&, float) {
    return 0;
}
int CVantorActor::intersectSegment(const CVector&, const CVector&, CVector*) {
    return 0;
}
