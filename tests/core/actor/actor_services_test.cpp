// The actor base's services: the cylinder test against an independent solver and a sampler, the point and
// segment tests, the stick shapes, the floor, sounds at the actor (through the real sound layer),
// footsteps with prints, water and leaves, the melee damage pass and the follow-sound pinning.
#include "core/actor/actor_local.h"
#include "core/actor/damage_info.h"
#include "core/base/console.h"
#include "core/character/character.h"
#include "core/character/trigger.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/items/glass.h"
#include "core/math/random.h"
#include "core/set/water.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"
#include "tests/core/set/console_text.h"
#include "tests/core/set/set_fakes.h"
#include "tests/fixtures/gore_probe.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/sound/sound_test_support.h"

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Independent reference: the first fraction in [0, 1] at which the segment is inside the solid cylinder,
// in double precision, with the normal of the face entered. `ambiguous` marks grazing cases.
struct SReference {
    // 2.0 lies outside the segment and means no hit, the same value the tests expect from
    // intersectCylinderSegment.
    double t = 2.0;
    CVector normal{0, 0, 0};
    // Set where rounding alone could change the answer. The random test leaves such segments out
    // instead of loosening its tolerances.
    bool ambiguous = false;
};

// The cylinder stands on the y axis from b to u with radius r; s is the start and d the whole
// displacement. The side and both caps each offer an entry fraction and the smallest wins.
SReference solveCylinder(const CVector& s, const CVector& d, double b, double u, double r) {
    SReference out;
    const double eps = 1e-3;
    auto inside = [&](double x, double y, double z) { return x * x + z * z <= r * r && y >= b && y <= u; };
    // A start inside counts as a hit at 0, and its normal points back against the motion. A zero
    // displacement keeps the zero normal.
    if (inside(s.x, s.y, s.z)) {
        out.t = 0.0;
        const double len = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
        if (len > 0) out.normal = CVector(float(-d.x / len), float(-d.y / len), float(-d.z / len));
        const double rr = std::sqrt(double(s.x) * s.x + double(s.z) * s.z);
        // A start within a thousandth of a surface could fall on either side in single precision.
        out.ambiguous = std::fabs(rr - r) < eps || std::fabs(s.y - b) < eps || std::fabs(s.y - u) < eps;
        return out;
    }
    // Side: |s + d t|^2 = r^2 in x and z.
    const double A = double(d.x) * d.x + double(d.z) * d.z;
    const double B = 2.0 * (double(s.x) * d.x + double(s.z) * d.z);
    const double C = double(s.x) * s.x + double(s.z) * s.z - r * r;
    // A vertical segment has no movement in x and z; it can enter through a cap alone, and
    // dividing by A would fail.
    if (A > 1e-12) {
        const double disc = B * B - 4 * A * C;
        // A discriminant near zero means the line just touches the side, where hit and miss are
        // equally fair.
        if (std::fabs(disc) < 1e-3 * A) out.ambiguous = true;
        // C > 0 means the start is outside the radius, so the smaller root is the way in. With the
        // start within the radius, an entry can come through a cap only.
        if (disc > 0 && C > 0) {
            const double t = (-B - std::sqrt(disc)) / (2 * A);
            if (t >= 0 && t <= 1) {
                const double y = s.y + d.y * t;
                // Hits near a rim or at the very end of the segment are also too close to call.
                if (std::fabs(y - b) < eps || std::fabs(y - u) < eps || std::fabs(t - 1) < 1e-4)
                    out.ambiguous = true;
                if (y >= b && y <= u && t < out.t) {
                    out.t = t;
                    const double x = s.x + d.x * t, z = s.z + d.z * t, len = std::sqrt(x * x + z * z);
                    out.normal = CVector(float(x / len), 0, float(z / len));
                }
            }
        }
    }
    // Caps.
    for (int cap = 0; cap < 2; ++cap) {
        const double plane = cap ? u : b;
        // A level segment cannot cross a cap, and the division below needs a nonzero d.y.
        if (d.y == 0) continue;
        const double t = (plane - s.y) / d.y;
        if (t < 0 || t > 1) continue;
        // The bottom is entered from below and the top from above; crossings in the other
        // direction leave the cylinder.
        if ((cap == 0 && s.y >= b) || (cap == 1 && s.y <= u)) continue;
        const double x = s.x + d.x * t, z = s.z + d.z * t;
        if (std::fabs(std::sqrt(x * x + z * z) - r) < eps || std::fabs(t - 1) < 1e-4) out.ambiguous = true;
        if (x * x + z * z <= r * r && t < out.t) {
            out.t = t;
            out.normal = CVector(0, cap ? 1.0f : -1.0f, 0);
        }
    }
    return out;
}

// Sampler: the first of n + 1 evenly spaced points of the segment inside the cylinder; 2.0 for none.
double sampleCylinder(const CVector& s, const CVector& d, double b, double u, double r, int n) {
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        const double x = s.x + d.x * t, y = s.y + d.y * t, z = s.z + d.z * t;
        if (x * x + z * z <= r * r && y >= b && y <= u) return t;
    }
    return 2.0;
}

} // namespace

TEST(ActorCylinder, WorkedCases) {
    // d is the full displacement and t the fraction of it. Falling from y 10 by 8 meets the top at
    // 4 after 6 of the 8, so t is 0.75. From x -5 by 8 the side at -1 is reached after 4, so t is
    // 0.5.
    struct Case {
        const char* what;
        CVector s, d;
        float t;
        CVector normal;
    };
    // Cylinder from y 0 to 4, radius 1.
    const Case cases[] = {
        {"start inside", {0.5f, 2, 0}, {2, 0, 0}, 0.0f, {-1, 0, 0}},
        {"falls onto the top", {0.2f, 10, 0.3f}, {0, -8, 0}, 0.75f, {0, 1, 0}},
        {"falls beside it", {1.5f, 10, 0}, {0, -20, 0}, 2.0f, {0, 0, 0}},
        {"rises into the bottom", {0, -2, 0}, {0, 4, 0}, 0.5f, {0, -1, 0}},
        {"ends 0.5 short of the side", {-5, 2, 0}, {3.5f, 0, 0}, 2.0f, {0, 0, 0}},
        {"reaches the side", {-5, 2, 0}, {8, 0, 0}, 0.5f, {-1, 0, 0}},
        {"moves away", {-5, 2, 0}, {-8, 0, 0}, 2.0f, {0, 0, 0}},
        {"passes above the side into nothing", {-5, 5, 0}, {10, 0, 0}, 2.0f, {0, 0, 0}},
        {"slants through the top", {-3, 7, 0}, {6, -6, 0}, 0.5f, {0, 1, 0}},
        {"misses beside", {-5, 2, 1.5f}, {10, 0, 0}, 2.0f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        CVector normal(0, 0, 0);
        const float t = intersectCylinderSegment(c.s, c.d, 0, 4, 1, &normal);
        EXPECT_NEAR(t, c.t, 1e-6) << c.what;
        // The normal is checked on hits; a miss promises nothing about it here.
        if (t <= 1.0f) {
            EXPECT_NEAR(normal.x, c.normal.x, 1e-6) << c.what;
            EXPECT_NEAR(normal.y, c.normal.y, 1e-6) << c.what;
            EXPECT_NEAR(normal.z, c.normal.z, 1e-6) << c.what;
        }
    }
}

TEST(ActorCylinder, RandomSegmentsAgreeWithADoubleSolverAndASampler) {
    // The fixed seed repeats the same segments, so the index printed on a failure leads back to
    // the same one.
    std::mt19937 rng(4711);
    std::uniform_real_distribution<float> coord(-6.0f, 6.0f), radius(0.3f, 3.0f), height(0.5f, 5.0f);
    int hits = 0, sampled = 0, compared = 0;
    for (int i = 0; i < 10000; ++i) {
        // The bottom varies from -1.8 to 1.8 and the height from 0.5 to 5, so flat and tall
        // cylinders both occur.
        const float r = radius(rng), b = coord(rng) * 0.3f, u = b + height(rng);
        const CVector s(coord(rng), coord(rng), coord(rng));
        const CVector d(coord(rng) * 2, coord(rng) * 2, coord(rng) * 2);
        const SReference ref = solveCylinder(s, d, b, u, r);
        if (ref.ambiguous) continue;
        ++compared;
        CVector normal(0, 0, 0);
        const float t = intersectCylinderSegment(s, d, b, u, r, &normal);
        // A miss has to be exactly 2, with no tolerance, since callers tell it from a fraction.
        if (ref.t > 1.0) {
            ASSERT_EQ(t, 2.0f) << i;
            continue;
        }
        ++hits;
        ASSERT_NEAR(t, ref.t, 1e-4) << i;
        ASSERT_NEAR(normal.x, ref.normal.x, 1e-4) << i;
        ASSERT_NEAR(normal.y, ref.normal.y, 1e-4) << i;
        ASSERT_NEAR(normal.z, ref.normal.z, 1e-4) << i;
        // The sampler may take 100001 steps per segment, so one hit in twenty is checked. Its
        // spacing of 0.00001 is well below the tolerance of 0.0001.
        if (hits % 20 == 0) {
            ++sampled;
            ASSERT_NEAR(t, sampleCylinder(s, d, b, u, r, 100000), 1e-4) << i;
        }
    }
    // Guards against an empty success: if too many segments were called ambiguous or too few hit,
    // the comparisons above would prove little.
    EXPECT_GT(compared, 9500);
    EXPECT_GT(hits, 500);
    EXPECT_GT(sampled, 10);
}

TEST(ActorCylinder, PointAndSegmentTestsUseTheCollisionCylinder) {
    // The actor stands at x 100 while the points below lie around the origin, so both tests take
    // coordinates local to the actor.
    FakeActor cylinder(eCollisionCylinder, {100, 0, 0});
    cylinder.cylinderBottom = 0;
    cylinder.cylinderTop = 4, cylinder.cylinderRadius = 1;
    struct Case {
        CVector p;
        float margin;
        int inside;
    };
    // The margin widens the radius and both ends: 1.2 is inside 1 + 0.5, 4.4 is below 4.5, but
    // -0.6 is under -0.5. The last point is 1.13 from the axis, outside although x and z are both
    // below 1.
    const Case cases[] = {{{0, 2, 0}, 0, 1},       {{1, 2, 0}, 0, 1},       {{1.2f, 2, 0}, 0, 0},
                          {{1.2f, 2, 0}, 0.5f, 1}, {{0, 4.4f, 0}, 0.5f, 1}, {{0, -0.6f, 0}, 0.5f, 0},
                          {{0.8f, 2, 0.8f}, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(cylinder.isPointInside(c.p, c.margin), c.inside)
            << c.p.x << "," << c.p.y << "," << c.margin;
    EXPECT_EQ(cylinder.lastInfo.rayType, 0);

    CVector hit(9, 9, 9);
    EXPECT_EQ(cylinder.intersectSegment({-5, 2, 0}, {5, 2, 0}, &hit), 1);
    EXPECT_NEAR(hit.x, -1.0f, 1e-6);
    // This segment ends at x -2, one unit before the side, although its line would hit.
    EXPECT_EQ(cylinder.intersectSegment({-5, 2, 0}, {-2, 2, 0}, &hit), 0);
    // The hit point is optional.
    EXPECT_EQ(cylinder.intersectSegment({-5, 2, 0}, {5, 2, 0}, nullptr), 1);

    // A box has no collision cylinder, so both tests answer 0, even with a margin of 5.
    FakeActor box(eCollisionBox);
    EXPECT_EQ(box.isPointInside({0, 1, 0}, 5), 0);
    EXPECT_EQ(box.intersectSegment({-5, 1, 0}, {5, 1, 0}, &hit), 0);
}

// The z size is the length. With x and y both under 1, a length between 1 and 2 gives 4 and one
// between 2 and 6 gives 2. Lengths of exactly 1, 2 or 6, or a thickness of 1, give 0.
TEST(ActorShapes, ClassifyShapeAtItsBounds) {
    struct Case {
        CVector size;
        int shape;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 4}, 2}, {{0.5f, 0.5f, 1.5f}, 4}, {{0.5f, 0.5f, 0.8f}, 0},  {{0.5f, 0.5f, 2}, 0},
        {{0.5f, 0.5f, 6}, 0}, {{0.5f, 0.5f, 5.9f}, 2}, {{0.5f, 0.5f, 1}, 0},     {{0.99f, 0.5f, 3}, 2},
        {{1, 0.5f, 3}, 0},    {{0.5f, 1, 3}, 0},       {{0.5f, 0.5f, 2.01f}, 2}, {{0.5f, 0.5f, 1.99f}, 4},
    };
    for (const Case& c : cases) {
        FakeActor a(eCollisionBox);
        // The box is off-centre on purpose, with y starting at 0 and z at -1. A check that used
        // the upper corner instead of the extent would fail: a length of 2 ends at z 1.
        a.box = CBoundingBox3D{{-c.size.x / 2, 0, -1}, {c.size.x / 2, c.size.y, c.size.z - 1}};
        EXPECT_EQ(a.classifyShape(), c.shape) << c.size.x << " " << c.size.y << " " << c.size.z;
    }
}

TEST_F(SetQueries, FindFloorKeepsTheRayStateAndNamesOnlyPlatforms) {
    FakeActor stepper(eCollisionCylinder, {0, 5, 0});
    FakeActor under(eCollisionBox, {0, 0, 0});
    // The box is 2 high with its foot at y 0, so the floor under the stepper at y 5 is expected at
    // 2.
    under.box = CBoundingBox3D{{-3, 0, -3}, {3, 2, 3}};
    addActor(&under);
    addActor(&stepper);
    // This actor takes no part in the floor search. It gives the ignore list an entry that
    // findFloor has to leave in place.
    FakeActor marker(eCollisionBox, {50, 50, 50});
    gSet->ignore(&marker);
    gSet->setRayType(eRayExact);
    // Collects the ray settings in one vector so that a single comparison shows whether findFloor
    // put them back.
    auto settings = [] {
        const SRaytraceState& r = gSet->ray;
        return std::vector<intptr_t>{r.rayType, r.ignoreCount, r.skipCharacters, r.boxCollisionOnly,
                                     reinterpret_cast<intptr_t>(r.ignoreList[0])};
    };
    const std::vector<intptr_t> before = settings();

    CVector floor(0, 0, 0);
    EXPECT_FLOAT_EQ(stepper.findFloor(0.5f, &floor), 2.0f);
    EXPECT_EQ(floor, CVector(0, 2, 0));
    EXPECT_EQ(stepper.platform, nullptr); // stood on an actor that is no platform
    EXPECT_EQ(settings(), before);

    const std::unique_ptr<SActorType> platformType(fakeActorType("CPlatform"));
    under.classRecord = platformType.get();
    // The floor point is optional. The actor below is the same as before; its class record now
    // says CPlatform, and that alone makes it the platform.
    stepper.findFloor(0.5f, nullptr);
    EXPECT_EQ(stepper.platform, &under);
    EXPECT_EQ(settings(), before);
}

TEST(ActorDamage, BaseDamageInfoAndRecordDefaults) {
    SDamageInfo fresh;
    EXPECT_EQ(fresh.source, -1);
    EXPECT_EQ(fresh.amount, 0.0f);
    EXPECT_EQ(fresh.force, 20.0f);
    EXPECT_EQ(fresh.kind, 100);
    EXPECT_EQ(fresh.attacker, nullptr);

    // Overrides getCarrier so the test can tell the weapon from the one holding it; both must
    // appear in the record.
    struct CCarried : FakeActor {
        CVantorActor* carrier = nullptr;
        CCarried() : FakeActor(eCollisionNone) {}
        CVantorActor* getCarrier() override { return carrier; }
    } blade;
    FakeActor holder(eCollisionBox);
    blade.carrier = &holder;
    SDamageInfo info;
    // Set before the call to show that getDamageInfo leaves the source alone. The force likewise
    // keeps its default of 20.
    info.source = 7;
    blade.getDamageInfo(1, &info, nullptr);
    EXPECT_EQ(info.amount, 5.0f);
    EXPECT_FLOAT_EQ(info.bloodFactor, 0.4f);
    EXPECT_FLOAT_EQ(info.factor, 0.2f);
    EXPECT_EQ(info.kind, 103);
    EXPECT_EQ(info.attacker, &blade);
    EXPECT_EQ(info.attackerCarrier, &holder);
    EXPECT_EQ(info.source, 7);
    EXPECT_EQ(info.force, 20.0f);
}

namespace {

// A blade 4 long along +z, held by a carrier; records what it dealt.
struct CBlade : FakeActor {
    CVantorActor* carrier = nullptr;
    // One entry per damageDealt call, so a target touched by two points of the blade appears
    // twice.
    std::vector<std::pair<CVantorActor*, float>> dealt;
    CBlade() : FakeActor(eCollisionNone) { box = CBoundingBox3D{{-0.1f, -0.1f, 0}, {0.1f, 0.1f, 4}}; }
    CVantorActor* getCarrier() override { return carrier; }
    void damageDealt(int, SDamageInfo* info, CVantorActor* target) override {
        dealt.emplace_back(target, info->amount);
    }
};

// A character: a cylinder of 0 to 4 with blood kind 3, hit where its cylinder holds the point.
struct CFakeCharacter : CCharacter {
    // The answer to ignoresShots, which a test sets to 1 to make the character one that ignores
    // shots.
    int ignores = 0;
    explicit CFakeCharacter(const CVector& at) {
        position = at;
        updateOrientation();
        radius = 0.5f;
        stepHeight = 0.0f;
        collisionTop = 4.0f;
        bloodKind = 3;
    }
    // Answers the record of CCharacter itself, so code that looks at the type sees a character.
    SActorType* getActorType() const override { return &CCharacter::actorType; }
    int ignoresShots() override { return ignores; }
    // A miss clears the amount in the caller's record, as a real target may. That lets the tests
    // notice if the blade reuses the record for its next point without filling it again.
    int hitTestPoint(const CVector& point, float margin, SDamageInfo* damage) override {
        // The blade's points are in world space, while isPointInside expects local ones.
        if (isPointInside(worldToLocal(point), margin)) return 1;
        damage->amount = 0.0f;
        return 0;
    }
};

// Empties the gore before and after, so the blood drops a test counts come from its own hits.
class MeleeDamage : public SetQueries {
  protected:
    void SetUp() override { gGore.reset(); }
    void TearDown() override {
        gGore.reset();
        SetQueries::TearDown();
    }
};

} // namespace

TEST_F(MeleeDamage, HeroBladesSpareThoseThatIgnoreShotsAndMonsterBladesDoNot) {
    CBlade blade; // grip at z 1, near tip at z 3, tip at z 4
    // Its cylinder covers y -2 to 2 around z 3 with radius 0.5. The near tip at z 3 is on its axis
    // and the grip at z 1 is 2 away.
    CFakeCharacter npc({0, -2, 3});
    npc.ignores = 1;
    addActor(&blade);
    addActor(&npc);
    CStandInHero hero;
    blade.carrier = &hero;
    blade.dealDamage(1);
    // The near tip does touch, so the empty list comes from the hero as carrier and not from a
    // miss.
    EXPECT_TRUE(blade.dealt.empty());

    FakeActor monster(eCollisionCylinder, {0, 0, -10});
    blade.carrier = &monster;
    blade.dealDamage(1);
    ASSERT_EQ(blade.dealt.size(), 1u); // the near tip touches, the grip does not
    EXPECT_EQ(blade.dealt[0].first, &npc);
    EXPECT_EQ(blade.dealt[0].second, 5.0f);
    const auto drops = liveBloodDrops();
    ASSERT_EQ(drops.size(), 3u); // trunc(5 x 0.5 + 1)
    for (const CBloodParticle* drop : drops) {
        EXPECT_EQ(drop->kind, 3);
        EXPECT_EQ(drop->position, CVector(0, 0, 3));
        EXPECT_NEAR(drop->velocity.length(), 1.0f, 1e-5); // the blade's forward axis, inside the cone
        // The cone reaches 60 degrees from the forward axis, where a unit vector has z 0.5; the
        // missing thousandth allows for rounding.
        EXPECT_GE(drop->velocity.z, 0.499f);
    }

    // Without a carrier the shot flag does not matter.
    blade.carrier = nullptr;
    blade.dealt.clear();
    blade.dealDamage(2);
    EXPECT_EQ(blade.dealt.size(), 1u);
}

TEST_F(MeleeDamage, EachPointIsTestedWithTheRecordAsFilled) {
    CBlade blade;
    struct Case {
        const char* what;
        CVector at;
        size_t hits;
    };
    // With radius 0.5, z 0.8 is 0.2 from the grip and 2.2 from the near tip. For the double hit
    // the target stands at z 2, one unit from both points, so its radius is raised to 1.5.
    const Case cases[] = {
        {"grip misses, near tip hits", {0, -2, 3}, 1},
        {"grip hits, near tip misses", {0, -2, 0.8f}, 1},
        {"both hit", {0, -2, 2}, 2},
        {"neither", {5, -2, 2}, 0},
    };
    for (const Case& c : cases) {
        blade.dealt.clear();
        CFakeCharacter target(c.at);
        target.radius = c.hits == 2 ? 1.5f : 0.5f;
        // Empties the list so that it holds this round's two actors; the previous target no longer
        // exists.
        gSet->setActors.count = 0;
        addActor(&blade);
        addActor(&target);
        blade.dealDamage(1);
        EXPECT_EQ(blade.dealt.size(), c.hits) << c.what;
        // In the first case the grip's miss has set the amount to 0, so a 5 at the near tip shows
        // that the record was filled anew.
        for (const auto& d : blade.dealt)
            EXPECT_EQ(d.second, 5.0f) << c.what;
    }
}

TEST_F(MeleeDamage, TriggersAndGlass) {
    CBlade blade;
    std::strcpy(blade.name, "Axe");
    CTrigger trigger;
    std::strcpy(trigger.name, "Rope");
    // Around its foot the box spans z 2 to 7 and y -4.5 to 4.5, so the blade's tip at z 4 lies
    // inside.
    trigger.position = CVector(0, -4.5f, 4.5f); // its box (5 x 9 x 5 about its foot) reaches the tip
    trigger.updateOrientation();
    CGlass glass; // 4 x 4, its faces at z 4.5 and 4.6
    std::strcpy(glass.name, "Pane");
    glass.position = CVector(0, -2, 4.55f);
    glass.updateOrientation();
    addActor(&blade);
    addActor(&trigger);
    addActor(&glass);

    // This pattern does not match "Axe", so the trigger must keep its 100 points. The one entry in
    // dealt then belongs to the glass.
    std::strcpy(trigger.damageActorWildcard, "Sword*");
    trigger.whoTriggers = 7;
    blade.dealDamage(1); // the trigger does not accept the blade
    EXPECT_EQ(trigger.hitPoints, 100.0f);
    EXPECT_EQ(glass.shattered, 1);
    ASSERT_EQ(blade.dealt.size(), 1u);

    glass.shattered = 0;
    // Matches "Axe": the question mark stands for one character and upper and lower case are
    // equal. The trigger now loses 5 of its 100 points.
    std::strcpy(trigger.damageActorWildcard, "a?E");
    std::strcpy(glass.breakableCondition, "none");
    blade.dealt.clear();
    gConsole->clear();
    blade.dealDamage(1);
    EXPECT_EQ(trigger.hitPoints, 95.0f);
    EXPECT_TRUE(consoleShows("Axe causing  5.00 damage to Rope\n"));
    EXPECT_EQ(glass.shattered, 0); // not breakable, yet dealt
    EXPECT_EQ(blade.dealt.size(), 2u);

    glass.position.z = 6.55f; // the sphere at the tip no longer touches
    // Moves the trigger's box to z 7 to 12, clear of the tip at z 4.
    trigger.position.z = 9.5f;
    blade.dealt.clear();
    blade.dealDamage(1);
    EXPECT_TRUE(blade.dealt.empty());
}

namespace {

// The real sound layer on a pull device with one sound per footstep surface, a grid floor whose ground type
// the test picks, and the recording hooks cleared.
class Footsteps : public SoundCoreTest {
  protected:
    void SetUp() override {
        SoundCoreTest::SetUp();
        gSound.resetForTests();
        for (const char* surface : {"dirt", "rock", "wood", "leaves"})
            writeSound(std::string("footstep") + surface + "01.wav", wavFile(pcm16Bytes(noise16(2205, 1))));
        // Ten times as many samples as a footstep. The last test needs a sound that is still
        // playing after several polls.
        writeSound("bell.wav", wavFile(pcm16Bytes(noise16(22050, 1))));
        openPullDevice(driver, 16, 2, 22050);
        gSound.init();
        ASSERT_EQ(startSound(), 1);
        gGore.reset();
        // Leaf counts and other random choices then repeat from run to run.
        setRandomSeed(99);
    }
    // The set, grid, water, gore and events are globals that would leak into later tests. They are
    // cleared before the base class takes down the sound support.
    void TearDown() override {
        gSet->cameraCount = 0;
        gSet->currentCamera = -1;
        gGore.reset();
        gWorldGrid.clear();
        gSet->setActors.count = gSet->collisionActors.count = 0;
        gSet->resetRaytraceState();
        gWater.level = 0;
        gEventList.clear();
        gSound.resetForTests();
        SoundCoreTest::TearDown();
    }
    // A floor at y 0 over x -15..0 of one ground type and at y `rightHeight` over x 0..15 of another.
    void floors(uint8_t left, uint8_t right, float rightHeight = 0) {
        // Two triangles make up each half of the floor. The halves meet at x 0, so the sign of x
        // decides the ground type.
        CGeometrySoup s;
        s.addFloor({-15, 0, -15}, {0, 0, -15}, {0, 0, 15}, left);
        s.addFloor({-15, 0, -15}, {0, 0, 15}, {-15, 0, 15}, left);
        s.addFloor({0, rightHeight, -15}, {15, rightHeight, -15}, {15, rightHeight, 15}, right);
        s.addFloor({0, rightHeight, -15}, {15, rightHeight, 15}, {0, rightHeight, 15}, right);
        ASSERT_EQ(loadGridBytes(gWorldGrid,
                                geometryBytes(s.triangles, {{-16, -16, -16}, {8, 8, 8}, {4, 4, 4}, {}})),
                  "");
    }
    // A handle without a sample gives an empty name, so a step that made no sound fails the
    // comparison instead of reading an unset record.
    std::string sampleOf(SfxHandle handle) {
        SampleInfo info;
        return getSfxSampleInfo(handle, &info) ? info.name : "";
    }
    // The sound's first user value carries the actor that caused it; null if the handle has no
    // options.
    void* sourceOf(SfxHandle handle) {
        SfxOptions options;
        return getSfxOptions(handle, &options) ? options.userData[0] : nullptr;
    }
};

} // namespace

TEST_F(Footsteps, EachSurfacePlaysItsSoundWithTheActorAsSource) {
    struct Case {
        int ground;
        const char* sample;
    };
    // Concrete plays the rock sample, and metal and grass both play dirt.
    const Case cases[] = {{eGroundConcrete, "footsteprock01.wav"}, {eGroundDirt, "footstepdirt01.wav"},
                          {eGroundWood, "footstepwood01.wav"},     {eGroundLeaves, "footstepleaves01.wav"},
                          {eGroundMetal, "footstepdirt01.wav"},    {eGroundGrass, "footstepdirt01.wav"}};
    for (const Case& c : cases) {
        floors(static_cast<uint8_t>(c.ground), static_cast<uint8_t>(c.ground));
        FakeActor walker(eCollisionCylinder, {-5, 0, 0});
        const SfxHandle h = walker.playFootstep(1.0f);
        EXPECT_EQ(sampleOf(h), c.sample) << c.ground;
        EXPECT_EQ(sourceOf(h), &walker) << c.ground;
        // The sound names the walker as its source, so it is stopped before the walker goes out of
        // scope at the end of the round.
        killAllSfx();
    }
}

TEST_F(Footsteps, NothingBeyondAHundredUnitsFromTheListener) {
    floors(eGroundDirt, eGroundDirt);
    // The listener is the set's current camera.
    gSet->cameraCount = 2;
    // The walker stands at z 0 with the same x and y as both cameras, so these are 100 and 101
    // units away. The limit itself is still heard.
    gSet->cameras[0].position = CVector(-5, 0, 100);
    gSet->cameras[1].position = CVector(-5, 0, 101);
    gSet->currentCamera = 0;
    FakeActor walker(eCollisionCylinder, {-5, 0, 0});
    EXPECT_NE(walker.playFootstep(1.0f), 0); // exactly 100 units
    EXPECT_EQ(gFootsteps.count, 1);
    gSet->currentCamera = 1;
    EXPECT_EQ(walker.playFootstep(1.0f), 0);
    // The other two ways to make a ground sound obey the same limit.
    EXPECT_EQ(walker.playFootstepAt({0, 0, 0}, 1.0f), 0);
    EXPECT_EQ(walker.playGroundSound({-5, 0, 0}, eGroundDirt, 1.0f), 0);
    // A step out of earshot leaves no print either; the count is still that of the first step.
    EXPECT_EQ(gFootsteps.count, 1);
}

TEST_F(Footsteps, PrintsInBloodFadeAndDirtLeavesLightPrints) {
    floors(eGroundConcrete, eGroundDirt);
    FakeActor walker(eCollisionCylinder, {-5, 0, 0});
    walker.orient = CVector(0, 1, 0);
    gGore.addBloodPool({-5, 1, 0}, kBloodPale); // on the floor under the walker
    ASSERT_EQ(gBloodPools.count, 1);
    walker.playFootstep(1.0f);
    gBloodPools.count = 0; // the blood is gone
    // With the step in the blood this makes ten steps but eight prints: after those the feet are
    // clean, and concrete takes no print of its own.
    for (int i = 0; i < 9; ++i)
        walker.playFootstep(1.0f);
    // Starts at full shade and loses 8192 per step: 65535, 57343 and so on down to 8191. One more
    // step would fall below zero.
    const int expected[] = {65535, 57343, 49151, 40959, 32767, 24575, 16383, 8191};
    ASSERT_EQ(gFootsteps.count, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(gFootsteps.records[i].shade, expected[i]);
        EXPECT_EQ(gFootsteps.records[i].bloody, 1);
        // The prints keep the kind of the pool stepped in, although the pool itself is gone after
        // the first step.
        EXPECT_EQ(gFootsteps.records[i].kind, kBloodPale);
    }
    // On dirt, with the blood gone: a light dirt print.
    walker.position = CVector(5, 0, 0);
    walker.playFootstep(1.0f);
    ASSERT_EQ(gFootsteps.count, 9);
    EXPECT_EQ(gFootsteps.records[8].bloody, 0);
    EXPECT_EQ(gFootsteps.records[8].shade, 16384);
    EXPECT_EQ(gFootsteps.records[8].kind, 0);

    // An actor that leaves no prints ignores the blood.
    walker.leavesFootprints = 0;
    walker.position = CVector(-5, 0, 0);
    gGore.addBloodPool({-5, 1, 0}, kBloodPale);
    walker.playFootstep(1.0f);
    // The actor stands in a fresh pool on the concrete side, yet the count stays at the nine
    // prints from before.
    EXPECT_EQ(gFootsteps.count, 9);
}

TEST_F(Footsteps, WaterWetsOnlyHeroFeet) {
    floors(eGroundWood, eGroundWood);
    // The floor is at y 0, so the feet at y 0 are three units under water.
    gWater.level = 3.0f;
    FakeActor walker(eCollisionCylinder, {-5, 0, 0});
    EXPECT_EQ(sampleOf(walker.playFootstep(1.0f)), "footstepdirt01.wav"); // water's surface word
    // The step sounded wet, but the event belongs to the hero; the same step by the hero below
    // raises it.
    EXPECT_FALSE(gEventList.isRaised("FeetAreWet"));
    CStandInHero hero;
    hero.position = CVector(-5, 0, 0);
    hero.playFootstep(1.0f);
    EXPECT_TRUE(gEventList.isRaised("FeetAreWet"));
}

TEST_F(Footsteps, LeavesAreThrownUpInCountsAndAngles) {
    floors(eGroundLeaves, eGroundLeaves);
    FakeActor walker(eCollisionCylinder, {-5, 0, 0});
    FakeActor shadow(eCollisionCylinder, {-5, 0, 0});
    // The class name is what sets the shadow apart; the two actors are otherwise built alike and
    // take turns, 30 steps each.
    const std::unique_ptr<SActorType> shadowType(fakeActorType("CShadow"));
    shadow.classRecord = shadowType.get();
    std::set<int> walkerCounts, shadowCounts;
    for (int i = 0; i < 60; ++i) {
        CVantorActor& who = i % 2 ? static_cast<CVantorActor&>(shadow) : walker;
        // The ring's write index before the step; the new leaves start here. The check below adds
        // the capacity before the modulo because the index may wrap: in a ring of 100, going from
        // 98 to 1 is (1 - 98 + 100) % 100 = 3 leaves.
        const int first = gLeafPool.next;
        who.playFootstep(1.0f);
        (i % 2 ? shadowCounts : walkerCounts).insert(who.leafCount);
        // The leaves start in the effect pools' leaf ring, thrown at speed 15 along the ground.
        ASSERT_EQ((gLeafPool.next - first + gLeafPool.kCapacity) % gLeafPool.kCapacity, who.leafCount);
        for (int k = 0; k < who.leafCount; ++k) {
            const CLeaf& leaf = gLeafPool.records[(first + k) % gLeafPool.kCapacity];
            EXPECT_EQ(leaf.velocity.y, 0.0f);
            const float horizontal = std::hypot(leaf.velocity.x, leaf.velocity.z); // 15 cos of 45..90 degrees
            EXPECT_GE(horizontal, 0.0f);
            // At 45 degrees the speed of 15 leaves about 10.6 along each axis, the largest
            // horizontal part allowed; the small addition is for rounding.
            EXPECT_LE(horizontal, 15.0f * std::cos(3.14159265f / 4) + 1e-4f);
            EXPECT_EQ(leaf.position, who.position);
            EXPECT_EQ(leaf.drag, 0.0f);
            EXPECT_GT(leaf.life, 0.0f);
        }
        killAllSfx();
    }
    // The whole set is compared, so 1, 2 and 3 must each turn up within 30 steps.
    EXPECT_EQ(walkerCounts, (std::set<int>{1, 2, 3}));
    // A set is sorted, so its first and last entries are the smallest and largest counts. Both are
    // three times the walker's bounds.
    EXPECT_EQ(*shadowCounts.begin(), 3);
    EXPECT_EQ(*shadowCounts.rbegin(), 9);
}

TEST_F(Footsteps, AStepOverAnEdgeTakesTheGroundUnderTheActor) {
    // The actor stands on wood at x -2, while the foot comes down past x 0 over concrete. With the
    // concrete 5 lower, the foot is over a drop and the wood must sound.
    floors(eGroundWood, eGroundConcrete, -5.0f);
    FakeActor walker(eCollisionCylinder, {-2, 0, 0});
    EXPECT_EQ(sampleOf(walker.playFootstepAt({4, 0, 0}, 1.0f)), "footstepwood01.wav"); // floor 5 below
    killAllSfx();
    // Loads the floor again with a drop of half a unit, which still counts as ground under the
    // foot, so the concrete decides.
    floors(eGroundWood, eGroundConcrete, -0.5f);
    EXPECT_EQ(sampleOf(walker.playFootstepAt({4, 0, 0}, 1.0f)), "footsteprock01.wav"); // half a unit
}

TEST_F(Footsteps, SoundsStartAtTheActorAndFollowingOnesOutliveIt) {
    // On the heap because destroyActor disposes of it while its sounds are still playing.
    auto* actor = new FakeActor(eCollisionBox, {1, 2, 3});
    const SfxHandle at = actor->playSfx("bell");
    const SfxHandle follow = actor->playSfxFollow("bell");
    SfxOptions options;
    ASSERT_TRUE(getSfxOptions(at, &options));
    EXPECT_EQ(options.userData[0], actor);
    // A plain sound has no position pointer, so the actor's later moves and its end do not concern
    // it. The following one points into the actor itself.
    EXPECT_EQ(options.posPtr, nullptr);
    ASSERT_TRUE(getSfxOptions(follow, &options));
    EXPECT_EQ(options.posPtr, &actor->position.x);
    EXPECT_NE(actor->playSfxDelayed("bell", 0.5f), 0);
    EXPECT_NE(actor->playSfxFollowDelayed("bell", 0.5f), 0);

    // Moved away from the start so that the pinned place can be told from the place where the
    // sound began, 1, 2, 3.
    actor->position = CVector(7, 8, 9);
    destroyActor(actor);
    ASSERT_TRUE(getSfxOptions(follow, &options));
    // The pointer into the actor must be gone, with the last position copied into the sound's own
    // options.
    EXPECT_EQ(options.posPtr, nullptr);
    EXPECT_EQ(CVector(float(options.pos[0]), float(options.pos[1]), float(options.pos[2])), CVector(7, 8, 9));
    // The mixer reads the pinned place, not the freed actor (ASan would report the read).
    for (int i = 0; i < 4; ++i)
        pollSound();
    // Losing its actor must not stop the sound.
    EXPECT_EQ(isSfxPlaying(follow), 1);
}
