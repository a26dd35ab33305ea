// The weapon base: firing and readiness, the drop and its tumble, pick-up answers, the property versions,
// the laser sight and the flashlight, the bound model's box and drawing.
#include "core/actor/weapon.h"

#include "core/actor/property_io.h"
#include "core/camera/light_buffer.h"
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "core/items/hand_lights.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_manager.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "core/set/set_lighting.h"
#include "engine/render/renderer.h"
#include "support/stream/stream.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/model/model_recorder.h"
#include "tests/core/set/set_fakes.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/inventory_writer.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// The weapon base alone (the guns of core/items have their own values and shots).
class CBareWeapon : public CWeapon {};

// Every weapon here wears "gat.kfm": a box from (-0.5, 0, -1) to (0.5, 1, 3).
class Weapon : public ::testing::Test {
  protected:
    CTempTree tree;
    CModelRecorder recorder;
    void SetUp() override {
        // This tree's models and an empty world, whatever an earlier test loaded.
        flushKeyFramedModels();
        gWorldGrid.clear();
        const float min[3] = {-0.5f, 0, -1}, max[3] = {0.5f, 1, 3};
        tree.write("models/gat.kfm", fixture::writeKfm(fixture::boxKfm(min, max, "gun.raw")));
    }
    // Puts back the globals the tests change (hero action flag, actors, ray state, loaded
    // versions), so that no test depends on which one ran before it.
    void TearDown() override {
        flushKeyFramedModels();
        gGame.heroActionFlag = 0;
        gSit.clearActors();
        gSet->resetRaytraceState();
        setLoadedVersionsToCurrent();
    }
};

} // namespace

TEST_F(Weapon, ConstructionFireAndReadiness) {
    CBareWeapon gun;
    EXPECT_STREQ(gun.model.getModelName(), "gat.kfm");
    EXPECT_EQ(gun.collisionOff, 1);
    EXPECT_EQ(gun.ammoCount, 20);
    EXPECT_EQ(gun.laserRange, 200.0f);
    EXPECT_EQ(gun.canAttachLight, 1);
    EXPECT_EQ(gun.mass, 5.0f);
    EXPECT_EQ(gun.getCollisionInfo(nullptr), eCollisionNone);
    EXPECT_EQ(gun.getShotDamage(), 0.0f);

    // The columns are the ammunition before, the answer of fire() and the ammunition after. A
    // round is spent only when the count is above zero: 6 becomes 5, while 0 and -2 stay as they
    // are and answer 0.
    const struct { int before, answer, after; } shots[] = {{0, 0, 0}, {1, 1, 0}, {6, 1, 5}, {-2, 0, -2}};
    for (const auto& s : shots) {
        gun.ammoCount = s.before;
        EXPECT_EQ(gun.fire(), s.answer) << s.before;
        EXPECT_EQ(gun.ammoCount, s.after) << s.before;
    }

    // Ready means a delay equal to zero. -0.0 compares equal to 0, but a delay as small as 1e-30,
    // or a negative one, is not ready.
    const struct {
        float delay;
        int ready;
    } delays[] = {{0.0f, 1}, {-0.0f, 1}, {1e-30f, 0}, {-1e-30f, 0}, {0.5f, 0}};
    for (const auto& d : delays) {
        gun.fireDelay = d.delay;
        EXPECT_EQ(gun.isReady(), d.ready) << d.delay;
    }
    // 0.25 less 0.1 leaves 0.15. The next step of 0.3 would carry the delay to -0.15, which
    // isReady() refuses, so process() has to stop at exactly 0.
    gun.fireDelay = 0.25f;
    gun.process(0.1f);
    EXPECT_FLOAT_EQ(gun.fireDelay, 0.15f);
    gun.process(0.3f);
    EXPECT_EQ(gun.fireDelay, 0.0f); // clamped exactly
    EXPECT_EQ(gun.isReady(), 1);
}

TEST_F(Weapon, ADropTumblesForFiveSecondsAndBlocksPickUpWhileFast) {
    CBareWeapon gun;
    gun.position = CVector(10, 2, 0);
    gun.orient = CVector(0, 1.5707964f, 0); // facing +x
    gun.setup();
    EXPECT_EQ(gun.box.active, 1);
    // A quarter turn about y carries +z to +x, so the centre (0, 0.5, 1) becomes (1, 0.5, 0) and,
    // added to the position (10, 2, 0), lands at (11, 2.5, 0).
    EXPECT_NEAR(gun.box.position.x, 11.0f, 1e-5); // the box centre (0, 0.5, 1) turned to world space
    EXPECT_NEAR(gun.box.position.y, 2.5f, 1e-5);
    EXPECT_EQ(gun.box.size, CVector(1, 1, 4));
    EXPECT_EQ(gun.box.mass, 5.0f / 32); // a 5-pound weapon
    // The muzzle point is in the model's own space, untouched by position and turn: the middle of
    // the box in x, its top in y and its front in z.
    EXPECT_EQ(gun.getMuzzlePoint(), CVector(0, 1, 3));

    CStandInHero hero;
    gun.pickedUp(&hero);
    // State 4 here and the zero timer below are values the drop must change, so the checks after
    // it show that dropped() itself resets the state and starts the five seconds.
    gun.weaponState = 4;
    EXPECT_EQ(gun.getCarrier(), &hero);
    EXPECT_EQ(gun.canBePickedUpBy(&hero), 0); // carried
    gun.simTimer = 0;
    gun.dropped(nullptr); // a null speed still tumbles
    EXPECT_EQ(gun.getCarrier(), nullptr);
    EXPECT_EQ(gun.weaponState, 0);
    EXPECT_EQ(gun.simTimer, 5.0f);
    EXPECT_EQ(gun.isSettling(), 1);
    // Settling alone does not refuse a pick-up; with no speed given, the hero may take the weapon
    // while the timer still runs.
    EXPECT_EQ(gun.canBePickedUpBy(&hero), 2);

    const CVector speed(0, 0, 3);
    gun.dropped(&speed);
    EXPECT_EQ(gun.box.velocity, speed);
    EXPECT_NEAR(gun.box.localVelocity.x, -3.0f, 1e-5); // world +z seen from a weapon facing +x
    EXPECT_EQ(gun.canBePickedUpBy(&hero), 0);          // tumbling faster than 0.5
    // The length is now about 0.42, under the limit of 0.5. Only localVelocity changes while
    // velocity keeps its 3, so the answer rests on the local one.
    gun.box.localVelocity = CVector(0.3f, 0.3f, 0);
    EXPECT_EQ(gun.canBePickedUpBy(&hero), 2);

    FakeActor boxcar(eCollisionBox), other(eCollisionBox);
    const std::unique_ptr<SActorType> boxcarType(fakeActorType("CBoxcar"));
    boxcar.classRecord = boxcarType.get();
    EXPECT_EQ(gun.canBePickedUpBy(&boxcar), 3);
    // For this actor weaponState decides: 0 and 3 answer 3, while 1 and 2 refuse with 0.
    const struct { int state, answer; } states[] = {{0, 3}, {3, 3}, {1, 0}, {2, 0}};
    for (const auto& s : states) {
        gun.weaponState = s.state;
        EXPECT_EQ(gun.canBePickedUpBy(&other), s.answer) << s.state;
    }
    gun.weaponState = 0;

    // The box is put away from the weapon, so the equality in the loop holds only if process()
    // copies the box's position to the weapon.
    gun.box.position = CVector(4, 5, 6);
    // 49 steps of 0.1 use about 4.9 of the 5 seconds, so the weapon is still settling. The step of
    // 0.2 after the loop passes the end, and the timer must stop at exactly 0 instead of going
    // negative.
    for (int i = 0; i < 49; ++i) {
        gun.process(0.1f);
        EXPECT_EQ(gun.position, gun.box.position); // follows the box
    }
    EXPECT_EQ(gun.isSettling(), 1);
    gun.process(0.2f);
    EXPECT_EQ(gun.simTimer, 0.0f);
    EXPECT_EQ(gun.isSettling(), 0);
    const CVector rest = gun.position;
    // With the timer run out, process() no longer copies the box, so moving the box must leave the
    // weapon where it is.
    gun.box.position = CVector(7, 7, 7);
    gun.process(0.1f);
    EXPECT_EQ(gun.position, rest); // lies still
}

TEST_F(Weapon, PropertyVersionsOneToSeven) {
    CStandInHero* holder = new CStandInHero;
    std::strcpy(holder->name, "Holder");
    // The block refers to its carrier by name, so an actor called "Holder" has to be in gSit
    // before the load.
    gSit.addActor(holder);
    SWeaponFields f;
    f.model = "rev.kfm", f.carrier = "Holder", f.state = 3, f.ammoCount = 4, f.ammoType = 8,
    f.simTimer = 2.5f;
    for (int version = 1; version <= 7; ++version) {
        SCOPED_TRACE(version);
        CBareWeapon gun;
        setLoadedVersionsToCurrent();
        // Only the weapon's own version is lowered; the other classes stay at their current one,
        // so the block differs in the weapon's properties alone.
        CWeapon::loadedVersion = version;
        loadText(gun, weaponBlock("CWeapon", "Gun0", version, f));
        setLoadedVersionsToCurrent();
        EXPECT_STREQ(gun.model.getModelName(), "rev.kfm");
        // A property that the loaded version lacks keeps its constructed value. The carrier counts
        // from version 3, the state and both ammunition fields from 4, the timer from 7: a version
        // 3 load finds the holder but still has 20 rounds.
        EXPECT_EQ(gun.getCarrier(), version > 2 ? holder : nullptr);
        EXPECT_EQ(gun.weaponState, version > 3 ? 3 : 0);
        EXPECT_EQ(gun.ammoCount, version > 3 ? 4 : 20);
        EXPECT_EQ(gun.ammoType, version > 3 ? 8 : 0);
        EXPECT_EQ(gun.simTimer, version > 6 ? 2.5f : 0.0f);
        std::strcpy(gun.name, "Gun0");
        if (version == 7) EXPECT_EQ(saveText(gun), weaponBlock("CWeapon", "Gun0", 7, f)); // byte for byte
    }
}

TEST_F(Weapon, LaserSightAlongTheWeapon) {
    FakeActor carrier(eCollisionCylinder);
    CBareWeapon gun;
    gun.model.preCache();
    gun.position = CVector(1, 2, 3);
    gun.updateOrientation();
    // Red keeps its starting 255. The beam carries each component times 128, so green 40 arrives
    // as 5120.
    gun.laserColour[1] = 40, gun.laserColour[2] = 80;
    gun.pickedUp(&carrier);
    gLaserBeamCount = 0;
    gun.drawLaserSight();
    // Nothing in the way: one beam to the sight's full reach, its glow as bright as its width.
    ASSERT_EQ(gLaserBeamCount, 1);
    const CLaserBeam& laser = gLaserBeams[0];
    // The muzzle (0, 1, 3) added to the position (1, 2, 3) gives the start. Without a turn the
    // beam runs along +z for the range of 200, from z 6 to 206.
    EXPECT_EQ(laser.start, CVector(1, 3, 6));
    EXPECT_EQ(laser.end, CVector(1, 3, 206));
    EXPECT_EQ(laser.width, 10.0f);
    EXPECT_EQ(laser.glow, 10.0f);
    EXPECT_EQ(laser.red, 255 * 128);
    EXPECT_EQ(laser.green, 40 * 128);
    EXPECT_EQ(laser.blue, 80 * 128);
    EXPECT_EQ(gSet->ray.laserParams[0], 1); // the sight's ray parameter
    EXPECT_EQ(gSet->ray.ignoreCount, 0);    // reset afterwards

    CStandInHero hero;
    gun.pickedUp(&hero);
    gun.drawLaserSight();
    EXPECT_EQ(gLaserBeamCount, 2);

    // Neither of the next two calls may add a beam, so the count stays at 2. Shadow mode is
    // switched off again before the colour changes, so that each call tests one reason alone.
    gRenderer->setShadowMode(1);
    gun.drawLaserSight();
    gRenderer->setShadowMode(0);
    gun.laserColour[0] = -1; // no sight
    gun.drawLaserSight();
    EXPECT_EQ(gLaserBeamCount, 2);
    gLaserBeamCount = 0;
}

TEST_F(Weapon, FlashlightSpreadFollowsALowBattery) {
    CStandInHero hero;
    CFlashlight lamp;
    lamp.model.setModelName("gat.kfm");
    lamp.model.preCache();
    lamp.pickedUp(&hero);
    CVantorLight& light = gFlashlightLight;
    const struct {
        int on;
        CVector position;
        CMatrix orientation;
        float fieldOfView, spread;
    } saved = {light.on, light.position, light.orientation, light.fieldOfView, light.spread};
    const SSetLights savedLights = gSetLights;
    gSetLights = SSetLights();
    // The spread stays at 1 down to a battery of 15, then falls in proportion: 7.5 / 15 gives 0.5,
    // and an empty battery gives 0.
    const struct {
        float battery, spread;
    } cases[] = {{100.0f, 1.0f}, {15.0f, 1.0f}, {7.5f, 0.5f}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        hero.inventories[0].battery = c.battery;
        // Both start at values the checks reject, so each pass shows that aimFlashlight() switches
        // the light on and sets the angle itself.
        light.on = 0;
        light.fieldOfView = 10.0f;
        lamp.aimFlashlight();
        EXPECT_EQ(light.on, 1);
        EXPECT_FLOAT_EQ(light.spread, c.spread) << c.battery;
        EXPECT_EQ(light.fieldOfView, 32.0f);
    }
    // The lamp sits a unit ahead of the muzzle (the flashlight's is 0.2 below the box's top) along the
    // orientation pitched down by 20 degrees, and the light looks that way.
    EXPECT_NEAR(light.position.y, 0.8f - std::sin(0.349066f), 1e-5);
    // The muzzle is at y 0.8 and z 3, and 20 degrees is 0.349066 radians, so the light stands near
    // y 0.8 - 0.342 = 0.458 and z 3 + 0.940 = 3.940.
    EXPECT_NEAR(light.position.z, 3.0f + std::cos(0.349066f), 1e-5);
    const CVector axis = light.orientation.transform(CVector(0, 0, 1));
    EXPECT_NEAR(axis.y, -std::sin(0.349066f), 1e-5);
    EXPECT_NEAR(axis.z, std::cos(0.349066f), 1e-5);
    // The aiming calls so far ran with heroActionFlag at 0 and added no glow; the flag alone makes
    // the difference in the next call.
    EXPECT_EQ(gSetLights.pointCount, 0);
    gGame.heroActionFlag = 1;
    lamp.aimFlashlight();
    ASSERT_EQ(gSetLights.pointCount, 1) << "the glow joins the set's point lights for the frame";
    const SPointLight& glow = *gSetLights.point[0];
    EXPECT_EQ(glow.radius, 5.0f);
    EXPECT_EQ(glow.intensity, 0x8000);
    EXPECT_EQ(glow.intensityByte, 32);
    EXPECT_EQ(glow.kind, 0);
    EXPECT_EQ(glow.position, light.position);
    // TearDown() does not cover these lighting globals, so the test restores them itself.
    gSetLights = savedLights;
    light.on = saved.on;
    light.position = saved.position;
    light.orientation = saved.orientation;
    light.fieldOfView = saved.fieldOfView;
    light.setSpread(saved.spread);
}

TEST_F(Weapon, TheBoxIsTheBoundModelsAndAnUnboundModelIsFatal) {
    CBareWeapon gun;
    // This has to come before setup(): the weapon knows its model's name but has no model bound
    // yet, and asking for the box is then a fatal error.
    EXPECT_NE(fatalTextOf([&] { gun.getLocalBox(); }).find("Tried to do something with model gat.kfm"),
              std::string::npos);
    // Dropping must not fail in the same way, so the simulation box is left with mass 0 instead of
    // the 5/32 that a fitted weapon gets.
    gun.dropped(nullptr); // an unbound weapon fits no box
    EXPECT_EQ(gun.box.mass, 0.0f);
    gun.setup();
    const CBoundingBox3D box = gun.getLocalBox();
    EXPECT_EQ(box.min, CVector(-0.5f, 0, -1));
    EXPECT_EQ(box.max, CVector(0.5f, 1, 3));
    EXPECT_EQ(gun.model.getModelPtr(), loadKeyFramedModel("gat.kfm")); // one shared model

    // Naming a model that does not exist is accepted; the error comes only when setup() tries to
    // bind it.
    CBareWeapon missing;
    missing.model.setModelName("nothere.kfm");
    EXPECT_NE(fatalTextOf([&] { missing.setup(); }).find("nothere.kfm"), std::string::npos);
}
