// The basic enemy: its states and transitions, hits (death, invulnerability, stuns, sounds), burning back
// to the interrupted state, giving up a chase, a failed chase path, patrol routes, the fade, the foe table,
// the state text and the property block at every format version with its faults; a patrol run by the
// set pass that sees a hero only once he leaves cover.
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/crt_rand.h"
#include "core/base/game_hook.h"
#include "core/character/basic_enemy.h"
#include "core/character/hero.h"
#include "core/character/waypoint.h"
#include "core/event/event_context.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_manager.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/script/script_context.h"
#include "core/set/set.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/character/character_body_fixture.h"
#include "tests/core/character/enemy_test_classes.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/enemy_boxman.h"
#include "tests/fixtures/enemy_writer.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/raster_scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives an enemy through its state machine and checks what hits, chases, patrols, fades, script
// commands and loaded blocks leave behind. The fixture puts a hero and soldiers into the global
// set. Many tests then set a state directly and call think, which runs one state update and one
// handler, while the set-loop test goes through gSet->process instead. The set, the world grid,
// the path maps and the loaded versions are globals that outlive a test, so the fixture empties or
// resets them each time. Tests that walk load this floor, two triangles from -60 to 60, into the
// grid first.
CGeometrySoup openFloor() {
    CGeometrySoup s;
    s.addFloor({-60, 0, -60}, {60, 0, -60}, {60, 0, 60});
    s.addFloor({-60, 0, -60}, {60, 0, 60}, {-60, 0, 60});
    return s;
}

class BasicEnemy : public CharacterBody {
  protected:
    void SetUp() override {
        CharacterBody::SetUp();
        ASSERT_TRUE(writeStakeModel(tree.root()));
        ASSERT_TRUE(writeBoxManVariant(tree.root(), "spineless"));
        gConsole->clear();
        // A fixed seed repeats the same random sequence in every run, so a test that counts random
        // outcomes does not pass one time and fail the next.
        crtSrand(99);
        heroes[0] = &hero;
        std::strcpy(hero.name, "Nick");
        hero.modelBox.min = CVector(-0.5f, 0, -0.5f);
        hero.modelBox.max = CVector(0.5f, 1.8f, 0.5f);
        addToSet(&hero);
    }
    void TearDown() override {
        // The set's lists, the hero table and gSit are globals holding plain pointers to actors
        // that belong to this test. They are emptied before the base class tears down, or the next
        // test would start with pointers to a destroyed hero or soldier.
        gSet->characters.count = 0;
        gSet->wayPoints.count = 0;
        gWorldGrid.clear();
        resetAllPathMaps();
        gSit.clearActors();
        for (CHero*& h : heroes)
            h = nullptr;
        CCharacter::stakeModel().setModelName("");
        flushKeyFramedModels();
        // The block test changes the static CBasicEnemy::loadedVersion. Were it left at an old
        // number, a later load would expect that old set of fields.
        setLoadedVersionsToCurrent();
        CharacterBody::TearDown();
    }
    static void addToSet(CVantorActor* actor) { gSet->characters.actors[gSet->characters.count++] = actor; }
    // Loads the open floor as the world. The grid starts at -64 and has 16 cells of 8 along x and
    // z, so it reaches 64 and encloses the floor's -60 to 60. loadGridBytes answers with an error
    // text, and an empty one means success. The path maps are reset afterwards because what they
    // hold belongs to the previous grid.
    void loadFloor() {
        ASSERT_EQ(loadGridBytes(gWorldGrid, geometryBytes(openFloor().triangles,
                                                          {{-64, -8, -64}, {8, 8, 8}, {16, 4, 16}, {}})),
                  "");
        resetAllPathMaps();
    }
    // A soldier set up at the place; kept until the end.
    CTestSoldier* makeSoldier(const CVector& at = {0, 0, 0}) {
        // The fixture's list owns the soldier, while the set only points to it. Name and position
        // are filled in before setup, so set-up already sees them. A test that calls this in a
        // loop adds one more soldier to the set each time.
        auto* soldier = new CTestSoldier;
        characters.emplace_back(soldier);
        std::strcpy(soldier->name, "Soldier");
        soldier->position = at;
        soldier->setup();
        addToSet(soldier);
        return soldier;
    }
    // The state machine's next update, then the current state's handler.
    static void think(CTestSoldier* s, float dt = 0.05f) {
        // The update comes first, so a change requested earlier, such as by a deadly hit, is in
        // force when the handler runs. A change requested by the handler itself waits for the next
        // call, which is why the chase tests think twice before they look at the state.
        s->aiStates.update(dt);
        s->stateTable(dt, 1);
    }
    static std::string state(CTestSoldier* s) {
        const char* name = s->aiStates.getCurrentStateName();
        // The name can be null, and building a std::string from a null pointer is undefined, so
        // that case becomes an empty string.
        return name ? name : "";
    }
    static std::string consoleText() {
        std::string text;
        // The console text is a padded character array. Dropping the zero characters joins its
        // rows, so a message that runs over a row's end can still be found as one string.
        for (char c : gConsole->text)
            if (c) text += c;
        return text;
    }
    CTestFoeHero hero;
};

TEST_F(BasicEnemy, ConstructionDeclaresTheStatesAndTransitions) {
    CTestSoldier s;
    const char* expected[] = {"Nothing", "Animation",      "Alert",         "Patrol", "Chasing",
                              "Death",   "AlertInvisible", "SlamAnimation", "Burn"};
    ASSERT_EQ(s.aiStates.getStateCount(), 9);
    // State names are numbered from 1, hence i + 1.
    for (int i = 0; i < 9; ++i)
        EXPECT_STREQ(s.aiStates.getStateName(i + 1), expected[i]);
    // By default a completed chase leads back into Chasing. A test that wants to see a chase end
    // by this transition must first point it at another state.
    EXPECT_TRUE(s.aiStates.hasTransition("ChaseComplete", "Chasing"));
    EXPECT_TRUE(s.aiStates.hasTransition("BurnComplete", "Nothing"));
    EXPECT_STREQ(s.aiStates.getCurrentStateName(), "Nothing");
    EXPECT_STREQ(s.aiStates.getInitialStateName(), "Nothing");
    EXPECT_EQ(s.activityRadius, 200.0f);
    EXPECT_EQ(s.activityHeight, 50.0f);
}

TEST_F(BasicEnemy, SetUpFindsTheBonesAndTheHitReaction) {
    CTestSoldier* s = makeSoldier();
    EXPECT_EQ(s->headBone, s->findBodyBone("Bip01 Head"));
    EXPECT_EQ(s->spineBone, s->findBodyBone("Bip01 Spine1"));
    EXPECT_EQ(s->sightDistance, 5.0f) << "the alert distance";

    // The box-man's "hurt": 6 frames at 12 a second.
    auto* hit = new CTestSoldier;
    characters.emplace_back(hit);
    // The switch and the motion name must be set before setup, which looks the motion up and
    // stores its length: 6 frames / 12 per second = 0.5 s. When the motion is not found, setup
    // turns the switch off again and leaves a console line with the actor's name.
    hit->hitReactionEnabled = 1;
    std::strcpy(hit->hitReactionName, "hurt");
    hit->setup();
    EXPECT_EQ(hit->hitReactionEnabled, 1);
    EXPECT_EQ(hit->hitReactionFrames, 6);
    EXPECT_FLOAT_EQ(hit->hitReactionDuration, 0.5f);
    // A missing motion is not prepared.
    auto* missing = new CTestSoldier;
    characters.emplace_back(missing);
    std::strcpy(missing->name, "Missing");
    missing->hitReactionEnabled = 1;
    std::strcpy(missing->hitReactionName, "flinch");
    missing->setup();
    EXPECT_EQ(missing->hitReactionEnabled, 0);
    EXPECT_NE(consoleText().find("Missing: no hit reaction motion flinch"), std::string::npos);

    // Without "Bip01 Spine1" set-up ends in the bone search's fatal error.
    CTestSoldier spineless;
    spineless.modelInstance.setModelName("spineless.dfm");
    EXPECT_EQ(fatalTextOf([&] { spineless.setup(); }),
              "Can't find bone Bip01 Spine1 in skeleton spineless.skl!");
}

TEST_F(BasicEnemy, ADeadlyHitPlaysTheDeathSoundWithoutStunOrMadness) {
    CTestSoldier* s = makeSoldier();
    std::strcpy(s->deathSound, "scream.wav");
    std::strcpy(s->hurtSound, "ouch.wav");
    s->hitPoints = 20.0f;
    SDamageInfo damage;
    damage.amount = 30.0f;
    damage.attacker = &hero;
    s->takeHit(&damage);
    // 20 points less 30 would be -10; the hit points stop at 0.
    EXPECT_EQ(s->hitPoints, 0.0f);
    EXPECT_EQ(s->sounds, std::vector<std::string>{"scream.wav"});
    EXPECT_EQ(s->stunned, 0);
    EXPECT_EQ(s->madFlag, 0);
    EXPECT_EQ(s->victim.get(), nullptr);
    EXPECT_EQ(s->getDeathState(), 0) << "until the next update";
    think(s);
    EXPECT_EQ(state(s), "Death");
    EXPECT_EQ(s->getDeathState(), 1);
    EXPECT_EQ(s->modelInstance.desiredState, 4) << "the soldier's death plays DIE";
}

TEST_F(BasicEnemy, AnInvulnerableEnemySurvivesShotsButNotKill) {
    CTestSoldier* s = makeSoldier();
    s->invulnerableFlag = 1;
    SDamageInfo damage;
    damage.amount = 500.0f;
    s->takeHit(&damage);
    EXPECT_EQ(s->hitPoints, 100.0f);
    // kill takes effect in spite of the invulnerable flag that has just absorbed a hit of 500
    // points. As with a deadly hit, the Death state is entered at the next update.
    s->kill(100, nullptr, -1.0f);
    think(s);
    EXPECT_EQ(state(s), "Death");
}

TEST_F(BasicEnemy, HitsStunAboutFourInFive) {
    CTestSoldier* s = makeSoldier();
    std::strcpy(s->hurtSound, "ouch.wav");
    int stuns = 0;
    for (int i = 0; i < 1000; ++i) {
        // Without the refill the hundredth hit of 1 point would kill the soldier, and a deadly hit
        // neither stuns nor plays the hurt sound. Clearing the stun makes each hit add exactly 0
        // or 1 to the count.
        s->hitPoints = 100.0f;
        s->stunned = 0;
        SDamageInfo damage;
        damage.amount = 1.0f;
        s->takeHit(&damage);
        stuns += s->stunned;
    }
    // With a chance of 0.8 the mean over 1000 hits is 800 and the standard deviation is sqrt(1000
    // * 0.8 * 0.2), about 12.6. The bounds lie 40 either side, a little over three deviations.
    EXPECT_GT(stuns, 760);
    EXPECT_LT(stuns, 840);
    // The hurt sound plays whenever the last one has stopped (nothing plays in the test).
    EXPECT_EQ(s->sounds.size(), 1000u);
}

TEST_F(BasicEnemy, AHitByTheVictimKeepsItMad) {
    CTestSoldier* s = makeSoldier();
    SDamageInfo damage;
    damage.amount = 1.0f;
    damage.attacker = &hero;
    damage.attackerCarrier = &hero;
    s->takeHit(&damage);
    EXPECT_EQ(s->victim.get(), &hero);
    EXPECT_EQ(s->madFlag, 1);
    // The timer starts at the enemy's MadTimer, whose constructed value is 999, as the block test
    // shows for versions that do not store it.
    EXPECT_EQ(s->lookTimer, 999.0f) << "the mad timer";
}

TEST_F(BasicEnemy, BurningReturnsToTheStateItInterrupted) {
    CTestSoldier* s = makeSoldier({2, 0, 3});
    // The flames go into the soldier's own particle system, so it has to be attached and started
    // before he burns.
    s->particleSystems[0].attach(s);
    s->particleSystems[0].start(0);
    s->startBurning({1, 5, 0}, 1.0f);
    think(s);
    EXPECT_EQ(state(s), "Nothing") << "only an enemy that can burn";
    s->CanBurn = 1;
    s->victim = &hero;
    s->aiStates.setCurrentStateIndex(s->aiStates.findState("Chasing"));
    s->startBurning({3, 5, 4}, 0.2f);
    // Only the horizontal part of the direction is kept and brought to length 1: (3, 5, 4) loses
    // its y, leaving length 5, which gives (0.6, 0, 0.8).
    EXPECT_EQ(s->burnDirection, CVector(0.6f, 0, 0.8f));
    think(s);
    EXPECT_EQ(state(s), "Burn");
    // A second start while burning renews the time but must not record Burn as the interrupted
    // state. If it did, BurnComplete would lead back into Burn and the enemy would never resume
    // the chase.
    s->startBurning({1, 0, 0}, 0.2f); // again while burning
    EXPECT_TRUE(s->aiStates.hasTransition("BurnComplete", "Chasing"));
    // Two steps of 0.1 s use up the renewed 0.2 s. The limit of 6 only keeps a burn that fails to
    // end from looping forever.
    for (int frame = 0; frame < 6 && state(s) == "Burn"; ++frame)
        think(s, 0.1f);
    EXPECT_EQ(state(s), "Chasing");
    // 10 points a second: 0.05 s before the second start, then 0.2 s.
    EXPECT_NEAR(s->hitPoints, 97.5f, 1e-4f);
    EXPECT_EQ(s->stunned, 0);
    // The flames rise from its bones in its own particle system: half alpha fading out, fire texture.
    int flames = 0;
    const CSimpleParticleSystem& fire = s->particleSystems[0];
    for (int i = 0; i < fire.capacity; ++i) {
        const SSimpleParticle& p = fire.particles[i];
        if (!p.alive) continue;
        ++flames;
        EXPECT_EQ(p.texture, 2);
        EXPECT_FLOAT_EQ(p.startAlpha, 0.5f);
        EXPECT_FLOAT_EQ(p.endAlpha, 0.0f);
        EXPECT_GE(p.life, 0.8f);
        EXPECT_LE(p.life, 1.0f);
        EXPECT_GE(p.startSize, 0.5f);
        EXPECT_LE(p.startSize, 1.0f);
        EXPECT_GE(p.velocity.y, 0.8f);
        EXPECT_LE(p.velocity.y, 1.5f);
        // The distance is measured to where the bones are now, so the check holds only while
        // neither the soldier nor the flames have moved since they were emitted.
        float nearest = 1e30f;
        for (int bone = 0; bone < s->skeleton->boneCount; ++bone)
            nearest = std::min(nearest, (s->boneToWorld(bone, CVector(0, 0, 0)) - p.position).length());
        EXPECT_LT(nearest, 1e-3f) << "emitted at a bone";
    }
    EXPECT_GT(flames, 0);
    s->particleSystems[0].detach();
}

TEST_F(BasicEnemy, AChaseIsGivenUpBeyondTheGiveUpDistanceUnlessMad) {
    loadFloor();
    const struct {
        float distance;
        int mad;
        const char* after;
    } cases[] = {{101, 0, "Alert"}, {101, 1, "Chasing"}, {50, 0, "Chasing"}, {100, 0, "Alert"}};
    // The row at exactly 100 shows that the limit itself already ends the chase. The row at 101
    // with the mad flag shows that madness overrides the distance.
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.distance << " mad " << k.mad);
        CTestSoldier* s = makeSoldier();
        // A chase that is given up returns to the initial state, so that is set to Alert to tell
        // it apart from the constructed Nothing.
        s->aiStates.setInitialState("Alert");
        s->aiStates.setCurrentStateIndex(s->aiStates.findState("Chasing"));
        // (0.6, 0.8) is a direction of length 1, so the hero stands at the row's distance from the
        // soldier at the origin: 50 gives (30, 0, 40).
        hero.position = CVector(k.distance * 0.6f, 0, k.distance * 0.8f);
        hero.pathMap.setGoal(hero.position, 1);
        s->victim = &hero;
        s->madFlag = k.mad;
        // This timer limits the madness. 100 s is far more than the two updates of 0.05 s use, so
        // it cannot run out and change the outcome.
        s->lookTimer = 100.0f;
        think(s);
        think(s);
        EXPECT_EQ(state(s), k.after);
        EXPECT_EQ(s->victim.get() != nullptr, std::string(k.after) == "Chasing");
    }
}

// A victim in a closed room: the path map has no way (walkToPoint answers -1), which counts as the end of
// the chase.
TEST_F(BasicEnemy, AFailedChasePathCompletesTheChase) {
    CGeometrySoup s = openFloor();
    const float x0 = 10, x1 = 22, z0 = -6, z1 = 6, h = 12;
    // Four walls 12 high enclose x 10 to 22 and z -6 to 6, with the hero in the middle at (16, 0,
    // 0). The last argument is a point on the side each wall faces, here always outside the room,
    // where the soldier is.
    s.addQuadFacing({x0, 0, z0}, {x0, 0, z1}, {x0, h, z1}, {x0, h, z0}, {0, 5, 0});
    s.addQuadFacing({x1, 0, z0}, {x1, 0, z1}, {x1, h, z1}, {x1, h, z0}, {30, 5, 0});
    s.addQuadFacing({x0, 0, z0}, {x1, 0, z0}, {x1, h, z0}, {x0, h, z0}, {16, 5, -20});
    s.addQuadFacing({x0, 0, z1}, {x1, 0, z1}, {x1, h, z1}, {x0, h, z1}, {16, 5, 20});
    ASSERT_EQ(
        loadGridBytes(gWorldGrid, geometryBytes(s.triangles, {{-64, -8, -64}, {8, 8, 8}, {16, 4, 16}, {}})),
        "");
    resetAllPathMaps();
    CTestSoldier* soldier = makeSoldier({-20, 0, 0});
    hero.position = CVector(16, 0, 0);
    hero.pathMap.setGoal(hero.position, 1);
    soldier->victim = &hero;
    soldier->aiStates.addState("Regroup");
    // ChaseComplete normally leads to Chasing again, which would look the same as a chase still
    // going on. Sending it to a state added for this test makes the completion visible.
    soldier->aiStates.setTransitionTarget("ChaseComplete", "Regroup");
    soldier->aiStates.setCurrentStateIndex(soldier->aiStates.findState("Chasing"));
    think(soldier);
    think(soldier);
    EXPECT_EQ(state(soldier), "Regroup");
}

// Patrol points guard1..guard4 in a row 10 apart; the soldier is put on each point it heads for.
TEST_F(BasicEnemy, APatrolWalksTheRouteBackAndForth) {
    loadFloor();
    const struct {
        std::vector<int> guards;
        // The second row leaves out guard3: the route goes from 2 straight to 4, so a missing
        // number does not end it. At either end the order reverses without visiting the end point
        // twice.
        std::vector<int> route;
    } cases[] = {{{1, 2, 3, 4}, {1, 2, 3, 4, 3, 2, 1, 2}}, {{1, 2, 4}, {1, 2, 4, 2, 1, 2}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.guards.size());
        // The points and the soldier of the previous row must go first, or the new route would
        // also find the old guards. This empties the hero's place in the set too, so he is added
        // again below.
        gSit.clearActors();
        gSet->characters.count = 0;
        gSet->wayPoints.count = 0;
        for (int n : k.guards) {
            CVantorActor* p = createActor("CPatrolPoint");
            std::snprintf(p->name, sizeof p->name, "guard%d", n);
            p->position = CVector(10.0f * n, 0, 0);
            gSit.addActor(p);
            gSet->wayPoints.actors[gSet->wayPoints.count++] = p;
        }
        hero.position = CVector(0, 0, 50); // out of the alert distance
        addToSet(&hero);
        CTestSoldier* s = makeSoldier({5, 0, 0});
        std::strcpy(s->patrolNamePattern, "guard1");
        s->aiStates.setCurrentStateIndex(s->aiStates.findState("Patrol"));
        std::vector<int> visited;
        for (int frame = 0; frame < 100 && visited.size() < k.route.size(); ++frame) {
            think(s);
            if (CVantorActor* next = s->PatrolNext.get()) {
                // PatrolNext is the point he walks to now and PatrolGoal the patrol point he is
                // after, so a visit counts only when they are the same. Placing him on the point
                // makes the next update treat it as reached and choose another. The name is read
                // from its sixth character, past "guard".
                if (next == s->PatrolGoal.get()) visited.push_back(std::atoi(next->name + 5));
                s->position = next->position;
            }
        }
        EXPECT_EQ(visited, k.route);
        EXPECT_EQ(state(s), "Patrol");
    }
}

// The whole set pass runs the soldier: he walks his route on the floor, does not see the hero hidden
// behind a wall within his sight distance, and chases him once the hero walks out into view.
TEST_F(BasicEnemy, InTheSetLoopAPatrolPassesAHiddenHeroAndChasesHimOnceInSight) {
    CGeometrySoup soup = openFloor();
    soup.addBoxOutside({10, 0, 2}, {20, 3, 4});
    SGeometryGrid grid{{-64, -8, -64}, {8, 8, 8}, {16, 4, 16}, {}}; // the wall's faces block sight
    ASSERT_EQ(loadGridBytes(gWorldGrid, geometryBytes(soup.triangles, grid)), "");
    resetAllPathMaps();
    // Only actors in this list are run by gSet->process. It holds just the soldier, so the hero
    // stays still until the test moves him.
    gSet->setActors.count = 0;
    for (int n : {1, 2}) {
        CVantorActor* p = createActor("CPatrolPoint");
        std::snprintf(p->name, sizeof p->name, "guard%d", n);
        p->position = CVector(n == 1 ? 10.0f : 20.0f, 0, 0);
        gSit.addActor(p);
        gSet->wayPoints.actors[gSet->wayPoints.count++] = p;
    }
    // Distance alone would give the hero away: at 4.8 to the side he is within 5 while the
    // soldier's x is within sqrt(25 - 23.04) = 1.4 of 15, that is from 13.6 to 16.4. The wall
    // covers x 10 to 20 and z 2 to 4, so it lies across each line of sight from there.
    hero.position = CVector(15, 0, 4.8f); // 4.8 units from the route, behind the wall
    CTestSoldier* s = makeSoldier({12, 0, 0});
    ASSERT_EQ(s->sightDistance, 5.0f);
    std::strcpy(s->patrolNamePattern, "guard1");
    s->aiStates.setCurrentStateIndex(s->aiStates.findState("Patrol"));
    gSet->setActors.actors[gSet->setActors.count++] = s;
    const float savedFrameTime = gGame.frameTime;
    gGame.frameTime = 0.05f;
    float least = s->position.x, most = s->position.x;
    int turns = 0;
    float lastX = s->position.x, lastStep = 0.0f;
    for (int frame = 0; frame < 600; ++frame) { // 30 s
        gSet->process();
        ASSERT_EQ(s->victim.get(), nullptr) << "frame " << frame;
        const float step = s->position.x - lastX;
        // A turn is a step against the last step that was not zero. Keeping that step through
        // frames without movement means a pause at a patrol point does not hide the turn.
        if (step * lastStep < 0.0f) ++turns;
        if (step != 0.0f) lastStep = step;
        lastX = s->position.x;
        least = std::min(least, s->position.x), most = std::max(most, s->position.x);
        EXPECT_LT(std::fabs(s->position.z), 1.0f) << "frame " << frame;
    }
    EXPECT_EQ(state(s), "Patrol");
    EXPECT_LT(least, 10.5f);
    EXPECT_GT(most, 19.5f);
    EXPECT_GE(turns, 2) << "back and forth along the route";
    // The hero walks east past the wall's end and stops by the route's far end.
    int seenAt = -1;
    for (int frame = 0; frame < 600 && seenAt < 0; ++frame) {
        // At 0.1 a frame he needs about 80 frames to go from x 15 to 23 and about 33 more to come
        // in to z 1.5. He then stands some 3.4 from the point at x 20, within the sight distance,
        // with most of the 600 frames left.
        if (hero.position.x < 23.0f)
            hero.position.x += 0.1f;
        else if (hero.position.z > 1.5f)
            hero.position.z -= 0.1f;
        gSet->process();
        if (state(s) == "Chasing") seenAt = frame;
    }
    gGame.frameTime = savedFrameTime;
    gSet->setActors.count = 0;
    ASSERT_GE(seenAt, 0) << "never chased";
    EXPECT_EQ(s->victim.get(), &hero);
    EXPECT_GT(hero.position.x, 20.0f) << "seen only once past the wall";
}

TEST_F(BasicEnemy, TheFadeFollowsItsCourse) {
    CTestSoldier* s = makeSoldier();
    s->setFade(0.0f, 1.0f, 5.0f);
    s->startFade();
    EXPECT_EQ(s->drawSecondPass, 1);
    const struct {
        float after;
        float value;
    } curve[] = {{1.0f, 0.2f}, {2.5f, 0.5f}, {4.0f, 0.8f}, {5.5f, 1.0f}};
    float elapsed = 0.0f;
    for (const auto& point : curve) {
        // Steps of 0.25 add up exactly in binary, so each sample falls on its intended time. The
        // fade is linear: after 2.5 of 5 seconds it is at 0.5, and after 5.5 it stays at the end
        // value instead of reaching 1.1.
        while (elapsed < point.after - 1e-4f) {
            s->process(0.25f);
            elapsed += 0.25f;
        }
        EXPECT_NEAR(s->FadeVal, point.value, 1e-4f) << point.after;
    }
    EXPECT_EQ(s->FadeState, 0);
    // A fade of no length ends at once at its end value.
    s->setFade(1.0f, 0.25f, 0.0f);
    s->startFade();
    s->process(0.05f);
    EXPECT_EQ(s->FadeState, 0);
    EXPECT_EQ(s->FadeVal, 0.25f);
}

TEST_F(BasicEnemy, FoesByAllegiance) {
    CTestSoldier a, b;
    CTestMonster monster;
    EXPECT_EQ(a.isFoe(&a), 0);
    EXPECT_EQ(a.isFoe(&monster), 1);
    EXPECT_EQ(a.isFoe(&hero), 1);
    const struct {
        int allegiance;
        int foeOfSoldier;
        int foeOfHero;
    } cases[] = {{0, 0, 1}, {1, 1, 1}, {2, 1, 0}, {3, 1, 1}};
    // Only b's allegiance changes. The soldier spares allegiance 0 alone and the hero spares
    // allegiance 2 alone, so at 1 and 3 b is a foe to both.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.allegiance);
        b.allegiance = k.allegiance;
        EXPECT_EQ(a.isFoe(&b), k.foeOfSoldier);
        EXPECT_EQ(hero.isFoe(&b), k.foeOfHero);
    }
}

TEST_F(BasicEnemy, TheStateText) {
    CTestSoldier* s = makeSoldier();
    s->aiStates.setCurrentStateIndex(s->aiStates.findState("Patrol"));
    s->FadeVal = 0.5f;
    char text[160];
    s->stateText(text, sizeof text);
    EXPECT_STREQ(text, "(Soldier)\nPatrol:[stand] (0.50)");
}

TEST_F(BasicEnemy, EveryBlockVersionReadsItsOwnFields) {
    CVantorActor* goal = createActor("CPatrolPoint");
    std::strcpy(goal->name, "guard2");
    // The block stores the patrol goal by name, so an actor called guard2 must be in gSit before
    // loading for the reference to be resolved.
    gSit.addActor(goal);
    SEnemyFields e;
    SBasicEnemyFields f;
    e.speed = f.speed = 1.05f; // one field written twice
    f.motion = "walk";
    f.initialPosition[0] = 4;
    f.aiState = "Patrol";
    f.initialAIState = "Alert";
    // The values checked below differ from the constructed ones, such as 8 against 5 here, so a
    // field that was skipped cannot pass for one that was read.
    f.alertDistance = 8;
    f.giveupDistance = 60;
    f.madTimer = 30;
    f.patrolGoal = "guard2";
    f.patrolDirection = -2;
    f.animationState = 3;
    f.fadeDirection = 1;
    f.fadeVal = 0.25f;
    f.transitions = {{"ChaseComplete", "Alert"}, {"Spotted", "Chasing"}};
    f.canBurn = 1;
    for (int version = 1; version <= 10; ++version) {
        SCOPED_TRACE(version);
        const std::string text = basicEnemyBlock("CTestSoldier", "Soldier", version, e, f);
        CTestSoldier s;
        std::strcpy(s.name, "Soldier");
        setLoadedVersionsToCurrent();
        // The loader decides from this static number which fields to expect. The other classes
        // stay at their current version, so only the basic enemy's part of the block varies. It is
        // put back right after the load.
        CBasicEnemy::loadedVersion = version;
        loadText(s, text);
        setLoadedVersionsToCurrent();
        // A loaded state is only pending; until it is applied the machine still reports the
        // constructed one.
        s.aiStates.applyPendingState();
        EXPECT_EQ(s.speed, 1.05f);
        EXPECT_EQ(s.initialPosition, CVector(4, 0, 0));
        EXPECT_EQ(state(&s), version >= 2 ? "Patrol" : "Nothing");
        EXPECT_STREQ(s.aiStates.getInitialStateName(), version >= 2 ? "Alert" : "Nothing");
        EXPECT_EQ(s.AlertDistance, version >= 2 ? 8.0f : 5.0f);
        EXPECT_EQ(s.MadTimer, version >= 3 ? 30.0f : 999.0f);
        EXPECT_EQ(s.PatrolGoal.get(), version >= 4 ? goal : nullptr);
        EXPECT_EQ(s.PatrolDirection, version >= 4 ? -2 : 2);
        EXPECT_EQ(s.AnimationState, version >= 5 ? 3 : -1);
        EXPECT_EQ(s.FadeVal, version >= 8 ? 0.25f : 1.0f);
        // A transition that exists keeps its target; a new one is added.
        EXPECT_TRUE(s.aiStates.hasTransition("ChaseComplete", "Chasing"));
        EXPECT_EQ(s.aiStates.hasTransition("Spotted", "Chasing"), version >= 9);
        EXPECT_EQ(s.CanBurn, version >= 10 ? 1 : 0);
        // Only the newest version is compared with the saved text, because older blocks lack
        // fields that saving writes. The expected ChaseComplete target is Chasing although the
        // block said Alert, since loading does not change an existing transition.
        if (version == 10) {
            // Saved again: the states by name and all three transitions.
            f.transitions = {
                {"ChaseComplete", "Chasing"}, {"BurnComplete", "Nothing"}, {"Spotted", "Chasing"}};
            EXPECT_EQ(saveText(s), basicEnemyBlock("CTestSoldier", "Soldier", 10, e, f));
        }
    }
}

TEST_F(BasicEnemy, BadBlocksAreRefusedOrKeepTheConstructedState) {
    SEnemyFields e;
    SBasicEnemyFields f;
    // An unknown state name is not fatal: the load goes on, a console line names the state, and
    // the enemy stays in Nothing.
    f.aiState = "Dancing";
    CTestSoldier s;
    std::strcpy(s.name, "Soldier");
    loadText(s, basicEnemyBlock("CTestSoldier", "Soldier", 10, e, f));
    s.aiStates.applyPendingState();
    EXPECT_EQ(state(&s), "Nothing");
    EXPECT_NE(consoleText().find("Soldier: no AI state Dancing"), std::string::npos);

    for (const char* count : {"51", "-1"}) {
        SCOPED_TRACE(count);
        f.aiState = "Nothing";
        f.refStateCount = count;
        CTestSoldier bad;
        std::strcpy(bad.name, "Soldier");
        const std::string fatal =
            fatalTextOf([&] { loadText(bad, basicEnemyBlock("CTestSoldier", "Soldier", 10, e, f)); });
        // The fatal error breaks the load off in the middle of a block, so the shared property
        // reader is reset before the next count is tried.
        resetPropertyIo();
        EXPECT_NE(fatal.find("RefStateCount"), std::string::npos) << fatal;
    }
}

// The script's enemy commands and the isVictim condition through the game's own contexts.
TEST_F(BasicEnemy, TheScriptCommandsAndIsVictim) {
    CTestSoldier* s = makeSoldier();
    CScriptContext* script = scriptContext();
    script->setVictim(s, &hero, 0);
    EXPECT_EQ(s->victim.get(), &hero);
    EXPECT_EQ(s->scriptVictim.get(), &hero);
    // With no victim given, the last argument makes the difference: 1 stores a marker, 0 clears
    // the script's choice.
    script->setVictim(s, nullptr, 1);
    EXPECT_TRUE(s->scriptVictim.isMarker());
    script->setVictim(s, nullptr, 0);
    EXPECT_EQ(s->scriptVictim, nullptr);

    script->setAIState(s, "Patrol");
    think(s);
    EXPECT_EQ(state(s), "Patrol");
    script->setAnimation(s, "RUN");
    EXPECT_EQ(s->AnimationState, 2);
    // A name that is not in the animation table gives -1, the same value a new enemy has, and does
    // not keep the previous RUN.
    script->setAnimation(s, "FLY");
    EXPECT_EQ(s->AnimationState, -1);
    s->position = CVector(3, 0, 4);
    s->setIndex = 2;
    script->resetInitialPos(s);
    EXPECT_EQ(s->initialPosition, CVector(3, 0, 4));
    EXPECT_EQ(s->initialSet, 2);
    // Setting the fade only stores its course; starting it loads the timer with 4 and the value
    // with 1, so the two calls must come in this order.
    script->setEnemyFade(s, 1.0f, 0.0f, 4.0f);
    script->startEnemyFade(s);
    EXPECT_EQ(s->FadeState, 1);
    EXPECT_EQ(s->FadeTimer, 4.0f);
    EXPECT_EQ(s->FadeVal, 1.0f);
    // Commands for an actor of another class do nothing.
    script->setAIState(&hero, "Patrol");
    script->startEnemyFade(&hero);

    // isVictim: a living, awake enemy within 30 whose victim the character is.
    CEventContext* events = gameEventContext();
    hero.position = CVector(0, 0, 0);
    s->position = CVector(0, 0, 29);
    s->victim = &hero;
    // The state is set directly and no update follows, so no handler can change the state or the
    // victim between these checks. The distances 29 and 31 lie either side of the limit of 30.
    s->aiStates.setCurrentStateIndex(s->aiStates.findState("Alert"));
    EXPECT_EQ(events->isVictim(&hero), 1);
    s->position = CVector(0, 0, 31);
    EXPECT_EQ(events->isVictim(&hero), 0);
    s->position = CVector(0, 0, 29);
    s->aiStates.setCurrentStateIndex(s->aiStates.findState("Death"));
    EXPECT_EQ(events->isVictim(&hero), 0);
    s->aiStates.setCurrentStateIndex(s->aiStates.findState("Alert"));
    s->victim = nullptr;
    EXPECT_EQ(events->isVictim(&hero), 0);
}

// The state text is drawn over the frame only while the game hook's DebugStateDisplay is on.
TEST_F(BasicEnemy, TheStateTextShowsOnlyWithTheDebugFlag) {
    // The view, clip window and render modes are globals shared with other drawing tests, so they
    // are saved here or set back to zero at the end.
    const SFixedView savedView = gFixedView;
    const SClipWindow savedWindow = ClipWindow;
    const int savedFlag = gGameHook->DebugStateDisplay;
    initSinCosTables();
    initTexture();
    setReferenceSceneView();
    gFixedView.zoom = 0x10000;
    CTestSoldier* s = makeSoldier({0, -1.8f, 4.0f});
    s->orient = CVector(0, 3.14159f, 0);
    // No process call runs in this test, so the new orientation and then the pose are brought up
    // to date by hand before drawing.
    s->updateOrientation();
    s->modelInstance.updatePose();
    std::vector<std::vector<uint32_t>> frames;
    for (int flag = 0; flag < 2; ++flag) {
        // Each pass draws the same pose onto a fresh target with the same fill, so the flag is the
        // only thing that can make the two frames differ.
        CRasterTarget target(640, 480, 32);
        target.fillColour(0x123456); // the text's pixels stand out from it
        gGameHook->DebugStateDisplay = flag;
        EXPECT_EQ(s->render(), 1);
        frames.push_back(target.rgbPixels());
    }
    EXPECT_NE(frames[0], frames[1]);
    gGameHook->DebugStateDisplay = savedFlag;
    close3DTextures();
    gFixedView = savedView;
    ClipWindow = savedWindow;
    gClipNeeded = 0;
    gRenderMode = 0;
    gDepthMode = 0;
    gCullMode = 0;
}

} // namespace
