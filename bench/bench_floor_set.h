// The set the frame benchmarks measure: a floor of 8 x 1 x 8 cubes at height 1 and one enabled camera,
// "bench", looking down +z from (32, 8, -16); and an actor that draws nothing of its own, so only the
// frame's passes around it count.
#pragma once

#include "core/actor/actor.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "engine/2d/palette.h"
#include "engine/fixed/fixed_view.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <cstdio>

class CBenchActor : public CVantorActor {
  public:
    SActorType* getActorType() const override { return &CVantorActor::actorType; }
    int render() override { return 1; }
};

// Makes `set` the current set over the floor and returns its camera.
inline C3DSCamera& makeBenchFloorSet(CTempTree& tree, CVantorSet* set) {
    installFileHooks();
    initSinCosTables();
    setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
    tree.write("backdrop/.keep", "");
    CGeometrySoup soup;
    soup.addFloor({0, 1, 0}, {64, 1, 0}, {64, 1, 64});
    soup.addFloor({0, 1, 0}, {64, 1, 64}, {0, 1, 64});
    SGeometryGrid g;
    g.count[0] = 8, g.count[1] = 1, g.count[2] = 8;
    loadGridBytes(gWorldGrid, geometryBytes(soup.triangles, g));
    gSet = set;
    C3DSCamera& camera = set->cameras[set->cameraCount++];
    std::snprintf(camera.name, sizeof camera.name, "bench");
    camera.position = CVector(32, 8, -16);
    camera.viewMatrix[0] = camera.viewMatrix[4] = camera.viewMatrix[8] = 1.0f;
    camera.enabled = 1;
    camera.useSetEnvironment = 1;
    return camera;
}
