// Hits on skinned models: exact segment fractions and gModelRayHit, detached parts, the bone nearest a
// point, dismembering into a body-part actor, shattering into shards, the memory report, the world's
// model collision table, and aiming a subtree.
#include "core/fire/fire.h"
#include "core/fire/fire_kinds.h"
#include "core/items/body_part.h"
#include "core/mission/mission.h"
#include "core/model/model_collision.h"
#include "tests/core/model/strip_model.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/temp_tree.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Shard {
    CVector corners[3];
    int32_t u[3], v[3];
    std::string texture;
    int value;
};
std::vector<Shard> gShards;

// The shards the last shattering started in the effect pools' glass pool, in order, with their world
// corners; the pool is emptied for the next.
void takeShards() {
    gShards.clear();
    for (int i = 0; i < gGlassPool.next; ++i) {
        const CGlassParticle& p = gGlassPool.records[i];
        Shard shard{{p.position + p.corners[0], p.position + p.corners[1], p.position + p.corners[2]},
                    {p.u[0], p.u[1], p.u[2]},
                    {p.v[0], p.v[1], p.v[2]},
                    p.texture.name,
                    p.opacity};
        gShards.push_back(shard);
    }
    gFire.reset();
}

void expectNear(const CVector& a, const CVector& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5);
    EXPECT_NEAR(a.y, b.y, 1e-5);
    EXPECT_NEAR(a.z, b.z, 1e-5);
}

class SkinnedHits : public strip::StripTest {
  protected:
    void SetUp() override {
        strip::StripTest::SetUp();
        gFire.reset();
        gShards.clear();
    }
    void TearDown() override { gFire.reset(); }
    // The three corners (vertex, u, v) of a face record.
    static std::array<int32_t, 9> corners(const CBodyPart& part, int triangle) {
        std::array<int32_t, 9> out{};
        for (int c = 0; c < 3; ++c) {
            const SFaceVertex& e = part.triList[triangle].entries[c];
            out[static_cast<size_t>(c * 3)] = e.index;
            out[static_cast<size_t>(c * 3 + 1)] = e.u;
            out[static_cast<size_t>(c * 3 + 2)] = e.v;
        }
        return out;
    }
};

TEST_F(SkinnedHits, SegmentFractionsAndTheRecordedHit) {
    // From z = 5 straight down: the arm's triangle at z = 1 (fraction 0.4) before the body's at z = 0.
    const CVector start(0.2f, 0.2f, 5.0f), down(0, 0, -10);
    gModelRayHit = {-7, {0, 0, 0}, -7, -7};
    EXPECT_FLOAT_EQ(instance->exactRayTrace({5, 5, 5}, down), 1.01f); // misses all
    EXPECT_EQ(gModelRayHit.part, -7);
    EXPECT_EQ(gModelRayHit.triangle, -7);

    const struct {
        int armStatus;
        CVector start, delta;
        float fraction;
        int part, triangle;
    } cases[] = {
        {1, start, down, 0.4f, 1, 3},
        {0, start, down, 0.5f, 0, 0},           // the detached arm is not hit
        {1, {0.8f, 0.8f, 5}, down, 0.5f, 0, 1}, // beside the arm: the body's second triangle
        {1, {1.2f, 0.1f, 5}, down, 0.5f, 0, 2},
        {1, {0.2f, 0.2f, 5}, {0, 0, -3.5f}, 1.01f, -1, -1}, // ends before the arm
        {1, {0.2f, 0.2f, -5}, {0, 0, 10}, 1.01f, -1, -1},   // from behind: one-sided triangles
    };
    for (const auto& c : cases) {
        instance->partStatus[1] = c.armStatus;
        gModelRayHit = {-1, {0, 0, 0}, -1, -1};
        EXPECT_NEAR(instance->exactRayTrace(c.start, c.delta), c.fraction, 1e-6);
        EXPECT_EQ(gModelRayHit.part, c.part);
        EXPECT_EQ(gModelRayHit.triangle, c.triangle);
        if (c.part >= 0) {
            EXPECT_EQ(gModelRayHit.lod, 1); // the LOD before the last
            EXPECT_NEAR(gModelRayHit.normal.z, 1.0f, 1e-6);
        }
    }
    // The body's cap lies on its first triangle, reversed; caps are never tested, even uncovered.
    instance->partStatus[1] = 0;
    EXPECT_NEAR(instance->exactRayTrace({0.2f, 0.2f, -5}, {0, 0, 10}), 1.01f, 1e-6);

    // Through the world's collision table: the part as the triangle code, the triangle and its dominant bone.
    instance->partStatus[1] = 1;
    SExactMeshHit hit{};
    EXPECT_NEAR(gModelCollision.deformableExactRayTrace(instance.get(), start, down, &hit), 0.4f, 1e-6);
    EXPECT_EQ(hit.triangle, 3);
    EXPECT_EQ(hit.triangleCode, 1);
    EXPECT_EQ(hit.lod, 1);
    EXPECT_EQ(gModelCollision.deformableTriangleDominantBone(instance.get(), hit.lod, hit.triangle), 1);
}

TEST_F(SkinnedHits, ClosestBoneAndSegmentDistance) {
    const struct {
        CVector a, b, point;
        float distance;
    } segments[] = {
        {{0, 0, 0}, {2, 0, 0}, {1, 3, 0}, 3.0f},  // over the middle
        {{0, 0, 0}, {2, 0, 0}, {-3, 4, 0}, 5.0f}, // before a
        {{0, 0, 0}, {2, 0, 0}, {5, 0, 4}, 5.0f},  // beyond b
        {{1, 1, 1}, {1, 1, 1}, {1, 4, 5}, 5.0f},  // no length
    };
    for (const auto& s : segments)
        EXPECT_FLOAT_EQ(distanceToSegment(s.a, s.b, s.point), s.distance);

    // Root at the origin, Arm at (2,0,0), Hand at (2,2,0): the answer is the parent end of the nearest
    // bone-to-parent segment.
    const CVector at[3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
    for (int b = 0; b < 3; ++b) {
        instance->boneMatrices[b].t(0) = at[b].x;
        instance->boneMatrices[b].t(1) = at[b].y;
        instance->boneMatrices[b].t(2) = at[b].z;
    }
    EXPECT_EQ(instance->findClosestBone({1, 0.3f, 0}), 0);
    EXPECT_EQ(instance->findClosestBone({2.2f, 1.5f, 0}), 1);
    EXPECT_EQ(instance->findClosestBone({2, 0, 0}), 0); // on both: the first wins
}

TEST_F(SkinnedHits, DismemberingMovesThePartIntoTheActor) {
    // The actor already holds two vertices and one triangle; the arm's triangle (7,5,6) and cap (2,5,7)
    // use vertices 2, 5, 6 and 7, which become 2, 3, 4 and 5 in that order.
    CBodyPart part;
    part.setCounts(2, 1);
    part.vertexList[0][0] = 1;
    part.vertexList[1][0] = 4;
    part.triTextureList[0] = part.findOrAddTexture("other");
    instance->partTexture[1] = 1;
    instance->dismember(&part, 1);
    EXPECT_EQ(instance->partStatus[1], 0);
    EXPECT_EQ(instance->pointsLOD, 1);
    ASSERT_EQ(part.vertexCount, 6);
    EXPECT_EQ(part.vertexList[0][0], 1);
    EXPECT_EQ(part.vertexList[1][0], 4);
    const std::array<int32_t, 3> expected[4] = {{0, 256, 0}, {0, 0, 256}, {256, 0, 256}, {0, 256, 256}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((std::array<int32_t, 3>{part.vertexList[2 + i][0], part.vertexList[2 + i][1],
                                          part.vertexList[2 + i][2]}),
                  expected[i])
            << i;
    ASSERT_EQ(part.triCount, 3);
    EXPECT_EQ(part.triTextureList[0], 0);
    EXPECT_EQ(part.triList[1].count, 3);
    // u and v in 16.16: the file's 65536 is stored as 256 in 8.8 and comes back as 65536.
    EXPECT_EQ(corners(part, 1), (std::array<int32_t, 9>{5, 0, 0, 3, 65536, 0, 4, 0, 65536}));
    EXPECT_EQ(corners(part, 2), (std::array<int32_t, 9>{2, 256, 0, 3, 512, 0, 5, 768, 0}));
    ASSERT_EQ(part.textureCount, 2);
    EXPECT_STREQ(part.textureList[1].name, "s1_b");
    EXPECT_EQ(part.triTextureList[1], 1);
    EXPECT_EQ(part.triTextureList[2], 1);

    // Without an actor only the status changes.
    instance->resetPartStatus();
    instance->dismember(nullptr, 0);
    EXPECT_EQ(instance->partStatus[0], 0);

    // Made as an actor of the mission: the body's triangles and cap use vertices 0..4; the mesh is set up.
    instance->resetPartStatus();
    CBodyPart* made = instance->createBodyPartFromModel(0, {1, 2, 3}, {0, 0, 0}, {0, 5, 0}, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->vertexCount, 5);
    EXPECT_EQ(made->triCount, 4);
    EXPECT_EQ(made->throwVelocity, CVector(0, 5, 0));
    EXPECT_EQ(instance->partStatus[0], 0);
    gSit.deleteActor(made, 1);

    // LOD 1 for shadows only: the cut comes from LOD 0; a shadow LOD cannot be cut.
    mesh.lodTable[1].shadowOnly = 1;
    instance->dismember(nullptr, 1);
    EXPECT_EQ(instance->pointsLOD, 0);
    ScopedFatalThrow fatal;
    EXPECT_THROW(
        try { mesh.dismember(1, &part, 0, instance->points, 0); } catch (const FatalErrorException& e) {
            EXPECT_STREQ(e.what(), "CDeformableModel::dismember - can't dismember shadow LOD.");
            throw;
        },
        FatalErrorException);
}

TEST_F(SkinnedHits, ShardsPerTriangleAndUncoveredCap) {
    instance->partTexture[0] = 1;
    instance->shatter({10, 0, 0}, {0, 0, 0}, 0);
    takeShards();
    ASSERT_EQ(gShards.size(), 4u); // the four ordinary triangles, no cap
    // The arm's triangle (7,5,6) moved by (10,0,0).
    const Shard& arm = gShards[3];
    expectNear(arm.corners[0], CVector(10, 1, 1));
    expectNear(arm.corners[1], CVector(10, 0, 1));
    expectNear(arm.corners[2], CVector(11, 0, 1));
    EXPECT_EQ(arm.u[1], 65536);
    EXPECT_EQ(arm.texture, "s0_b");
    EXPECT_EQ(arm.value, 0xFFFF);
    EXPECT_EQ(gShards[2].texture, "s1_b"); // the body's third triangle in the body's set

    // The arm detached: the body's three triangles and its cap towards the arm.
    instance->partStatus[1] = 0;
    instance->shatter({0, 0, 0}, {0, 0, 0}, 0);
    takeShards();
    ASSERT_EQ(gShards.size(), 4u);
    expectNear(gShards[3].corners[1], CVector(0, 1, 0)); // cap (0,2,1)
    EXPECT_EQ(gShards[3].texture, "s1_a");

    // Turned half a turn about y: x and z change sign.
    instance->shatter({0, 0, 0}, {0, 3.14159265f, 0}, 0);
    takeShards();
    EXPECT_NEAR(gShards[0].corners[1].x, -1.0f, 1e-5); // vertex 1 at (1,0,0)
}

TEST(SkinnedMemory, ReportCountsBothManagers) {
    CTempTree tree;
    tree.write("data/strip.skl", fixture::writeSkeleton(strip::skeleton()));
    tree.write("models/strip.dfm", fixture::writeDfm(strip::model()));
    flushSkeletons();
    char text[100];
    reportSkeletonMemory(text, sizeof text);
    EXPECT_STREQ(text, "0 skeletons, 0 bytes, 0 models, 0 bytes");
    ASSERT_NE(loadDeformableModel("strip.dfm"), nullptr);
    reportSkeletonMemory(text, sizeof text);
    // (3 bones x 16 + 24) x 1 frame; per LOD 4 triangles x 22 + 2 caps x 26 + 8 vertices x 52, three LODs.
    EXPECT_STREQ(text, "1 skeletons, 72 bytes, 1 models, 1668 bytes");
    flushSkeletons();
}

TEST_F(SkinnedHits, AimingTurnsForwardOntoTheTarget) {
    const CVector targets[] = {{0, 0, 5}, {5, 0, 0}, {0, 3, 3}, {-2, -1, -4}};
    for (const CVector& target : targets) {
        instance->resetPose();
        instance->aimBones(target, 1.0f, 0, {1, 0, 0, 0}, constantBoneWeight);
        instance->buildBoneMatrices();
        const CVector forward = xformRotate(instance->boneMatrices[0], {0, 0, 1});
        const float length = std::sqrt(target.x * target.x + target.y * target.y + target.z * target.z);
        EXPECT_NEAR(forward.x, target.x / length, 1e-5);
        EXPECT_NEAR(forward.y, target.y / length, 1e-5);
        EXPECT_NEAR(forward.z, target.z / length, 1e-5);
    }
    // Below the threshold nothing turns.
    instance->resetPose();
    instance->aimBones({5, 0, 0}, 0.0005f, 0, {1, 0, 0, 0}, constantBoneWeight);
    EXPECT_FLOAT_EQ(instance->boneRotations[0].w, 1.0f);
}

} // namespace

namespace {

TEST_F(SkinnedHits, ScratchTablesLimitTheLod) {
    ScopedFatalThrow fatal;
    const struct {
        int vertices;
        void (*call)(CDeformableModel*, CDeformableModelInstance*);
        const char* text;
    } cases[] = {
        {5001,
         [](CDeformableModel* m, CDeformableModelInstance* i) {
             m->exactRayTrace(0, {}, {}, i->points, i->partStatus);
         },
         "CDeformableModel::exactRayTrace - too many vertices!"},
        {4001,
         [](CDeformableModel* m, CDeformableModelInstance* i) {
             CBodyPart part;
             m->dismember(0, &part, 0, i->points, 0);
         },
         "CDeformableModel::dismember - too many vertices!"},
        {3001,
         [](CDeformableModel* m, CDeformableModelInstance* i) {
             m->shatter({}, {}, 0, i->points, i->partStatus, i->partTexture);
         },
         "CDeformableModel::shatter - too many vertices!"},
    };
    // One vertex past each table: refused before any point is read.
    const int real = mesh.vertexCount[0];
    for (const auto& c : cases) {
        mesh.vertexCount[0] = c.vertices;
        try {
            c.call(&mesh, instance.get());
            ADD_FAILURE() << c.text;
        } catch (const FatalErrorException& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    mesh.vertexCount[0] = real;
}

} // namespace
