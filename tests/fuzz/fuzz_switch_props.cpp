// Fuzzes the switch props' property blocks: the first byte picks the class (trigger, door, lever, grave,
// way point) and its loaded version; the rest is one actor block. A block that reads saves, reads back
// and saves the same text again; then the actor is set up and runs a few frames. Property and fatal
// errors are outcomes.
#include "core/actor/property_io.h"
#include "core/character/trigger.h"
#include "core/character/waypoint.h"
#include "core/event/event_list.h"
#include "core/items/door.h"
#include "core/items/grave.h"
#include "core/items/lever.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/fixtures/switch_models.h"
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
        return new CTrigger;
    case 1:
        return new CDoor;
    case 2:
        return new CLever;
    case 3:
        return new CGrave;
    default:
        return new CWayPoint;
    }
}

void setVersion(int kind, int pick) {
    switch (kind) {
    case 0:
        CTrigger::loadedVersion = 1 + pick % 12;
        break;
    case 1:
        CDoor::loadedVersion = 1 + pick % 13;
        break;
    case 2:
        CLever::loadedVersion = 1 + pick % 8;
        break;
    case 3:
        CGrave::loadedVersion = 1 + pick % 4;
        break;
    default:
        CTrigger::loadedVersion = 1 + pick % 12;
        CWayPoint::loadedVersion = 2;
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] {
        static const CFuzzFolder* tree = new CFuzzFolder();
        fixture::writeSwitchModels(tree->root());
        CVantorActor* known = createActor("CLever");
        std::snprintf(known->name, sizeof known->name, "Known");
        gSit.addActor(known);
    });
    if (size < 1) return 0;
    const int kind = data[0] % 5;
    setLoadedVersionsToCurrent();
    setVersion(kind, data[0] / 5);
    readSaveRunKind(kind, makeActor, data + 1, size - 1, [](CVantorActor* actor) {
        actor->setup();
        for (int frame = 0; frame < 4; ++frame) {
            gEventList.process();
            actor->process(1.0f / 30.0f);
        }
    });
    return 0;
}
