// Fuzzes the guns', ammunition's and small pick-ups' property blocks and what follows them: the first byte
// picks the class and its format version, the rest is one block of that class; a block that reads is
// saved, read back, set up and runs a few frames (a gun also fires, a bag opens and gives its contents).
// Property and fatal errors are outcomes.
#include "core/actor/weapon.h"
#include "core/items/ammo.h"
#include "core/mission/mission.h"
#include "core/set/set_lighting.h"
#include "support/stream/stream.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fuzz/fuzz_actor_blocks.h"
#include "tests/fuzz/fuzz_files.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CStandInHero* hero = nullptr;
    if (!hero) {
        static const CFuzzFolder tree;
        fixture::writeGunModels(tree.root());
        setUpActorBlockFuzzing();
        // The hero that takes bags' contents is not in the mission: no block can name it as an item.
        hero = new CStandInHero;
        heroes[0] = hero;
    }
    if (size < 1) return 0;
    const auto& classes = fixture::gunItemClasses();
    const auto& picked = classes[data[0] % classes.size()];
    setLoadedVersionsToCurrent();
    CVantorActor* actor = createActor(picked.className);
    *actor->getActorType()->loadedVersion = 1 + (data[0] / classes.size()) % picked.newest;
    gSetLights.pointCount = 0;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    readActorBlocks([&] {
        actor->load(&in);
        setLoadedVersionsToCurrent();
        COutStreamMemory out;
        actor->save(&out);
        CVantorActor* again = createActor(picked.className);
        CInStreamMemory back(out.bytes(), static_cast<int>(out.written()));
        again->load(&back);
        destroyActor(again);
        actor->setup();
        for (int frame = 0; frame < 3; ++frame)
            actor->process(0.1f);
        if (auto* weapon = static_cast<CWeapon*>(asActorOfType(actor, CWeapon::actorType.hash))) {
            weapon->fire();
            weapon->ejectShell();
            weapon->process(0.1f);
        }
        if (auto* bag = static_cast<CAmmoBox*>(asActorOfType(actor, CAmmoBox::actorType.hash))) {
            bag->setOpenPct(0.5f);
            bag->giveContents(&hero->inventories[0]);
            hero->inventories[0].clear();
        }
    });
    destroyActor(actor);
    gSetLights.pointCount = 0;
    flushKeyFramedModels();
    return 0;
}
