// The set's frame: the priority sweep, the blast pass by class, the timing lines, the draw list with the
// hero drawn last, the mirror limit, the 23 render steps in order and the head view from a skeleton's
// head bone, or none without one.
#include "core/actor/damage_info.h"
#include "core/camera/point_light.h"
#include "core/character/trigger.h"
#include "core/fire/fire.h"
#include "core/fire/fire_world.h"
#include "core/items/flame_can.h"
#include "core/items/glass.h"
#include "core/mission/mission.h"
#include "core/model/skeleton.h"
#include "core/set/set_lighting.h"
#include "core/set/view_camera.h"
#include "engine/render/renderer.h"
#include "platform/clock.h"
#include "tests/core/character/test_character.h"
#include "tests/core/set/console_text.h"
#include "tests/core/set/set_frame_fixture.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/stand_in_hero.h"

#include <algorithm>
#include <cmath>

// A walker that keeps the damage records it is given before taking them as every character does.
class CBlastedWalker : public CTestWalker {
    DECLARE_ACTOR_TYPE(CBlastedWalker)
    std::vector<SDamageInfo> hits;
    int takeHit(SDamageInfo* damage) override {
        hits.push_back(*damage);
        return CTestWalker::takeHit(damage);
    }
};
IMPLEMENT_ACTOR_TYPE(CBlastedWalker, CTestWalker, 1)

namespace {

using Steps = std::vector<std::string>;

TEST_F(SetFrameTest, TheSweepRunsByPriorityThenListOrderAndSkipsTheOutOfRange) {
    struct Case {
        const char* what;
        std::vector<int> priorities;
        Steps order;
    } cases[] = {
        {"lower first", {100, -5}, {"a1", "a0"}},
        {"equal in list order", {100, 100, 100}, {"a0", "a1", "a2"}},
        {"the ends", {999999, -999999, 999998, -1000000, 5000000}, {"a1", "a2"}},
        {"mixed", {3, -2, 3, 0, -2}, {"a1", "a4", "a3", "a0", "a2"}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<FrameActor>> actors;
        Steps log;
        set->setActors.count = set->renderedActors.count = 0;
        for (size_t i = 0; i < c.priorities.size(); ++i) {
            actors.push_back(std::make_unique<FrameActor>(("a" + std::to_string(i)).c_str()));
            actors.back()->processPriority = c.priorities[i];
            actors.back()->log = &log;
            add(actors.back().get());
        }
        set->process();
        EXPECT_EQ(log, c.order) << c.what;
        for (size_t i = 0; i < actors.size(); ++i)
            EXPECT_EQ(actors[i]->listIndex, static_cast<int>(i)) << c.what;
    }
}

TEST_F(SetFrameTest, NothingMovesWithoutFrameTimeAndDontProcessSkipsAnActor) {
    FrameActor a("a"), b("b");
    Steps log;
    a.log = b.log = &log;
    b.dontProcess = 1;
    add(&a);
    add(&b);
    gSetLights.dynamicCount = 2;
    gGame.frameTime = 0.0f;
    set->process();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(gSetLights.dynamicCount, 0) << "the light lists are emptied first";
    gGame.frameTime = 0.05f;
    set->process();
    EXPECT_EQ(log, Steps{"a"});
}

TEST_F(SetFrameTest, TheBlastReachesEachClassAsItShouldAndSkipsTheDead) {
    // One live blast under the origin (damage 40, reaching 8 around it); c3 stands far outside it.
    gFire.reset();
    CExplosion& blast = gExplosionPool.records[0];
    blast.position = CVector(0, -1, 0);
    blast.timeLeft = 1.0f;
    blast.size = 16.0f;
    blast.damage = 40.0f;
    std::vector<std::unique_ptr<CVantorActor>> actors;
    auto make = [&](const char* className, const char* actorName, const CVector& at = {0, 0, 0}) {
        actors.emplace_back(createActor(className));
        CVantorActor* a = actors.back().get();
        std::snprintf(a->name, sizeof a->name, "%s", actorName);
        a->position = at;
        a->dontProcess = 1; // the blast pass reaches every set actor, processed or not
        add(a);
        return a;
    };
    // c0 alive, c1 dying, c2 dead; c3 alive but far; gb breakable, gs not; t7 a type-7 trigger, t0 the
    // same spent, t3 another type; f a flame can; plain an actor of no such class.
    CBlastedWalker* walkers[4];
    for (int i = 0; i < 4; ++i) {
        const std::string n = "c" + std::to_string(i);
        walkers[i] = static_cast<CBlastedWalker*>(
            make("CBlastedWalker", n.c_str(), i == 3 ? CVector(100, 0, 0) : CVector(0, 0, 0)));
        walkers[i]->deathState = i == 3 ? 0 : i;
    }
    auto* gb = static_cast<CGlass*>(make("CGlass", "gb"));
    auto* gs = static_cast<CGlass*>(make("CGlass", "gs"));
    std::strcpy(gs->breakableCondition, "none");
    auto* t7 = static_cast<CTrigger*>(make("CTrigger", "t7"));
    auto* t0 = static_cast<CTrigger*>(make("CTrigger", "t0"));
    auto* t3 = static_cast<CTrigger*>(make("CTrigger", "t3"));
    t7->whoTriggers = t0->whoTriggers = 7;
    t3->whoTriggers = 3;
    t0->hitPoints = 0.0f;
    auto* f = static_cast<CFlameCan*>(make("CFlameCan", "f"));
    make("CTestCarriedProp", "plain");
    set->process();
    gFire.reset();
    ASSERT_EQ(walkers[0]->hits.size(), 1u);
    EXPECT_EQ(walkers[0]->hits[0].amount, 40.0f);
    EXPECT_EQ(walkers[0]->hits[0].direction.y, 40.0f) << "pushed up, away from the blast below";
    EXPECT_EQ(walkers[0]->hits[0].kind, 4);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(walkers[i]->hits.empty()) << walkers[i]->name;
    EXPECT_EQ(gb->shattered, 1);
    EXPECT_EQ(gs->shattered, 0);
    EXPECT_EQ(f->onFire, 1);
    // The hit-point trigger takes the blast; the spent one and the other kind do not.
    EXPECT_EQ(t7->hitPoints, 60.0f);
    EXPECT_EQ(t0->hitPoints, 0.0f);
    EXPECT_EQ(t3->hitPoints, 100.0f);
    set->setActors.count = set->renderedActors.count = 0;
}

TEST_F(SetFrameTest, TimingModeTwoPrintsTheTwentySlowestSlowestFirst) {
    struct SlowActor : FrameActor {
        int milliseconds;
        SlowActor(const char* n, int ms) : FrameActor(n), milliseconds(ms) {}
        void process(float) override { platform::stepClock(int64_t{milliseconds} * 1000000); }
    };
    platform::setManualClock(true);
    std::vector<std::unique_ptr<SlowActor>> actors;
    // Slowness out of list order: actor k takes ((k * 7) % 25 + 1) ms.
    for (int k = 0; k < 25; ++k) {
        actors.push_back(std::make_unique<SlowActor>(("s" + std::to_string(k)).c_str(), (k * 7) % 25 + 1));
        add(actors.back().get());
    }
    gGame.frameTime = 1.0f;
    gGame.timingMode = 2;
    gConsole->clear();
    set->process();
    platform::setManualClock(false);
    const std::string text = consoleText();
    // The times are 1..25 ms once each: s7 takes 25 ms, s15 6 ms (the twentieth), s22 5 ms (left out).
    EXPECT_TRUE(consoleShows("0. s7 : 25.0")) << text;
    EXPECT_TRUE(consoleShows("19. s15 : 6.0")) << text;
    EXPECT_FALSE(consoleShows("20. ")) << text;
    EXPECT_FALSE(consoleShows("s22 :")) << text;
    EXPECT_TRUE(consoleShows("Process time (25 actors) : 325.")) << text;
}

TEST_F(SetFrameTest, TheDrawListPutsTheHeroFirstSoTheMainPassDrawsItLast) {
    CStandInHero hero;
    std::strcpy(hero.name, "hero");
    CHero* savedHero = heroes[localHeroIndex];
    heroes[localHeroIndex] = &hero;
    Steps log;
    FrameActor nearOne("near", {0, 0, 2}), farOne("far", {0, 0, 40}), still("still", {0, 0, 5});
    for (FrameActor* a : {&farOne, &nearOne, &still})
        a->log = &log;
    add(&farOne);
    add(&hero);
    add(&nearOne);
    add(&still);
    for (FrameActor* a : {&farOne, &nearOne, &still})
        set->markActorMoved(a);
    still.renderFlags = 0; // drew in no pass and did not move: skipped
    farOne.renderFlags = nearOne.renderFlags = eRenderMain;
    gRenderer->setCameraPosition(CVector(0, 0, 0));
    set->buildDrawList(eRenderMain | eRenderSecond);
    ASSERT_EQ(set->drawList.count, 3);
    EXPECT_EQ(set->drawList.actors[0], &hero);
    EXPECT_EQ(set->drawList.actors[1], &nearOne);
    EXPECT_EQ(set->drawList.actors[2], &farOne);
    still.position = CVector(0, 0, 6); // it moves: the pass's bits join its flags
    set->buildDrawList(eRenderMain | eRenderSecond);
    EXPECT_EQ(set->drawList.count, 4);
    EXPECT_EQ(still.renderFlags, eRenderMain | eRenderSecond);
    farOne.drawResult = 0;
    set->renderActorPass(0);
    EXPECT_EQ(log, (Steps{"draw far", "draw still", "draw near"}))
        << "the hero's stand-in draws nothing here";
    EXPECT_EQ(farOne.renderFlags & eRenderMain, 0) << "drawing nothing clears the pass bit";
    EXPECT_EQ(nearOne.renderFlags & eRenderMain, eRenderMain);
    heroes[localHeroIndex] = savedHero;
}

TEST_F(SetFrameTest, TheHighlightedActorIsDrawnAHalfBrighter) {
    struct ScaleProbe : FrameActor {
        int seen = 0;
        using FrameActor::FrameActor;
        int render() override {
            seen = gSet->colorScale[0];
            return 1;
        }
    };
    static ScaleProbe* lit;
    ScaleProbe a("a"), b("b");
    lit = &a;
    a.colorScale[0] = b.colorScale[0] = 40000;
    add(&a);
    add(&b);
    // The local hero's action target is highlighted.
    CStandInHero hero;
    hero.heroActionType = 1;
    hero.heroActionActor = lit;
    CHero* const savedHero = heroes[0];
    const int savedIndex = localHeroIndex;
    heroes[0] = &hero;
    localHeroIndex = 0;
    set->buildDrawList(-1);
    set->renderActorPass(0);
    EXPECT_EQ(a.seen, 60000);
    EXPECT_EQ(b.seen, 40000);
    EXPECT_EQ(set->colorScale[0], 65536) << "reset after each actor";
    gGame.letterboxMode = 1;
    set->renderActorPass(0);
    EXPECT_EQ(a.seen, 40000) << "no highlight in a cut-scene";
    gGame.letterboxMode = 0;
    hero.heroActionType = 0; // no action: no highlight
    set->renderActorPass(0);
    EXPECT_EQ(a.seen, 40000);
    heroes[0] = savedHero;
    localHeroIndex = savedIndex;
}

TEST_F(SetFrameTest, NinetyNineMirrorsDrawAndTheHundredthIsFatal) {
    std::vector<std::unique_ptr<CVantorActor>> panes;
    gSetViewCamera.position = CVector(0, 0, -10);
    gSetViewCamera.beginScene(1); // caches the camera's view
    gSetViewCamera.endScene(1);
    // A pane that is no mirror is not counted.
    panes.emplace_back(createActor("CGlass"));
    panes.back()->position = CVector(0, 0, 5);
    add(panes.back().get());
    for (int i = 0; i < 100; ++i) {
        panes.emplace_back(createActor("CGlass"));
        auto* pane = static_cast<CGlass*>(panes.back().get());
        pane->position = CVector(0, 0, 5);
        pane->mirrorFlag = 1;
        if (i < 99) add(pane);
    }
    EXPECT_EQ(fatalTextOf([&] { set->buildMirrorList(); }), "");
    ASSERT_EQ(set->mirrorCount, 99);
    auto* first = static_cast<CGlass*>(panes[1].get());
    EXPECT_EQ(set->mirrorPanes[0], first);
    EXPECT_EQ(set->mirrors[0], &first->mirror);
    add(panes.back().get());
    EXPECT_EQ(fatalTextOf([&] { set->buildMirrorList(); }), "CVantorSet::buildMirrorList - Too many mirrors");
    set->mirrorCount = 0;
    set->setActors.count = set->renderedActors.count = 0;
}

TEST_F(SetFrameTest, RenderWithoutACameraIsFatal) {
    EXPECT_EQ(fatalTextOf([&] { set->render(); }), "CVantorSet::isCameraPanning - no camera selected");
}

TEST_F(SetFrameTest, RenderRunsItsTwentyThreeStepsInOrder) {
    addCamera("hall");
    set->currentCamera = 0;
    FrameActor a("a", {0, 0, 5});
    add(&a);
    gGame.shadowFlag = 0;
    gGame.showRenderDebug = 1;
    set->render();
    const Steps expected = {"render: camera check",
                            "render: restore dirty rectangles",
                            "render: refresh",
                            "render: begin scene",
                            "render: light buffer",
                            "render: backdrop",
                            "render: static light depth maps",
                            "render: main actor pass",
                            "render: blood particles",
                            "render: water",
                            "render: second actor pass",
                            "render: train ground",
                            "render: effect particles",
                            "render: weather",
                            "render: light flares",
                            "render: background pass",
                            "render: lights after background",
                            "render: fade and item models",
                            "render: end scene",
                            "render: timing",
                            "render: director overlay",
                            "render: last rendered places",
                            "render: first frame clear"};
    EXPECT_EQ(steps("render: "), expected);
    // The stand-ins are called inside their own steps.
    EXPECT_LT(indexOf("render: blood particles"), indexOf("blood particles"));
    EXPECT_LT(indexOf("blood particles"), indexOf("render: water"));
    EXPECT_LT(indexOf("render: train ground"), indexOf("effect particles"));
    EXPECT_LT(indexOf("effect particles"), indexOf("render: weather"));
    EXPECT_LT(indexOf("render: background pass"), indexOf("blood decals: new"));
    EXPECT_LT(indexOf("render: background pass"), indexOf("effect decals: new"));
    EXPECT_LT(indexOf("effect decals: new"), indexOf("render: lights after background"));
    EXPECT_EQ(a.rendered, 1);
    EXPECT_EQ(a.renderedSecond, 1);
}

TEST_F(SetFrameTest, RenderAddsTheLightsThatAreOnAndKeepsTheLastRenderedPlace) {
    addCamera("hall");
    set->currentCamera = 0;
    FrameActor a("a", {1, 2, 3});
    add(&a);
    CVantorLight off(4, 4), on(4, 4);
    off.on = 0;
    gSetLights.dynamic[0] = &off;
    gSetLights.dynamic[1] = &on;
    gSetLights.dynamicCount = 2;
    SPointLight view;
    gSetLights.viewPoint[0] = {&view, 0};
    gSetLights.viewPointCount = 1;
    gSetLights.lightsChanged = 1;
    gGame.shadowFlag = 0;
    set->render();
    EXPECT_EQ(gSetLights.lightsChanged, 0);
    EXPECT_EQ(std::count(gSetSteps.begin(), gSetSteps.end(), "light flare"), 1)
        << "only the light that is on";
    EXPECT_EQ(gSetLights.viewPointCount, 0);
    ASSERT_EQ(gSetLights.pointCount, 1) << "a main-view view point light joins the point lights";
    EXPECT_EQ(gSetLights.point[0], &view);
    EXPECT_EQ(a.lastRenderedPosition, CVector(1, 2, 3));
}

TEST_F(SetFrameTest, AHeadViewWithoutAHeadBoneShowsNothingAndSaysSo) {
    // An actor without a skeleton and a character without a model have no head bone.
    FrameActor ghoul("ghoul");
    std::unique_ptr<CVantorActor> bare(createActor("CTestWalker"));
    std::strcpy(bare->name, "bare");
    gConsole->clear();
    set->renderMonsterVision(&ghoul);
    set->renderMonsterVision(bare.get());
    EXPECT_TRUE(consoleShows("ghoul has no Bip01 Head bone: no head view"));
    EXPECT_TRUE(consoleShows("bare has no Bip01 Head bone: no head view"));
    EXPECT_EQ(indexOf("light begin scene"), -1);
}

TEST_F(SetFrameTest, AHeadViewLooksFromTheHeadBoneOfACharactersSkeleton) {
    ASSERT_TRUE(writeDemoBoxMan(tree.root()));
    flushSkeletons();
    std::unique_ptr<CTestWalker> man(static_cast<CTestWalker*>(createActor("CTestWalker")));
    std::strcpy(man->name, "man");
    man->position = CVector(1, 0, 3);
    man->orient = CVector(0, 0.5f, 0);
    man->updateOrientation();
    man->modelInstance.setModelName("boxman.dfm");
    man->modelInstance.preCache();
    CDeformableModelInstance& body = man->modelInstance;
    body.setMotion(body.getMotionList()->findMotion("stand", 1), 0.0f);
    body.updatePose();
    const int head = man->findBodyBone("Bip01 Head");
    ASSERT_GE(head, 0);
    const bool hadMap = gFlashlightLight.allocated(); // made at mission start
    if (!hadMap) gFlashlightLight.init();
    set->renderMonsterVision(man.get());
    if (!hadMap) gFlashlightLight.freeBuffers();
    EXPECT_GE(indexOf("light depth view"), 0);
    const CVector eye = man->boneToWorld(head, CVector(0, 0.338f, 0.75f));
    EXPECT_NEAR(gFlashlightLight.position.x, eye.x, 1e-4f);
    EXPECT_NEAR(gFlashlightLight.position.y, eye.y, 1e-4f);
    EXPECT_NEAR(gFlashlightLight.position.z, eye.z, 1e-4f);
    EXPECT_FLOAT_EQ(gFlashlightLight.farDistance, 42.0f);
    EXPECT_FLOAT_EQ(gFlashlightLight.fieldOfView, 26.0f);
    // The view turns with the actor's heading.
    const CVector forward = gFlashlightLight.orientation.transform(CVector(0, 0, 1));
    EXPECT_NEAR(std::atan2(forward.x, forward.z), 0.5f, 1e-4f);
    man.reset();
    flushSkeletons();
}

} // namespace

TEST_F(SetFrameTest, TheFrameBakesPendingBulletHolesIntoTheBackdropOnce) {
    addCamera("hall");
    set->currentCamera = 0;
    // Behind the camera: the marks take part in the passes without reaching the rasteriser.
    FrameActor wall("wall", {0, 0, -5});
    add(&wall);
    gGame.shadowFlag = 0;
    gFire.reset();
    CBulletHole& onWorld = gBulletHolePool.takeCounted();
    onWorld.position = CVector(0, 0, -4.9f);
    onWorld.pending = 1;
    CBulletHole& onActor = gBulletHolePool.takeCounted();
    onActor.position = CVector(0, 0, -4.9f);
    onActor.actor = &wall;
    onActor.pending = 1;
    set->render();
    EXPECT_EQ(onWorld.pending, 0); // drawn into the backdrop and not drawn there again
    EXPECT_EQ(onActor.pending, 1); // holes on actors are drawn with the actor each frame, never baked
    gFire.reset();
}

TEST_F(SetFrameTest, EffectsLightThroughTheSetsFrameAndPointLights) {
    const SLightingFrame savedFrame = gLightingFrame;
    gFireWorld.setLightingFrame(CVector(1, 2, 3), CVector(0, 0.5f, 0));
    EXPECT_EQ(gLightingFrame.mode, eLightsCulled);
    EXPECT_FLOAT_EQ(gLightingFrame.origin.z, 3.0f);
    EXPECT_FLOAT_EQ(gLightingFrame.angles.y, 0.5f);
    SPointLight flash{};
    flash.fixedRadius = 2 * 256;
    gFireWorld.addPointLight(&flash);
    ASSERT_EQ(gSetLights.pointCount, 1);
    EXPECT_EQ(gSetLights.point[0], &flash);
    gLightingFrame = savedFrame;
}

namespace {

// A figure that, when shown, draws its depth over a box of the screen as the renderer would: the depth
// written into the frame's depth buffer and the box given to the rectangle collector.
class DepthFigure : public FrameActor {
  public:
    bool shown = true;
    uint32_t depth = 0;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    DepthFigure() : FrameActor("figure") {}
    int render() override {
        if (!shown) return 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                FrameBuffer.zRows[y][x] = depth;
        if (gRectCollector) gRectCollector->addDirtyRect(x0, x1, y0, y1);
        return 1;
    }
};

} // namespace

// The backdrop's depth stays the set's own from frame to frame: a figure's depth drawn in one frame is
// taken back under its box at the start of the next, so a figure that moves or turns is tested against
// the backdrop again, not against where it stood a frame before.
TEST_F(SetFrameTest, AFiguresDepthIsTakenBackToTheBackdropsDepthTheNextFrame) {
    addCamera("hall");
    set->currentCamera = 0;
    gGame.shadowFlag = 0;
    const int w = gSetViewCamera.width, h = gSetViewCamera.height;
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    // The backdrop's depth: a floor whose inverse depth grows row by row toward the camera.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            gSetViewCamera.savedDepth[y * w + x] = FrameBuffer.zRows[y][x] = 100000u + 700u * y;
    DepthFigure figure;
    figure.depth = 200000, figure.x0 = 40, figure.x1 = 60, figure.y0 = 100, figure.y1 = 150;
    add(&figure);
    set->render();
    EXPECT_EQ(FrameBuffer.zRows[120][50], 200000u) << "the figure is drawn over the floor";
    EXPECT_EQ(gSetViewCamera.savedDepth[120 * w + 50], 100000u + 700u * 120) << "the backdrop keeps its own";
    // Next frame the figure has gone (walked off, or stepped back out of its own silhouette).
    figure.shown = false;
    set->render();
    for (const auto& [x, y] : {std::pair{40, 100}, std::pair{50, 120}, std::pair{60, 150}})
        EXPECT_EQ(FrameBuffer.zRows[y][x], 100000u + 700u * y) << x << "," << y;
}
