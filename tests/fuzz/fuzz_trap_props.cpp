// Fuzzes the traps' and emitters' property blocks: the first byte picks the class (effect emitter, pendulum
// blade, spike trap, fly swarm) and its loaded version; the rest is one actor block (the emitter's laser rows
// ride on its type). A block that reads saves, reads back and saves the same text again; then the actor is
// set up and runs frames of several lengths (none, long, negative). Property and fatal errors are outcomes.
#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/items/emitter.h"
#include "core/items/flies.h"
#include "core/items/pendulum.h"
#include "core/items/spike.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/fixtures/trap_models.h"
#include "tests/fuzz/fuzz_actor_blocks.h"
#include "tests/fuzz/fuzz_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

CVantorActor* makeActor(int kind) {
    switch (kind) {
    case 0:
        return new CEmitter;
    case 1:
        return new CPendulum;
    case 2:
        return new CSpike;
    default:
        return new CFlies;
    }
}

void setVersion(int kind, int pick) {
    switch (kind) {
    case 0:
        CEmitter::loadedVersion = 1 + pick % 14;
        break;
    case 1:
        CPendulum::loadedVersion = 1 + pick % 8;
        break;
    case 2:
        CSpike::loadedVersion = 1;
        break;
    default:
        CFlies::loadedVersion = 1 + pick % 3;
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] {
        static const CFuzzFolder* tree = new CFuzzFolder();
        fixture::writeTrapModels(tree->root());
    });
    if (size < 1) return 0;
    const int kind = data[0] % 4;
    setLoadedVersionsToCurrent();
    setVersion(kind, data[0] / 4);
    readSaveRunKind(kind, makeActor, data + 1, size - 1, [&](CVantorActor* actor) {
        actor->setup();
        if (CEmitter* e = kind == 0 ? static_cast<CEmitter*>(actor) : nullptr) e->inView = 1;
        for (float dt : {1.0f / 30.0f, 0.0f, 5.0f, -1.0f, 1.0f / 30.0f}) {
            gEventList.process();
            actor->process(dt);
        }
    });
    return 0;
}
