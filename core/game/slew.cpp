// The slew step that replaces the simulation while slew mode is on.
#include "core/game/slew.h"

#include "core/actor/mission_actors.h"
#include "core/character/hero.h"
#include "core/game/game.h"
#include "core/game/game_loop_local.h"
#include "core/set/view_camera.h"
#include "wincore/input.h"

#include <cmath>
#include <numbers>

namespace {

float wrapSlewAngle(float angle) {
    const float pi = std::numbers::pi_v<float>;
    if (angle > pi)
        angle -= 2.0f * pi;
    else if (angle < -pi)
        angle += 2.0f * pi;
    return angle;
}

int held(int key) {
    return gKeyState->isDown(key);
}

// The hero goes to the surface drawn under the mouse in the last frame (its depth from the set camera's
// depth buffer), keeping its orientation. Where nothing was drawn the point would lie at the far end of
// the depth range, so such a click leaves the hero where it is.
void placeHeroUnderMouse(CHero* hero, int x, int y) {
    if (gSetViewCamera.getScreenPoint(x, y).z == 0x7FFFFFFF) return;
    hero->setPositionAndOrient(gSetViewCamera.getPixelWorldPos(x, y), hero->orient);
}

} // namespace

void initSlew(SSlew& slew) {
    slew = SSlew{};
}

void applySlewKeys(SSlew& slew) {
    const float pi = std::numbers::pi_v<float>;
    float dt = gGame.frameTime;
    if (held(56))
        dt *= 0.05f;
    else if (held(42))
        dt *= 10.0f;
    const float turning = pi * dt, moving = 8.0f * dt;
    auto move = [&](float heading) {
        slew.position.x += std::sin(heading) * moving;
        slew.position.z += std::cos(heading) * moving;
    };
    if (held(79)) slew.heading -= turning;
    if (held(81)) slew.heading += turning;
    if (held(72)) move(slew.heading);
    if (held(80)) move(slew.heading + pi);
    if (held(75)) move(slew.heading - pi / 2.0f);
    if (held(77)) move(slew.heading + pi / 2.0f);
    if (held(16)) slew.position.y += moving;
    if (held(30)) slew.position.y -= moving;
    if (held(63)) slew.pitch -= turning;
    if (held(66)) slew.pitch += turning;
    if (held(71)) slew.bank -= turning;
    if (held(73)) slew.bank += turning;
    if (held(76)) slew.pitch = slew.heading = slew.bank = 0.0f;
    slew.pitch = wrapSlewAngle(slew.pitch);
    slew.heading = wrapSlewAngle(slew.heading);
    slew.bank = wrapSlewAngle(slew.bank);
}

void runSlew() {
    CHero* hero = localHero();
    if (!hero) return; // nothing to fly
    SSlew slew;
    initSlew(slew);
    slew.position = hero->position;
    slew.pitch = hero->orient.x;
    slew.heading = hero->orient.y;
    slew.bank = hero->orient.z;
    applySlewKeys(slew);
    hero->setPositionAndOrient(slew.position, CVector(slew.pitch, slew.heading, slew.bank));
    if (gMouseButtons & 1) {
        placeHeroUnderMouse(hero, gMouseX, gMouseY);
        gMouseButtons &= ~1;
    }
}
