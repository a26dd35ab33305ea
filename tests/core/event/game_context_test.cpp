/*
 * Runs statements and conditions through the game's own event context instead of the recording
 * one, and checks their effect on real actors, the set, the mission, the weather, the console and
 * files. The base fixture registers a crate and a gate with gSit and installs the game context;
 * the set fixture adds a small current set with cameras and lights. Much of the state is global,
 * so fixtures and tests save it, change it and put it back. Files come from temporary trees
 * through the file hooks, and the data path cache is cleared whenever such a tree comes or goes.
 */
#include "core/base/console.h"
#include "core/event/event_context.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/heroes/lucinda.h"
#include "core/items/box_actor.h"
#include "core/items/pickups.h"
#include "core/mission/mission.h"
#include "core/actor/chain.h"
#include "core/net/net_game.h"
#include "core/script/script_context.h"
#include "core/set/view_camera.h"
#include "engine/file/data_path.h"
#include "tests/fixtures/event_context.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/lucinda_model.h"
#include "tests/fixtures/temp_tree.h"

#include "core/light/filter.h"
#include "core/set/set.h"
#include "core/set/weather.h"
#include "tests/fixtures/filter_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A box prop that binds no model when warped into another set.
class CModelFreeCrate : public CBoxActor {
  public:
    // Goes past CBoxActor's own step straight to the base class, so warpTo(Crate, Gate) can change
    // the crate's set without model files on disk.
    void setup() override { CVantorActor::setup(); }
};

// The game's event context with the game's own actors.
class GameContextTest : public ::testing::Test, protected EventTestBase {
  protected:
    // The crate already exists here, made by the member initialisers; this body names it and
    // registers both actors, so that statements can find them by name.
    GameContextTest() {
        std::snprintf(crate->name, sizeof crate->name, "%s", "Crate");
        gate = types.addActor("Gate", {"CDoor"}, false);
        // A set and a place different from the crate's, so a warp to the gate has something to
        // change.
        gate->setIndex = 3;
        gate->position = CVector{7.0f, 1.0f, 9.0f};
        gSit.addActor(crate);
        gSit.addActor(gate);
        // Null selects the game's own context. It comes last, when the recording context has
        // finished making its actors.
        setEventContext(nullptr);
    }
    // The mission holds plain pointers, so both actors must leave it before the members that own
    // them are destroyed.
    ~GameContextTest() override {
        gSit.removeActor(crate);
        gSit.removeActor(gate);
        // Clears the picture that a displayBitmap statement may have left waiting.
        gGame.pendingPicture[0] = 0;
        gGame.pictureWidth = gGame.pictureHeight = 0;
        gGame.pictureTime = 0.0f;
    }
    // The stderr text of running a statement list.
    std::string run(const char* statements) {
        ::testing::internal::CaptureStderr();
        gEventList.runScript(statements);
        return ::testing::internal::GetCapturedStderr();
    }
    CRecordingContext types; // only its class records and actors are used; the game context is installed
    // Declared before the plain pointer below, which is initialised from it.
    std::unique_ptr<CBoxActor> crateActor = std::make_unique<CModelFreeCrate>();
    CBoxActor* crate = crateActor.get();
    CTestActor* gate;
};

TEST_F(GameContextTest, ActorsMoveAndLeaveForReal) {
    ASSERT_EQ(eventContext(), gameEventContext());
    crate->loopSfxHandle = 0x1234; // a sound that has ended: stopping it is harmless
    crate->pushSfxHandle = 0x5678;
    // The warp still finds and moves the crate after its deletion, and wasCreated stays 2. The
    // last number is the turn about the y axis.
    run("deleteActor(Crate); warpTo(crate, 1, 2, 3, 0.5)");
    EXPECT_EQ(crate->wasCreated, 2);
    EXPECT_EQ(crate->loopSfxHandle, 0) << "the deleted prop's sounds are stopped";
    EXPECT_EQ(crate->pushSfxHandle, 0);
    EXPECT_EQ(crate->position, (CVector{1.0f, 2.0f, 3.0f}));
    EXPECT_FLOAT_EQ(crate->orient.y, 0.5f);
    // The crate takes over the gate's set as well as its position, while the gate itself stays
    // untouched.
    run("warpTo(Crate, Gate)");
    EXPECT_EQ(crate->setIndex, 3);
    EXPECT_EQ(crate->position, gate->position);
    EXPECT_EQ(gate->wasCreated, 0);
}

// The kill hook set in the next test captures nothing, so the handles it receives are collected in
// a global.
std::vector<SfxHandle> gKilledChainSounds;

// A deleted chain's sound stops; warping the local hero queues the mission's hero warp; the refusals of
// network play follow the network game's socket.
TEST_F(GameContextTest, ChainsHeroesAndTheNetworkGame) {
    CChain chain;
    std::snprintf(chain.name, sizeof chain.name, "%s", "Shackle");
    chain.sound = 0x4321;
    chain.soundTimer = 0.3f;
    gSit.addActor(&chain);
    gKilledChainSounds.clear();
    gChainSounds.kill = [](SfxHandle handle) { gKilledChainSounds.push_back(handle); };
    run("deleteActor(Shackle)");
    // The default hooks return before the first check, and the chain leaves the mission because it
    // is a local object.
    gChainSounds = defaultChainSounds();
    gSit.removeActor(&chain);
    EXPECT_EQ(chain.wasCreated, 2);
    EXPECT_EQ(gKilledChainSounds, std::vector<SfxHandle>{0x4321});
    EXPECT_EQ(chain.sound, 0);
    EXPECT_EQ(chain.soundTimer, 0.0f);

    CTempTree tree; // the hero loads her model when made
    installFileHooks();
    clearDataPathCache();
    // The files must be on disk before the next line creates the hero.
    ASSERT_TRUE(writeLucindaFiles(tree.root()));
    CLucinda hero;
    hero.setIndex = 3; // the gate's set: no set change, so no set-up
    // The hero is local to this test, so the old pointer and index must return at the end or the
    // table would point to a dead object. Placing her at the local index is what makes $ refer to
    // her.
    CHero* savedHero = heroes[0];
    const int savedIndex = localHeroIndex;
    heroes[0] = &hero;
    localHeroIndex = 0;
    // Marks that no hero warp is waiting, so the checks below can see whether a statement queued
    // one.
    gSit.warpSet = -1;
    run("warpTo(crate, 1, 2, 3)");
    EXPECT_EQ(gSit.warpSet, -1) << "only the local hero's warp goes to the mission";
    // No set is named here, so the warp uses the hero's own, 3.
    run("warpTo($, 4, 5, 6, 1.5)");
    EXPECT_EQ(gSit.warpSet, 3);
    EXPECT_EQ(gSit.warpPosition, (CVector{4.0f, 5.0f, 6.0f}));
    gSit.warpSet = -1;
    run("warpTo($, Gate)");
    EXPECT_EQ(gSit.warpSet, 3);
    EXPECT_EQ(gSit.warpPosition, gate->position);
    // Takes back the queued warp so that no later test finds it.
    gSit.warpSet = -1;
    gSit.warpPosition = CVector();

    EXPECT_EQ(gameEventContext()->isNetworkGame(), 0);
    // An open socket is enough for the game to count as a network game, and closing it ends that
    // again.
    ASSERT_TRUE(gNetGame.socket.openUDP());
    EXPECT_EQ(gameEventContext()->isNetworkGame(), 1);
    // The statement is checked here and not run, so the hero is not killed. After the socket
    // closes, the same text passes and the result is null.
    EXPECT_STREQ(checkStatements("killHero(fall)"), "Can't use killHero command in multi-player");
    gNetGame.socket.close();
    EXPECT_EQ(checkStatements("killHero(fall)"), nullptr);
    heroes[0] = savedHero;
    localHeroIndex = savedIndex;
    clearDataPathCache();
}

TEST_F(GameContextTest, MissingActorsPrintAndTheWeatherChanges) {
    // From an empty console: a line an earlier test left unfinished would take the message on its end.
    ASSERT_NE(gConsole, nullptr);
    gConsole->clear();
    EXPECT_EQ(gEventList.testCondition("isDead(Nobody)"), 0);
    EXPECT_EQ(gEventList.testCondition("isBroken(@glass) | exists($) | isFadeFinished()"), 1); // no fade runs
    bool printed = false;
    // The console text is a grid with kConsoleMaxColumns characters to a row. Each row is read up
    // to its ending zero and compared whole, and every row is searched, so the place of the
    // message does not matter.
    for (int row = 0; row < gConsole->rows; ++row)
        printed |=
            std::string(gConsole->text + row * kConsoleMaxColumns) == "Actor \"Nobody\" does not exist.";
    EXPECT_TRUE(printed);
    run("setWeather(rain)");
    EXPECT_EQ(gWeather.mode, eWeatherRain) << "the weather takes the statement's mode";
    // The weather is global; the next test must not start in rain.
    gWeather.setWeatherMode(eWeatherNone);
}

// A current set of three cameras (two in group 2), an omni light, a spot light with its engine light and
// two filter frames, and a spot light still without one; the crate is among the set's actors.
class GameContextSetTest : public GameContextTest {
  protected:
    static void SetUpTestSuite() { installFileHooks(); }
    GameContextSetTest() {
        clearDataPathCache();
        // From here the statements work on this set; the old pointer was saved by a member
        // initialiser before this line.
        gSet = set.get();
        const char* cameras[] = {"cam1", "cam2", "porch"};
        for (int i = 0; i < 3; ++i) {
            std::snprintf(set->cameras[i].name, sizeof set->cameras[i].name, "%s", cameras[i]);
            // cam1 and cam2 share group 2 and porch is alone in 5, so a group statement must
            // change two cameras and leave one.
            set->cameras[i].cameraGroup = i < 2 ? 2 : 5;
            set->cameras[i].ambient = 0.05f;
        }
        set->cameraCount = 3;
        set->currentCamera = 0;
        // Type 1 is the omni light and type 0 a spot light.
        set->lights[0].type = 1;
        std::snprintf(set->lights[0].name, sizeof set->lights[0].name, "%s", "glow");
        set->lights[1].type = 0;
        std::snprintf(set->lights[1].name, sizeof set->lights[1].name, "%s", "Lamp");
        set->lights[2].type = 0;
        std::snprintf(set->lights[2].name, sizeof set->lights[2].name, "%s", "dark");
        set->lightCount = 3;
        // The files have to exist before addFilter, which loads a filter as soon as it is added.
        writeFilter(tree, "bars.raw", flatFilter(64, 40));
        writeFilter(tree, "dots.raw", flatFilter(64, 200));
        set->lights[1].addFilter("bars.raw", 0.0f, 0);
        set->lights[1].addFilter("dots.raw", 0.0f, 1);
        lamp.init();
        // Place 0 belongs to Lamp although Lamp is lights[1]: the omni light takes no place in
        // this list. The light called dark gets no engine light.
        set->masterSpotList[0] = &lamp;
        set->setActors.count = 1;
        // Actor variables are resolved through this list, so a bound crate can be found.
        set->setActors.actors[0] = crate;
        gSetViewCamera.ambient = 0;
    }
    // The set pointer is put back before the set is freed, and the cached filters are dropped
    // because their files vanish with the tree.
    ~GameContextSetTest() override {
        gSet = savedSet;
        gSetViewCamera.ambient = savedViewAmbient;
        gFilterCache.flush();
        clearDataPathCache();
    }
    CTempTree tree;
    std::unique_ptr<CVantorSet> set = std::make_unique<CVantorSet>();
    CVantorSet* savedSet = gSet;
    int32_t savedViewAmbient = gSetViewCamera.ambient;
    CVantorLight lamp{16, 16};
};

TEST_F(GameContextSetTest, CamerasAndTheDirectorAnswerFromTheSet) {
    // Only one stderr capture may run at a time: the trace gathers each step's own.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(gEventList.testCondition("isCurrentCamera(CAM1)"), 1);
    EXPECT_EQ(gEventList.testCondition("isCurrentCamera(porch)"), 0);
    set->currentCamera = -1;
    EXPECT_EQ(gEventList.testCondition("isCurrentCamera(cam1)"), 0) << "no camera shown yet";
    set->currentCamera = 0;
    std::string trace = ::testing::internal::GetCapturedStderr();

    // Levels are given in percent: 40 becomes 0.4.
    trace += run("setCameraAmbient(cam2, 40)");
    EXPECT_FLOAT_EQ(set->cameras[1].ambient, 0.4f);
    EXPECT_EQ(gSetViewCamera.ambient, 0) << "cam2 is not shown: the view keeps its ambient";
    trace += run("setGroupAmbient(2, 10)");
    EXPECT_FLOAT_EQ(set->cameras[0].ambient, 0.1f);
    EXPECT_FLOAT_EQ(set->cameras[1].ambient, 0.1f);
    EXPECT_FLOAT_EQ(set->cameras[2].ambient, 0.05f) << "porch is in group 5";
    // The view holds the level as a 16.16 fixed-point number: 0.1 * 65536 = 6553.6, cut down to
    // 6553.
    EXPECT_EQ(gSetViewCamera.ambient, 6553) << "the shown camera's level reaches the view at once";
    EXPECT_STREQ(checkStatements("setCameraAmbient(attic, 10)"), "Camera \"attic\" does not exist.");

    trace += run("switchCamera(PORCH)");
    // The hold stores the camera's index, 2 for porch. Without a second argument it lasts 3
    // seconds.
    EXPECT_EQ(set->cameraOnHold, 2);
    EXPECT_FLOAT_EQ(set->holdTime, 3.0f);
    trace += run("switchCamera(cam2, 7.5)");
    EXPECT_EQ(set->cameraOnHold, 1);
    EXPECT_FLOAT_EQ(set->holdTime, 7.5f);
    EXPECT_STREQ(checkStatements("switchCamera(attic)"), "Camera \"attic\" doesn't exist");

    trace += run("setSunlight(3, -4, 0, 0.75)");
    // The vector (3, -4, 0) has length 5, which gives 0.6, -0.8 and 0. The intensity is passed on
    // unscaled.
    EXPECT_FLOAT_EQ(set->sunDirection.x, 0.6f) << "the statement hands the set a unit direction";
    EXPECT_FLOAT_EQ(set->sunDirection.y, -0.8f);
    EXPECT_FLOAT_EQ(set->sunDirection.z, 0.0f);
    EXPECT_FLOAT_EQ(set->sunIntensity, 0.75f);
    // One search covers the output of the conditions at the top and of each run since then.
    EXPECT_EQ(trace.find("[seam]"), std::string::npos) << trace;
}

TEST_F(GameContextSetTest, SpotLightFiltersStepOnTheEngineLight) {
    run("advanceLightFilter(LAMP)");
    // The frame number in the set's record and the filter in the engine light must change
    // together, so each step checks both.
    EXPECT_EQ(set->lights[1].currentFilter, 1);
    EXPECT_STREQ(lamp.filterName, "dots.raw");
    run("advanceLightFilter(lamp)");
    EXPECT_EQ(set->lights[1].currentFilter, 0) << "wraps after the last frame";
    EXPECT_STREQ(lamp.filterName, "bars.raw");
    run("setLightFilterFrame(lamp, 1)");
    EXPECT_EQ(set->lights[1].currentFilter, 1);
    EXPECT_STREQ(lamp.filterName, "dots.raw");
    // Lamp has frames 0 and 1, so 2 is the first number refused.
    const struct {
        const char* statement;
        const char* error;
    } errors[] = {
        {"setLightFilterFrame(lamp, 2)", "Invalid filter frame, lamp has 2 filters"},
        {"advanceLightFilter(glow)", "SpotLight glow doesn't exist."}, // an omni light is no spot light
        {"advanceLightFilter(attic)", "SpotLight attic doesn't exist."},
    };
    for (const auto& e : errors)
        EXPECT_STREQ(checkStatements(e.statement), e.error) << e.statement;
    EXPECT_EQ(checkStatements("advanceLightFilter(dark)"), nullptr) << "a spot light, checked only by name";
}

TEST_F(GameContextSetTest, ActorVariablesAndTheCurrentSetFile) {
    gEventList.setActorVariable("box", crate);
    EXPECT_EQ(gEventList.getActorVariable("box"), crate);
    // Empties the set's actor list but leaves the variable bound: the lookup checks the list at
    // each call.
    set->setActors.count = 0;
    EXPECT_EQ(gEventList.getActorVariable("box"), nullptr) << "bound, but not in the current set";

    const int savedCount = gSit.setCount, savedCurrent = gSit.currentSet;
    // The first name is overwritten below, so its bytes are kept here and copied back at the end.
    char savedName[sizeof gSit.setNames[0]];
    std::memcpy(savedName, gSit.setNames[0], sizeof savedName);
    gSit.setCount = 1;
    std::snprintf(gSit.setNames[0], sizeof gSit.setNames[0], "%s", "Hall.set");
    gSit.currentSet = -1;
    EXPECT_EQ(gEventList.testCondition("isCurrentSet(hall)"), 0) << "no set is current";
    gSit.currentSet = 0;
    // The folder, the extension and the case do not count in the comparison.
    EXPECT_EQ(gEventList.testCondition("isCurrentSet(models\\HALL.set)"), 1);
    EXPECT_EQ(gEventList.testCondition("isCurrentSet(cellar)"), 0);
    gSit.setCount = savedCount;
    gSit.currentSet = savedCurrent;
    std::memcpy(gSit.setNames[0], savedName, sizeof savedName);
}

TEST_F(GameContextSetTest, TheScriptEnablesGroupsHoldsAndAddsFilters) {
    CScriptContext* script = gameScriptContext();
    for (int i = 0; i < 3; ++i)
        set->cameras[i].enabled = 1;
    // Switches off one camera by name, without regard to case; the next calls work on whole
    // groups.
    script->enableCamera("CAM2", 0);
    EXPECT_EQ(set->cameras[1].enabled, 0);
    script->enableCameraGroup(5, 0);
    EXPECT_EQ(set->cameras[2].enabled, 0);
    EXPECT_EQ(set->cameras[0].enabled, 1);
    // Enabling group 2 also brings back cam2, which was switched off on its own.
    script->enableCameraGroup(2, 1);
    EXPECT_EQ(set->cameras[1].enabled, 1);

    // The rows build on each other: the two cameras moved to group 7 by the first row are still
    // there in the second and third. The call returns how many names matched, and 0 changes
    // nothing.
    const struct {
        const char* pattern;
        int matched;
        int groups[3];
    } patterns[] = {
        {"CAM?", 2, {7, 7, 5}},
        {"*or*", 1, {7, 7, 7}},
        {"cam", 0, {7, 7, 7}}, // the whole name must match
    };
    for (const auto& p : patterns) {
        EXPECT_EQ(script->setCameraGroup(p.pattern, 7), p.matched) << p.pattern;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(set->cameras[i].cameraGroup, p.groups[i]) << p.pattern << " camera " << i;
    }

    set->switchCamera(1, 3.0f);
    script->cancelCameraHold();
    // A tiny value above zero and not 0 itself; the comparison is exact because the same constant
    // is stored.
    EXPECT_EQ(set->holdTime, 1e-20f) << "the hold ends at the director's next step";

    writeFilter(tree, "grid.raw", flatFilter(64, 90));
    script->addLightFilter("LAMP", "grid.raw", 0.25f);
    C3DSLight& record = set->lights[1];
    ASSERT_EQ(record.filterCount, 3);
    EXPECT_STREQ(record.filterNames[2], "grid.raw");
    EXPECT_FLOAT_EQ(record.filterTimes[2], 0.25f);
    EXPECT_EQ(record.filterHandles[2], gFilterCache.lookupFilter("grid.raw")) << "loaded when added";
    // The comparison above would also hold for two null pointers, so the handle is checked
    // separately.
    ASSERT_NE(record.filterHandles[2], nullptr);
    // Frame 2 is accepted now that the lamp has three filters; with two it was refused.
    run("setLightFilterFrame(lamp, 2)");
    EXPECT_STREQ(lamp.filterName, "grid.raw");
}

TEST_F(GameContextSetTest, HeroesDrawTheirWeaponsPressButtonsAndWearMasks) {
    CScriptContext* script = gameScriptContext();
    CEventContext* events = gameEventContext();
    ASSERT_TRUE(writeLucindaFiles(tree.root())); // she loads her model when made
    CLucinda lucinda;
    script->setWeaponDrawn(&lucinda, 1);
    // Drawing the weapon gives a flag value of 3 and putting it away gives 0, and the event
    // context's answer follows from this state.
    EXPECT_EQ(lucinda.drawFlags, 3);
    EXPECT_EQ(events->isWeaponDrawn(&lucinda), 1);
    script->setWeaponDrawn(&lucinda, 0);
    EXPECT_EQ(lucinda.drawFlags, 0);

    // Pairs each button number with the control field it must change, using a pointer to member so
    // that one loop can test them all.
    const struct {
        int button;
        int32_t SPlayerControls::*flag;
    } buttons[] = {{0, &SPlayerControls::forward}, {1, &SPlayerControls::back},    {2, &SPlayerControls::run},
                   {3, &SPlayerControls::fire},    {4, &SPlayerControls::useItem}, {5, &SPlayerControls::light},
                   {6, &SPlayerControls::draw},    {7, &SPlayerControls::reserved}, {8, &SPlayerControls::drop}};
    for (const auto& b : buttons) {
        // Starts each button from cleared controls, so a value left by another button cannot pass
        // for this one.
        lucinda.controls = SPlayerControls();
        script->setHeroButton(&lucinda, b.button, 1);
        EXPECT_EQ(lucinda.controls.*b.flag, 1) << "button " << b.button;
        script->setHeroButton(&lucinda, b.button, 0);
        EXPECT_EQ(lucinda.controls.*b.flag, 0) << "button " << b.button;
    }

    CGasMask mask;
    EXPECT_EQ(events->gasMaskState(&lucinda), 0);
    // A selected mask alone does not count; its worn field must be set too, and the state is then
    // 2.
    lucinda.inventories[0].wornMask = &mask;
    EXPECT_EQ(events->gasMaskState(&lucinda), 0) << "selected, but taken off";
    mask.worn = 1;
    EXPECT_EQ(events->gasMaskState(&lucinda), 2);
    // The mask is declared after the hero and is destroyed first, so she must not keep a pointer
    // to it.
    lucinda.inventories[0].wornMask = nullptr;
    EXPECT_EQ(events->gasMaskState(crate), 0) << "not a hero";
}

TEST_F(GameContextTest, BitmapsComeThroughTheFileLayer) {
    CTempTree tree;
    installFileHooks();
    clearDataPathCache();
    // Six bytes fit 3 by 2 at one byte a pixel. The statement names neither the art folder nor the
    // exact case, and the file is still found.
    tree.write("art/Card.raw", "123456");
    run("displayBitmap(card.raw, 3, 2, 4)");
    EXPECT_STREQ(gGame.pendingPicture, "card.raw");
    EXPECT_EQ(gGame.pictureWidth, 3);
    EXPECT_EQ(gGame.pictureHeight, 2);
    EXPECT_FLOAT_EQ(gGame.pictureTime, 4.0f);
    // This file exists and has the right size, so the error below can come only from its place
    // outside the art folder.
    tree.write("secret.raw", "123456");
    EXPECT_STREQ(checkStatements("displayBitmap(..\\secret.raw, 3, 2)"), "Bitmap doesn't exist");
    // 2 * 2 = 4 bytes are expected, but the file has 6.
    EXPECT_STREQ(checkStatements("displayBitmap(card.raw, 2, 2)"),
                 "Bitmap file size does not match specified dimensions");
    // Forgets paths into the tree, which is deleted when the test ends.
    clearDataPathCache();
}

} // namespace
