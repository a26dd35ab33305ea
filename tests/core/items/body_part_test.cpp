// Body parts: degenerate meshes, the best of the 144 orientations, centring, charring and flames, the
// damage threshold, carrying and the background states, and the property text at versions 5 and 1.
#include "core/items/body_part.h"

#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/character/character.h"
#include "core/event/event_list.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "support/stream/stream.h"
#include "tests/core/model/model_recorder.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/property_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A character of the set that keeps the segments and damage records its hit test is asked about.
class CStruckCharacter : public CCharacter {
  public:
    // Copies of what the hit test was given, since the damage record belongs to the caller. The
    // attacker is kept as a bare pointer, so compare it only while the part that struck is still
    // alive.
    struct SStrike {
        CVector from, to;
        float amount;
        CVantorActor* attacker;
    };
    std::vector<SStrike> strikes;
    int hitTestSegment(const CVector& a, const CVector& b, SDamageInfo* damage, CVector*) override {
        strikes.push_back({a, b, damage->amount, damage->attacker.get()});
        return 0;
    }
};

class BodyParts : public ::testing::Test {
  protected:
    CModelRecorder recorder;
    // Game flags and loaded versions are global. One test sets a flag and another ends with the
    // body part version at 1, so both are put back here for the tests that follow.
    void TearDown() override {
        gEventList.resetGameFlags();
        setLoadedVersionsToCurrent();
    }
};

// A box of the half sizes (1/256 units) as 8 vertices and 12 triangles, shifted by the offset.
void boxMesh(CBodyPart& part, int32_t hx, int32_t hy, int32_t hz, int32_t ox = 0) {
    part.setCounts(8, 12);
    for (int i = 0; i < 8; ++i) {
        // The bits of the vertex number choose the sides: bit 0 is x, bit 1 is y, bit 2 is z.
        // Vertex 5 is therefore (+hx, -hy, +hz) and vertex 7 the corner positive on all three
        // axes.
        part.vertexList[i][0] = (i & 1 ? hx : -hx) + ox;
        part.vertexList[i][1] = i & 2 ? hy : -hy;
        part.vertexList[i][2] = i & 4 ? hz : -hz;
    }
    // The sides in the order -x, +x, -y, +y, -z, +z. Each lists its corners so that the right-hand
    // cross product points out of the box; keep that winding when changing a row.
    static const int kQuads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (int q = 0; q < 6; ++q)
        for (int h = 0; h < 2; ++h) {
            // Each side is split along the diagonal from its first corner, and both halves keep
            // the winding: {0, 4, 6, 2} gives 0, 4, 6 and 0, 6, 2.
            STriFace& t = part.triList[q * 2 + h];
            t.entries[0].index = kQuads[q][0];
            t.entries[1].index = kQuads[q][h ? 2 : 1];
            t.entries[2].index = kQuads[q][h ? 3 : 2];
        }
    part.findOrAddTexture("flesh.raw");
}

// Full size in world units, while boxMesh takes half sizes in 1/256 units: a half size of 512
// comes out as 2 x 512 / 256 = 4.
CVector extent(const CBodyPart& part) {
    return part.localBox.max - part.localBox.min;
}

TEST_F(BodyParts, DegenerateMeshesDestroyThePart) {
    CBodyPart part;
    // Two vertices cannot form a triangle, so set-up marks the part destroyed and empties its
    // mesh.
    part.setCounts(2, 1);
    part.setupMesh();
    EXPECT_EQ(part.createStatus, kActorDestroyed);
    EXPECT_EQ(part.vertexCount, 0);
    CBodyPart later;
    // Enough vertices but no triangle, and no call to setupMesh: the first process has to reach
    // the same end by itself.
    later.setCounts(3, 0);
    later.process(0.05f);
    EXPECT_EQ(later.createStatus, kActorDestroyed);
}

TEST_F(BodyParts, TheMeshIsTurnedLongAxisAlongZAndCentred) {
    // Long along z: kept.
    CBodyPart alongZ;
    boxMesh(alongZ, 64, 32, 512);
    alongZ.setupMesh();
    EXPECT_NEAR(alongZ.orient.length(), 0, 1e-5f);
    EXPECT_NEAR(extent(alongZ).z, 4.0f, 1e-3f);
    // Long along x and shifted 10 units: turned to lie along z, centred, and still in the same world place.
    CBodyPart alongX;
    alongX.position = CVector(5, 1, 0);
    // localToWorld needs the matrix to match the new position before the centre is taken below.
    alongX.updateOrientation();
    boxMesh(alongX, 512, 32, 64, 2560);
    // Taken before set-up, which changes both the vertices and the part's placement. The shift of
    // 2560 is 10 units, hence the local point (10, 0, 0).
    const CVector worldCentre = alongX.localToWorld(CVector(10, 0, 0));
    alongX.setupMesh();
    EXPECT_NEAR(extent(alongX).z, 4.0f, 2e-2f);
    EXPECT_LT(extent(alongX).x, 1.0f);
    EXPECT_LT(extent(alongX).y, 1.0f);
    // After centring, the local origin must lie where the shifted mesh's centre was, so the offset
    // has moved from the vertices into the position.
    EXPECT_NEAR((alongX.localToWorld(CVector(0, 0, 0)) - worldCentre).length(), 0, 2e-2f);
    // Normals of the unit box's corners point out of them.
    const int32_t* n = alongZ.normalList[7];
    // Vertex 7 is the corner positive on all axes, and this mesh was not turned, so every
    // component of its normal must be positive.
    EXPECT_GT(n[0], 0);
    EXPECT_GT(n[1], 0);
    EXPECT_GT(n[2], 0);
    // The box took the mesh's size and the throw.
    EXPECT_EQ(alongZ.simBox.active, 1);
    EXPECT_NEAR(alongZ.simBox.size.z, 4.0f, 1e-3f);
}

TEST_F(BodyParts, FiresCharTheMeshAndFade) {
    CBodyPart part;
    boxMesh(part, 64, 64, 256);
    part.findOrAddTexture("cloth.raw");
    // The lookup ignores case: it finds the entry boxMesh added and does not add a third.
    EXPECT_EQ(part.findOrAddTexture("FLESH.RAW"), 0);
    // One triangle uses the second texture, so that the check below can show charring sends it
    // back to index 0.
    part.triTextureList[3] = 1;
    part.setupMesh();
    part.addFire(CVector(0, 0, 0));
    part.addFire(CVector(0, 0, 1));
    // A part holds two fires; the third is ignored.
    part.addFire(CVector(0, 0, 2));
    EXPECT_EQ(part.fireCount, 2);
    EXPECT_EQ(part.textureCount, 1);
    EXPECT_STREQ(part.textureList[0].name, "CHAR2.RAW");
    EXPECT_EQ(part.triTextureList[3], 0);
    EXPECT_GE(part.fireTimer, 12.0f);
    EXPECT_LE(part.fireTimer, 20.0f);
    part.simTimer = -1; // no box motion
    // The extra 0.01 is the step process takes off, which leaves the flames sized for 2.5 s.
    part.fireTimer = 2.5f + 0.01f;
    part.process(0.01f);
    EXPECT_NEAR(part.fires[0].flame.flameSize.y, 1.5f, 1e-4f); // half of 3.0
    EXPECT_NEAR(part.fires[0].flame.flameSize.x, 0.75f, 1e-4f);
    // Charring left one texture, so nine new names fill the list to its limit of ten. The next
    // name must also be new, because a known one would be found and not added.
    for (int i = 0; i < 9; ++i)
        part.findOrAddTexture(("t" + std::to_string(i)).c_str());
    EXPECT_EQ(part.textureCount, 10);
    EXPECT_EQ(fatalTextOf([&] { part.findOrAddTexture("one.raw"); }), "Too many body part textures!");
}

TEST_F(BodyParts, OnlyFastPartsHurt) {
    // The last two cases share a speed, so only the game flag can account for the missing hit.
    const struct {
        float up;
        const char* condition;
        bool hits;
    } cases[] = {{3.25f, nullptr, false}, {3.35f, nullptr, true}, {3.35f, "disableBodyPartDamage", false}};
    // The bystander lives on this test's stack, so the set's own list must be restored before the
    // test returns.
    const SSetActorList savedCharacters = gSet->characters;
    CStruckCharacter bystander;
    gSet->characters.count = 0;
    gSet->characters.actors[gSet->characters.count++] = &bystander;
    for (const auto& c : cases) {
        bystander.strikes.clear();
        gEventList.resetGameFlags();
        if (c.condition) gEventList.setGameFlag(c.condition, 1);
        CBodyPart part;
        boxMesh(part, 64, 64, 64);
        part.position = CVector(0, 500, 0);
        part.updateOrientation();
        part.setupMesh();
        // One step of 1/128 s takes 0.25 off the upward speed: 3.0 and 3.1.
        const CVector v(0, c.up, 0), still(0, 0, 0);
        // Must follow setupMesh, which gives the box a throw of its own. The step and speeds are
        // exact in binary, so the first case lands on exactly 3.0 and shows that the limit itself
        // does not hurt.
        part.simBox.setVelocities(&v, &still);
        const CVector from = part.position;
        part.process(0.0078125f);
        // The set asks every character about the segment the part flew along, with the part as attacker.
        ASSERT_EQ(bystander.strikes.size(), c.hits ? 1u : 0u) << c.up;
        if (c.hits) {
            const CStruckCharacter::SStrike& strike = bystander.strikes[0];
            EXPECT_GE(strike.amount, 10.0f);
            EXPECT_LE(strike.amount, 15.0f);
            EXPECT_EQ(strike.attacker, &part);
            EXPECT_EQ(strike.from, from);
            EXPECT_EQ(strike.to, part.position);
            // Rules out a segment of no length, which the two comparisons above would accept.
            EXPECT_GT(strike.to.y, strike.from.y);
        }
    }
    gSet->characters = savedCharacters;
}

TEST_F(BodyParts, CarriedPartsRestAndRestingPartsGoIntoTheBackground) {
    CBodyPart carrier;
    CBodyPart part;
    boxMesh(part, 64, 64, 256);
    part.position = CVector(0, 500, 0);
    part.updateOrientation();
    part.setupMesh();
    EXPECT_EQ(part.canBePickedUpBy(&carrier), 3);
    part.pickedUp(&carrier);
    const CVector held = part.position;
    part.process(0.05f);
    EXPECT_EQ(part.position, held);
    // Allowed by the argument, but refused while the part is carried.
    part.renderToBackground(1);
    EXPECT_EQ(part.backgroundState, 0);
    part.dropped(nullptr);
    EXPECT_EQ(part.getCarrier(), nullptr);
    EXPECT_FLOAT_EQ(part.simTimer, 10.0f);
    part.renderToBackground(1);
    EXPECT_EQ(part.backgroundState, 0); // the box still moves
    // Puts the box to rest by hand instead of simulating a fall.
    part.simBox.active = 0;
    part.renderToBackground(0);
    EXPECT_EQ(part.backgroundState, 0); // not allowed
    part.renderToBackground(1);
    EXPECT_EQ(part.backgroundState, 2);
    // Once in the background the part can no longer be picked up, and render draws nothing.
    EXPECT_EQ(part.canBePickedUpBy(&carrier), 0);
    EXPECT_EQ(part.render(), 0);
}

// Text of a saved part as the given version would hold it: each later version only adds fields at
// the end, so the blocks must stay in this order.
std::string partText(int version) {
    CPropertyBlockWriter w("CBodyPart", "BodyPart0");
    w.baseActor(8, 0, 1, 2, 3, 0, 0, 0)
        .intValue(4, "vertexCount")
        .intValue(2, "triCount")
        .intValue(2, "textureCount");
    w.raw("\t0,0,0\n\t256,0,0\n\t0,256,0\n\t0,0,256\n");
    // A triangle line is its texture index, then vertex, u and v for each corner. The second
    // triangle uses texture 1 and vertices 0, 2 and 3.
    w.raw("\t0, 0,0,0, 1,65536,0, 2,0,65536\n\t1, 0,0,0, 2,0,0, 3,0,0\n");
    w.raw("\t\"skin.raw\"\n\t\"bone.raw\"\n");
    if (version >= 2) {
        w.beginSub("simBox")
            .line("boxVersion")
            .intValue(1)
            .line("boxStateInfo")
            .line("1.000000,2.000000,3.000000")
            .line("0.000000,0.000000,0.000000")
            .line("1.000000,1.000000,1.000000")
            .line("5.000000")
            .line("0.000000,0.000000,0.000000")
            .line("0.000000,0.000000,0.000000")
            .intValue(0)
            .endSub()
            .actorRef("(none)", "carriedByActor");
    }
    if (version >= 3)
        w.intValue(1, "bloodType").intValue(1, "dontUseNormals").intValue(0, "transparentGeometryFlag");
    if (version >= 4) w.intValue(2, "renderInBackground");
    if (version >= 5) w.intValue(1, "dontPickMeUp");
    return w.finish();
}

TEST_F(BodyParts, PropertiesRoundTripAndAFirstVersionKeepsItsBox) {
    for (int version : {5, 1}) {
        setLoadedVersionsToCurrent();
        // The loader goes by this static number, so it must agree with the version the text was
        // built for.
        CBodyPart::loadedVersion = version;
        const std::string text = partText(version);
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        CBodyPart part;
        part.load(&in);
        EXPECT_EQ(part.vertexCount, 4) << version;
        EXPECT_EQ(part.triCount, 2);
        EXPECT_STREQ(part.textureList[1].name, "bone.raw");
        EXPECT_EQ(part.triTextureList[1], 1);
        // A version 1 text has no box, so the one the part started with stays active; later texts
        // store 0.
        EXPECT_EQ(part.simBox.active, version >= 2 ? 0 : 1);
        EXPECT_EQ(part.backgroundState, version >= 4 ? 2 : 0);
        EXPECT_EQ(part.dontPickMeUp, version >= 5 ? 1 : 0);
        if (version != 5) continue;
        // The saved text must be read back with current versions, not those of the text loaded
        // above.
        setLoadedVersionsToCurrent();
        COutStreamMemory out;
        part.save(&out);
        const std::string saved(reinterpret_cast<const char*>(out.bytes()),
                                static_cast<size_t>(out.written()));
        CBodyPart copy;
        CInStreamMemory back(saved.data(), static_cast<int>(saved.size()));
        copy.load(&back);
        EXPECT_EQ(copy.vertexCount, 4);
        EXPECT_EQ(copy.triList[0].entries[1].u, part.triList[0].entries[1].u);
        EXPECT_EQ(copy.backgroundState, 2);
        EXPECT_STREQ(copy.textureList[0].name, "skin.raw");
    }
}

TEST_F(BodyParts, BadListsAreRefused) {
    // Each case spoils one entry of a valid text. With four vertices and two textures, indices 4
    // and 2 are the first out of range.
    const struct {
        const char* from;
        const char* to;
        const char* text;
    } cases[] = {
        {"\t1, 0,0,0, 2,0,0, 3,0,0\n", "\t1, 0,0,0, 2,0,0, 4,0,0\n", "body part triangle vertex"},
        {"\t1, 0,0,0, 2,0,0, 3,0,0\n", "\t2, 0,0,0, 2,0,0, 3,0,0\n", "body part triangle texture"},
        {"\"bone.raw\"", "\"abcdefghijklmnopq.raw\"", "body part texture name"},
        {"\t0,0,256\n", "\tx\n", "body part vertex"},
    };
    for (const auto& c : cases) {
        std::string text = partText(5);
        // The from text must occur in partText(5) exactly as written; otherwise find returns npos
        // and replace throws.
        text.replace(text.find(c.from), std::strlen(c.from), c.to);
        // The load runs in a child process, so its exit with code 1 does not end the test run, and
        // the message is matched against the child's stderr.
        EXPECT_EXIT(
            {
                CInStreamMemory in(text.data(), static_cast<int>(text.size()));
                CBodyPart part;
                part.load(&in);
            },
            ::testing::ExitedWithCode(1), ::testing::HasSubstr(c.text))
            << c.to;
    }
}

} // namespace
