// The larva: its block at both versions, the lobbed spit and its launch speeds, the size words of its
// sounds, the crawling sound's pitch and the hit and death paths.
#include "core/enemies/larva.h"

#include "core/actor/property_io.h"
#include "core/fire/fire.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A larva that records the sounds it starts.
class CListeningLarva : public CLarva {
  public:
    std::vector<std::string> sounds;
    SfxHandle playSfx(const char* sfx) override {
        sounds.emplace_back(sfx);
        return 0;
    }
    SfxHandle playSfxFollow(const char* sfx) override {
        sounds.emplace_back(sfx);
        return 0;
    }
};

class Larva : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        gFire.reset();
    }
    void TearDown() override {
        gFire.reset();
        MonsterWorld::TearDown();
    }
    // Plays the spit with the victim and runs frames until the motion is over; answers the fireballs thrown.
    int spitAt(CLarva* larva, CVantorActor* victim) {
        const int before = gFireballPool.next;
        playState(larva, 2);
        larva->victim = victim;
        larva->lookTimer = 5.0f;
        larva->attackDelay = 100.0f;
        for (int frame = 0; frame < 40; ++frame)
            larva->process(kStep);
        return gFireballPool.next - before;
    }
};

TEST_F(Larva, BlocksOfBothVersionsReadAndWriteBack) {
    CLarva current;
    std::strcpy(current.name, "L");
    EXPECT_EQ(current.hitPoints, 15.0f);
    const std::string whole = saveText(current);
    const std::string head = whole.substr(0, whole.find("// victim\n") + std::strlen("// victim\n"));
    for (int version = 1; version <= 2; ++version) {
        SCOPED_TRACE(version);
        std::string tail = "\t1.25    // speed\n\t\"worm.dfm\"    // modelName\n";
        if (version < 2) tail += "\t9    // guardDistance\n";
        tail += "\t{ // motion state\n\t\t\"crawl\",0 // current motion name, curFrameNumber\n\t}\n";
        CLarva copy;
        std::strcpy(copy.name, "L");
        CLarva::loadedVersion = version;
        loadText(copy, head + tail + "} CLarva \"L\"\n");
        setLoadedVersionsToCurrent();
        EXPECT_EQ(copy.speed, 1.25f);
        EXPECT_EQ(copy.guardDistance == 9.0f, version < 2);
        EXPECT_STREQ(copy.modelInstance.savedMotionName, "crawl");
        const std::string saved = saveText(copy);
        CLarva again;
        std::strcpy(again.name, "L");
        loadText(again, saved);
        EXPECT_EQ(saveText(again), saved);
    }
}

// Worked by hand: v^2 = 32 r^2 / (2 cos^2 30 (r tan 30 - dy)).
TEST(LarvaSpit, LaunchSpeeds) {
    struct Case {
        float r, dy, speed;
    };
    for (const Case& c : {Case{20, 0, 27.185f}, Case{12, 2, 24.967f}, Case{10, 5.8f, 0}, Case{10, 5.7736f, 0},
                          Case{0, 0, 0}, Case{5, -3, 9.5183f}}) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.dy);
        EXPECT_NEAR(CLarva::spitSpeed(c.r, c.dy), c.speed, 1e-3f);
    }
}

// A second reference for the launch: the speed answered, sent 30 degrees up and stepped through its flight
// under gravity 32 in 1/10000 s steps, comes down through the point r ahead and dy up.
TEST(LarvaSpit, TheLaunchSpeedLobsThroughTheAimPoint) {
    struct Case {
        double r, dy;
    };
    for (const Case& c : {Case{20, 0}, Case{12, 2}, Case{5, -3}, Case{30, 8}, Case{8, -10}}) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.dy);
        const double speed = CLarva::spitSpeed(static_cast<float>(c.r), static_cast<float>(c.dy));
        ASSERT_GT(speed, 0.0);
        const double dt = 1e-4;
        double x = 0, y = 0, vx = speed * std::sqrt(3.0) / 2, vy = speed / 2;
        while (x + vx * dt < c.r) {
            x += vx * dt;
            y += (vy - 16.0 * dt) * dt; // exact for constant gravity over the step
            vy -= 32.0 * dt;
        }
        y += (vy - 16.0 * (c.r - x) / vx) * (c.r - x) / vx; // the last part step onto x = r
        EXPECT_NEAR(y, c.dy, 2e-3);
        EXPECT_LT(vy, 0.0); // coming down at the aim point
    }
}

// The blob leaves 30 degrees above the horizontal and, under gravity 32, comes down through the aim point:
// 2.0 above the hero and within 2 of him sideways.
TEST_F(Larva, TheBlobArcsDownOntoTheHero) {
    loadFloor();
    CPreyHero* hero = addHero({3, 0, 10});
    auto* larva = addMonster<CListeningLarva>({0, 0, 0});
    ASSERT_EQ(spitAt(larva, hero), 1);
    EXPECT_EQ(larva->modelInstance.getCurrentMotion()->state, 0); // the spit ran back into watching
    const CFireball& ball = gFireballPool.records[0];
    EXPECT_EQ(ball.kind, 2);
    EXPECT_EQ(ball.sound, 0);
    const CVector launch = larva->localToWorld(CVector(0, 0.5f, 1.0f));
    EXPECT_NEAR(ball.position.x, launch.x, 1e-4f);
    EXPECT_NEAR(ball.position.y, launch.y, 1e-4f);
    EXPECT_NEAR(ball.position.z, launch.z, 1e-4f);
    const CVector v = ball.velocity;
    const float flat = std::sqrt(v.x * v.x + v.z * v.z);
    EXPECT_NEAR(std::atan2(v.y, flat), 3.14159265f / 6.0f, 1e-4f);
    // The descending time at which the blob is 2.0 above the hero: launch.y + vy t - 16 t^2 = 2.
    const float dy = 2.0f - launch.y;
    const float t = (v.y + std::sqrt(v.y * v.y - 64.0f * dy)) / 32.0f;
    const float x = launch.x + v.x * t, z = launch.z + v.z * t;
    EXPECT_LE(std::fabs(x - 3.0f), 2.0f + 1e-3f);
    EXPECT_LE(std::fabs(z - 10.0f), 2.0f + 1e-3f);
    ASSERT_EQ(larva->sounds.size(), 1u);
    EXPECT_EQ(larva->sounds[0], "larva-blow1.wav");
}

// A hero far above the arc's reach: no blob and no sound, but the spit motion still plays out.
TEST_F(Larva, AVictimOutOfReachGetsNoBlob) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 6});
    hero->position.y = 20.0f;
    auto* larva = addMonster<CListeningLarva>({0, 0, 0});
    EXPECT_EQ(spitAt(larva, hero), 0);
    for (const std::string& sound : larva->sounds)
        EXPECT_NE(sound, "larva-blow1.wav");
    EXPECT_NE(larva->modelInstance.getCurrentMotion()->state, 2);
    EXPECT_GT(larva->attackDelay, 90.0f);
}

// Watching, a hero close ahead with the delay over starts the spit and a fresh delay of 15..30 s; the
// set-up delay is random 0..30 s.
TEST_F(Larva, WatchingItSpitsWhenTheDelayIsOver) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 8});
    auto* larva = addMonster<CListeningLarva>({0, 0, 0});
    EXPECT_GE(larva->attackDelay, 0.0f);
    EXPECT_LE(larva->attackDelay, 30.0f);
    larva->victim = hero;
    larva->lookTimer = 5.0f;
    larva->attackDelay = 0.0f;
    larva->process(kStep);
    larva->process(kStep);
    EXPECT_EQ(larva->modelInstance.getCurrentMotion()->state, 2);
    EXPECT_GE(larva->attackDelay, 15.0f - 2 * kStep);
    EXPECT_LE(larva->attackDelay, 30.0f);
}

TEST_F(Larva, SoundsCarryTheSizeWord) {
    loadFloor();
    struct Case {
        float size;
        const char* shot;
        const char* die;
    };
    for (const Case& c :
         {Case{0.29f, "lsml-shot?.wav", "lsml-die?.wav"}, Case{0.3f, "lmed-shot?.wav", "lmed-die?.wav"},
          Case{0.69f, "lmed-shot?.wav", "lmed-die?.wav"}, Case{0.7f, "lbig-shot?.wav", "lbig-die?.wav"}}) {
        SCOPED_TRACE(c.size);
        auto* larva = addMonster<CListeningLarva>({0, 0, 0});
        larva->sizeScale = c.size;
        SDamageInfo damage;
        damage.amount = 5.0f;
        larva->takeHit(&damage);
        EXPECT_EQ(larva->hitPoints, 10.0f);
        damage.amount = 20.0f;
        larva->takeHit(&damage);
        EXPECT_EQ(larva->hitPoints, 0.0f);
        ASSERT_EQ(larva->sounds.size(), 2u);
        EXPECT_EQ(larva->sounds[0], c.shot);
        EXPECT_EQ(larva->sounds[1], c.die);
    }
}

// A hit plays the reaction; the killing blow the death, which a second blow does not restart.
TEST_F(Larva, HitAndDeathStates) {
    loadFloor();
    auto* larva = addMonster<CListeningLarva>({0, 0, 0});
    SDamageInfo damage;
    damage.amount = 5.0f;
    larva->takeHit(&damage);
    larva->process(kStep);
    EXPECT_EQ(larva->modelInstance.getCurrentMotion()->state, 3);
    damage.amount = 50.0f;
    larva->takeHit(&damage);
    larva->process(kStep);
    EXPECT_EQ(larva->modelInstance.getCurrentMotion()->state, 4);
    EXPECT_EQ(larva->getDeathState(), 1);
}

// Crawling starts "slime.wav" with the size and a pitch of 2^(-0.2 size) within 1 percent.
TEST_F(Larva, CrawlingPitchFallsWithSize) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 28});
    auto* larva = addMonster<CListeningLarva>({0, 0, 0});
    larva->sizeScale = 1.0f;
    larva->victim = hero;
    larva->lookTimer = 5.0f;
    playState(larva, 1);
    larva->process(kStep);
    EXPECT_EQ(larva->modelInstance.getCurrentMotion()->state, 1);
    ASSERT_FALSE(larva->sounds.empty());
    float size = 0.0f, pitch = 0.0f;
    ASSERT_EQ(std::sscanf(larva->sounds[0].c_str(), "slime.wav @%f *%f", &size, &pitch), 2)
        << larva->sounds[0];
    EXPECT_EQ(size, 1.0f);
    EXPECT_GE(pitch, 0.8706f * 0.99f - 1e-4f);
    EXPECT_LE(pitch, 0.8706f * 1.01f + 1e-4f);
}

} // namespace
