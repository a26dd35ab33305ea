// The monster base: sensing heroes by distance, height, sight and path maps; the script's victim and its
// "never" marker; the attacker's carrier chased after a hit; striking the victim; pooling the dead body;
// and the property block at every format version.
#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/character/enemy.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/character/enemy_test_classes.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/enemy_writer.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/gore_probe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

CGeometrySoup openFloor() {
    CGeometrySoup s;
    s.addFloor({-30, 0, -30}, {30, 0, -30}, {30, 0, 30});
    s.addFloor({-30, 0, -30}, {30, 0, 30}, {-30, 0, 30});
    return s;
}

// A wall across x = 5 from z = -4 to 4, 12 high: a way round it at either end.
CGeometrySoup floorAndWall() {
    CGeometrySoup s = openFloor();
    s.addQuadFacing({5, 0, -4}, {5, 0, 4}, {5, 12, 4}, {5, 12, -4}, {0, 5, 0});
    s.addQuadFacing({5.5f, 0, -4}, {5.5f, 0, 4}, {5.5f, 12, 4}, {5.5f, 12, -4}, {10, 5, 0});
    return s;
}

// A closed box of walls from (10, 0, -6) to (22, 12, 6): nothing inside can be reached.
CGeometrySoup floorAndClosedRoom() {
    CGeometrySoup s = openFloor();
    const float x0 = 10, x1 = 22, z0 = -6, z1 = 6, h = 12;
    s.addQuadFacing({x0, 0, z0}, {x0, 0, z1}, {x0, h, z1}, {x0, h, z0}, {0, 5, 0});
    s.addQuadFacing({x1, 0, z0}, {x1, 0, z1}, {x1, h, z1}, {x1, h, z0}, {30, 5, 0});
    s.addQuadFacing({x0, 0, z0}, {x1, 0, z0}, {x1, h, z0}, {x0, h, z0}, {16, 5, -20});
    s.addQuadFacing({x0, 0, z1}, {x1, 0, z1}, {x1, h, z1}, {x0, h, z1}, {16, 5, 20});
    return s;
}

void setBox(CCharacter& c) {
    c.modelBox.min = CVector(-0.5f, 0, -0.5f);
    c.modelBox.max = CVector(0.5f, 1.8f, 0.5f);
}

class Enemy : public ::testing::Test {
  protected:
    void SetUp() override {
        gGore.reset();
        gEventList.eventCount = 0;
        savedFrozen = gGame.enemiesFrozen;
        savedAttack = gGame.allowEnemyAttackFlag;
        gWorldGrid.clear();
        resetAllPathMaps();
        enemy = std::make_unique<CTestMonster>();
        std::strcpy(enemy->name, "Ghoul");
        setBox(*enemy);
        addCharacter(enemy.get());
    }
    void TearDown() override {
        gGame.enemiesFrozen = savedFrozen;
        gGame.allowEnemyAttackFlag = savedAttack;
        gSet->characters.count = 0;
        gWorldGrid.clear();
        resetAllPathMaps();
        gSit.clearActors();
        setLoadedVersionsToCurrent();
        for (CHero*& hero : heroes)
            hero = nullptr;
    }
    void load(const CGeometrySoup& soup) {
        ASSERT_EQ(loadGridBytes(gWorldGrid,
                                geometryBytes(soup.triangles, {{-32, -8, -32}, {8, 8, 8}, {8, 4, 8}, {}})),
                  "");
        resetAllPathMaps();
    }
    static void addCharacter(CVantorActor* actor) {
        gSet->characters.actors[gSet->characters.count++] = actor;
    }
    CTestFoeHero* addHero(const char* heroName, const CVector& at) {
        auto* hero = new CTestFoeHero;
        heroList.emplace_back(hero);
        std::strcpy(hero->name, heroName);
        hero->position = at;
        setBox(*hero);
        hero->pathMap.setGoal(at, 1);
        addCharacter(hero);
        return hero;
    }
    // One search now.
    CVantorActor* search() {
        enemy->lookTimer = 0.0f;
        enemy->lookForHero(0.01f);
        return enemy->victim.get();
    }

    int savedFrozen = 0, savedAttack = 1;
    std::unique_ptr<CTestMonster> enemy;
    std::vector<std::unique_ptr<CTestFoeHero>> heroList;
};

TEST_F(Enemy, ConstructionAndTheEyeAndAimPoints) {
    EXPECT_FLOAT_EQ(enemy->turnRate, 1.5707964f);
    EXPECT_GE(enemy->speed, 0.9f);
    EXPECT_LE(enemy->speed, 1.1f);
    // The box is 1.8 high: eyes one sixth below the top, the aim point 0.3 of the height over the centre.
    EXPECT_EQ(enemy->getEyePoint(), CVector(0, 1.5f, 0));
    CVector points[kMaxTargetPoints];
    EXPECT_EQ(enemy->getTargetPoints(points), 1);
    EXPECT_NEAR(points[0].y, 0.9f + 0.54f, 1e-5f);
}

// Heights count three times for a monster that is not spectral; beyond victimHeight nothing is sensed.
TEST_F(Enemy, HeroesAreSensedByDistanceAndHeight) {
    const struct {
        CVector at;
        int spectral;
        bool sensed;
    } cases[] = {
        {{40, 5, 0}, 0, true},   // sqrt(1600 + 225) = 42.7
        {{40, 7, 0}, 0, false},  // above the height limit of 6
        {{45, 5, 0}, 0, true},   // sqrt(2025 + 225) = 47.4
        {{48, 5, 0}, 0, false},  // sqrt(2304 + 225) = 50.3
        {{48, 5, 0}, 1, true},   // spectral: sqrt(2304 + 25) = 48.3
        {{0, -6, 30}, 0, true},  // sqrt(900 + 324) = 35.0
        {{0, 0, 50}, 0, true},   // exactly the sight distance
        {{-51, 0, 0}, 0, false}, // beyond 50
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.at.x << "," << k.at.y << "," << k.at.z << " spectral " << k.spectral);
        gSet->characters.count = 1;
        heroList.clear();
        CTestFoeHero* hero = addHero("Nick", k.at);
        enemy->spectralFlag = k.spectral;
        EXPECT_EQ(search() == hero, k.sensed);
    }
}

// Dead, dormant, talking or friendly characters are no candidates.
TEST_F(Enemy, OnlyLivingFoesThatAreNotTalkingAreCandidates) {
    CTestFoeHero* hero = addHero("Nick", {10, 0, 0});
    EXPECT_EQ(search(), hero);
    hero->deathState = 1;
    EXPECT_EQ(search(), nullptr);
    hero->deathState = 0;
    hero->talkTimer = 1.0f;
    EXPECT_EQ(search(), nullptr);
    hero->talkTimer = 0.0f;
    // The search runs only when the timer has run out; in between a dead victim is forgotten.
    EXPECT_EQ(search(), hero);
    EXPECT_GE(enemy->lookTimer, 0.5f);
    EXPECT_LE(enemy->lookTimer, 1.5f);
    hero->deathState = 1;
    enemy->lookForHero(0.01f);
    EXPECT_EQ(enemy->victim.get(), nullptr);
    EXPECT_EQ(enemy->lookTimer, 0.0f);
    // Frozen enemies or no attacks allowed: no victim at all.
    hero->deathState = 0;
    for (int frozen = 0; frozen < 2; ++frozen) {
        gGame.enemiesFrozen = frozen;
        gGame.allowEnemyAttackFlag = frozen;
        EXPECT_EQ(search(), nullptr);
    }
}

TEST_F(Enemy, AWallBlocksSight) {
    load(floorAndClosedRoom());
    CTestFoeHero* hero = addHero("Nick", {16, 0, 0});
    enemy->sensePaths = 0;
    EXPECT_FALSE(enemy->canSeeActor(hero));
    EXPECT_EQ(search(), nullptr);
    hero->position = CVector(-16, 0, 0);
    EXPECT_TRUE(enemy->canSeeActor(hero));
    EXPECT_FALSE(enemy->canSeeActor(nullptr));
}

// A visible hero 20 away and a nearer one behind a wall: the nearer one is taken only when its path map
// leads from the monster to it; with sensePaths off only when it was the victim already.
TEST_F(Enemy, HeroesOutOfSightAreTakenByTheirPathMaps) {
    const struct {
        const char* what;
        CGeometrySoup (*geometry)();
        CVector hidden;
        int sensePaths;
        bool hiddenWasVictim;
        bool hiddenTaken;
    } cases[] = {
        {"behind a wall with a way round", floorAndWall, {8, 0, 0}, 1, false, true},
        {"in a closed room", floorAndClosedRoom, {16, 0, 0}, 1, false, false},
        {"behind a wall, sensePaths off", floorAndWall, {8, 0, 0}, 0, false, false},
        {"behind a wall, sensePaths off, the victim", floorAndWall, {8, 0, 0}, 0, true, true},
        {"in a closed room, the victim", floorAndClosedRoom, {16, 0, 0}, 0, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        gSet->characters.count = 1;
        heroList.clear();
        load(k.geometry());
        CTestFoeHero* visible = addHero("Seen", {-20, 0, 0});
        CTestFoeHero* hidden = addHero("Hidden", k.hidden);
        ASSERT_FALSE(enemy->canSeeActor(hidden));
        ASSERT_TRUE(enemy->canSeeActor(visible));
        enemy->sensePaths = k.sensePaths;
        enemy->victim = k.hiddenWasVictim ? hidden : nullptr;
        EXPECT_EQ(search(), k.hiddenTaken ? static_cast<CVantorActor*>(hidden) : visible);
    }
}

TEST_F(Enemy, TheScriptsVictimAndTheNeverMarker) {
    CTestFoeHero* near = addHero("Near", {5, 0, 0});
    CTestFoeHero* far = addHero("Far", {30, 0, 0});
    enemy->setVictim(far);
    EXPECT_EQ(enemy->victim.get(), far);
    EXPECT_EQ(search(), far);
    enemy->setVictim(noVictim());
    EXPECT_EQ(search(), nullptr);
    EXPECT_TRUE(enemy->scriptVictim.isMarker());
    EXPECT_EQ(enemy->scriptVictim.get(), nullptr);

    // Through save and load the marker stays a marker.
    const std::string text = saveText(*enemy);
    CTestMonster copy;
    std::strcpy(copy.name, "Ghoul");
    loadText(copy, text);
    EXPECT_TRUE(copy.scriptVictim.isMarker());
    EXPECT_EQ(copy.scriptVictim.markerValue(), noVictim().markerValue());
    setBox(copy);
    copy.victim = near;
    copy.lookForHero(1.0f);
    EXPECT_EQ(copy.victim.get(), nullptr);
    EXPECT_EQ(saveText(copy), text);
}

// A shot from a carried weapon: the carrier is chased for 15 seconds, even past a nearer hero in sight.
TEST_F(Enemy, AfterAHitTheCarrierIsChasedForFifteenSeconds) {
    CTestFoeHero* shooter = addHero("Shooter", {40, 0, 0});
    CTestFoeHero* near = addHero("Near", {5, 0, 0});
    CTestMonster gun; // any actor that is no character
    SDamageInfo damage;
    damage.amount = 5.0f;
    damage.attacker = &gun;
    damage.attackerCarrier = shooter;
    enemy->takeHit(&damage);
    EXPECT_EQ(enemy->victim.get(), shooter);
    EXPECT_EQ(enemy->madFlag, 1);
    for (int second = 1; second <= 14; ++second) {
        enemy->lookForHero(1.0f);
        ASSERT_EQ(enemy->victim.get(), shooter) << second;
    }
    enemy->lookForHero(1.0f);
    EXPECT_EQ(enemy->victim.get(), near);
    EXPECT_EQ(enemy->madFlag, 0);

    // Without a carrier the attacker itself, when a character; a blow of 0 changes nothing.
    SDamageInfo direct;
    direct.amount = 1.0f;
    direct.attacker = shooter;
    enemy->takeHit(&direct);
    EXPECT_EQ(enemy->victim.get(), shooter);
    direct.attacker = near;
    direct.amount = 0.0f;
    enemy->takeHit(&direct);
    EXPECT_EQ(enemy->victim.get(), shooter);
    // An invulnerable monster ignores the blow.
    enemy->invulnerableFlag = 1;
    direct.amount = 3.0f;
    enemy->takeHit(&direct);
    EXPECT_EQ(enemy->victim.get(), shooter);
}

TEST_F(Enemy, StrikingTheVictimSpraysBloodForAHit) {
    SDamageInfo damage;
    damage.amount = 10.0f;
    EXPECT_EQ(enemy->hitVictimAtPoint({0, 1, 0}, 0.1f, &damage), 0) << "no victim";
    CTestFoeHero* hero = addHero("Nick", {3, 0, 0});
    // A body cylinder from 0.5 to 1.8 above the feet, 0.5 round.
    hero->stepHeight = 0.5f;
    hero->collisionTop = 1.8f;
    hero->radius = 0.5f;
    enemy->victim = hero;
    EXPECT_EQ(enemy->hitVictimAtPoint({3, 1, 0}, 0.1f, &damage), 1);
    ASSERT_EQ(liveBloodDrops().size(), 3u); // trunc(10 x 1.2 x 0.25)
    for (const CBloodParticle* drop : liveBloodDrops())
        EXPECT_EQ(drop->position, CVector(3, 1, 0));
    damage.amount = 10.0f;
    EXPECT_EQ(enemy->hitVictimAtPoint({9, 1, 0}, 0.1f, &damage), 0) << "a miss";
    EXPECT_EQ(liveBloodDrops().size(), 3u);
    damage.amount = 20.0f;
    EXPECT_EQ(enemy->hitVictimAlongSegment({0, 1, 0}, {6, 1, 0}, &damage), 1);
    // The victim's own hit test sprays first; the monster's spray comes last.
    ASSERT_GT(liveBloodDrops().size(), 9u);
    for (int k = 1; k <= 6; ++k) // the last six drops
        EXPECT_NEAR(gBloodDrops[(gBloodDropNext - k + kBloodDrops) % kBloodDrops].position.x, 2.5f, 0.01f)
            << "at the hit point";
}

TEST_F(Enemy, OnlyAPooledBodyIsDrawnIntoTheBackground) {
    enemy->deathState = 2;
    enemy->renderToBackground(1);
    EXPECT_EQ(enemy->drawnIntoBackground, 0);
    enemy->poolMe = 1;
    enemy->renderToBackground(0);
    EXPECT_EQ(enemy->drawnIntoBackground, 0);
    enemy->renderToBackground(1);
    EXPECT_EQ(enemy->drawnIntoBackground, 1);
}

TEST_F(Enemy, EveryBlockVersionReadsItsOwnFields) {
    CTestFoeHero* hero = addHero("Nick", {3, 0, 0});
    gSit.addActor(hero);
    heroList.back().release();
    SEnemyFields f;
    f.speed = 1.05f;
    f.hitPoints = 40.0f;
    f.poolMe = 1;
    f.randomizeMe = 0;
    f.scriptVictim = "Nick";
    f.patrolNamePattern = "guard*";
    f.guardDistance = 12.0f;
    f.victimHeight = 3.0f;
    f.victim = "Nick";
    for (int version = 1; version <= 10; ++version) {
        SCOPED_TRACE(version);
        const std::string text = enemyBlock("CTestMonster", "Ghoul", version, f);
        CTestMonster e;
        std::strcpy(e.name, "Ghoul");
        const float constructedSpeed = e.speed;
        setLoadedVersionsToCurrent();
        CEnemy::loadedVersion = version;
        loadText(e, text);
        setLoadedVersionsToCurrent();
        EXPECT_EQ(e.speed, version >= 2 ? 1.05f : constructedSpeed);
        EXPECT_EQ(e.hitPoints, version >= 3 ? 40.0f : 100.0f);
        EXPECT_EQ(e.poolMe, version >= 3 ? 1 : 0);
        EXPECT_EQ(e.randomizeMe, version >= 5 ? 0 : 1);
        EXPECT_EQ(e.scriptVictim.get(), version >= 6 ? hero : nullptr);
        EXPECT_STREQ(e.patrolNamePattern, version >= 7 ? "guard*" : "");
        EXPECT_EQ(e.guardDistance, version >= 8 ? 12.0f : 100.0f);
        EXPECT_EQ(e.victimHeight, version >= 9 ? 3.0f : 6.0f);
        EXPECT_EQ(e.victim.get(), version >= 10 ? hero : nullptr);
        if (version == 10) EXPECT_EQ(saveText(e), text);
    }
}

} // namespace
