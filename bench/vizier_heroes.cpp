// Mordant and Quill in the demo room, on one core. One Quill frame with his pistol drawn, picking a target
// among 50 enemies of which 20 lie in his aim window: 0.3 ms. The frame that finishes Mordant's change of
// form (the forms swapped, the other body put in the same motion and frame, the morph refilled): between
// the box-man forms 2 ms, between two forms of 2,000 points each (the most a morph takes) 16 ms.
#include "bench/dense_boxman.h"
#include "bench/enemy_bench_room.h"
#include "core/actor/actor_type.h"
#include "core/actor/inventory.h"
#include "core/event/event_list.h"
#include "core/heroes/mordant.h"
#include "core/heroes/quill.h"
#include "core/model/skeleton.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/fixtures/vizier_hero_models.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using namespace bench_room;

constexpr int kTargets = 50;
constexpr int kInWindow = 20;
constexpr int kMorphPoints = 2000;

// Sets the hero up at the point facing +z, standing on the floor, and enters it in the set's lists.
template <class T> std::unique_ptr<T> placeHero(const char* name, const CVector& at) {
    auto hero = std::make_unique<T>();
    std::snprintf(hero->name, sizeof hero->name, "%s", name);
    hero->position = at;
    hero->updateOrientation();
    hero->setup();
    hero->floorHeight = hero->findFloor(hero->floorProbe, nullptr);
    hero->onGround = hero->position.y < hero->floorHeight + 0.01f;
    hero->controlType = 0;
    return hero;
}

struct SHeroRoom : SRoom {
    std::unique_ptr<CQuill> quill;
    CVantorActor* pistol = nullptr; // Quill's inventory owns it
    std::vector<std::unique_ptr<CBenchTarget>> targets;
    std::unique_ptr<CMordant> mordant;

    SHeroRoom() : SRoom(false) {
        if (!fixture::writeQuillModels(tree.root()) || !fixture::writeVizierModels(tree.root()) ||
            !fixture::writeGunModels(tree.root()) || !fixture::writeMordantModels(tree.root()))
            std::fprintf(stderr, "cannot write the heroes\n");
        gEventList.clear();
        hero.position = CVector(34, 0, 34); // the local hero, out of the way
    }
    // The set's lists: the local hero, the given hero and the targets.
    void enterWith(CVantorActor* actor) {
        std::vector<CVantorActor*> list{actor};
        for (auto& target : targets)
            list.push_back(target.get());
        enterActors(list, 0);
    }
    // The change runs: one more frame finishes it.
    void primeChange() {
        mordant->morphing = 1;
        mordant->morphTimer = kMordantMorphSeconds;
    }
    // Writes Mordant's forms again as `points`-point box-men, the models loaded so far forgotten. The heroes
    // and targets go first, out of the set's lists and then freed, while their skeletons are still loaded.
    bool denseForms(int points) {
        leaveAll();
        mordant.reset();
        quill.reset();
        pistol = nullptr;
        targets.clear();
        flushSkeletons();
        fixture::DfmFile human = bench_models::denseBoxMan(points);
        human.skeleton = "mordant.skl";
        fixture::DfmFile demon = human;
        for (fixture::DfmLod& lod : demon.lods)
            for (auto& vertex : lod.vertices)
                for (fixture::DfmInfluence& influence : vertex)
                    for (double& c : influence.offset)
                        c *= fixture::kDemonScale;
        const std::filesystem::path models = std::filesystem::path(tree.root()) / "models";
        std::ofstream(models / "mordant_h.dfm", std::ios::binary) << fixture::writeDfm(human);
        std::ofstream(models / "mordant_d.dfm", std::ios::binary) << fixture::writeDfm(demon);
        return static_cast<int>(human.lods[0].vertices.size()) == points;
    }
};

// Never freed: the companions' list of live heroes is a function's static made after the room, so it
// would be gone before the room's heroes at exit.
SHeroRoom& room() {
    static SHeroRoom* r = new SHeroRoom;
    return *r;
}

void BM_QuillFrameAimingAmongFifty(benchmark::State& state) {
    SHeroRoom& r = room();
    r.quill = placeHero<CQuill>("Quill", CVector(20, 0, 10));
    CQuill& quill = *r.quill;
    r.pistol = createActor("CGun");
    if (!r.pistol) {
        state.SkipWithError("no CGun");
        return;
    }
    std::snprintf(r.pistol->name, sizeof r.pistol->name, "Pistol");
    r.pistol->setup();
    quill.inventories[0].addItem(r.pistol, 0);
    CInventory& inventory = quill.inventories[0];
    inventory.currentWeapon[inventory.owner] = r.pistol;
    quill.weaponDrawn = 1;
    // 20 in front of him within 30 (rows 6 to 15 ahead), 30 behind him.
    for (int i = 0; i < kTargets; ++i) {
        auto target = std::make_unique<CBenchTarget>();
        std::snprintf(target->name, sizeof target->name, "target%d", i);
        if (i < kInWindow)
            target->position = CVector(17.0f + 1.5f * static_cast<float>(i % 5), 0.0f,
                                       16.0f + 3.0f * static_cast<float>(i / 5));
        else
            target->position = CVector(4.0f + 3.0f * static_cast<float>((i - kInWindow) % 10), 0.0f,
                                       2.0f + 2.5f * static_cast<float>((i - kInWindow) / 10));
        target->updateOrientation();
        r.targets.push_back(std::move(target));
    }
    r.enterWith(&quill);
    for (int frame = 0; frame < 40; ++frame) {
        r.hero.pathMap.setGoal(r.hero.position, 0);
        quill.process(kStep);
    }
    for (auto _ : state) {
        quill.controls = SHeroControls{};
        quill.process(kStep);
    }
    state.counters["holdsPistol"] = quill.heldWeapon.get() == r.pistol;
    state.counters["aiming"] = quill.aimTarget.get() != nullptr;
}
BENCHMARK(BM_QuillFrameAimingAmongFifty)->Unit(benchmark::kMicrosecond);

void measureChange(benchmark::State& state, SHeroRoom& r) {
    // The library calls a case more than once: the Mordant of the last call leaves the set's lists first.
    r.leaveAll();
    r.mordant = placeHero<CMordant>("Mordant", CVector(20, 0, 20));
    CMordant& mordant = *r.mordant;
    r.enterWith(&mordant);
    int changes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        r.primeChange();
        const int before = mordant.inHumanForm;
        state.ResumeTiming();
        mordant.process(kStep);
        changes += mordant.inHumanForm != before;
    }
    state.counters["changed"] = benchmark::Counter(changes, benchmark::Counter::kAvgIterations);
    state.counters["points"] = mordant.modelInstance.getModelPtr()->vertexCount[0];
}

void BM_MordantFinishesAChangeBetweenBoxMen(benchmark::State& state) {
    measureChange(state, room());
}
BENCHMARK(BM_MordantFinishesAChangeBetweenBoxMen)->Unit(benchmark::kMillisecond);

// Rewrites Mordant's forms under their names, so it runs after every case that uses the box-man forms.
void BM_MordantFinishesAChangeBetweenTwoThousandPointForms(benchmark::State& state) {
    SHeroRoom& r = room();
    if (!r.denseForms(kMorphPoints)) {
        state.SkipWithError("the dense forms were not written");
        return;
    }
    measureChange(state, r);
}
BENCHMARK(BM_MordantFinishesAChangeBetweenTwoThousandPointForms)->Unit(benchmark::kMillisecond);

} // namespace
