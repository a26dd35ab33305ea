// Fuzzes the movers' property blocks: the first byte picks the class (platform, conveyor, mine car,
// teleport, teleport marker, stairs, ladder, car) and its format version, the rest is one block of that
// class. A block that reads is saved, read back and saved again (the two texts must agree), then set up
// and run a few frames. Property and fatal errors are outcomes.
#include "core/items/conveyor.h"
#include "core/items/ladder.h"
#include "core/items/mine_car.h"
#include "core/items/platform.h"
#include "core/items/stairs.h"
#include "core/items/teleport.h"
#include "core/items/vehicle.h"
#include "support/stream/stream.h"
#include "tests/fixtures/course_writer.h"
#include "tests/fixtures/demo_blocks.h"
#include "tests/fixtures/mover_models.h"
#include "tests/fuzz/fuzz_actor_blocks.h"
#include "tests/fuzz/fuzz_files.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

template <class T> void readAndRun(const uint8_t* data, size_t size) {
    T actor;
    CInStreamMemory in(data, static_cast<int>(size));
    readActorBlocks([&] {
        actor.load(&in);
        setLoadedVersionsToCurrent();
        if (!actor.name[0]) return;
        const std::string first = savedBlockText(actor);
        T again;
        CInStreamMemory back(first.data(), static_cast<int>(first.size()));
        again.load(&back);
        if (savedBlockText(again) != first) std::abort(); // what was saved must read back to the same text
        actor.setup();
        for (int frame = 0; frame < 3; ++frame)
            actor.process(0.05f);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        static const CFuzzFolder tree;
        fixture::writeMoverModels(tree.root());
        // The course a car's block names unless it names another.
        writeTreeFile(std::filesystem::path(tree.root()) / "data" / "chicpath.pth",
                      writeCourseFile(fixture::lapCourseKeys(), 1));
        setUpActorBlockFuzzing();
        ready = true;
    }
    if (size < 1) return 0;
    setLoadedVersionsToCurrent();
    const int pick = data[0] >> 4;
    const int version = 1 + (data[0] & 15);
    switch (pick % 8) {
    case 0:
        CPlatform::loadedVersion = 1 + (version - 1) % 11;
        readAndRun<CPlatform>(data + 1, size - 1);
        break;
    case 1:
        CConveyor::loadedVersion = 1 + (version - 1) % 2;
        CPlatform::loadedVersion = 1 + (version - 1) % 11;
        readAndRun<CConveyor>(data + 1, size - 1);
        break;
    case 2:
        CPlatform::loadedVersion = 1 + (version - 1) % 11;
        readAndRun<CMineCar>(data + 1, size - 1);
        break;
    case 3:
        readAndRun<CTeleport>(data + 1, size - 1);
        break;
    case 4:
        readAndRun<CTeleportDest>(data + 1, size - 1);
        break;
    case 5:
        CStairs::loadedVersion = 1 + (version - 1) % 2;
        readAndRun<CStairs>(data + 1, size - 1);
        break;
    case 6:
        CLadder::loadedVersion = 1 + (version - 1) % 2;
        readAndRun<CLadder>(data + 1, size - 1);
        break;
    default:
        CVehicle::loadedVersion = 1 + (version - 1) % 3;
        readAndRun<CVehicle>(data + 1, size - 1);
        break;
    }
    return 0;
}
