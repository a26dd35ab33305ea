// Cloth: the .cth versions and refusals, the links of a small grid, one step worked by hand, the link
// and bone corrections, wind, the calm wearer, drawing by opacity, grabbing, the list, and the cape on
// the box-man (fitted again on another body, and a reloaded list starting afresh).
#include "core/model/cloth.h"

#include "core/model/deformable_instance.h"
#include "core/model/deformable_model.h"
#include "core/model/keyframed_manager.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"
#include "support/stream/stream.h"
#include "tests/core/model/model_recorder.h"
#include "tests/fixtures/cth_writer.h"
#include "tests/fixtures/demo_props.h"
#include "tests/fixtures/dfm_writer.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/skeleton_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace fixture;

namespace {

// Each test gets its own temporary tree and recorder, but gSet and the loaded skeletons are global
// and outlive it. TearDown therefore puts the wind back to zero and drops the skeletons, so a test
// that sets wind or writes another boxman.skl cannot change the next one.
class Cloths : public ::testing::Test {
  protected:
    CTempTree tree;
    CModelRecorder recorder;
    void TearDown() override {
        gSet->wind = CVector(0, 0, 0);
        flushSkeletons();
    }
    // Writes the mesh and the cloth file and loads it; the fatal text or "".
    std::string load(CCloth& cloth, const KfmFile& mesh, CthFile file) {
        // The mesh name in the caller's CthFile is ignored: the given mesh is written as mesh.kfm
        // and the by-value copy of the file is pointed at it. A test that needs another mesh name,
        // such as a missing one, has to write its files itself.
        tree.write("models/mesh.kfm", writeKfm(mesh));
        file.mesh = "mesh.kfm";
        tree.write("models/c.cth", writeCth(file));
        return fatalTextOf([&] { cloth.load("c.cth"); });
    }
};

// Vertex 0 fixed at the origin, vertex 1 fixed lower and away, vertex 2 free one unit below vertex 0: it
// hangs from vertex 0 alone.
KfmFile pendulum() {
    // Mesh coordinates are in 1/256 of a unit, so y = -256 is one unit down. Vertex 1 shares the
    // only triangle with vertex 2 but lies at y = -5, below it, and a particle takes links only
    // from neighbours at its height or above. That leaves vertex 2 a single link, which keeps the
    // sums below short.
    KfmFile f;
    f.vertices = {{0, 0, 0}, {0, -5 * 256, 5 * 256}, {0, -256, 0}};
    f.vertexCount = 3;
    f.faces = {{0, 0, {}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}};
    f.materials = {"p.raw"};
    f.parts = {{0, 1}};
    return f;
}

// The eight constants are read from version 3 on: the first lands in weight and the eighth in
// turnFactor. Versions 1 and 2 must keep the defaults 0.125 and 0.15 even though the description
// holds other values. Back faces are on from version 2.
TEST_F(Cloths, VersionsAndRefusals) {
    for (int version : {1, 2, 3}) {
        CCloth cloth;
        CthFile file = capeCth();
        file.version = version;
        file.constants = {1, 2, 3, 4, 5, 6, 7, 8};
        file.bones.clear();
        ASSERT_EQ(load(cloth, capeKfm(), file), "") << version;
        EXPECT_FLOAT_EQ(cloth.weight, version == 3 ? 1 : 0.125f);
        EXPECT_FLOAT_EQ(cloth.turnFactor, version == 3 ? 8 : 0.15f);
        EXPECT_EQ(cloth.generateBackFaces, version >= 2 ? 1 : 0);
        EXPECT_EQ(cloth.fixedCount, 6);
        EXPECT_EQ(cloth.vertexCount, 48);
        EXPECT_EQ(CModelRecorder::calls().back().what, "texture cape.raw");
    }
    CCloth cloth;
    CthFile file = capeCth();
    ASSERT_EQ(load(cloth, capeKfm(), file), "");
    EXPECT_STREQ(cloth.clothBones[1].name, "Bip01 L Thigh");
    EXPECT_FLOAT_EQ(cloth.clothBones[0].radiusX, 0.14f);

    // Each case spoils one thing in an otherwise good cape, so the fatal text can only come from
    // that check. The numbers sit at the edges where the shape allows it: 9 x 89 is 801 vertices,
    // one over the limit, and fixed index 48 is the first one outside a mesh of 48 vertices.
    const struct {
        const char* what;
        void (*spoil)(CthFile&, KfmFile&);
        const char* text;
    } cases[] = {
        {"version 4", [](CthFile& f, KfmFile&) { f.version = 4; },
         "c.cth is version 4, this .EXE is old and can only handle up to version 3"},
        {"missing mesh", [](CthFile& f, KfmFile&) { f.mesh = "none.kfm"; },
         "Can't open keyframed model none.kfm"},
        {"801 vertices", [](CthFile&, KfmFile& m) { m = clothGridKfm(9, 89, 0.1, 0, 0, "x.raw"); },
         "CCloth::load - more than 800 vertices in c.cth"},
        {"101 fixed", [](CthFile& f, KfmFile&) { f.fixed.assign(101, 0); },
         "CCloth::load - bad fixed vertex count in c.cth"},
        {"fixed outside", [](CthFile& f, KfmFile&) { f.fixed = {48}; },
         "CCloth::load - bad fixed vertex in c.cth"},
        {"51 bones", [](CthFile& f, KfmFile&) { f.bones.assign(51, f.bones[0]); },
         "CCloth::load - bad bone count in c.cth"},
        {"zero radius", [](CthFile& f, KfmFile&) { f.bones[1].radiusY = 0; },
         "CCloth::load - collision bone radius not above 0 in c.cth"},
        {"long bone name", [](CthFile& f, KfmFile&) { f.bones[0].name = std::string(20, 'b'); },
         "CCloth::load - bad collision bone in c.cth"},
    };
    for (const auto& c : cases) {
        CthFile bad = capeCth();
        KfmFile mesh = capeKfm();
        c.spoil(bad, mesh);
        tree.write("models/mesh.kfm", writeKfm(mesh));
        // Only the default name is redirected to the mesh just written. The missing-mesh case has
        // put none.kfm here, and replacing that as load() does would make its file open without an
        // error.
        if (bad.mesh == "cape.kfm") bad.mesh = "mesh.kfm";
        tree.write("models/c.cth", writeCth(bad));
        CCloth fresh;
        EXPECT_EQ(fatalTextOf([&] { fresh.load("c.cth"); }), c.text) << c.what;
    }
    CCloth missing;
    EXPECT_EQ(fatalTextOf([&] { missing.load("gone.cth"); }), "CCloth::load - Unable to open file gone.cth");
}

// A link is stored on the particle that hangs, not on the one it hangs from: 4 lists 1 above it,
// while 1 does not list 4. Neighbours at equal height list each other, as 0 and 1 do. Diagonals of
// a square are not linked, so every rest length is the grid spacing of 1. The order within a list
// is checked too.
TEST_F(Cloths, LinksHangFromNeighboursAtTheSameHeightOrAbove) {
    CCloth cloth;
    CthFile file;
    ASSERT_EQ(load(cloth, clothGridKfm(3, 2, 1.0, 0, 0, "g.raw"), file), "");
    // 0 1 2 on top, 3 4 5 one unit below.
    const std::vector<std::vector<int>> links = {{1}, {0, 2}, {1}, {0, 4}, {3, 1, 5}, {4, 2}};
    for (int v = 0; v < 6; ++v) {
        const SClothVertex& p = cloth.clothVertices[v];
        ASSERT_EQ(p.linkCount, static_cast<int>(links[static_cast<size_t>(v)].size())) << v;
        for (int k = 0; k < p.linkCount; ++k) {
            EXPECT_EQ(p.links[k], links[static_cast<size_t>(v)][static_cast<size_t>(k)]) << v;
            EXPECT_FLOAT_EQ(p.restLength[k], 1.0f);
        }
    }
}

TEST_F(Cloths, OneStepWorkedByHand) {
    CCloth cloth;
    CthFile file;
    file.fixed = {0, 1};
    ASSERT_EQ(load(cloth, pendulum(), file), "");
    cloth.attach(CVector(0, 0, 0), CVector(0, 0, 0), nullptr);
    ASSERT_EQ(cloth.clothVertices[2].linkCount, 1);
    // dt^2 = 1/32: the particle falls 32 dt^2 = 1 to y = -2 with speed 32 dt; the link (rest 1, length
    // fastSqrt(4) = 2 exactly) pulls it back to -1 and takes the speed away.
    const float dt = 0.17677669f;
    // The 9999 comes back as a floor at -9999, far below, so no floor contact enters the sum. The
    // fall gives a speed of -32 x 0.17678 = -5.657, and the link's correction of 1 unit divided by
    // dt adds 5.657, which is why the speed ends at zero.
    cloth.update(CVector(0, 0, 0), CVector(0, 0, 0), dt, 9999, nullptr);
    EXPECT_NEAR(cloth.clothVertices[2].position.y, -1.0f, 1e-5f);
    EXPECT_NEAR(cloth.clothVertices[2].velocity.y, 0.0f, 1e-4f);
    // The step also writes the result back to the mesh in its own 1/256 units: -1 x 256 = -256.
    EXPECT_EQ(cloth.vertexList[2][1], -256);
    EXPECT_EQ(cloth.floorHeight, -9999.0f);
    // A step shorter than 0.01 counts as 0.01.
    cloth.update(CVector(0, 0, 0), CVector(0, 0, 0), 0.001f, 9999, nullptr);
    // Without the lower bound a step of 0.001 would give 1000 here, and corrections turned into
    // speed would be ten times as strong.
    EXPECT_FLOAT_EQ(cloth.invTimeStep, 100.0f);
}

TEST_F(Cloths, StretchIsTakenBackWholeCompressionByHalfAPercent) {
    CCloth cloth;
    CthFile file;
    file.fixed = {0, 1};
    ASSERT_EQ(load(cloth, pendulum(), file), "");
    cloth.attach(CVector(0, 0, 0), CVector(0, 0, 0), nullptr);
    // satisfyConstraints is called directly here, so the two values that update() normally sets
    // for a step have to be filled in by hand. With 10 as the inverse step, a correction of 1 unit
    // adds a speed of 10.
    cloth.invTimeStep = 10;
    cloth.floorHeight = -9999;
    SClothVertex& p = cloth.clothVertices[2];
    p.position = CVector(0, -2, 0);
    p.velocity = CVector(0, 0, 0);
    cloth.satisfyConstraints(2);
    EXPECT_NEAR(p.position.y, -1.0f, 1e-6f);
    EXPECT_NEAR(p.velocity.y, 10.0f, 1e-5f);
    p.position = CVector(0, -0.5f, 0);
    p.velocity = CVector(0, 0, 0);
    cloth.satisfyConstraints(2);
    // The link resists the two directions very unequally. From y = -2 the full excess of 1 is
    // removed, while from y = -0.5 only 0.005 x 0.5 = 0.0025 is given back, so cloth can fold but
    // hardly stretch.
    EXPECT_NEAR(p.position.y, -0.5025f, 1e-6f); // 0.5 short: pushed out 0.5% of it
    // A particle on top of its neighbour has no direction and stays.
    p.position = CVector(0, 0, 0);
    // Here the distance is zero, and dividing by it to get a direction would spread NaN through
    // the particle's position.
    cloth.satisfyConstraints(2);
    EXPECT_EQ(p.position, CVector(0, 0, 0));
    // Below the floor: put on it with no vertical speed before any link is corrected.
    cloth.floorHeight = -0.75f;
    p.position = CVector(0, -1, 0);
    p.velocity = CVector(0, -3, 0);
    cloth.satisfyConstraints(2);
    EXPECT_EQ(p.onFloor, 1);
    // On the floor the link is 0.75 long, 0.25 short of its rest length, so it pushes down by
    // 0.005 x 0.25 = 0.00125, inside the tolerance. The speed bound shows that the -3 it arrived
    // with is gone.
    EXPECT_NEAR(p.position.y, -0.75f, 0.002f); // then the link's small push
    EXPECT_GT(p.velocity.y, -0.5f);
}

TEST_F(Cloths, BonesPushParticlesFivePercentOutside) {
    CCloth cloth;
    CthFile file;
    file.fixed = {0, 1};
    ASSERT_EQ(load(cloth, pendulum(), file), "");
    cloth.attach(CVector(0, 0, 0), CVector(0, 0, 0), nullptr);
    cloth.floorHeight = -9999;
    cloth.invTimeStep = 1;
    // With no links left, any movement comes from the bone alone.
    cloth.clothVertices[2].linkCount = 0;
    cloth.boneCount = 1;
    SClothBone& bone = cloth.clothBones[0];
    // The radii and their inverses are separate fields, and nothing recomputes the inverses after
    // a change by hand, so all four are set together. The cases show the bone's axis running along
    // z from 0 to its length of 2.
    bone.radiusX = bone.radiusY = bone.invRadiusX = bone.invRadiusY = 1;
    bone.length = 2;
    const struct {
        CVector at, want;
    } cases[] = {
        {{0.5f, 0, 1}, {1.05f, 0, 1}}, // inside: out along the line from the axis
        {{0, -0.25f, 0.5f}, {0, -1.05f, 0.5f}}, {{0.5f, 0, 2.5f}, {0.5f, 0, 2.5f}}, // beyond the far cap
        {{0.5f, 0, -0.1f}, {0.5f, 0, -0.1f}},   {{1.5f, 0, 1}, {1.5f, 0, 1}},       // outside
    };
    for (const auto& c : cases) {
        SClothVertex& p = cloth.clothVertices[2];
        p.position = c.at;
        // Cleared for each case, because the same particle is used again and a mark left by an
        // earlier push would hide a missing or wrong one.
        p.touchedBone = 0;
        cloth.satisfyConstraints(2);
        EXPECT_NEAR((p.position - c.want).length(), 0, 1e-5f) << c.at.x << "," << c.at.y << "," << c.at.z;
        EXPECT_EQ(p.touchedBone, c.at == c.want ? 0 : 1);
    }
}

// The wearer's angles are zero in every case, so only the sign of the wind's z differs. Wind of +3
// must leave z at exactly 0, the same as no wind at all, while -3 has to move the particle visibly
// within one step of 0.05.
TEST_F(Cloths, WindPushesOnlyAgainstTheWearersFacing) {
    const struct {
        CVector wind;
        int sign; // of the free particle's z move
    } cases[] = {{{0, 0, 0}, 0}, {{0, 0, 3}, 0}, {{0, 0, -3}, -1}};
    for (const auto& c : cases) {
        CCloth cloth;
        CthFile file;
        file.fixed = {0, 1};
        ASSERT_EQ(load(cloth, pendulum(), file), "");
        cloth.attach(CVector(0, 0, 0), CVector(0, 0, 0), nullptr);
        gSet->wind = c.wind;
        cloth.update(CVector(0, 0, 0), CVector(0, 0, 0), 0.05f, 9999, nullptr);
        const float z = cloth.clothVertices[2].position.z;
        if (c.sign == 0)
            EXPECT_EQ(z, 0.0f) << c.wind.z;
        else
            EXPECT_LT(z, -1e-4f) << c.wind.z;
    }
}

// Below an opacity of 1000/65535, about 0.0153, nothing is drawn, not even the texture is set; the
// first case lies just under that. In the middle range the faces go out with mode 615, and near 1
// they go out without a mode.
TEST_F(Cloths, OpacityChoosesHowItIsDrawn) {
    const struct {
        float opacity;
        const char* calls;
    } cases[] = {
        {1000.0f / 65535 - 1e-6f, ""},
        {0.5f, "texture cape.raw; faces 17 mode 615; faces 17 mode 615"},
        {0.99f, "texture cape.raw; faces 17; faces 17"},
    };
    for (const auto& c : cases) {
        CCloth cloth;
        CthFile file = capeCth();
        file.generateBackFaces = 0;
        file.opacity = c.opacity;
        ASSERT_EQ(load(cloth, capeKfm(6, 8), file), "");
        // Loading already records a texture call, which would otherwise appear in the text of the
        // drawing calls, above all in the case that expects none.
        CModelRecorder::calls().clear();
        cloth.render(nullptr);
        EXPECT_EQ(CModelRecorder::drawText(), c.calls) << c.opacity;
        // Clipping has to be on after render whichever way it went, including when it drew
        // nothing, since the renderer is shared.
        EXPECT_EQ(gRenderer->clipping, 1);
    }
    // Back faces: all faces, then reversed copies.
    CCloth cloth;
    ASSERT_EQ(load(cloth, capeKfm(6, 8), capeCth()), "");
    CModelRecorder::calls().clear();
    cloth.render(nullptr);
    EXPECT_EQ(CModelRecorder::drawText(), "texture cape.raw; faces 35; faces 35");
    // The last recorded call holds the reversed copies. Their corners run backwards, so corner 0
    // is the original's corner 3 and the other way round, which turns the face to the other side.
    const auto* reversed = static_cast<const SModelFace*>(CModelRecorder::calls().back().faces);
    EXPECT_EQ(reversed[0].entries[0].index, cloth.faceList[0].entries[3].index);
    EXPECT_EQ(reversed[0].entries[3].index, cloth.faceList[0].entries[0].index);
}

TEST_F(Cloths, GrabAndRelease) {
    CCloth cloth;
    ASSERT_EQ(load(cloth, capeKfm(), capeCth()), "");
    cloth.attach(CVector(0, 0, 0), CVector(0, 0, 0), nullptr);
    // A name that matches none of the cloth's collision bones is fatal rather than ignored.
    EXPECT_EQ(fatalTextOf([&] { cloth.grabCloth("bip01 spine1", 10); }),
              "CCloth::grabCloth - Can't find bone bip01 spine1");
    cloth.grabCloth("Bip01 L Thigh", 10);
    EXPECT_EQ(cloth.clothVertices[10].isFixed, 1);
    // grabBone is an index into the cloth's own collision bones, where Bip01 L Thigh is number 1,
    // and not a skeleton bone number.
    EXPECT_EQ(cloth.clothVertices[10].grabBone, 1);
    cloth.releaseCloth(10);
    // Release does not remember why a particle was fixed: it frees one pinned by the file just as
    // it frees a grabbed one.
    cloth.releaseCloth(2); // fixed by the file: free now
    EXPECT_EQ(cloth.clothVertices[10].grabBone, -1);
    EXPECT_EQ(cloth.clothVertices[2].isFixed, 0);
}

// Adding only stores a name. other.cth is never written to the tree, so the test would fail if
// add() opened the file; load() is what reads it, and by then just cape.cth is left.
TEST_F(Cloths, TheListHoldsTenNames) {
    tree.write("models/cape.kfm", writeKfm(capeKfm()));
    tree.write("models/cape.cth", writeCth(capeCth()));
    CClothList list;
    for (int i = 0; i < 10; ++i)
        list.add(i == 3 ? "cape.cth" : "other.cth");
    EXPECT_EQ(fatalTextOf([&] { list.add("x.cth"); }), "CClothList::add - list is full");
    EXPECT_EQ(fatalTextOf([&] { list.remove(10); }), "CClothList::remove - invalid index");
    // Removing moves later entries down. Three removals at 0 bring cape.cth from index 3 to 0 with
    // seven names left, and six removals at 1 then take away everything behind it.
    for (int i = 0; i < 3; ++i)
        list.remove(0);
    list.remove(1);
    list.remove(1);
    list.remove(1);
    list.remove(1);
    list.remove(1);
    list.remove(1);
    ASSERT_EQ(list.count, 1);
    EXPECT_STREQ(list.names[0], "cape.cth");
    list.load();
    ASSERT_NE(list.cloths[0], nullptr);
    EXPECT_EQ(list.cloths[0]->vertexCount, 48);
    list.setImpulse(CVector(1, 2, 3));
    EXPECT_EQ(list.cloths[0]->impulse, CVector(1, 2, 3));
    EXPECT_EQ(fatalTextOf([&] { list.cloths[0]->saveJoinedLight(nullptr); }),
              "CCloth::saveJoinedLight - Can't save light with no model!");
}

// The box-man wearing the cape, walking or standing.
class CapeOnBoxMan : public Cloths {
  protected:
    CDeformableModelInstance wearer;
    CCloth cape;
    // The files must exist before anything is loaded, and the wearer is precached before attach,
    // which ties the cape's fixed particles to vertices of the wearer's mesh.
    void SetUp() override {
        tree.write("data/boxman.skl", writeSkeleton(boxManSkeleton()));
        tree.write("models/boxman.dfm", writeDfm(boxManModel()));
        tree.write("models/cape.kfm", writeKfm(capeKfm()));
        tree.write("models/cape.cth", writeCth(capeCth()));
        wearer.setModelName("boxman.dfm");
        wearer.preCache();
        cape.load("cape.cth");
        cape.attach(CVector(0, 0, 0), CVector(0, 0, 0), &wearer);
    }
};

TEST_F(CapeOnBoxMan, AttachesToTheBodyAndFollowsIt) {
    // Attaching looks up the cape's bone names in the wearer's skeleton and takes their lengths
    // from it. It also gives each fixed particle at least one skin bone, without which the top row
    // could not follow the body.
    EXPECT_EQ(cape.clothBones[0].skeletonBone, 3);
    EXPECT_GT(cape.clothBones[0].length, 0.1f);
    for (int i = 0; i < cape.fixedCount; ++i)
        EXPECT_GT(cape.clothVertices[cape.fixedList[i]].skinCount, 0);
    wearer.setDesiredState(1, 1); // walk
    float t = 0;
    for (int step = 0; step < 30; ++step) {
        // Set anew on every pass because advance() takes it by pointer and may change it. The pose
        // and then the bone matrices are brought up to date before the cape is stepped, since the
        // cape follows those matrices.
        float dt = 1.0f / 30;
        wearer.advance(&dt);
        wearer.updatePose();
        wearer.buildBoneMatrices();
        cape.update(CVector(0, 0, t), CVector(0, 0, 0), 1.0f / 30, 0, &wearer);
        t += 0.05f;
    }
    // The fixed top row rides on the body (skinned to the shoulders); the free rows hang below it, behind
    // the back, above the floor.
    const float top = cape.clothVertices[0].position.y;
    EXPECT_GT(top, 1.0f);
    // The first six particles are the fixed row, so the hanging checks begin at index 6. The
    // wearer has been moved to z = 1.45 by the last step, yet the limit on z is 0.05: particle
    // positions are relative to the wearer, not to the world.
    for (int i = 0; i < cape.vertexCount; ++i) {
        const SClothVertex& v = cape.clothVertices[i];
        EXPECT_TRUE(std::isfinite(v.position.length())) << i;
        EXPECT_GE(v.position.y, -1e-4f) << i;
        if (i >= 6) {
            EXPECT_LT(v.position.y, top) << i;
            EXPECT_LT(v.position.z, 0.05f) << i;
        }
    }
}

TEST_F(CapeOnBoxMan, ACalmWearerLeavesSlowParticlesWhereTheyAre) {
    // The wearer was never told to walk, so its motion state is still 0. The 60 steps that follow
    // give the cape two seconds to settle before one particle is disturbed.
    ASSERT_EQ(wearer.getCurrentMotion()->state, 0);
    wearer.updatePose();
    wearer.buildBoneMatrices();
    for (int i = 0; i < 60; ++i)
        cape.update(CVector(0, 0, 0), CVector(0, 0, 0), 1.0f / 30, 0, &wearer);
    // A slow free particle is not integrated (its speed carries it nowhere); a fast one is.
    for (float speed : {0.05f, 3.0f}) {
        SClothVertex& p = cape.clothVertices[40];
        const CVector held = p.position;
        // At 0.05 a particle would travel 0.05 / 30 = 0.0017 in the step, well over the tolerance
        // of 1e-4, so the slow case fails if it is integrated. At 3 it would travel 0.1; the test
        // asks for just 0.003 because the links may take much of that back.
        p.velocity = CVector(speed, 0, 0);
        cape.update(CVector(0, 0, 0), CVector(0, 0, 0), 1.0f / 30, 0, &wearer);
        if (speed < 0.1f)
            EXPECT_NEAR(p.position.x, held.x, 1e-4f);
        else
            EXPECT_GT(p.position.x - held.x, 0.003f);
    }
}

// The skinned position of a vertex of the wearer's model under its bone matrices.
CVector skinnedAt(const SVert& v, const CXForm* matrices) {
    // Each influence has its own offset, given in the space of its bone. The offsets are carried
    // through their bones' matrices and summed by weight.
    CVector sum(0, 0, 0);
    for (int k = 0; k < v.boneCount && k < kMaxVertexInfluences; ++k)
        sum += transformPoint(v.offsets[k], matrices[v.bones[k]]) * v.weights[k];
    return sum;
}

// Squares order distances the same way as the lengths do, so no root is needed.
float squaredDistance(const CVector& a, const CVector& b) {
    const CVector d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Fits are kept and reused while the mesh, wearer and pose stay the same: fitting the cape on two box-men
// whose coats sit at different offsets, back and forth, each fixed particle must still get the vertex
// nearest to it on the body it is on (the earliest of equals), and the step order must still follow the
// mesh it is given.
TEST_F(CapeOnBoxMan, AFitFollowsTheWearerAndTheMeshItIsGiven) {
    // The second body differs in its coat offset alone, so a kept fit that is wrongly reused for
    // it gives vertices that belong to the first body.
    DfmFile shifted = boxManModel();
    shifted.clothOffset = {0.4, -0.3, 0.1};
    tree.write("models/boxman2.dfm", writeDfm(shifted));
    CDeformableModelInstance other;
    other.setModelName("boxman2.dfm");
    other.preCache();
    std::vector<int32_t> firstFit[2];
    for (int round = 0; round < 4; ++round) {
        CDeformableModelInstance& body = round % 2 ? other : wearer;
        CCloth coat;
        coat.load("cape.cth");
        coat.attach(CVector(0, 0, 0), CVector(0, 0, 0), &body);
        // The distances below are measured with the body in its reset pose, so its matrices are
        // rebuilt from that pose before they are used to place the skin vertices.
        body.resetPose();
        body.buildBoneMatrices();
        const CDeformableModel* model = body.getModelPtr();
        std::vector<int32_t> fit;
        for (int i = 0; i < coat.fixedCount; ++i) {
            const CVector p = coat.clothVertices[coat.fixedList[i]].position;
            const int chosen = coat.nearestSkinVertex[0][i];
            fit.push_back(chosen);
            // best goes through the same functions as each d in the loop, so equal distances
            // compare equal exactly. That allows the tie rule to be tested: a vertex as near as
            // the chosen one must not come before it.
            const float best = squaredDistance(skinnedAt(model->vertexList[0][chosen], body.boneMatrices), p);
            for (int v = 0; v < model->vertexCount[0]; ++v) {
                const float d = squaredDistance(skinnedAt(model->vertexList[0][v], body.boneMatrices), p);
                EXPECT_TRUE(d > best || (d == best && v >= chosen)) << "round " << round << " particle " << i;
            }
            const SVert& s = model->vertexList[0][chosen];
            // A fixed particle keeps at most three influences, even when the skin vertex has more.
            ASSERT_EQ(coat.clothVertices[coat.fixedList[i]].skinCount, std::min<int>(s.boneCount, 3));
            EXPECT_EQ(coat.clothVertices[coat.fixedList[i]].skinBone[0], s.bones[0]);
        }
        if (round < 2)
            firstFit[round] = fit;
        else
            EXPECT_EQ(fit, firstFit[round % 2]) << round;
    }
    // If both bodies gave the same fit, the repeated rounds would pass even with a fit carried
    // over from the wrong body.
    EXPECT_NE(firstFit[0], firstFit[1]) << "the two coats should sit on different vertices";

    // Upside down, the step order runs the other way: higher y first, then the smaller |x|.
    for (int flip = 0; flip < 2; ++flip) {
        CCloth coat;
        coat.load("cape.cth");
        // The mesh is turned over after loading and before attach, so an order kept from the
        // unflipped mesh would fail the check below.
        if (flip)
            for (int i = 0; i < coat.vertexCount; ++i)
                coat.vertexList[i][1] = -coat.vertexList[i][1];
        coat.attach(CVector(0, 0, 0), CVector(0, 0, 0), nullptr);
        std::vector<bool> seen(static_cast<size_t>(coat.vertexCount));
        for (int n = 0; n < coat.vertexCount; ++n) {
            // As many entries as there are vertices, and none twice: every particle is stepped
            // exactly once.
            ASSERT_FALSE(seen[static_cast<size_t>(coat.orderList[n])]);
            seen[static_cast<size_t>(coat.orderList[n])] = true;
            if (n == 0) continue;
            const int32_t* a = coat.vertexList[coat.orderList[n - 1]];
            const int32_t* b = coat.vertexList[coat.orderList[n]];
            // Higher particles come first, so the ones a particle hangs from above have already
            // been stepped. At equal height the one nearer the middle goes first: x = 10 comes
            // before x = -20.
            EXPECT_TRUE(a[1] > b[1] || (a[1] == b[1] && std::abs(a[0]) <= std::abs(b[0]))) << flip << " " << n;
        }
    }
}

// A list loaded again hands out cloths in the state a new one has, whatever the cloths before them were
// left in (fitted, grabbed, pushed, stepped).
TEST_F(CapeOnBoxMan, AReloadedListStartsItsClothsAfresh) {
    CClothList used;
    used.add("cape.cth");
    used.add("cape.cth");
    used.load();
    used.attachAll(CVector(1, 0, 2), CVector(0, 0.5f, 0), &wearer);
    // The second cloth is grabbed because remove(0) below moves it to index 0, where it is
    // compared after the reload.
    used.cloths[1]->grabCloth(used.cloths[1]->clothBones[0].name, 7);
    used.setImpulse(CVector(3, 0, 0));
    used.updateAll(CVector(1, 0, 2.5f), CVector(0, 0.7f, 0), 1.0f / 30, 0, &wearer);
    used.remove(0);
    used.load();
    CClothList fresh;
    fresh.add("cape.cth");
    fresh.load();
    ASSERT_EQ(used.count, 1);
    const CCloth& a = *used.cloths[0];
    const CCloth& b = *fresh.cloths[0];
    // The bytes are compared over the whole arrays, including slots past the counts in use, so
    // leftovers of an earlier cloth show up even where no loop would read them.
    EXPECT_EQ(std::memcmp(a.clothVertices, b.clothVertices, sizeof a.clothVertices), 0);
    EXPECT_EQ(std::memcmp(a.clothBones, b.clothBones, sizeof a.clothBones), 0);
    EXPECT_EQ(std::memcmp(a.nearestSkinVertex, b.nearestSkinVertex, sizeof a.nearestSkinVertex), 0);
    EXPECT_EQ(std::memcmp(a.seamLight, b.seamLight, sizeof a.seamLight), 0);
    EXPECT_EQ(std::memcmp(a.orderList, b.orderList, sizeof(int32_t) * static_cast<size_t>(a.vertexCount)), 0);
    EXPECT_EQ(a.impulse, b.impulse);
    EXPECT_EQ(a.lastPosition, b.lastPosition);
    EXPECT_EQ(a.lastAngles, b.lastAngles);
    // Stepping writes moved positions into this list, so the reload has to bring back the
    // coordinates of the file. Like orderList it is compared by vertex count, with three integers
    // to a vertex.
    EXPECT_EQ(std::memcmp(a.vertexList, b.vertexList, sizeof(int32_t) * 3 * static_cast<size_t>(a.vertexCount)), 0);
}

} // namespace

namespace {

// This test has no fixture, so it holds its own tree and recorder and drops the loaded models and
// skeletons at the end; otherwise later tests could be handed data from a tree that is gone. The
// box-man is written separately because the cape needs a body to attach to.
TEST(DemoProps, EveryPropOfTheDemoTreeLoads) {
    CTempTree tree;
    ASSERT_TRUE(writeDemoProps(tree.root()));
    tree.write("data/boxman.skl", writeSkeleton(boxManSkeleton()));
    tree.write("models/boxman.dfm", writeDfm(boxManModel()));
    CModelRecorder recorder;
    for (const char* name : {"crate.kfm", "lantern.kfm", "stake_b.kfm"})
        EXPECT_GT(loadKeyFramedModel(name)->polyCount, 0) << name;
    EXPECT_NE(loadKeyFramedModel("crate.kfm")->collisionTriList, nullptr);
    EXPECT_EQ(loadKeyFramedModel("lantern.kfm")->twoSided, 1);
    CDeformableModelInstance wearer;
    wearer.setModelName("boxman.dfm");
    wearer.preCache();
    CClothList list;
    list.add("cape.cth");
    list.load();
    list.attachAll(CVector(0, 0, 0), CVector(0, 0, 0), &wearer);
    EXPECT_EQ(list.cloths[0]->boneCount, 3);
    flushKeyFramedModels();
    flushSkeletons();
}

} // namespace
