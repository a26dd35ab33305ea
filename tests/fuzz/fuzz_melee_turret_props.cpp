// Fuzzes the melee weapons', the holy cross's and the gun turret's property blocks and what follows them:
// the first byte picks the class and its format version, the rest is one block of that class; a block
// that reads is saved, read back (the same text again), set up and runs a few frames; a weapon then fires,
// a cross releases its charge and a turret is aimed by hand. Property and fatal errors are outcomes.
#include "core/actor/weapon.h"
#include "core/game/player_controls.h"
#include "core/items/cross.h"
#include "core/items/turret.h"
#include "core/set/set_lighting.h"
#include "support/stream/stream.h"
#include "tests/fixtures/melee_fixtures.h"
#include "tests/fuzz/fuzz_actor_blocks.h"
#include "tests/fuzz/fuzz_files.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        static const CFuzzFolder tree;
        fixture::writeMeleeModels(tree.root());
        setUpActorBlockFuzzing();
        ready = true;
    }
    if (size < 1) return 0;
    const auto& classes = fixture::meleeItemClasses();
    const auto& picked = classes[data[0] % classes.size()];
    setLoadedVersionsToCurrent();
    CVantorActor* actor = createActor(picked.className);
    const int version = 1 + static_cast<int>((data[0] / classes.size()) % static_cast<size_t>(picked.newest));
    *actor->getActorType()->loadedVersion = version;
    gSetLights.pointCount = gSetLights.viewPointCount = 0;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    readActorBlocks([&] {
        actor->load(&in);
        setLoadedVersionsToCurrent();
        const std::string first = savedBlockText(*actor);
        CVantorActor* again = createActor(picked.className);
        requireSameTextAfterReload(first, *again);
        destroyActor(again);
        actor->setup();
        for (int frame = 0; frame < 3; ++frame)
            actor->process(0.1f);
        actor->renderSecondPass();
        if (auto* cross = static_cast<CCross*>(asActorOfType(actor, CCross::actorType.hash))) {
            cross->releaseBlast();
            cross->process(0.1f);
        }
        if (auto* turret = static_cast<CTurret*>(asActorOfType(actor, CTurret::actorType.hash))) {
            SManualAimInfo info{};
            turret->getManualAimInfo(&info);
            SPlayerControls controls;
            controls.fire = 1;
            if (turret->startManualAim(turret)) turret->updateManualAim(turret->orient, &controls);
            turret->stopManualAim(turret);
            turret->getLocalBox();
        }
        static_cast<CWeapon*>(actor)->fire();
    });
    destroyActor(actor);
    gSetLights.pointCount = gSetLights.viewPointCount = 0;
    flushKeyFramedModels();
    return 0;
}
