// Fuzzes the scenery props' property blocks: the first byte picks the class (destination, projector, film
// reel, bat, marquee, drip, anvil, litter, barrier, background prop) and its loaded version; the rest is one
// actor block. A block that reads saves, reads back and saves the same text again; then the actor is set up
// and runs a few frames. Property and fatal errors are outcomes.
#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/items/bat.h"
#include "core/items/filmreel.h"
#include "support/stream/stream.h"
#include "tests/fixtures/scenery_blocks.h"
#include "tests/fixtures/scenery_models.h"
#include "tests/fuzz/fuzz_actor_blocks.h"
#include "tests/fuzz/fuzz_files.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        setUpActorBlockFuzzing();
        static const CFuzzFolder* tree = new CFuzzFolder();
        fixture::writeSceneryData(tree->root());
        // No movie files and no sound: the projector's and bat's outside calls do nothing.
        gProjectorHooks = {[](SfxHandle) { return 0; }, [](SfxHandle) {}, [](const char*) {}};
        gBatSoundPlaying = [](SfxHandle) { return 0; };
        ready = true;
    }
    if (size < 1) return 0;
    const auto& classes = fixture::sceneryClasses();
    const fixture::SSceneryClass& cls = classes[data[0] % classes.size()];
    SActorType* type = findActorType(cls.name);
    if (!type) return 0;
    setLoadedVersionsToCurrent();
    *type->loadedVersion = 1 + (data[0] / classes.size()) % cls.version;
    CVantorActor* actor = createActor(cls.name);
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    readActorBlocks([&] {
        actor->load(&in);
        setLoadedVersionsToCurrent();
        if (!actor->name[0]) return;
        std::unique_ptr<CVantorActor, void (*)(CVantorActor*)> again(createActor(cls.name), destroyActor);
        requireSameTextAfterReload(savedBlockText(*actor), *again);
        actor->setup();
        for (int frame = 0; frame < 4; ++frame) {
            gEventList.process();
            actor->process(1.0f / 30.0f);
        }
    });
    setLoadedVersionsToCurrent();
    destroyActor(actor);
    return 0;
}
