// The hero's friends in the demo room. 30 hostages following the hero by his path map while he walks a
// circle, and 20 townsfolk playing their animations (five each of Ostrow in his coat, the search party,
// Harwick in his cloak and Grandma in her dress): one set process has a goal of 3 ms on one core. The ghost
// girl's two particle systems at full density: 20 us a step.
#include "bench/enemy_bench_room.h"
#include "core/enemies/ghost_girl.h"
#include "core/enemies/hostage.h"
#include "core/enemies/townsfolk.h"
#include "core/particle/simple_particle_system.h"
#include "engine/ini/settings.h"
#include "tests/fixtures/friendly_writer.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/npc_models.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace bench_room;

constexpr int kHostages = 30;
constexpr int kTownsfolk = 20;
constexpr float kCircleRadius = 10.0f;
constexpr float kCircleSpeed = 0.3f; // radians a second: 3 units a second on the circle

const char* const kHostageModels[] = {"hickdad.dfm",  "hickho.dfm",   "hickboy.dfm",
                                      "HickGirl.dfm", "preacher.dfm", "DEPUTE.DFM"};

struct SFriendsRoom : SRoom {
    std::vector<std::unique_ptr<CCharacter>> friends; // the hostages, then the townsfolk
    std::unique_ptr<CRobin> robin;
    int savedDensity = particleDensity;

    SFriendsRoom() : SRoom(false) {
        if (!writeFriendlyModels(tree.root()) || !writeTownsfolkModels(tree.root()) ||
            !writeMonsterModel(tree.root(), "Robin"))
            std::fprintf(stderr, "cannot write the friends\n");
        for (int i = 0; i < kHostages; ++i) {
            auto hostage = std::make_unique<CHostage>();
            hostage->modelInstance.setModelName(kHostageModels[i % 6]);
            place(hostage.get(), "hostage", i);
            hostage->setup();
            hostage->hostageState = CHostage::eFollowing;
            friends.push_back(std::move(hostage));
        }
        for (int i = kHostages; i < kHostages + kTownsfolk; ++i) {
            std::unique_ptr<CBasicNPC> npc;
            switch (i % 4) {
            case 0:
                npc = std::make_unique<COstrow>();
                break;
            case 1:
                npc = std::make_unique<CSearchParty>();
                break;
            case 2:
                npc = std::make_unique<CHarwick>();
                break;
            default:
                npc = std::make_unique<CGrandma>();
                break;
            }
            place(npc.get(), "townsman", i);
            npc->setup();
            npc->setAnimation(i % 3);
            friends.push_back(std::move(npc));
        }
        robin = std::make_unique<CRobin>();
        place(robin.get(), "Robin", 0);
        robin->setup();
    }
    ~SFriendsRoom() { particleDensity = savedDensity; }
    // The hero's place on his circle round the middle of the room after `frame` frames.
    void walkHero(int frame) {
        const float angle = kCircleSpeed * kStep * static_cast<float>(frame);
        hero.position =
            CVector(20.0f + kCircleRadius * std::cos(angle), 0.0f, 20.0f + kCircleRadius * std::sin(angle));
    }
};

SFriendsRoom& room() {
    static SFriendsRoom r;
    return r;
}

void BM_SetProcessThirtyHostagesFollowingAndTwentyTownsfolk(benchmark::State& state) {
    SFriendsRoom& r = room();
    int frame = 0;
    r.walkHero(frame);
    r.enter(r.friends);
    for (auto _ : state) {
        r.walkHero(++frame);
        gSet->process();
    }
    int following = 0;
    for (int i = 0; i < kHostages; ++i)
        following += static_cast<CHostage*>(r.friends[static_cast<size_t>(i)].get())->hostageState ==
                     CHostage::eFollowing;
    state.counters["following"] = following;
}
BENCHMARK(BM_SetProcessThirtyHostagesFollowingAndTwentyTownsfolk)->Unit(benchmark::kMillisecond);

// Both systems started at full density; each step processes them and emits a batch every 0.05 s.
void BM_RobinsTwoSystemsAtFullDensity(benchmark::State& state) {
    SFriendsRoom& r = room();
    particleDensity = 65535;
    CRobin& robin = *r.robin;
    robin.particleSystems[0].start(1);
    robin.particleSystems[1].start(1);
    for (int step = 0; step < 90; ++step)
        robin.thinkExtra(kStep);
    for (auto _ : state)
        robin.thinkExtra(kStep);
    state.counters["emitted0"] = robin.particleSystems[0].nextSlot;
    state.counters["emitted1"] = robin.particleSystems[1].nextSlot;
}
BENCHMARK(BM_RobinsTwoSystemsAtFullDensity)->Unit(benchmark::kMicrosecond);

} // namespace
