// A world for the box props: the items world with the box props' models (and the lantern filters) in a
// scratch tree, and a flat floor at y = 0 for rigid boxes, all put back when the test ends.
#pragma once

#include "core/actor/actor_type.h"
#include "core/items/box_actor.h"
#include "core/path/world_grid.h"
#include "support/stream/stream.h"
#include "tests/core/items/items_world.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/box_props.h"
#include "tests/fixtures/geometry_writer.h"

#include <string>

// The actor's block as saved now.
inline std::string savedBlock(CVantorActor& actor) {
    COutStreamMemory out;
    actor.save(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

// Loads the block into the actor as a file of that class version (the current one when 0).
template <typename T> void loadBlock(T& actor, const std::string& block, int version = 0) {
    setLoadedVersionsToCurrent();
    if (version) T::loadedVersion = version;
    CInStreamMemory in(block.data(), static_cast<int>(block.size()));
    actor.load(&in);
    setLoadedVersionsToCurrent();
}

class BoxWorld : public ItemsWorld {
  protected:
    CTempTree tree;
    void SetUp() override {
        ItemsWorld::SetUp();
        ASSERT_TRUE(fixture::writeBoxPropModels(tree.root()));
        ASSERT_TRUE(fixture::writeLanternFilters(tree.root()));
    }
    void TearDown() override {
        ItemsWorld::TearDown();
        gWorldGrid.clear();
        freeLanternFilters();
        flushKeyFramedModels();
    }
    // A floor at y = 0 over x, z in -30..30.
    static void flatFloor() {
        CGeometrySoup floor;
        floor.addFloor({-30, 0, -30}, {30, 0, -30}, {30, 0, 30});
        floor.addFloor({-30, 0, -30}, {30, 0, 30}, {-30, 0, 30});
        ASSERT_EQ(
            loadGridBytes(gWorldGrid, geometryBytes(floor.triangles,
                                                    SGeometryGrid{{-32, -8, -32}, {8, 8, 8}, {8, 3, 8}, {}})),
            "");
    }
    // The flat floor with a step 1 high over x 0..30: the room with a step.
    static void steppedFloor() {
        CGeometrySoup room;
        room.addFloor({-30, 0, -30}, {30, 0, -30}, {30, 0, 30});
        room.addFloor({-30, 0, -30}, {30, 0, 30}, {-30, 0, 30});
        room.addBoxOutside({0, 0, -30}, {30, 1, 30});
        ASSERT_EQ(
            loadGridBytes(gWorldGrid, geometryBytes(room.triangles,
                                                    SGeometryGrid{{-32, -8, -32}, {8, 8, 8}, {8, 3, 8}, {}})),
            "");
    }
    // A box prop of the model, placed, set up.
    template <typename T = CBoxActor>
    T* prop(const char* name, const char* model, const CVector& at, float weight = 0.0f) {
        T* b = add<T>(name, at);
        b->model.setModelName(model);
        b->weightInPounds = weight;
        b->setup();
        return b;
    }
};
