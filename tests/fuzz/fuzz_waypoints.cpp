// Fuzzes the way-point property reader: the first byte picks the class (way point or patrol point), the
// trigger's loaded version (1..12) and the way point's (1..2); the rest is one actor block. A block that
// reads must keep at most 60 neighbours, set up (or end in a fatal error) and save again.
#include "core/actor/property_io.h"
#include "core/character/waypoint.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        setUpActorBlockFuzzing();
        for (const char* name : {"Known", "guard1"}) {
            CVantorActor* known = createActor("CPatrolPoint");
            std::snprintf(known->name, sizeof known->name, "%s", name);
            gSit.addActor(known);
        }
        ready = true;
    }
    if (size < 1) return 0;
    setLoadedVersionsToCurrent();
    CTrigger::loadedVersion = 1 + data[0] % 12;
    CWayPoint::loadedVersion = 1 + (data[0] >> 4) % 2;
    CWayPoint* actor = (data[0] & 0x80) ? new CPatrolPoint : new CWayPoint;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    readActorBlocks([&] {
        actor->load(&in);
        if (actor->adjCount < 0 || actor->adjCount > kMaxWayPointNeighbours) std::abort();
        actor->setup();
        COutStreamMemory out;
        if (actor->name[0]) actor->save(&out);
    });
    destroyActor(actor);
    return 0;
}
