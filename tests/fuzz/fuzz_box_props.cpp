// Fuzzes the box props' property blocks: the first byte picks the class (box actor, light actor, trap,
// simulated box, spirit mine, temple stone, necklace) and its loaded version; the rest is one actor
// block. A block that reads saves, reads back and saves the same text again; then the actor is set up and
// runs a few frames. Property and fatal errors are outcomes.
#include "core/actor/property_io.h"
#include "core/items/box_actor.h"
#include "core/items/necklace.h"
#include "core/items/sim_box.h"
#include "core/items/spirit_mine.h"
#include "core/items/temple_stone.h"
#include "core/items/trap.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/fixtures/box_props.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kKinds = 7;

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
    default:
        return new CNecklace;
    }
}

// The box actor's own version for every class built on it; the class's own where it has several.
void setVersion(int kind, int pick) {
    if (kind == 0 || kind == 1 || kind >= 4) CBoxActor::loadedVersion = 1 + pick % 16;
    if (kind == 3) CSimBox::loadedVersion = 1 + pick % 3;
}

std::string saveText(CVantorActor* actor) {
    COutStreamMemory out;
    actor->save(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        setUpActorBlockFuzzing();
        static CTempTree* tree = new CTempTree();
        fixture::writeBoxPropModels(tree->root());
        fixture::writeLanternFilters(tree->root());
        CVantorActor* known = createActor("CBoxActor");
        std::snprintf(known->name, sizeof known->name, "Known");
        gSit.addActor(known);
        ready = true;
    }
    if (size < 1) return 0;
    const int kind = data[0] % kKinds;
    setLoadedVersionsToCurrent();
    setVersion(kind, data[0] / kKinds);
    CVantorActor* actor = makeActor(kind);
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    readActorBlocks([&] {
        actor->load(&in);
        setLoadedVersionsToCurrent();
        if (!actor->name[0]) return;
        const std::string first = saveText(actor);
        std::unique_ptr<CVantorActor, void (*)(CVantorActor*)> again(makeActor(kind), destroyActor);
        CInStreamMemory back(first.data(), static_cast<int>(first.size()));
        again->load(&back);
        if (saveText(again.get()) != first) std::abort();
        actor->setup();
        for (int frame = 0; frame < 4; ++frame)
            actor->process(1.0f / 30.0f);
    });
    setLoadedVersionsToCurrent();
    destroyActor(actor);
    return 0;
}
