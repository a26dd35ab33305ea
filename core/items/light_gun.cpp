/*
 * Builds up a charge and spends it in one flash. While the weapon is drawn, process keeps the
 * whine and the shared gFlashlightLight in step with the gun. A full charge lets fire trace the
 * beam to the first thing hit, then test the set's characters against the light's pyramid and for
 * a clear line of sight. It leaves firedThisFrame for the next process, and flashPending and
 * beamLength for the next drawLaserSight. The set's raytrace state is shared, so fire resets it
 * before tracing and again before returning.
 */
#include "core/items/light_gun.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/camera/flashlight.h"
#include "core/camera/light_buffer.h"
#include "core/character/character.h"
#include "core/character/hero.h"
#include "core/character/trigger.h"
#include "core/fire/fire.h"
#include "core/items/gun.h"
#include "core/light/filter.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "core/set/weather.h"
#include "engine/render/renderer.h"
#include "sound/sndmain.h"

#include <cmath>
#include <vector>

IMPLEMENT_ACTOR_TYPE(CLightGun, CWeapon, 1)

namespace {
constexpr float kFullCharge = 2.0f;
constexpr float kBeamBack = 4.0f;
constexpr float kLightReach = 32.0f;
constexpr float kLightFov = 56.0f;
constexpr float kCloseRange = 4.0f;
constexpr int kSightTraces = 3;
constexpr int kFlashCones = 10;
constexpr int kFlashSparks = 64;
constexpr const char* kGroupA = "CDraculaBride | CBatman | CBatCreature | CBride | CShadow";
constexpr const char* kGroupB = "CGhoul | CTVBat | CBatCreature | CWerewolf | CMirela";
constexpr const char* kSightPasses = "CTrigger || CGlass";

bool isLiving(CVantorActor* actor) {
    CCharacter* c = asCharacter(actor);
    return c && !(c->getDeathState() > 0);
}
} // namespace

bool isBoxInLightView(const CVector& lightPosition, const CMatrix& lightOrientation, float fieldOfView,
                      const CVector& position, const CVector& angles, const CVector& boxMin,
                      const CVector& boxMax) {
    // Written as a negated test so that NaN is refused along with 0 and less, ahead of the
    // division.
    if (!(fieldOfView > 0.0f)) return false;
    const float slope = 18.0f / fieldOfView;
    CMatrix turn;
    turn.fromEulerAngles(angles);
    // Outside when every corner is beyond the same side of the pyramid (or behind the light).
    unsigned all = 0x1F;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: i = 5 takes the maximum x, the minimum y and the maximum
        // z.
        const CVector corner((i & 1) ? boxMax.x : boxMin.x, (i & 2) ? boxMax.y : boxMin.y,
                             (i & 4) ? boxMax.z : boxMin.z);
        // Brings the corner into the light's own space, where z is the depth along the beam. With
        // a field of view of 56 the slope is about 0.32, so at depth 10 the pyramid is about 3.2
        // wide to each side.
        const CVector v =
            lightOrientation.transformTransposed(position + turn.transform(corner) - lightPosition);
        const float edge = v.z * slope;
        unsigned code = v.z <= 0.0f ? 0x10u : 0u;
        if (v.x > edge) code |= 1u;
        if (-v.x > edge) code |= 2u;
        if (v.y > edge) code |= 4u;
        if (-v.y > edge) code |= 8u;
        // A bit survives only if all eight corners share it. Corners at x -5 and 5 at depth 10 are
        // both outside, but on different sides, so a box spanning the beam still counts as inside.
        all &= code;
    }
    return all == 0;
}

CLightGun::CLightGun() {
    model.setModelName("ecre.kfm");
    weaponKind = 11;
    shotStyle = 0;
    piercing = 0;
    laserRange = 32.0f;
    autoFire = 1;
    canAttachLight = 0;
    mass = 8.0f;
    beamLength = laserRange;
}

CLightGun::~CLightGun() {
    killSfx(chargeSfx);
}

// The carrier if it is a hero, else the local hero; callers must expect null.
CVantorActor* CLightGun::heroNearby() {
    CVantorActor* carrier = carriedByActor.get();
    if (isActorOfTypeHash(carrier, CHero::actorType.hash)) return carrier;
    return localHero();
}

float CLightGun::fullChargeTime() {
    CVantorActor* hero = heroNearby();
    if (!hero) return kFullCharge;
    return static_cast<CHero*>(hero)->inventories[0].combinedBatteryTime(kFullCharge);
}

int CLightGun::lightGroup(CCharacter* character) {
    // The order matters: CBatCreature is named in both lists, and testing group A first gives it
    // full damage.
    if (isActorOfClassName(character, kGroupA)) return 1;
    if (isActorOfClassName(character, kGroupB)) return 2;
    return 0;
}

CVector CLightGun::getMuzzlePoint() {
    const CBoundingBox3D local = getLocalBox();
    return {0.0f, local.max.y - 0.3f, local.max.z};
}

float CLightGun::getShotDamage() {
    return ammoType == 6 ? 0.0f : randomFloat(15.0f, 35.0f);
}

void CLightGun::aimLight() {
    gFlashlightLight.on = 1;
    gFlashlightLight.flare = 1;
    gFlashlightLight.position = localToWorld(getMuzzlePoint());
    gFlashlightLight.orientation.fromEulerAngles(orient);
    gFlashlightLight.farDistance = kLightReach;
    gFlashlightLight.fieldOfView = kLightFov;
    gFlashlightLight.shadowTest = 1;
    // Also puts the light's own spot filter back after a flash.
    gFlashlightLight.setSpread(1.0f);
}

void CLightGun::process(float dt) {
    CWeapon::process(dt);
    const float time = fullChargeTime();
    // A charge time of 4 seconds adds 0.5 a second, filling from 0 to 2 in those 4 seconds. This
    // runs whether or not the weapon is drawn; a time of 0 or less adds nothing.
    if (time > 0.0f) charge += kFullCharge / time * dt;
    if (charge > kFullCharge) charge = kFullCharge;
    chargeFraction = charge / kFullCharge;
    if (weaponState == 2) {
        // From empty to full the volume goes from 2 to 2.5 and the pitch from 0.5 to 2.5.
        const float volume = 2.0f + chargeFraction * 0.5f;
        const float pitch = 0.5f + chargeFraction * 2.0f;
        if (isSfxPlaying(chargeSfx)) {
            setSfxVol(chargeSfx, volume);
            setSfxFreq(chargeSfx, pitch);
        } else {
            pushSfxOptions();
            // The sound gets the address of this gun's position, so it must be stopped before the
            // gun is destroyed, as the destructor does.
            setNextSfxPosPtrFloat(&position.x);
            setNextSfxVol(volume);
            setNextSfxFreq(pitch);
            // This sound starts through startSfx and not through the gun sound helpers, so the
            // trace is told here.
            if (gGunSoundTrace) gGunSoundTrace(this, "cre-charge.wav");
            chargeSfx = startSfx("cre-charge.wav");
            popSfxOptions(0);
        }
        aimLight();
        if (firedThisFrame) {
            // Has to come after aimLight, whose setSpread would put the ordinary filter back; the
            // next frame's aimLight does just that and ends the flash.
            gFlashlightLight.setFilter(gFilterCache.getFilter("spark2.raw", 0), 0, 0, 0);
            gWeather.lightningStrike(0.1f, 0);
        }
        if (gSet) gSet->addDynamicLight(&gFlashlightLight);
    } else {
        killSfx(chargeSfx);
        chargeSfx = 0;
    }
    firedThisFrame = 0;
}

int CLightGun::fire() {
    if (charge < kFullCharge) return 0;
    charge = 0.0f;
    beamLength = laserRange;
    // The ray starts 4 units behind the muzzle, so something pressed against the gun is still met.
    // It keeps its full length of 32 and thus ends 28 units ahead of the real muzzle.
    const CVector muzzle = localToWorld(getMuzzlePoint() - CVector(0.0f, 0.0f, kBeamBack));
    const CVector end = muzzle + localToWorldDir({0.0f, 0.0f, laserRange});
    CVantorActor* carrier = carriedByActor.get();
    gSet->resetRaytraceState();
    gSet->setRayTypeLaser(1, 255, 255, 255);
    gSet->useBoxCollisionOnly();
    gSet->ignore(this);
    if (carrier) gSet->ignore(carrier);
    // Saves the basic setup, with the gun and its carrier ignored, for the pop after the beam test
    // to restore.
    gSet->pushRaytraceState();
    const float fraction = gSet->traceRay(muzzle, end);
    if (fraction >= 0.0f && fraction <= 1.0f) {
        // A fraction of 0.25 gives a beam of 8 units, over which drawLaserSight spreads its
        // sparks.
        beamLength = laserRange * fraction;
        CVantorActor* hit = gSet->getHitActor();
        if (isLiving(hit) && asCharacter(hit)->ignoresShots()) {
            // The charge was spent before the trace, so a refusal has to give it back.
            charge = kFullCharge;
            gSet->popRaytraceState();
            gSet->resetRaytraceState();
            return 0;
        }
        if (isActorOfClassName(hit, "CGlass")) {
            gSet->ignore(hit);
        } else if (isActorOfTypeHash(hit, CTrigger::actorType.hash)) {
            auto* trigger = static_cast<CTrigger*>(hit);
            trigger->onShot();
            if (trigger->acceptsDamageFrom(this)) trigger->takeDamage(getShotDamage());
            gSet->ignore(hit);
        }
    }
    gSet->popRaytraceState();
    // The pyramid test below reads the position, orientation and field of view of the shared
    // light, so the light must be set to this gun first.
    aimLight();

    // A hit may sever parts and rebuild the set's lists: walk a copy.
    const std::vector<CVantorActor*> characters(gSet->characters.actors,
                                                gSet->characters.actors + gSet->characters.count);
    CVantorActor* hero = heroNearby();
    for (CVantorActor* actor : characters) {
        CCharacter* creature = asCharacter(actor);
        if (!creature) continue;
        const int group = lightGroup(creature);
        if (group == 0 || (group == 2 && creature->ignoresShots())) continue;
        const CBoundingBox3D box = creature->getLocalBox();
        if (!isBoxInLightView(gFlashlightLight.position, gFlashlightLight.orientation,
                              gFlashlightLight.fieldOfView, creature->position, creature->orient, box.min,
                              box.max))
            continue;
        if (gConsole) gConsole->printf("%s in volume\n", creature->name);
        // Measured from the hero, not the muzzle, and given before any sight test. A creature of
        // either group this close takes this hit, and the one below as well if it is in sight.
        if (hero && hero != creature && (hero->position - creature->position).length() <= kCloseRange) {
            SDamageInfo close;
            close.amount = getShotDamage();
            creature->takeHit(&close);
        }
        // Each creature starts from the same setup: glass and triggers ignored on the way to one
        // are forgotten at the pop.
        gSet->pushRaytraceState();
        const CVector centre = creature->localToWorld((box.min + box.max) * 0.5f);
        bool inSight = false;
        // Each ray that meets glass or a trigger ignores it and tries again, so at most two such
        // things may stand in between. Anything else, or no hit at all, means out of sight.
        for (int trace = 0; trace < kSightTraces; ++trace) {
            const float f = gSet->traceRay(muzzle, centre);
            if (f < 0.0f || f > 1.0f) break;
            CVantorActor* met = gSet->getHitActor();
            if (met == creature) {
                inSight = true;
                break;
            }
            if (!isActorOfClassName(met, kSightPasses)) break;
            gSet->ignore(met);
        }
        gSet->popRaytraceState();
        if (!inSight) continue;
        SDamageInfo record;
        record.amount = group == 1 ? getShotDamage() : 0.1f;
        record.bloodFactor = 0.0f;
        record.direction = CVector(0.0f, 0.0f, 0.0f);
        record.kind = 108;
        record.attacker = this;
        record.attackerCarrier = carrier;
        creature->takeHit(&record);
    }
    gSet->resetRaytraceState();
    gunSoundAt(this, "cre-fire.wav", muzzle);
    if (chargeSfx) setSfxVol(chargeSfx, 2.0f);
    firedThisFrame = 1;
    flashPending = 1;
    CWeapon::fire(); // a charge weapon: it fires with no rounds left as well
    return 1;
}

void CLightGun::drawLaserSight() {
    // Leaves before flashPending is cleared, so a shadow pass does not use up the flash.
    if (gRenderer->isShadowMode()) return;
    if (!flashPending) {
        CWeapon::drawLaserSight();
        return;
    }
    const CVector muzzle = localToWorld(getMuzzlePoint());
    const CVector along = localToWorldDir({0.0f, 0.0f, laserRange});
    const CVector end = muzzle + along;
    // The half angle of the light's pyramid, about 0.31 radians, so the widest cone matches the
    // area fire tests.
    const float half = std::atan(18.0f / kLightFov);
    addLaserBeam(muzzle, end, 1.0f, 255, 0, 0, half);
    flashPending = 0;
    // Nine narrower cones, from 10 to 90 percent of the half angle, fill the inside of the full
    // one.
    for (int i = 1; i < kFlashCones; ++i)
        addLaserBeam(muzzle, end, 1.0f, 255, 0, 0, half * 0.1f * static_cast<float>(i));
    const float length = along.length();
    // The sparks are spaced by beamLength / 64: 0.5 apart for a full beam of 32, 0.125 for one of
    // 8. The length test avoids dividing by zero.
    const CVector step = length > 0.0f ? along * (beamLength / kFlashSparks / length) : CVector(0, 0, 0);
    CVector at = muzzle;
    for (int i = 0; i < kFlashSparks; ++i) {
        // The scatter grows along the beam: the first spark has no speed, the last is scaled by
        // 9.45 and reaches up to about 47 on an axis.
        const CVector velocity =
            CVector{randomFloat(-5.0f, 5.0f), randomFloat(-5.0f, 5.0f), randomFloat(-5.0f, 5.0f)} *
            (0.15f * static_cast<float>(i));
        spawnSpark(at, &velocity, 0xFFDC, 5000, 3, 5000);
        at = at + step;
    }
}
