// Fuzzes the property blocks of the weapons of fire and light and the light cone, and what follows them:
// the first byte picks the class and its format version, the rest is one block of that class; a block that
// reads is saved, read back, set up and runs a few frames (a weapon also fires and draws its sight, a stick
// of dynamite is lit first, a cone's box is asked). Property and fatal errors are outcomes.
#include "core/actor/weapon.h"
#include "core/items/dynamite.h"
#include "core/items/light_cone.h"
#include "core/set/set_lighting.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fire_weapon_fixtures.h"
#include "tests/fuzz/fuzz_actor_blocks.h"
#include "tests/fuzz/fuzz_files.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        static const CFuzzFolder tree;
        fixture::writeFireWeaponModels(tree.root());
        fixture::writeSparkFilter(tree.root());
        setUpActorBlockFuzzing();
        ready = true;
    }
    if (size < 1) return 0;
    const auto& classes = fixture::fireWeaponClasses();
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
        if (auto* stick = static_cast<CDynamite*>(asActorOfType(actor, CDynamite::actorType.hash)))
            CDynamite::lightFuse(stick);
        for (int frame = 0; frame < 3; ++frame)
            actor->process(0.1f);
        if (auto* weapon = static_cast<CWeapon*>(asActorOfType(actor, CWeapon::actorType.hash))) {
            weapon->weaponState = 2;
            weapon->fire();
            weapon->process(0.1f);
            weapon->drawLaserSight();
            weapon->process(0.1f);
        }
        if (auto* cone = static_cast<CLightCone*>(asActorOfType(actor, CLightCone::actorType.hash)))
            cone->getLocalBox();
    });
    destroyActor(actor);
    gSetLights.pointCount = 0;
    flushKeyFramedModels();
    return 0;
}
