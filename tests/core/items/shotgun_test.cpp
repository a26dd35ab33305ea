// The shotgun and the elephant gun: the pellet count, each pellet's share of the damage by how far it flew,
// the spread of the pellets, the empty click, the pumped shell and the sight cone's light.
#include "core/base/crt_rand.h"
#include "core/camera/light_buffer.h"
#include "core/game/game.h"
#include "core/items/shotgun.h"
#include "core/set/set_lighting.h"
#include "tests/core/items/gun_world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fires pellet guns at a wall-wide target and works back from the recorded hits to the rules that
// made them. Each test gets its gun from weapon() and calls fire(), ejectShell() or
// drawLaserSight() directly; results arrive in the wall's records, the sounds list, the shell
// count or the global beam and light lists. checkShots() holds the damage and spread arithmetic
// for both guns, so a test adds only its own damage range and constants. The fixture saves and
// restores the global flashlight and set lights, which the sight test changes.
constexpr float kPi = 3.14159265358979f;

// A wall-wide living target across z = 8 (its face at 7.9) that keeps its records.
class CWideTarget : public CCharacter {
  public:
    std::vector<SDamageInfo> records;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionBox; }
    CBoundingBox3D getLocalBox() override { return {{-10.0f, -10.0f, -0.1f}, {10.0f, 10.0f, 0.1f}}; }
    int getDeathState() override { return 0; }
    int ignoresShots() override { return 0; }
    // Copies the record, so it can still be read after the shot that delivered it has returned.
    int takeHit(SDamageInfo* damage) override {
        records.push_back(*damage);
        return 1;
    }
};

class PelletGuns : public GunWorld {
  protected:
    CWideTarget* wall = nullptr;
    SSetLights savedLights;
    // The members stand in the same order as the braced list in SetUp(), which fills them by
    // position; reordering one side alone would mix up the values.
    struct {
        int32_t on, flare, shadowTest;
        CVector position;
        CMatrix orientation;
        float farDistance, fieldOfView, spread;
    } savedFlashlight{};
    void SetUp() override {
        CVantorLight& l = gFlashlightLight;
        savedFlashlight = {l.on,          l.flare,       l.shadowTest,  l.position,
                           l.orientation, l.farDistance, l.fieldOfView, l.spread};
        GunWorld::SetUp();
        // A fixed seed makes the pellet counts, damages and angles the same on every run, so the
        // statistical check in checkShots() can't fail by chance now and then.
        crtSrand(44);
        wall = place(new CWideTarget);
        wall->position = CVector(0.0f, 0.0f, 8.0f);
        wall->updateOrientation();
        savedLights = gSetLights;
        // Emptied so that the sight test can count from zero; the saved copy puts the real lights
        // back.
        gSetLights.dynamicCount = 0;
    }
    void TearDown() override {
        CVantorLight& l = gFlashlightLight;
        l.on = savedFlashlight.on, l.flare = savedFlashlight.flare, l.shadowTest = savedFlashlight.shadowTest;
        l.position = savedFlashlight.position, l.orientation = savedFlashlight.orientation;
        l.farDistance = savedFlashlight.farDistance, l.fieldOfView = savedFlashlight.fieldOfView;
        // The spread goes back through its setter, while the other values are plain assignments.
        l.setSpread(savedFlashlight.spread);
        gSetLights = savedLights;
        GunWorld::TearDown();
    }
};

// Per shot: the pellets counted, each amount scaled back to a whole shot's damage, and the pellets' angles
// off the axis and distances from it at the target's face.
template <class Gun> void checkShots(PelletGuns* world, CWideTarget* wall, Gun* gun, float low, float high) {
    const CVector muzzle = gun->localToWorld(gun->getMuzzlePoint());
    // Damage falls off along a line of 16.5 that begins 1.5 behind the muzzle and ends 15 in front
    // of it, so even a hit right at the muzzle has lost 1.5 / 16.5 of its damage.
    const float startZ = muzzle.z - 1.5f, length = 16.5f;
    double radiusSum = 0.0;
    int pellets = 0;
    for (int shot = 0; shot < 20; ++shot) {
        wall->records.clear();
        // A shot leaves a delay behind and nothing in this loop runs it down, so it is cleared by
        // hand before the next one.
        gun->fireDelay = 0.0f;
        ASSERT_EQ(gun->fire(), 1);
        // The number of hits stands for the number of pellets. That needs every pellet to land: at
        // 10 degrees one strays about 1.4 by the wall's face, far inside its half width of 10.
        const int n = static_cast<int>(wall->records.size());
        EXPECT_GE(n, 10);
        EXPECT_LE(n, 15);
        for (const SDamageInfo& r : wall->records) {
            const CVector hit = wall->localToWorld(r.hitPoint);
            const float fraction = (hit.z - startZ) / length;
            // Undoes amount = whole * (1 - fraction) / n. With the muzzle at z = 0 the face lies
            // at fraction 9.4 / 16.5 = 0.57, so one of 10 pellets from a shot of 200 deals about
            // 8.6, and this line gives 200 again.
            const float whole = r.amount * static_cast<float>(n) / (1.0f - fraction);
            EXPECT_GE(whole, low * 0.999f);
            EXPECT_LE(whole, high * 1.001f);
            const float off = std::hypot(hit.x - muzzle.x, hit.y - muzzle.y);
            EXPECT_LE(std::atan2(off, hit.z - muzzle.z), 10.0f * kPi / 180.0f * 1.001f);
            radiusSum += off * 15.0f / (hit.z - muzzle.z); // the pellet's radius at the range's end
            ++pellets;
        }
    }
    (void)world;
    const double spread = std::tan(10.0 * kPi / 180.0) * 15.0;
    // The spread is about 2.64, so the mean must lie within 0.21 of 1.32. Pellets spread evenly
    // over the disc's area would average two thirds of the spread, 1.76, and fail.
    EXPECT_NEAR(radiusSum / pellets, spread / 2.0, spread * 0.08) << "radii drawn evenly in 0..spread";
}

TEST_F(PelletGuns, EachPelletDealsItsShareOfAFreshShotByHowFarItFlew) {
    CShotgun* gun = weapon<CShotgun>(40);
    gun->ammoType = 4;
    checkShots(this, wall, gun, 150.0f, 200.0f);
    // Records are cleared before each shot, so this is a pellet of the twentieth.
    const SDamageInfo& r = wall->records.back();
    EXPECT_EQ(r.kind, 101);
    EXPECT_FLOAT_EQ(r.factor, 0.15f);
    EXPECT_EQ(r.effect, 4);
    EXPECT_FLOAT_EQ(gun->fireDelay, 0.666f);
    EXPECT_EQ(sounds.back(), "shotgun.wav");
    // 40 rounds less 20 shots: a shot costs one round however many pellets it throws.
    EXPECT_EQ(gun->ammoCount, 20);
}

TEST_F(PelletGuns, TheElephantGunHitsHarderAndSevers) {
    CElephantGun* gun = weapon<CElephantGun>(40);
    // Three times the shotgun's range, checked with the same falloff and the same 10 degree
    // spread.
    checkShots(this, wall, gun, 450.0f, 600.0f);
    const SDamageInfo& r = wall->records.back();
    EXPECT_EQ(r.kind, 107);
    EXPECT_EQ(r.factor, 1.0f);
    EXPECT_EQ(gun->fireDelay, 1.0f);
    EXPECT_EQ(sounds.back(), "elephantgun.wav");
}

TEST_F(PelletGuns, NoDamageAmmunitionStillHitsForNothing) {
    CShotgun* gun = weapon<CShotgun>(1);
    gun->ammoType = 6;
    ASSERT_EQ(gun->fire(), 1);
    // Without this the loop below would pass on an empty list, and a gun that hit nothing would
    // look right.
    ASSERT_FALSE(wall->records.empty());
    for (const SDamageInfo& r : wall->records)
        EXPECT_EQ(r.amount, 0.0f);
}

TEST_F(PelletGuns, EmptyGunsClickWithoutADelayAndOnlyTheElephantGunPumpsWhenEmpty) {
    CShotgun* shotgun = weapon<CShotgun>(0);
    CElephantGun* elephant = weapon<CElephantGun>(0);
    // The casts give both elements one type; a braced list of two different pointer types would
    // not compile here.
    for (CPelletGun* gun : {static_cast<CPelletGun*>(shotgun), static_cast<CPelletGun*>(elephant)}) {
        EXPECT_EQ(gun->fire(), 0);
        EXPECT_EQ(gun->fireDelay, 0.0f);
    }
    EXPECT_TRUE(wall->records.empty());
    EXPECT_EQ(sounds, (std::vector<std::string>{"shotgun-noammo.wav", "shotgun-noammo.wav"}));
    sounds.clear();
    shotgun->ejectShell();
    EXPECT_EQ(shells(), 0);
    EXPECT_TRUE(sounds.empty());
    elephant->ejectShell();
    EXPECT_EQ(shells(), 1);
    EXPECT_EQ(sounds, std::vector<std::string>{"sh-cock.wav"});
    // One round left is enough for the shotgun to throw a shell, with its own sound; shells()
    // counts those of both guns together.
    shotgun->ammoCount = 1;
    shotgun->ejectShell();
    EXPECT_EQ(shells(), 2);
    EXPECT_EQ(sounds.back(), "shotgun-cock.wav");
}

TEST_F(PelletGuns, TheSightLightShinesOnlyInTheFrameAfterTheSightIsDrawn) {
    CShotgun* gun = weapon<CShotgun>(5);
    gFlashlightLight.on = 0;
    gLaserBeamCount = 0;
    gun->drawLaserSight();
    ASSERT_EQ(gLaserBeamCount, 1);
    EXPECT_EQ(gLaserBeams[0].green, 255 * 128);
    // The cone and the length of 15 match the angle and range that checkShots() expects of the
    // pellets, so the sight shows where they can land.
    EXPECT_NEAR(gLaserBeams[0].cone, 10.0f * kPi / 180.0f, 1e-5);
    EXPECT_NEAR(gLaserBeams[0].end.z - gLaserBeams[0].start.z, 15.0f, 1e-4);
    EXPECT_EQ(gSetLights.dynamicCount, 0) << "nothing before the next frame";
    // Drawing only leaves a request; the next process() turns it into a light in the set's dynamic
    // list.
    gun->process(0.0f);
    ASSERT_EQ(gSetLights.dynamicCount, 1);
    EXPECT_EQ(gSetLights.dynamic[0], &gFlashlightLight);
    EXPECT_EQ(gFlashlightLight.fieldOfView, 112.0f);
    EXPECT_EQ(gFlashlightLight.farDistance, 15.0f);
    EXPECT_EQ(gFlashlightLight.shadowTest, 0);
    // The list isn't emptied between steps here, so the count is reset by hand; a second light
    // could then only come from a request that the first process() failed to use up.
    gSetLights.dynamicCount = 0;
    gun->process(0.0f);
    EXPECT_EQ(gSetLights.dynamicCount, 0) << "one frame only";
}

} // namespace
