// The succubus: her block, hits that never harm her, and her replacement by the hot demon.
#include "core/enemies/succubus.h"

#include "core/actor/property_io.h"
#include "core/enemies/hot_demon.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/2d/draw2d.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/core/model/model_recorder.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/demon_art.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/scene_render_state.h"
#include "tests/fixtures/sound_devices.h"
#include "tests/fixtures/wav_writer.h"

#include <cstring>
#include <string>

namespace {

class Succubus : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        ASSERT_TRUE(fixture::writeDemonArt(tree.root()));
        savedNudity = gGame.nudityFlag;
        gGame.nudityFlag = 1;
    }
    void TearDown() override {
        gGame.nudityFlag = savedNudity;
        CSuccubus::makeDemon = savedMaker;
        MonsterWorld::TearDown();
    }
    int savedNudity = 1;
    CHotDemon* (*savedMaker)() = CSuccubus::makeDemon;
};

TEST_F(Succubus, TheBlockReadsAndWritesBack) {
    CSuccubus succubus;
    std::strcpy(succubus.name, "S");
    succubus.speed = 0.75f;
    std::strcpy(succubus.modelInstance.savedMotionName, "walk");
    succubus.morphing = 1;
    succubus.morphTime = 2.0f;
    const std::string saved = saveText(succubus);
    EXPECT_NE(saved.find("\t0.75    // speed\n\t\"succubus.dfm\"    // modelName\n\t{ // motion state\n"),
              std::string::npos)
        << saved;
    CSuccubus copy;
    std::strcpy(copy.name, "S");
    loadText(copy, saved);
    EXPECT_EQ(copy.morphing, 0); // a morph in progress is not saved
    EXPECT_EQ(std::string(copy.modelInstance.savedMotionName), "walk");
    EXPECT_EQ(saveText(copy), saved);
}

TEST_F(Succubus, HitsNeverHarmHerButMakeTheAttackerHerVictim) {
    CPreyHero* hero = addHero({0, 0, 30.0f});
    CSuccubus* succubus = addMonster<CSuccubus>({0, 0, 0});
    const float before = succubus->hitPoints;
    for (int i = 0; i < 50; ++i) {
        SDamageInfo damage;
        damage.amount = 40.0f;
        damage.attacker = hero;
        succubus->takeHit(&damage);
    }
    EXPECT_EQ(succubus->hitPoints, before);
    EXPECT_EQ(succubus->victim.get(), hero);
    CVector points[8];
    EXPECT_EQ(succubus->getTargetPoints(points), 0);
}

// Past 4 s of morph a hot demon takes her place: a unique name, her place, orientation, motion, frame and
// colour, her wing cloth object; her status 2. A demon that cannot be made leaves her to try again.
TEST_F(Succubus, TheDemonTakesHerPlace) {
    loadFloor();
    addHero({0, 0, 40.0f});
    CSuccubus* succubus = addMonster<CSuccubus>({2.0f, 0, 3.0f});
    std::strcpy(succubus->name, "Lilith");
    succubus->orient = CVector(0, 0.5f, 0);
    succubus->updateOrientation();
    succubus->colorScale[0] = 0x8000;
    succubus->colorScale[1] = 0x9000;
    succubus->colorScale[2] = 0xA000;
    playState(succubus, 1);
    succubus->modelInstance.setMotion(succubus->modelInstance.curMotionNumber, 4.0f);
    CCloth* wings = succubus->wingCloths.cloths[0];
    ASSERT_NE(wings, nullptr);

    CSuccubus::makeDemon = []() -> CHotDemon* { return nullptr; };
    succubus->morphing = 1;
    succubus->morphTime = 4.5f;
    EXPECT_EQ(succubus->replaceByDemon(), nullptr);
    EXPECT_NE(succubus->wasCreated, 2);
    CSuccubus::makeDemon = savedMaker;

    const int actorsBefore = gSit.countActors();
    const float frame = succubus->modelInstance.curFrameNumber;
    CHotDemon* demon = succubus->replaceByDemon();
    ASSERT_NE(demon, nullptr);
    EXPECT_EQ(succubus->wasCreated, 2);
    EXPECT_EQ(gSit.countActors(), actorsBefore + 1);
    EXPECT_STRNE(demon->name, "");
    EXPECT_STRNE(demon->name, succubus->name);
    EXPECT_EQ(demon->position, succubus->position);
    EXPECT_EQ(demon->orient, succubus->orient);
    EXPECT_STREQ(demon->modelInstance.getCurrentMotion()->name, "walk");
    EXPECT_EQ(demon->modelInstance.curFrameNumber, frame);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(demon->colorScale[i], succubus->colorScale[i]);
    ASSERT_EQ(demon->clothList.count, 1);
    EXPECT_STREQ(demon->clothList.names[0], "hdwing.cth");
    EXPECT_EQ(demon->clothList.cloths[0], wings);
    EXPECT_NE(succubus->wingCloths.cloths[0], wings);
}

} // namespace

namespace {

// Within 15 of her victim the morph starts; 4 s later the demon stands in her place. Deleting both is
// clean: each cloth object is freed once.
TEST_F(Succubus, TheMorphRunsFourSecondsThenTheDemonComes) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 14.0f});
    CSuccubus* succubus = addMonster<CSuccubus>({0, 0, 0});
    succubus->victim = hero;
    playState(succubus, 1);
    succubus->process(kStep);
    ASSERT_EQ(succubus->morphing, 1);
    EXPECT_GT(succubus->hornyTimer, 9999.0f); // she calls no more
    const int actorsBefore = gSit.countActors();
    int frames = 1;
    while (succubus->wasCreated != 2 && frames < 200) {
        hero->position = succubus->position + CVector(0, 0, 14.0f);
        succubus->process(kStep);
        ++frames;
    }
    EXPECT_EQ(succubus->wasCreated, 2);
    EXPECT_NEAR(frames * kStep, 4.0f, 2 * kStep);
    EXPECT_EQ(gSit.countActors(), actorsBefore + 1);
}

// A mirror view shows her true shape, the demon with its wings, also while she morphs; the main view shows
// the morph. The model services' calls tell what each drawing put on screen: her body's facet lists, the
// wing cloth's 24 points and its two face lists (once as it is, once turned round), or the morph's
// triangles.
TEST_F(Succubus, AMirrorViewDrawsTheDemonDuringTheMorph) {
    addHero({0, 0, 60.0f});
    CSuccubus* succubus = addMonster<CSuccubus>({0, -1.8f, 4.0f});
    const CSceneRenderState scene; // the eye at the origin looking down +z, where she stands 4 ahead
    auto drawing = [&](int view, int morphing) {
        CRasterTarget target(640, 480, 32);
        CModelRecorder recorder;
        succubus->morphing = morphing;
        succubus->morphTime = 1.0f; // a quarter of the way to the demon
        gRenderer->setViewIndex(view);
        EXPECT_EQ(succubus->render(), 1) << view;
        gRenderer->setViewIndex(0);
        return CModelRecorder::text();
    };
    const std::string mirrorMorphing = drawing(1, 1);
    const std::string mirrorDemon = drawing(1, 0);
    const std::string mainMorphing = drawing(0, 1);
    const std::string mainHer = drawing(0, 0);
    const std::string wings = "rotate 24; texture boxman_a; light 24x4; faces 14; light 24x4; faces 14";
    EXPECT_NE(mirrorDemon.find(wings), std::string::npos) << mirrorDemon;
    EXPECT_EQ(mirrorMorphing, mirrorDemon);
    EXPECT_EQ(mainHer.find("faces"), std::string::npos) << mainHer; // no wings on her
    EXPECT_NE(mainMorphing.find("tris 1"), std::string::npos) << mainMorphing;
    EXPECT_EQ(mirrorMorphing.find("tris"), std::string::npos) << mirrorMorphing;
}

// She calls every 5 to 10 s while no call sounds; under "succubusShutUp" she is silent, and a call under
// way stops.
TEST_F(Succubus, SheCallsUnlessToldToShutUp) {
    loadFloor();
    tree.write("sound/succubus-horny-1.wav", wavFile(pcm16Bytes(noise16(22050, 1)))); // 1 s
    CPlayingSoundLayer sound;                                                         // so that calls play
    ASSERT_TRUE(sound.started());
    addHero({0, 0, 90}); // in range to keep her active, too far to be her victim
    CSuccubus* succubus = addMonster<CSuccubus>({0, 0, 0});
    succubus->guardDistance = 10.0f;
    int frame = 0;
    for (; frame < 300 && !gSound.isSfxPlaying(succubus->hornySound); ++frame)
        succubus->process(kStep);
    EXPECT_NEAR(frame * kStep, 5.0f, 2 * kStep); // the first call after 5 s
    EXPECT_GE(succubus->hornyTimer, 5.0f);
    EXPECT_LE(succubus->hornyTimer, 10.0f);
    gEventList.setPersistentEvent("succubusShutUp", 1);
    const SfxHandle call = succubus->hornySound;
    succubus->process(kStep);
    EXPECT_FALSE(gSound.isSfxPlaying(call));
    for (frame = 0; frame < 450; ++frame) {
        succubus->process(kStep);
        ASSERT_FALSE(gSound.isSfxPlaying(succubus->hornySound)) << frame;
    }
    EXPECT_EQ(succubus->hornySound, 0); // stopped, and no new call made
    gEventList.setPersistentEvent("succubusShutUp", 0);
}

} // namespace
