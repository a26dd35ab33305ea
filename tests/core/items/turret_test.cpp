// The gun turret at a fixed step with a walking box-man in its guard zone: powering up, tracking at its turn
// rate, shots every fire delay, the burst that outlives the target, the green search, the power-down along
// the sphere back home, manual aim from a hero's seat, its muzzle vertex and its box with the tripod.
#include "core/character/trigger.h"
#include "core/event/event_list.h"
#include "core/game/player_controls.h"
#include "core/items/turret.h"
#include "tests/core/items/melee_world.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/fatal_catch.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

namespace {

constexpr float kDt = 0.1f;                           // 0.2 is exactly two steps in float
constexpr float kRate = 30.0f * 3.14159265f / 180.0f; // radians a second

// A box-man that says whether it walks.
class CWalker : public CShotNPC {
  public:
    int moving = 1;
    int isMoving() override { return moving; }
};

Eigen::Quaternionf eigenQuat(const CVector& a) {
    return Eigen::AngleAxisf(a.y, Eigen::Vector3f::UnitY()) *
           Eigen::AngleAxisf(a.x, Eigen::Vector3f::UnitX()) *
           Eigen::AngleAxisf(a.z, Eigen::Vector3f::UnitZ());
}

class Turret : public MeleeWorld {
  protected:
    CTrigger* zone = nullptr;
    CTurret* turret = nullptr;
    void SetUp() override {
        MeleeWorld::SetUp();
        gEventList.clear();
        gEventList.setPersistentEvent("GUARD", 0);
        // The zone: 16 wide, 9 high, 10 deep, from z 5 to 15 before the turret.
        zone = place(new CTrigger);
        std::snprintf(zone->name, sizeof zone->name, "%s", "Zone");
        zone->position = CVector(0, 0, 10);
        zone->triggerSize = CVector(16, 9, 10);
        zone->updateOrientation();
        turret = place(new CTurret);
        std::snprintf(turret->name, sizeof turret->name, "%s", "Turret");
        turret->position = CVector(0, 2, 0);
        turret->updateOrientation();
        std::snprintf(turret->activateEvent, sizeof turret->activateEvent, "%s", "GUARD");
        std::snprintf(turret->allowedVictimTypes, sizeof turret->allowedVictimTypes, "%s", "CNPC");
        turret->guardZoneTriggerPtr = zone;
        turret->setup();
        gSet->buildCollisionActorList();
    }
    void TearDown() override {
        gEventList.setPersistentEvent("GUARD", 0);
        gEventList.clear();
        MeleeWorld::TearDown();
    }
    void guard(int on) { gEventList.setPersistentEvent("GUARD", on); }
    void frames(int count) {
        for (int i = 0; i < count; ++i)
            turret->process(kDt);
    }
    // The red, green and blue of the sight ("-" when off).
    std::string sight() const {
        if (turret->laserColour[0] < 0) return "-";
        return std::to_string(turret->laserColour[0]) + "," + std::to_string(turret->laserColour[1]) + "," +
               std::to_string(turret->laserColour[2]);
    }
};

} // namespace

TEST_F(Turret, PowersUpTracksAWalkerSearchesAndPowersDown) {
    CWalker* walker = boxMan<CWalker>({6, 0, 10});
    guard(1);
    // Second by second while powering up: state, head fraction, sight.
    const struct {
        int state;
        float fraction;
        const char* sight;
    } powerUp[] = {{1, 1.0f / 3.0f, "-"}, {1, 2.0f / 3.0f, "-"}};
    frames(1); // idle sees the condition: 3 s of power-up start
    EXPECT_EQ(sounds, std::vector<std::string>{"turret-ani?.wav"});
    for (const auto& p : powerUp) {
        frames(10);
        EXPECT_EQ(turret->state, p.state);
        EXPECT_NEAR(turret->getCurFrame(), p.fraction, 1e-4);
        EXPECT_EQ(sight(), p.sight);
    }
    frames(9);
    EXPECT_EQ(turret->state, 1);
    frames(2); // 3 s, give or take the steps' rounding
    EXPECT_EQ(turret->state, 2);
    EXPECT_EQ(turret->getCurFrame(), 1.0f);

    // Tracking: turns toward the walker at 30 degrees a second, firing every 0.2 s.
    std::vector<int> shotFrames;
    float lastHeading = turret->orient.y;
    int fullRateFrames = 0;
    for (int f = 0; f < 30; ++f) {
        walker->position.x -= 0.1f; // walks left at 1 unit a second
        const int before = flashes();
        turret->process(kDt);
        if (flashes() > before) shotFrames.push_back(f);
        const float step = std::fabs(turret->orient.y - lastHeading);
        EXPECT_LE(step, kRate * kDt + 1e-5f);
        if (std::fabs(step - kRate * kDt) < 1e-5f) ++fullRateFrames;
        lastHeading = turret->orient.y;
        EXPECT_EQ(sight(), "255,0,0");
    }
    EXPECT_GT(fullRateFrames, 5) << "turning at the full rate while far off";
    ASSERT_GE(shotFrames.size(), 10u);
    for (size_t i = 1; i < shotFrames.size(); ++i)
        EXPECT_EQ(shotFrames[i] - shotFrames[i - 1], 2) << "a shot every 0.2 s";
    EXPECT_FALSE(walker->records.empty()) << "it hits the walker";
    for (const SDamageInfo& r : walker->records) {
        EXPECT_EQ(r.kind, 101);
        EXPECT_EQ(r.factor, 1.0f);
        EXPECT_GE(r.amount, 10.0f);
        EXPECT_LE(r.amount, 15.0f);
    }
    // The heading points at the walker now: atan2(x, 10).
    EXPECT_NEAR(turret->orient.y, std::atan2(walker->position.x, 10.0f), 0.03f);

    // The walker leaves the zone: the burst goes on firing for 1 s, then the search.
    walker->position = CVector(60, 0, 10);
    int shotsAfter = 0, lastLoopFrame = -1;
    for (int f = 0; f < 15; ++f) {
        const int before = flashes();
        sounds.clear();
        turret->process(kDt);
        if (flashes() > before) {
            ++shotsAfter;
            EXPECT_LT(f, 11) << "firing stops with the burst timer";
        }
        // No loop really plays here, so each burst frame starts it anew at its own pitch.
        for (const std::string& sfx : sounds)
            if (sfx.rfind("turret-loop.wav * ", 0) == 0) {
                lastLoopFrame = f;
                const float pitch = std::stof(sfx.substr(18));
                EXPECT_GE(pitch, 0.9f);
                EXPECT_LE(pitch, 1.1111f);
            }
    }
    EXPECT_GE(lastLoopFrame, 9) << "the burst sound goes on for 1 s";
    EXPECT_LE(lastLoopFrame, 11);
    EXPECT_NEAR(shotsAfter, 5, 1) << "1 s of burst at a shot every 0.2 s";
    EXPECT_EQ(turret->state, 2);

    // The condition fails: 6 s of green search, then 3 s of power-down.
    guard(0);
    sounds.clear();
    frames(1);
    EXPECT_EQ(turret->state, 3);
    for (int s = 0; s < 5; ++s) {
        frames(10);
        EXPECT_EQ(turret->state, 3);
        EXPECT_EQ(sight(), "0,255,0");
    }
    frames(11);
    EXPECT_EQ(turret->state, 4);
    frames(1);
    EXPECT_EQ(sight(), "-");
    EXPECT_EQ(sounds.back(), "turret-ani?.wav");
    frames(9);
    EXPECT_NEAR(turret->getCurFrame(), 2.0f / 3.0f, 0.04f);
    frames(21);
    EXPECT_EQ(turret->state, 0);
    EXPECT_EQ(turret->orient, turret->homeOrient);
}

TEST_F(Turret, StillTargetsAndTargetsTooHighAreIgnored) {
    const struct {
        CVector at;
        int moving;
        bool shot;
    } cases[] = {
        {{3, 0, 10}, 1, true},
        {{3, 0, 10}, 0, false},                                              // standing still
        {{0, 2 + 5 * std::tan(75 * 3.14159265f / 180) - 1.0f, 5}, 1, false}, // about 75 degrees up
        {{0, 2 + 8 * std::tan(20 * 3.14159265f / 180) - 1.0f, 8}, 1, true},  // about 20 degrees up
        {{3, 0, 40}, 1, false},                                              // beyond the zone
    };
    zone->triggerSize.y = 40.0f; // tall enough to hold them all
    for (const auto& c : cases) {
        CWalker* w = boxMan<CWalker>(c.at);
        w->moving = c.moving;
        turret->state = 2;
        turret->fireDelay = 0.0f;
        turret->burstTimer = 0.0f;
        guard(1);
        const int before = flashes();
        turret->process(kDt);
        EXPECT_EQ(flashes() > before, c.shot) << c.at.x << " " << c.at.y << " " << c.at.z << " " << c.moving;
        w->position = CVector(500, 0, 500);
    }
}

TEST_F(Turret, PowerDownFollowsTheSlerpHomeAndEndsThere) {
    turret->homeOrient = CVector(0.1f, 0.3f, 0.0f);
    turret->orient = CVector(-0.4f, 2.0f, 0.0f);
    turret->updateOrientation();
    turret->state = 4;
    turret->timer = 3.0f;
    for (int f = 0; f < 32; ++f) {
        const Eigen::Quaternionf from = eigenQuat(turret->orient);
        const float timerAfter = turret->timer - kDt;
        turret->process(kDt);
        if (turret->state != 4) {
            EXPECT_GE(f, 29);
            break;
        }
        const float t = std::min(1.0f, 2.0f * kDt / (timerAfter + kDt));
        const Eigen::Matrix3f expected = from.slerp(t, eigenQuat(turret->homeOrient)).toRotationMatrix();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(turret->matrix.m[r * 3 + c], expected(r, c), 1e-5) << "frame " << f;
    }
    EXPECT_EQ(turret->state, 0);
    EXPECT_EQ(turret->orient, turret->homeOrient);
}

TEST_F(Turret, ANegativeTurnRateTurnsNothing) {
    CWalker* walker = boxMan<CWalker>({6, 0, 10});
    (void)walker;
    turret->rotateDegPerSec = -30.0f;
    turret->state = 2;
    guard(1);
    frames(5);
    EXPECT_EQ(turret->orient, CVector(0, 0, 0));
    turret->rotateDegPerSec = 30.0f;
    frames(1);
    EXPECT_NEAR(turret->orient.y, kRate * kDt, 1e-6);
}

TEST_F(Turret, InvalidStatesAreFatal) {
    turret->state = 5;
    EXPECT_NE(fatalTextOf([&] { turret->process(kDt); }).find("CTurret::process - invalid state"),
              std::string::npos);
    EXPECT_NE(fatalTextOf([&] { turret->getCurFrame(); }).find("CTurret::getCurFrame - invalid state"),
              std::string::npos);
    EXPECT_EXIT(turret->process(kDt), ::testing::ExitedWithCode(1), "CTurret::process - invalid state");
    turret->state = -1;
    EXPECT_EXIT(turret->getCurFrame(), ::testing::ExitedWithCode(1), "CTurret::getCurFrame - invalid state");
}

TEST_F(Turret, AZoneThatIsNoTriggerGuardsNothing) {
    CWalker* walker = boxMan<CWalker>({3, 0, 10});
    turret->guardZoneTriggerPtr = walker;
    EXPECT_EQ(turret->guardZone(), nullptr);
    turret->state = 2;
    guard(1);
    gConsole->clear();
    const int before = flashes();
    frames(3);
    EXPECT_EQ(flashes(), before);
    EXPECT_TRUE(consoleShows("Turret has no guard trigger!\n"));
    // A freed zone is dropped.
    CTrigger* gone = new CTrigger;
    turret->guardZoneTriggerPtr = gone;
    destroyActor(gone);
    EXPECT_EQ(turret->guardZoneTriggerPtr.get(), nullptr);
}

TEST_F(Turret, AHeroAimsItByHandFromItsSeat) {
    CShotHero* hero = boxMan<CShotHero>({0, 0, -4});
    CShotHero* second = boxMan<CShotHero>({1, 0, -4});
    SManualAimInfo info{};
    turret->getManualAimInfo(&info);
    EXPECT_EQ(info.aimable, 0) << "no seat without canManualAim";
    turret->canManualAim = 1;
    turret->orient.x = 0.2f;
    turret->updateOrientation();
    turret->getManualAimInfo(&info);
    EXPECT_EQ(info.aimable, 1);
    EXPECT_EQ(info.seatZ, -4.0f);
    EXPECT_EQ(info.second, 0.0f);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(info.values[0]), 6.2831853f);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(info.values[1]), -6.2831853f);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(info.values[2]), 1.22173f - 0.2f);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(info.values[3]), -0.523599f - 0.2f);

    EXPECT_EQ(turret->startManualAim(hero), 1);
    EXPECT_EQ(turret->startManualAim(second), 0);
    turret->getManualAimInfo(&info);
    EXPECT_EQ(info.aimOperator, hero);

    SPlayerControls controls;
    controls.fire = 1;
    const int before = flashes();
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(turret->updateManualAim(CVector(0.1f, 0.5f, 0.0f), &controls), 1);
    EXPECT_EQ(flashes() - before, 3) << "a shot each flagged frame, whatever the fire delay";
    EXPECT_EQ(turret->orient, CVector(0.1f, 0.5f, 0.0f));
    controls.draw = 1;
    EXPECT_EQ(turret->updateManualAim(CVector(0.3f, 0.3f, 0.0f), &controls), 0);
    EXPECT_EQ(controls.draw, 0) << "the flag is taken";
    EXPECT_EQ(turret->orient, CVector(0.1f, 0.5f, 0.0f));

    turret->stopManualAim(second);
    EXPECT_EQ(turret->aimOperator, hero);
    turret->stopManualAim(hero);
    EXPECT_EQ(turret->aimOperator, nullptr);
    // An operator freed while seated is dropped.
    CShotHero* leaving = new CShotHero;
    EXPECT_EQ(turret->startManualAim(leaving), 1);
    destroyActor(leaving);
    EXPECT_EQ(turret->aimOperator, nullptr);
    EXPECT_EQ(turret->startManualAim(second), 1);
}

TEST_F(Turret, MuzzleVertexAndTheBoxThatHoldsTheTripod) {
    // The last frame's vertex with the greatest y x 0.2 + z: the barrel's top front.
    EXPECT_EQ(std::fabs(turret->muzzlePoint.x), 0.125f);
    EXPECT_EQ(turret->muzzlePoint.y, 0.75f);
    EXPECT_EQ(turret->muzzlePoint.z, 3.0f);
    EXPECT_EQ(turret->getMuzzlePoint(), turret->muzzlePoint);

    turret->homeOrient = CVector(0.0f, 1.5707963f, 0.0f); // the tripod turned 90 degrees
    const CBoundingBox3D box = turret->getLocalBox();
    // Head at frame 0: (-0.5, -0.25, -0.75)..(0.5, 0.75, 1); tripod 2 wide, 1 deep turned: x +-0.5, z +-1.
    EXPECT_NEAR(box.min.x, -0.5f, 1e-5);
    EXPECT_NEAR(box.max.x, 0.5f, 1e-5);
    EXPECT_NEAR(box.min.y, -2.5f, 1e-5);
    EXPECT_NEAR(box.max.y, 0.75f, 1e-5);
    EXPECT_NEAR(box.min.z, -1.0f, 1e-5);
    EXPECT_NEAR(box.max.z, 1.0f, 1e-5);
    EXPECT_EQ(turret->canBePickedUpBy(turret), 0);
}

// A head model without vertices has no barrel to find: the turret keeps the weapon base's muzzle point, the
// top front of its box. (The model reader refuses such a file, so the loaded head is emptied in memory.)
TEST_F(Turret, AHeadWithoutVerticesKeepsTheBaseMuzzlePoint) {
    CKeyFramedModel* head = turret->model.modelPtr;
    ASSERT_NE(head, nullptr);
    const int vertices = head->vertexCount;
    head->vertexCount = 0;
    CTurret* bare = place(new CTurret);
    std::snprintf(bare->name, sizeof bare->name, "%s", "BareTurret");
    bare->setup();
    head->vertexCount = vertices;
    ASSERT_EQ(bare->model.modelPtr, head) << "the same cached head";
    const CBoundingBox3D box = bare->getLocalBox();
    EXPECT_EQ(bare->muzzlePoint, CVector(0.0f, box.max.y, box.max.z));
    EXPECT_NE(bare->muzzlePoint, turret->muzzlePoint);
}
