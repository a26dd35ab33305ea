// Fuzzes the way-point property reader: the first byte picks the class (way point or patrol point), the
// trigger's loaded version (1..12) and the way point's (1..2); the rest is one actor block. A block that
// reads must keep at most 60 neighbours, set up (or end in a fatal error) and save again.
#include "core/actor/property_io.h"
#include "core/mission/mission.h"
#include "core/set/waypoint.h"
#include "shape/toolkit_frame.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/toolkit_screen.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

struct PropertyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void throwPropertyError(const char* message) {
    throw PropertyError(message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        setPropertyErrorHook(throwPropertyError);
        for (const char* name : {"Known", "guard1"}) {
            CVantorActor* known = createActor("CPatrolPoint");
            std::snprintf(known->name, sizeof known->name, "%s", name);
            gSit.addActor(known);
        }
        // A reference to an unknown actor opens the toolkit's error box: a screen to draw it on, and
        // Enter typed at its first frame.
        static CToolkitScreen* screen = new CToolkitScreen();
        (void)screen;
        setToolkitPresentHook([](int) { CToolkitScreen::typeChar('\r'); });
        ready = true;
    }
    if (size < 1) return 0;
    setLoadedVersionsToCurrent();
    CTrigger::loadedVersion = 1 + data[0] % 12;
    CWayPoint::loadedVersion = 1 + (data[0] >> 4) % 2;
    CWayPoint* actor = (data[0] & 0x80) ? new CPatrolPoint : new CWayPoint;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    ScopedFatalThrow fatal;
    try {
        actor->load(&in);
        if (actor->adjCount < 0 || actor->adjCount > kMaxWayPointNeighbours) std::abort();
        actor->setup();
        COutStreamMemory out;
        if (actor->name[0]) actor->save(&out);
    } catch (const PropertyError&) {
        resetPropertyIo();
    } catch (const FatalErrorException&) {
        resetPropertyIo();
    }
    destroyActor(actor);
    return 0;
}
