// The werewolf: its block at every version, its body recipe, the hit table (the light gun, sparks, the
// flinches and the moon-set turn) and the chain that holds even without a victim.
#include "core/enemies/werewolf.h"
#include "core/items/trap.h"

#include "core/actor/property_io.h"
#include "core/base/crt_rand.h"
#include "core/fire/fire_render.h"
#include "core/mission/mission.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "engine/2d/buffer_ops.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/renderer.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/fire_fixtures.h"
#include "tests/fixtures/gore_probe.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/raster_scenes.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

namespace {

class Werewolf : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        ASSERT_TRUE(writeMonsterModel(tree.root(), "wolfbrn"));
        savedMoon = gSet->moonOn;
    }
    void TearDown() override {
        gSet->moonOn = savedMoon;
        MonsterWorld::TearDown();
    }
    int savedMoon = 0;
};

// Keeps the lines of a block whose property the version holds.
std::string blockAtVersion(const std::string& whole, int version) {
    struct Since {
        const char* name;
        int from;
    };
    const Since since[] = {{"// lightUpEyes", 2}, {"// chainAnchor", 4}, {"// chainLength", 4},
                           {"// type", 5},        {"// phase\n", 6},     {"// phaseTimer", 6},
                           {"// alpha1", 6},      {"// alpha2", 6}};
    std::istringstream in(whole);
    std::string out, line;
    while (std::getline(in, line)) {
        bool keep = true;
        for (const Since& s : since) {
            const std::string tag = s.name;
            const std::string bare = tag.back() == '\n' ? tag.substr(0, tag.size() - 1) : tag;
            const bool exact = tag.back() == '\n';
            const size_t at = line.find(bare);
            if (at != std::string::npos && (!exact || at + bare.size() == line.size()) && version < s.from)
                keep = false;
        }
        if (keep) out += line + "\n";
        if (version <= 2 && line.find("// modelName") != std::string::npos)
            out += "\t7    // guardDistance\n";
    }
    return out;
}

TEST_F(Werewolf, BlocksOfEveryVersionReadAndWriteBack) {
    CWerewolf current;
    std::strcpy(current.name, "W");
    current.speed = 1.05f;
    current.lightUpEyes = 0;
    current.chainLength = 3.5f;
    current.type = 1;
    current.phase = 2;
    current.phaseTimer = 4.5f;
    const std::string whole = saveText(current);
    ASSERT_NE(whole.find("// alpha2"), std::string::npos);
    for (int version = 1; version <= 6; ++version) {
        SCOPED_TRACE(version);
        CWerewolf copy;
        std::strcpy(copy.name, "W");
        CWerewolf::loadedVersion = version;
        loadText(copy, blockAtVersion(whole, version));
        setLoadedVersionsToCurrent();
        EXPECT_EQ(copy.speed, 1.05f);
        EXPECT_EQ(copy.guardDistance == 7.0f, version <= 2);
        EXPECT_EQ(copy.lightUpEyes == 0, version >= 2);
        EXPECT_EQ(copy.chainLength == 3.5f, version >= 4);
        EXPECT_EQ(copy.type == 1, version >= 5);
        EXPECT_EQ(copy.phase == 2 && copy.phaseTimer == 4.5f, version >= 6);
        const std::string saved = saveText(copy);
        CWerewolf again;
        std::strcpy(again.name, "W");
        loadText(again, saved);
        EXPECT_EQ(saveText(again), saved);
    }
}

TEST_F(Werewolf, SetUpFindsItsBonesAndSizesItsCylinder) {
    CWerewolf* wolf = addMonster<CWerewolf>({0, 0, 0});
    for (int bone : wolf->bones)
        EXPECT_GE(bone, 0);
    EXPECT_EQ(wolf->bones[CWerewolf::bSpine3], wolf->findBodyBone("Bip01 Spine3"));
    EXPECT_EQ(wolf->bones[CWerewolf::bJaw], wolf->findBodyBone("Bip01jaw2"));
    EXPECT_EQ(wolf->radius, 1.5f);
    EXPECT_EQ(wolf->drawSecondPass, 1);
    EXPECT_GE(wolf->growlTimer, 10.0f);
    EXPECT_LE(wolf->growlTimer, 30.0f);
    CVector points[8];
    ASSERT_EQ(wolf->getTargetPoints(points), 1);
    EXPECT_LT((points[0] - wolf->boneToWorld(wolf->bones[CWerewolf::bSpine3], CVector(0, 0, 0))).length(),
              1e-5f);

    struct DeathCase {
        int state, death;
    } deaths[] = {{0, 0}, {12, 1}, {13, 2}, {15, 0}};
    for (const DeathCase& c : deaths) {
        playState(wolf, c.state);
        EXPECT_EQ(wolf->getDeathState(), c.death) << c.state;
    }
}

TEST_F(Werewolf, EyesOffKeepsItOutOfTheSecondPass) {
    auto* wolf = new CWerewolf;
    monsters.emplace_back(wolf);
    wolf->lightUpEyes = 0;
    wolf->type = 1;
    wolf->setup();
    EXPECT_EQ(wolf->drawSecondPass, 0);
    EXPECT_EQ(wolf->radius, 2.0f); // only the plain werewolf narrows its cylinder
}

// What one hit of 10 (or of the light gun) does from a state: hit points left and the states it may go to.
TEST_F(Werewolf, HitsByKindAndState) {
    struct HitCase {
        const char* what;
        int type, from, kind, effect;
        float left;
        int lo, hi; // the state after, lo..hi
    } cases[] = {
        {"light gun", 0, 0, 108, 0, 100.0f, 22, 22},
        {"sparking blow doubles", 0, 0, 100, 3, 80.0f, 16, 18},
        {"upright flinch", 0, 1, 100, 0, 90.0f, 16, 18},
        {"eating flinch", 0, 19, 100, 0, 90.0f, 16, 18},
        {"four-legged flinch", 0, 15, 100, 0, 90.0f, 9, 11},
        {"no flinch while lunging", 0, 8, 100, 0, 90.0f, 8, 8},
        {"the alpha never flinches", 2, 0, 100, 0, 90.0f, 0, 0},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto* wolf = new CWerewolf;
        monsters.emplace_back(wolf);
        wolf->type = c.type;
        wolf->setup();
        playState(wolf, c.from);
        SDamageInfo hit;
        hit.amount = 10.0f;
        hit.kind = c.kind;
        hit.effect = c.effect;
        wolf->takeHit(&hit);
        EXPECT_FLOAT_EQ(wolf->hitPoints, c.left);
        const int state = wolf->modelInstance.desiredState;
        EXPECT_GE(state, c.lo);
        EXPECT_LE(state, c.hi);
    }
}

// A killing blow under the moon turns a plain werewolf standing beyond x 5 toward the middle.
TEST_F(Werewolf, DyingUnderTheMoonTurnsBeyondFive) {
    struct MoonCase {
        int moon, type;
        float x, heading;
    } cases[] = {{1, 0, 5.1f, -1.5707963f},
                 {1, 0, -5.1f, 1.5707963f},
                 {1, 0, 4.9f, 0.0f},
                 {0, 0, 5.1f, 0.0f},
                 {1, 1, 5.1f, 0.0f}};
    for (const MoonCase& c : cases) {
        SCOPED_TRACE(c.x);
        gSet->moonOn = c.moon;
        auto* wolf = new CWerewolf;
        monsters.emplace_back(wolf);
        wolf->type = c.type;
        wolf->position = CVector(c.x, 0, 0);
        wolf->setup();
        SDamageInfo hit;
        hit.amount = 200.0f;
        wolf->takeHit(&hit);
        EXPECT_EQ(wolf->hitPoints, 0.0f);
        EXPECT_EQ(wolf->modelInstance.desiredState, 12);
        EXPECT_NEAR(wolf->orient.y, c.heading, 1e-5f);
    }
}

// A trap on the ground pins the werewolf to it every frame, with or without a victim.
TEST_F(Werewolf, AGroundAnchorPinsItWithoutAVictim) {
    loadFloor();
    addHero({0, 0, 40}); // keeps it active; beyond 32, a chained werewolf lets it go
    CWerewolf* wolf = addMonster<CWerewolf>({0, 0, 0});
    auto* anchor = new CWerewolf;
    monsters.emplace_back(anchor);
    anchor->position = CVector(3, 0, 1);
    wolf->chainAnchor = anchor;
    for (int frame = 0; frame < 30; ++frame)
        wolf->process(kStep);
    EXPECT_EQ(wolf->victim.get(), nullptr);
    EXPECT_NEAR(wolf->position.x, 3.0f, 1e-3f);
    EXPECT_NEAR(wolf->position.z, 1.0f, 1e-3f);
}

// Caught in a trap it lets go of a hero who is more than 32 away (33: forgotten; 31: kept) and drops from
// all fours to standing.
TEST_F(Werewolf, TrappedItForgetsAHeroBeyondThirtyTwo) {
    loadFloor();
    struct Case {
        float away;
        bool kept;
    };
    for (const Case& c : {Case{31, true}, Case{33, false}}) {
        SCOPED_TRACE(c.away);
        CPreyHero* hero = addHero({0, 0, c.away});
        CWerewolf* wolf = addMonster<CWerewolf>({0, 0, 0});
        auto* trap = new CTrap;
        monsters.emplace_back(trap);
        trap->position = CVector(0, 0, 0);
        wolf->chainAnchor = trap;
        wolf->victim = hero;
        playState(wolf, 1);
        wolf->process(kStep);
        EXPECT_EQ(wolf->victim.get() == hero, c.kept);
        if (!c.kept) EXPECT_EQ(wolf->modelInstance.desiredState, 0);
        gSet->characters.count = gSet->enemies.count = gSet->setActors.count = 0;
    }
}

} // namespace

namespace {

// The deletion signal passing twice before the mission's update queues the werewolf once.
TEST_F(Werewolf, TheDeletionSignalQueuesItOnce) {
    loadFloor();
    addHero({0, 0, 40});
    CWerewolf* wolf = addMonster<CWerewolf>({0, 0, 0});
    playState(wolf, 21);
    const int before = gSit.deleteCount;
    wolf->process(1.0f); // the six-frame motion passes its signal frame more than once
    wolf->process(1.0f);
    EXPECT_EQ(gSit.deleteCount, before + 1);
    EXPECT_EQ(gSit.deleteQueue[before], wolf);
    gSit.deleteCount = before;
}

} // namespace

namespace {

TEST_F(Werewolf, TheRegistryMakesAWerewolfWithItsDefaults) {
    std::unique_ptr<CVantorActor> made(createActor("CWerewolf"));
    auto* wolf = dynamic_cast<CWerewolf*>(made.get());
    ASSERT_NE(wolf, nullptr);
    EXPECT_STREQ(wolf->modelName(), "wolfbrn.dfm");
    EXPECT_EQ(wolf->radius, 2.0f);
    EXPECT_EQ(wolf->floorProbe, 1.0f);
    EXPECT_EQ(wolf->activityRadius, 100.0f);
    EXPECT_EQ(wolf->chainLength, 5.0f);
    EXPECT_EQ(wolf->phaseTimer, 10.0f);
    EXPECT_EQ(wolf->lightUpEyes, 1);
    EXPECT_EQ(wolf->chainAnchor.get(), nullptr);
}

TEST_F(Werewolf, FatalsOfTheBodyAndTheAlpha) {
    ScopedFatalThrow fatal;
    {
        CWerewolf wolf;
        wolf.modelInstance.setModelName("drone.dfm"); // a body without the werewolf's spine and jaw
        EXPECT_THROW(wolf.setup(), FatalErrorException);
    }
    loadFloor();
    addHero({0, 0, 8});
    CWerewolf* alpha = addMonster<CWerewolf>({0, 0, 0});
    alpha->type = 2;
    playState(alpha, 1);
    try {
        for (int frame = 0; frame < 90; ++frame)
            alpha->process(kStep);
        ADD_FAILURE() << "no fatal";
    } catch (const FatalErrorException& e) {
        EXPECT_NE(std::string(e.what()).find("Alpha werewolf requires 2 waypoints"), std::string::npos)
            << e.what();
    }
}

} // namespace

namespace {

// The eyes through the recording renderer: two additive red quads on the head bone while lit.
TEST_F(Werewolf, EyesAreTwoRedAdditiveQuadsOnTheHead) {
    SCameraStateGuard guard;
    CRasterTarget target{640, 480, 32};
    initSinCosTables();
    setReferenceSceneView(); // the camera at the origin looking along +z
    gFixedView.zoom = 0x10000;
    for (float scale : {1.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        auto* wolf = new CWerewolf;
        monsters.emplace_back(wolf);
        wolf->position = CVector(2, 0, 3);
        wolf->orient = CVector(0, 0.7f, 0);
        wolf->updateOrientation();
        wolf->sizeScale = scale;
        wolf->setup();
        wolf->eyePhase = 0.5f;
        wolf->renderedThisFrame = 1;
        wolf->bodyBurntAway = 1; // only the eyes: the body's textures are not loaded here
        CFireRecorder rec;
        wolf->renderSecondPass();
        ASSERT_EQ(rec.polys.size(), 2u);
        const CVector eyes[2] = {{-0.28f, 0.42f, 0.6f}, {0.35f, 0.42f, 0.6f}};
        const float cx[4] = {0.2f, -0.2f, -0.2f, 0.2f}, cy[4] = {0.2f, 0.2f, -0.2f, -0.2f};
        const int32_t u[4] = {8, 248, 248, 8}, v[4] = {248, 248, 8, 8};
        for (int e = 0; e < 2; ++e) {
            const SRecordedPoly& quad = rec.polys[e];
            EXPECT_EQ(quad.texture, "REDSPARK.RAW");
            EXPECT_EQ(quad.kind, kFireAlpha);
            EXPECT_EQ(quad.additive, 1);
            ASSERT_EQ(quad.vertices.size(), 4u);
            for (int k = 0; k < 4; ++k) {
                const SRecordedVertex& got = quad.vertices[k];
                EXPECT_EQ(got.u, u[k] << 16);
                EXPECT_EQ(got.v, v[k] << 16);
                EXPECT_EQ(got.red, 0xFFFF);
                EXPECT_EQ(got.green, 0);
                EXPECT_EQ(got.blue, 0);
                EXPECT_EQ(got.alpha, 0x4000);
                // The corner in the world, taken through the same camera from the world frame.
                const CVector corner(eyes[e].x + cx[k], eyes[e].y + cy[k], eyes[e].z);
                // The body's bone frames carry its size already: the corner grows with the body once.
                const CVector world = wolf->boneToWorld(wolf->bones[CWerewolf::bHead], corner);
                gRenderer->setObjectPosition(0, 0, 0);
                int32_t fixedWorld[3];
                world.toFixed(fixedWorld);
                SRenderVertex want;
                transformObjectPoint(&want, fixedWorld);
                EXPECT_NEAR(got.x, want.x, 4) << e << " " << k;
                EXPECT_NEAR(got.y, want.y, 4) << e << " " << k;
                EXPECT_NEAR(got.z, want.z, 4) << e << " " << k;
            }
        }
    }
}

// No eyes unless drawn this frame, and none once the body has left its pool.
TEST_F(Werewolf, NoEyesWhenUndrawnOrPooled) {
    struct EyeCase {
        int drawn, pooled;
        size_t quads;
    } cases[] = {{1, 0, 2}, {0, 0, 0}, {1, 1, 0}};
    for (const EyeCase& c : cases) {
        CWerewolf* wolf = addMonster<CWerewolf>({0, 0, 0});
        wolf->eyePhase = 0.2f;
        wolf->renderedThisFrame = c.drawn;
        wolf->poolMe = c.pooled;
        CFireRecorder rec;
        wolf->renderSecondPass();
        EXPECT_EQ(rec.polys.size(), c.quads) << c.drawn << c.pooled;
    }
}

// Over 4 s of frames the eyes are lit 1.6 s of every 2 s; a long pause drops whole cycles only.
TEST_F(Werewolf, EyesBlinkLitForOnePointSixOfTwoSeconds) {
    loadFloor();
    addHero({0, 0, 40});
    CWerewolf* wolf = addMonster<CWerewolf>({0, 0, 0});
    wolf->eyePhase = 0.0f;
    int lit[2] = {0, 0};
    for (int frame = 0; frame < 120; ++frame) {
        wolf->process(kStep);
        wolf->renderedThisFrame = 1;
        CFireRecorder rec;
        wolf->renderSecondPass();
        lit[frame / 60] += rec.polys.empty() ? 0 : 1;
    }
    for (int half : lit) {
        EXPECT_GE(half, 47);
        EXPECT_LE(half, 49);
    }
    wolf->eyePhase = 3.9f; // three cycles behind: the phase keeps its place in the cycle
    CFireRecorder rec;
    wolf->renderSecondPass();
    EXPECT_TRUE(rec.polys.empty());
    EXPECT_NEAR(wolf->eyePhase, 0.9f, 1e-5f);
}

// Chasing the hero straight ahead: a lunge only beyond the reach (20, or 10 for the short-reach and the
// alpha) and within 22.5 degrees of the heading.
TEST_F(Werewolf, LungesBeyondTheReachWithinTheCone) {
    struct LungeCase {
        int type;
        float distance, degrees;
        bool lunges;
    } cases[] = {{0, 20.1f, 0.0f, true},  {0, 19.9f, 0.0f, false},  {1, 10.1f, 0.0f, true},
                 {1, 9.9f, 0.0f, false},  {2, 10.1f, 0.0f, true},   {2, 9.9f, 0.0f, false},
                 {0, 25.0f, 22.0f, true}, {0, 25.0f, 23.0f, false}, {0, 25.0f, -22.0f, true}};
    for (const LungeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.distance << " " << c.degrees);
        loadFloor();
        const float a = c.degrees * 3.14159265f / 180.0f;
        CPreyHero* hero = addHero({c.distance * std::sin(a), 0, c.distance * std::cos(a)});
        auto* wolf = new CWerewolf;
        monsters.emplace_back(wolf);
        wolf->type = c.type;
        wolf->setup();
        addToSet(wolf);
        auto* way1 = new CWerewolf;
        monsters.emplace_back(way1);
        way1->position = CVector(0, 0, 28);
        auto* way2 = new CWerewolf;
        monsters.emplace_back(way2);
        way2->position = CVector(0, 0, -28);
        wolf->alpha1 = way1;
        wolf->alpha2 = way2;
        wolf->victim = hero;
        playState(wolf, 15);
        wolf->process(kStep);
        EXPECT_EQ(wolf->modelInstance.desiredState == 8, c.lunges) << wolf->modelInstance.desiredState;
        gSet->characters.count = 0;
        gSet->enemies.count = 0;
        gSet->setActors.count = 0;
    }
}

// With another werewolf lunging, a lunging werewolf swerves 15 degrees either way with chance 2/3.
TEST_F(Werewolf, SwervesFromAnotherLungingWerewolf) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 25});
    CWerewolf* other = addMonster<CWerewolf>({10, 0, -20});
    int swerved = 0, left = 0;
    const int seeds = 90;
    for (int seed = 0; seed < seeds; ++seed) {
        crtSrand(static_cast<uint32_t>(seed) * 7919u + 1u);
        auto* wolf = new CWerewolf;
        monsters.emplace_back(wolf);
        wolf->setup();
        wolf->victim = hero;
        playState(wolf, 15);
        playState(other, 8);
        const float before = wolf->orient.y;
        wolf->process(kStep);
        ASSERT_EQ(wolf->modelInstance.desiredState, 8);
        const float turned = wolf->orient.y - before;
        if (std::fabs(turned) > 0.2f) {
            ++swerved;
            EXPECT_NEAR(std::fabs(turned), 0.261799f, 0.02f);
            left += turned > 0.0f ? 1 : 0;
        } else {
            EXPECT_LT(std::fabs(turned), 0.02f);
        }
    }
    EXPECT_GE(swerved, seeds * 2 / 3 - 15);
    EXPECT_LE(swerved, seeds * 2 / 3 + 15);
    EXPECT_GE(left, swerved / 2 - 12);
    EXPECT_LE(left, swerved / 2 + 12);
}

} // namespace

namespace {

// A raised anchor lets the head wander within the chain and, beyond it, pulls the body level until the
// head is exactly the chain's length from the anchor; an anchor higher than the chain is long leaves it.
TEST_F(Werewolf, TheChainPullsTheHeadBackToItsLength) {
    loadFloor();
    struct ChainCase {
        const char* what;
        CVector anchor;
        bool pulled;
    } cases[] = {{"far ahead", {0, 4, 12}, true},
                 {"far to the side", {-9, 3, -6}, true},
                 {"within reach", {2, 3, 2}, false},
                 {"higher than the chain", {0.5f, 9, 0.5f}, false}};
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.what);
        CWerewolf* wolf = addMonster<CWerewolf>({0, 0, 0});
        auto* anchor = new CWerewolf;
        monsters.emplace_back(anchor);
        anchor->position = c.anchor;
        wolf->chainAnchor = anchor;
        const CVector headOffset(0, -0.3f, 0);
        const CVector headBefore = wolf->boneToWorld(wolf->bones[CWerewolf::bHead], headOffset);
        wolf->applyChain();
        const CVector moved = wolf->position;
        const CVector head = wolf->boneToWorld(wolf->bones[CWerewolf::bHead], headOffset);
        if (c.pulled) {
            EXPECT_NEAR((c.anchor - head).length(), 5.0f, 2e-3f);
            EXPECT_NEAR(moved.y, 0.0f, 1e-4f); // pulled level, never lifted
            // Straight toward the anchor: the move is parallel to the anchor's bearing from the head.
            const CVector bearing(c.anchor.x - headBefore.x, 0, c.anchor.z - headBefore.z);
            EXPECT_NEAR(moved.x * bearing.z - moved.z * bearing.x, 0.0f, 1e-3f);
            EXPECT_GT(moved.x * bearing.x + moved.z * bearing.z, 0.0f);
        } else {
            EXPECT_LT(moved.length(), 1e-5f);
        }
    }
}

// Signal 10 of the eating motion sprays 2 drops of blood at the jaw (8..12 x 0.25, whole part).
TEST_F(Werewolf, EatingSprayesTwoDropsAtItsSignal) {
    loadFloor();
    addHero({0, 0, 40});
    for (uint32_t seed : {1u, 17u, 99u, 1234u, 40000u, 77777u}) {
        SCOPED_TRACE(seed);
        crtSrand(seed);
        freshGore();
        CWerewolf* wolf = addMonster<CWerewolf>({0, 0, 0});
        playState(wolf, 19);
        size_t drops = 0;
        for (int frame = 0; frame < 30 && drops == 0; ++frame) {
            wolf->process(kStep);
            drops = liveBloodDrops().size();
        }
        EXPECT_EQ(drops, 2u);
    }
}

// The alpha chases for 10 s, runs to the way point behind the hero, chases 10 s more and runs again; while
// running it never attacks.
TEST_F(Werewolf, TheAlphaRunsItsPhases) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 8});
    hero->hitPoints = 1e9f;
    CWerewolf* alpha = addMonster<CWerewolf>({0, 0, 0});
    alpha->type = 2;
    auto* ahead = new CWerewolf;
    monsters.emplace_back(ahead);
    ahead->position = CVector(15, 0, 25);
    auto* behind = new CWerewolf;
    monsters.emplace_back(behind);
    behind->position = CVector(-10, 0, -15);
    alpha->alpha1 = ahead; // in front of the hero: the alpha picks the other one
    alpha->alpha2 = behind;
    alpha->victim = hero;
    playState(alpha, 1);
    const float rate = alpha->turnRate;
    float changedAt[4] = {-1, -1, -1, -1};
    float distanceAtArrival = -1.0f;
    bool attackedWhileRunning = false;
    int last = 0;
    for (int frame = 1; frame <= 40 * 30 && changedAt[3] < 0.0f; ++frame) {
        alpha->process(kStep);
        const int desired = alpha->modelInstance.desiredState;
        if ((alpha->phase == 1 || alpha->phase == 3) && desired >= 2 && desired <= 4)
            attackedWhileRunning = true;
        if (alpha->phase != last) {
            changedAt[alpha->phase] = frame * kStep;
            if (alpha->phase == 2) distanceAtArrival = (alpha->position - behind->position).length();
            EXPECT_EQ(alpha->phaseTimer, 10.0f);
            last = alpha->phase;
        }
    }
    // The phase moves on at the first chase frame after the timer ran out (an attack may finish first).
    EXPECT_GE(changedAt[1], 10.0f);
    EXPECT_LE(changedAt[1], 11.5f);
    ASSERT_GT(changedAt[2], changedAt[1]);
    EXPECT_LT(distanceAtArrival, 5.0f);
    EXPECT_GE(changedAt[3] - changedAt[2], 10.0f);
    EXPECT_LE(changedAt[3] - changedAt[2], 11.5f);
    EXPECT_FALSE(attackedWhileRunning);
    EXPECT_EQ(alpha->turnRate, rate); // it turns four times as fast each frame; its rate never grows
}

} // namespace
