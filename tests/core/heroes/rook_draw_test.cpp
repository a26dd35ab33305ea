// The main hero's drawing: the throw path laid as a curved laser while the throw aim is held, the second
// pass handing on to the worn weapon, and the main pass through a recording of the model services (worn
// weapon and its placement, the lantern prop at the flashlight, the laser sight, the coat cleared with the
// body gone).
#include "core/actor/inventory.h"
#include "core/actor/weapon.h"
#include "core/enemies/zombie.h"
#include "core/fire/beam_kinds.h"
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "core/items/dynamite.h"
#include "core/items/gun.h"
#include "core/items/melee.h"
#include "core/math/xform.h"
#include "core/model/model_flush.h"
#include "core/set/set.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/core/heroes/rook_fixture.h"
#include "tests/core/model/model_recorder.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/raster_scenes.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// A weapon that counts its second passes.
class CPassCounter : public CDynamite {
  public:
    int secondPasses = 0;
    int renderSecondPass() override { return ++secondPasses; }
};

using RookDraw = RookTest;

TEST_F(RookDraw, TheThrowPathIsARedCurveFromTheWeaponOnlyInFullThrowAim) {
    struct Case {
        const char* name;
        int action;
        float t;
        bool drawn;
    };
    // Layer action 12 runs from empty hands (0) to the throw aim (4).
    const Case cases[] = {
        {"in throw aim", 12, 1.0f, true}, {"raising", 12, 0.9f, false}, {"empty hands", 0, 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRook* rook = makeRook();
        CPassCounter dynamite;
        dynamite.weaponKind = 3;
        dynamite.position = CVector(0.5f, 1.5f, 0.3f);
        rook->weapon = &dynamite;
        rook->layerActionIndex = c.action;
        rook->layerBlend = c.t;
        rook->tossSpeed = 20.0f;
        gLaserBeamCount = 0;
        rook->drawThrowPath();
        ASSERT_EQ(gLaserBeamCount > 0, c.drawn);
        if (c.drawn) {
            EXPECT_EQ(gLaserBeams[0].start, dynamite.position);
            EXPECT_GT(gLaserBeams[0].red, 0);
            EXPECT_EQ(gLaserBeams[0].green, 0);
            // Level and forward at first (the hero faces +z), then falling.
            EXPECT_GT(gLaserBeams[0].end.z, dynamite.position.z);
            EXPECT_LT(gLaserBeams[gLaserBeamCount - 1].end.y, gLaserBeams[0].end.y);
        }
        EXPECT_EQ(gSet->ray.ignoreCount, 0);
        rook->weapon = nullptr;
        gLaserBeamCount = 0;
    }
}

TEST_F(RookDraw, TheSecondPassDrawsTheWornWeaponsPass) {
    CRook* rook = makeRook();
    CPassCounter worn;
    rook->weapon = &worn;
    EXPECT_EQ(rook->renderSecondPass(), 1);
    EXPECT_EQ(worn.secondPasses, 1);
    rook->weapon = nullptr;
    EXPECT_EQ(rook->renderSecondPass(), 1);
}

// What the drawing did to a worn weapon: its draws with where it stood, its laser sights.
struct SDrawn {
    int renders = 0, sights = 0;
    CVector at{0, 0, 0}, turned{0, 0, 0};
};
template <class Base> class CDrawnWeapon : public Base {
  public:
    SDrawn* log;
    CDrawnWeapon(int kind, SDrawn* drawn) : log(drawn) { this->weaponKind = kind; }
    int render() override {
        ++log->renders;
        log->at = this->position;
        log->turned = this->orient;
        return 1;
    }
    void drawLaserSight() override { ++log->sights; }
};

// A revolver (a gun of kind 0) or a sword (kind 6) worn by the hero and held in `hand` (-1: in neither);
// taken off him again when it goes.
class CWorn {
  public:
    SDrawn drawn;
    CWorn(CRook* rook, bool revolver, int hand) : rook_(rook) {
        weapon = revolver ? static_cast<CWeapon*>(&revolver_) : &sword_;
        rook->weapon = weapon;
        if (hand >= 0) rook->hands[hand].actor = weapon;
    }
    ~CWorn() {
        rook_->weapon = nullptr;
        rook_->hands[0].actor = rook_->hands[1].actor = nullptr;
    }
    CWorn(const CWorn&) = delete;
    CWorn& operator=(const CWorn&) = delete;
    CWeapon* weapon = nullptr;

  private:
    CRook* rook_;
    CDrawnWeapon<CGun> revolver_{0, &drawn};
    CDrawnWeapon<CMelee> sword_{6, &drawn};
};

// The hero facing the eye at the origin (which looks along +z); the model services (the body's facet
// lists, lantern, coat) recorded.
class RookDrawPass : public RookTest {
  protected:
    SCameraStateGuard camera;
    CRasterTarget target{640, 480, 32};
    CModelRecorder recorder;
    int32_t savedShadowMode = gRenderer->shadowMode;
    void SetUp() override {
        RookTest::SetUp();
        initSinCosTables();
        setReferenceSceneView();
        gFixedView.zoom = 0x10000;
        CModelRecorder::calls().clear();
        initTexture(); // the body is really drawn: its textures go through the cache
    }
    void TearDown() override {
        gRenderer->shadowMode = savedShadowMode;
        close3DTextures();
        RookTest::TearDown();
    }
    CRook* facingTheEye(float z = 5.0f, float x = 0.0f, float y = -1.8f) {
        CRook* rook = makeRook({x, y, z});
        rook->orient = CVector(0, 3.14159265f, 0);
        rook->updateOrientation();
        rook->modelInstance.buildBoneMatrices();
        return rook;
    }
    static int facetLists() {
        int n = 0;
        for (const SModelCall& call : CModelRecorder::calls())
            if (call.what.rfind("facets ", 0) == 0) ++n;
        return n;
    }
    static bool drew(const char* texture) {
        for (const SModelCall& call : CModelRecorder::calls())
            if (call.what == std::string("texture ") + texture) return true;
        return false;
    }
};

// A revolver away from the left hand takes the left hand's placement; any other worn weapon the right
// hand's, unless it is the right hand's object, which the hand draws itself. The revolver in the left hand
// stays where it is.
TEST_F(RookDrawPass, TheWornWeaponIsPlacedByItsKindAndDrawnUnlessTheRightHandHoldsIt) {
    struct Case {
        const char* what;
        bool revolver;
        int hand;     // the hand holding it, -1 none
        int wantFlag; // the placement it is drawn at, -1 not drawn by the hero
    };
    const Case cases[] = {{"revolver at the holster", true, -1, 1},
                          {"revolver in the left hand", true, 0, 0},
                          {"sword at the scabbard", false, -1, 0},
                          {"sword in the right hand", false, 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRook* rook = facingTheEye();
        CWorn worn(rook, c.revolver, c.hand);
        const CVector away(50, 50, 50);
        worn.weapon->setPositionAndOrient(away, CVector(0, 0, 0));
        EXPECT_EQ(rook->render(), 1);
        EXPECT_GT(facetLists(), 0);
        EXPECT_EQ(worn.drawn.renders, c.wantFlag < 0 ? 0 : 1);
        if (c.wantFlag >= 0) {
            worn.weapon->setPositionAndOrient(away, CVector(0, 0, 0));
            rook->placeWornWeapon(c.wantFlag);
            EXPECT_NEAR((worn.drawn.at - worn.weapon->position).length(), 0.0f, 1e-5f);
            EXPECT_NEAR((worn.drawn.turned - worn.weapon->orient).length(), 0.0f, 1e-5f);
            if (c.hand < 0) EXPECT_GT((worn.drawn.at - away).length(), 1.0f) << "placed on the body";
        }
    }
    // The two placements differ, so the flag the drawing used is seen.
    CRook* rook = facingTheEye();
    CWorn worn(rook, true, -1);
    rook->placeWornWeapon(0);
    const CVector right = worn.weapon->position;
    rook->placeWornWeapon(1);
    EXPECT_GT((worn.weapon->position - right).length(), 0.01f);
}

// The laser sight of a gun worn outside both hands while its aim state weighs above 0.95 with the body on.
TEST_F(RookDrawPass, TheLaserSightShowsOnlyForAnAimedGunOutsideTheHands) {
    struct Case {
        const char* what;
        bool gun;
        int action;
        float t;
        int hand;
        bool bodyOn;
        int sights;
    };
    // Layer action 1 carries the revolver from the holster (1) to the pistol aim (2); action 3 the sword
    // from the scabbard (5) to melee ready (6).
    const Case cases[] = {
        {"aimed revolver", true, 1, 1.0f, -1, true, 1},
        {"revolver at 0.96", true, 1, 0.96f, -1, true, 1},
        {"revolver at 0.95", true, 1, 0.95f, -1, true, 0},
        {"revolver in the left hand", true, 1, 1.0f, 0, true, 0},
        {"body part gone", true, 1, 1.0f, -1, false, 0},
        {"a sword is no gun", false, 3, 1.0f, -1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRook* rook = facingTheEye();
        CWorn worn(rook, c.gun, c.hand);
        rook->layerActionIndex = c.action;
        rook->layerBlend = c.t;
        rook->modelInstance.partStatus[0] = c.bodyOn ? 1 : 0;
        rook->render();
        EXPECT_EQ(worn.drawn.sights, c.sights);
    }
}

// While the flashlight is up the lantern prop stands at the flashlight's transform and is drawn; down, or
// with the body gone, it is neither moved nor drawn.
TEST_F(RookDrawPass, TheLanternPropIsDrawnAtTheFlashlightWhileItIsUp) {
    struct Case {
        const char* what;
        float raise;
        bool bodyOn;
        bool drawn;
    };
    const Case cases[] = {
        {"up", 0.5f, true, true}, {"down", 0.0f, true, false}, {"body gone", 1.0f, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRook* rook = facingTheEye();
        const CVector at(0.3f, -1.0f, 4.2f), angles(0.2f, 2.9f, 0.1f);
        xformFromAngles(rook->flashlightXForm, at, angles);
        const CVector before = rook->lantern.position;
        rook->flashlightRaise = c.raise;
        rook->modelInstance.partStatus[0] = c.bodyOn ? 1 : 0;
        CModelRecorder::calls().clear();
        EXPECT_EQ(rook->render(), 1);
        EXPECT_EQ(drew("lamppost.raw"), c.drawn);
        const CVector want = c.drawn ? at : before;
        EXPECT_NEAR((rook->lantern.position - want).length(), 0.0f, 1e-5f);
        if (c.drawn) EXPECT_NEAR((rook->lantern.orient - angles).length(), 0.0f, 1e-4f);
    }
}

// With the body (part 0) gone the coat is cleared in the main view but kept for the shadow maps; a hero
// out of view draws nothing at all.
TEST_F(RookDrawPass, TheCoatIsClearedWithTheBodyGoneOutsideShadows) {
    struct Case {
        const char* what;
        bool bodyOn;
        int shadow;
        float z;
        int rendered;
        bool coatKept;
    };
    const Case cases[] = {{"body on", true, 0, 5.0f, 1, true},
                          {"body gone", false, 0, 5.0f, 1, false},
                          {"body gone in a shadow map", false, 1, 5.0f, 1, true},
                          {"out of view", false, 0, -20.0f, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRook* rook = facingTheEye(c.z);
        ASSERT_GT(rook->clothList.count, 0) << "he wears his coat";
        const int coats = rook->clothList.count;
        rook->modelInstance.partStatus[0] = c.bodyOn ? 1 : 0;
        gRenderer->shadowMode = c.shadow;
        EXPECT_EQ(rook->render(), c.rendered);
        gRenderer->shadowMode = savedShadowMode;
        EXPECT_EQ(rook->clothList.count, c.coatKept ? coats : 0);
    }
}

// A revolver that keeps where each of its shots leaves from and the way it goes, as its fire reads them.
class CShotRecorder : public CGun {
  public:
    std::vector<CVector> origins, directions;
    CShotRecorder() { weaponKind = 0; }
    int fire() override {
        origins.push_back(localToWorld(getMuzzlePoint()));
        directions.push_back(localToWorldDir({0, 0, 1}));
        return CGun::fire();
    }
};

// The hero draws the revolver and aims it for two seconds, then fires once; drawn after every frame when
// `seen`. The shot's origin and direction.
struct SShot {
    CVector origin{0, 0, 0}, direction{0, 0, 0};
};
SShot aimAndFire(CRook* rook, bool seen) {
    CShotRecorder revolver;
    revolver.setup();
    CInventory& inventory = rook->inventories[0];
    inventory.addItem(&revolver, 0);
    inventory.currentWeapon[inventory.owner] = &revolver;
    rook->gunDrawn = 1;
    const float step = 1.0f / 30.0f;
    for (int frame = 0; frame <= 60; ++frame) {
        rook->controls.fire = frame == 60 ? 1 : 0;
        gGame.frameTime = step;
        rook->process(step);
        if (seen) EXPECT_EQ(rook->render(), 1) << "frame " << frame;
    }
    rook->controls.fire = 0;
    SShot shot;
    EXPECT_EQ(revolver.origins.size(), 1u);
    if (!revolver.origins.empty()) shot = {revolver.origins[0], revolver.directions[0]};
    rook->weapon = nullptr;
    inventory.removeItem(&revolver, 0);
    return shot;
}

// A hero the camera does not see shoots from where his gun is, as the same hero in view does: from the
// muzzle at his side along the gun's axis in his pose of this frame.
TEST_F(RookDrawPass, AShotLeavesFromTheGunWhetherTheHeroIsDrawnOrNot) {
    loadWorld(); // he stands on the floor through the frames
    const SShot drawn = aimAndFire(facingTheEye(5.0f, 0.0f, 0.0f), true);
    const SShot unseen = aimAndFire(facingTheEye(5.0f, -20.0f, 0.0f), false);
    const CVector shift(-20.0f, 0, 0); // the unseen hero stands 20 units aside, never drawn
    EXPECT_NEAR((unseen.origin - shift - drawn.origin).length(), 0.0f, 1e-3f);
    EXPECT_NEAR((unseen.direction - drawn.direction).length(), 0.0f, 1e-3f);
    // The shot leaves from the gun held out at his shoulder's height, not from the world's origin or where
    // it last stood.
    EXPECT_LT((drawn.origin - CVector(0, 2.5f, 5.0f)).length(), 2.5f)
        << drawn.origin.x << " " << drawn.origin.y << " " << drawn.origin.z;
}

} // namespace

namespace {

class RookShootsZombie : public RookDrawPass {};

// The whole chain of a revolver shot at a monster: the hero draws, the arm locks on the zombie's aim
// points eight units ahead (straight ahead and two units aside) and fires. The zombie wears the broad
// box-man body (trunk and head 0.5 wide, the head's box 0.15 above its joint). The locked shot crosses the
// zombie's plane 0.1 aside and 2.63 up, 0.13 above the head's joint where the lock aims: the broad head
// takes it. With the forearm's forward turn taken only 95 % of the way the barrel lay 5.5 degrees off the
// aim and the shot crossed 0.38 to 0.41 aside, past the trunk, and the zombie kept its 100 hit points.
TEST_F(RookShootsZombie, TheLockedRevolverHitsABroadZombieEightAhead) {
    loadWorld();
    ASSERT_TRUE(writeDemoBoxMan(tree.root()));
    ASSERT_TRUE(writeMonsterModel(tree.root(), "zombie1_broad"));
    flushSkeletons();
    for (float aside : {0.0f, 2.0f}) {
        SCOPED_TRACE(aside);
        CZombie zombie;
        std::strcpy(zombie.name, "Z");
        zombie.modelInstance.setModelName("zombie1_broad.dfm");
        zombie.position = CVector(aside, 0, -3);
        zombie.updateOrientation();
        zombie.setup();
        zombie.modelInstance.buildBoneMatrices();
        gSet->targets.count = gSet->characters.count = gSet->setActors.count = 0;
        for (SSetActorList* list : {&gSet->targets, &gSet->characters, &gSet->setActors})
            list->actors[list->count++] = &zombie;
        gSet->buildCollisionActorList();
        CRook* rook = facingTheEye(5.0f, 0.0f, 0.0f);
        aimAndFire(rook, false);
        EXPECT_EQ(rook->armLockState(), 2);
        EXPECT_LT(zombie.hitPoints, 100.0f);
        gSet->targets.count = gSet->characters.count = gSet->setActors.count = 0;
        gSet->buildCollisionActorList();
    }
}

} // namespace
