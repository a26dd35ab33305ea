// Plays the main hero from a fuzzed start: the first byte picks his format version (1..11), the next two
// the length of one CRook block (its pending codes, references and layer state as they read), then three
// bytes override the pending action, the layer action and its time, and every 6 bytes after that are one
// frame of controls (buttons, strafe, turn, pitch, a weapon choice and the frame's length) run on a floor
// with a wall, a ladder, an armed trigger and a revolver with bullets in his inventory. Property and fatal
// errors are outcomes; anything else that stops the run is a finding.
#include "core/actor/inventory.h"
#include "core/game/game.h"
#include "core/heroes/rook.h"
#include "core/items/ammo.h"
#include "core/items/gun.h"
#include "core/items/ladder.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "support/stream/stream.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/rook_boxman.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kMaxFrames = 64;

void loadWorld() {
    CGeometrySoup s;
    s.addFloor({-20, 0, -20}, {20, 0, -20}, {20, 0, 40});
    s.addFloor({-20, 0, -20}, {20, 0, 40}, {-20, 0, 40});
    s.addQuadFacing({-20, 0, 30}, {20, 0, 30}, {20, 20, 30}, {-20, 20, 30}, {0, 5, 0});
    const SGeometryGrid grid{{-24, -16, -24}, {8, 8, 8}, {7, 6, 9}, {}};
    if (!loadGridBytes(gWorldGrid, geometryBytes(s.triangles, grid)).empty()) std::abort();
    resetAllPathMaps();
}

// A shot target with one point 1.5 above its origin.
class CFuzzTarget : public CVantorActor {
  public:
    SActorType* getActorType() const override { return &CVantorActor::actorType; }
    int getTargetPoints(CVector* points) override {
        points[0] = CVector(0, 1.5f, 0);
        return 1;
    }
};

float signedUnit(uint8_t b) {
    return (static_cast<float>(b) - 128.0f) / 128.0f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] {
        const std::string here = std::filesystem::current_path().string();
        fixture::writeItemModels(here);
        writeRookFiles(here);
        loadWorld();
    });
    if (size < 3) return 0;
    setLoadedVersionsToCurrent();
    const int version = 1 + data[0] % kRookVersion;
    const size_t blockSize = std::min(size - 3, static_cast<size_t>(data[1] | data[2] << 8));
    const uint8_t* rest = data + 3 + blockSize;
    size_t restSize = size - 3 - blockSize;

    CRook rook;
    CLadder ladder;
    CFuzzTarget target;
    CGun revolver;
    CAmmo bullets;
    std::strcpy(ladder.name, "FuzzLadder");
    ladder.position = CVector(4, 0, 6);
    ladder.orient = CVector(0, 3.14159f, 0);
    ladder.updateOrientation();
    target.position = CVector(-3, 0, 12);
    gSet->setActors.count = gSet->characters.count = gSet->targets.count = 0;
    gSet->setActors.actors[gSet->setActors.count++] = &rook;
    gSet->setActors.actors[gSet->setActors.count++] = &ladder;
    gSet->characters.actors[gSet->characters.count++] = &rook;
    gSet->targets.actors[gSet->targets.count++] = &target;
    gSet->buildCollisionActorList();
    heroes[localHeroIndex] = &rook;

    readActorBlocks([&] {
        {
            CRook::loadedVersion = version;
            SKnownActor known(&rook);
            CInStreamMemory in(data + 3, static_cast<int>(blockSize));
            if (blockSize > 0) rook.load(&in);
        }
        setLoadedVersionsToCurrent();
        rook.setup();
        revolver.setup();
        bullets.setup();
        CInventory& inventory = rook.inventories[0];
        inventory.addItem(&revolver, 0);
        inventory.addItem(&bullets, 0);
        if (restSize >= 3) {
            rook.actionPending = rest[0] % 9;
            rook.layerActionIndex = rest[1] % kRookLayerActions;
            rook.layerBlend = rest[2] / 255.0f;
            rest += 3;
            restSize -= 3;
        }
        SKnownActor known(&rook);
        for (int frame = 0; frame < kMaxFrames && restSize >= 6; ++frame, rest += 6, restSize -= 6) {
            SPlayerControls& c = rook.controls;
            const uint8_t b = rest[0];
            c.forward = b & 1, c.back = b >> 1 & 1, c.run = b >> 2 & 1, c.fire = b >> 3 & 1;
            c.useItem = b >> 4 & 1, c.light = b >> 5 & 1, c.draw = b >> 6 & 1, c.drop = b >> 7 & 1;
            c.strafe = signedUnit(rest[1]);
            c.turn = signedUnit(rest[2]) * 0.25f;
            c.pitch = signedUnit(rest[3]) * 0.25f;
            inventory.currentWeapon[inventory.owner] = rest[4] & 1 ? &revolver : nullptr;
            const float dt = 0.005f + rest[5] / 255.0f * 0.1f;
            gGame.frameTime = dt;
            rook.process(dt);
        }
    });
    CInventory& inventory = rook.inventories[0];
    while (inventory.count > 0)
        inventory.removeItem(inventory.items[0], 0);
    for (int hand = 0; hand < kCharacterHands; ++hand)
        rook.hands[hand].actor = nullptr;
    rook.weapon = nullptr;
    heroes[localHeroIndex] = nullptr;
    gSet->setActors.count = gSet->characters.count = gSet->targets.count = 0;
    gSet->collisionActors.count = 0;
    gSet->resetRaytraceState();
    setLoadedVersionsToCurrent();
    return 0;
}
