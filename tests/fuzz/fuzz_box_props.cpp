// Fuzzes the box props' property blocks: the first byte picks the class (box actor, light actor, trap,
// simulated box, spirit mine, temple stone, necklace, particle box) and its loaded version; the rest is one
// actor block. A block that reads saves, reads back and saves the same text again; then the actor is set up
// and runs a few frames. Property and fatal errors are outcomes.
#include "core/actor/property_io.h"
#include "core/items/box_actor.h"
#include "core/items/necklace.h"
#include "core/items/particle_box.h"
#include "core/items/sim_box.h"
#include "core/items/spirit_mine.h"
#include "core/items/temple_stone.h"
#include "core/items/trap.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/fixtures/box_props.h"
#include "tests/fuzz/fuzz_actor_blocks.h"
#include "tests/fuzz/fuzz_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kKinds = 8;

CVantorActor* makeActor(int kind) {
    switch (kind) {
    case 0:
        return new CBoxActor;
    case 1:
        return new CLightActor;
    case 2:
        return new CTrap;
    case 3:
        return new CSimBox;
    case 4:
        return new CSpiritMine;
    case 5:
        return new CTempleStone;
    case 6:
        return new CNecklace;
    default:
        return new CParticleBox;
    }
}

// The box actor's own version for every class built on it; the class's own where it has several.
void setVersion(int kind, int pick) {
    if (kind == 0 || kind == 1 || kind >= 4) CBoxActor::loadedVersion = 1 + pick % 16;
    if (kind == 3) CSimBox::loadedVersion = 1 + pick % 3;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] {
        static const CFuzzFolder* tree = new CFuzzFolder();
        fixture::writeBoxPropModels(tree->root());
        fixture::writeLanternFilters(tree->root());
        tree->write("models/null.kfm", fixture::writeKfm(fixture::necklaceKfm())); // the particle box's
        CVantorActor* known = createActor("CBoxActor");
        std::snprintf(known->name, sizeof known->name, "Known");
        gSit.addActor(known);
    });
    if (size < 1) return 0;
    const int kind = data[0] % kKinds;
    setLoadedVersionsToCurrent();
    setVersion(kind, data[0] / kKinds);
    readSaveRunKind(kind, makeActor, data + 1, size - 1, [](CVantorActor* actor) {
        actor->setup();
        for (int frame = 0; frame < 4; ++frame)
            actor->process(1.0f / 30.0f);
    });
    return 0;
}
