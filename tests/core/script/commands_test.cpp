/*
 * Loads scripts of one or a few commands and checks what they make of their arguments: calls
 * written to the fake context's log, and values left in gGame, gScript and gEventList. The fixture
 * fills the context with the actors and answers that commands look up by name. Most tests go
 * through run(), which adds an "end", plays one frame, fails on a box and returns the log; tests
 * of boxes, or of commands that wait over several frames, call load() and frame() themselves. The
 * log starts over with each load but grows across frames, so an expected text covers one script.
 */
#include "tests/core/script/script_test_base.h"

#include "core/math/vector.h"

#include <cmath>
#include <string>

namespace {

class CommandTest : public ScriptTest {
  protected:
    CommandTest() {
        // The list names the classes the actor passes for, so Ghoul can also stand where a
        // CCharacter is wanted. A command checks this list by name and refuses an actor that lacks
        // the class it needs.
        enemy = context.addActor("Ghoul", {"CBasicEnemy", "CEnemy", "CCharacter"});
        platform = context.addActor("Lift", {"CPlatform"});
        trigger = context.addActor("Trip", {"CTrigger"});
        gun = context.addActor("Gun", {"CPistol", "CWeapon"});
        knife = context.addActor("Knife", {"CKnife", "CWeapon"});
        key = context.addActor("Key1", {"CKey"});
        // A key is a kind of question plus its argument, and the number is the reply. The file
        // keys hold the path a command builds, not the word in the script: addLightFilter turns
        // flicker.raw into art\flicker.raw, and changeSetFilename turns town2 into
        // models\town2.set.
        context.answers["camera cam1"] = 1;
        context.answers["light Lamp"] = 1;
        context.answers["file art\\flicker.raw"] = 10;
        context.answers["file models\\town2.set"] = 10;
        context.answers["fieldNotes notes.txt"] = 1;
        context.answers["cameraGroup cam*"] = 3;
        context.answers["gesture wave"] = 1;
        // Part names map to bit numbers, which dismember joins into a mask: head is 1 << 1 = 0x2,
        // arm_l is 1 << 4 = 0x10, and both together log as 0x12.
        context.parts = {{"head", 1}, {"arm_l", 4}};
        context.texts["modelName Ann"] = "ann.mod";
    }
    // Runs the lines, then "end", in one frame; the context's log.
    std::string run(std::vector<std::string> lines) {
        // A script that runs off its last line opens an error box, so this line lets a row of
        // plain commands finish quietly.
        lines.push_back("end");
        load(lines);
        frame();
        // The box's text is printed on failure. A script that is meant to open a box can't go
        // through here.
        EXPECT_TRUE(context.boxes.empty()) << context.boxText();
        return context.logText();
    }
    // Set once in the constructor from addActor; this class never frees them.
    CTestActor *enemy, *platform, *trigger, *gun, *knife, *key;
};

// One script without its end, and the calls it must log, in order and joined by "; ". An empty log
// means the commands must make no logged call.
struct CallRow {
    std::vector<std::string> lines;
    const char* log;
};

// Omitted arguments show their defaults: walkTo with two actors logs 0 and 1e+10 for the rest, and
// startAlphaFade accepts empty parentheses where beginFadeIn takes none. Numbers follow the C
// prefixes, so 0x0C logs as 12 and 010, being octal, as 8.
TEST_F(CommandTest, CommandsCallTheGameWithTheirArguments) {
    // In these rows $ stands for the hero, Doc, and ALL for no actor in particular, logged as
    // (none). The condition of holsterWeapon is inverted on its way to setWeaponDrawn: TRUE &
    // !FALSE is true, so the weapon is put away and 0 is logged, while FALSE logs 1.
    const CallRow rows[] = {
        {{"walkTo(Ann, Door1)"}, "walkTo Ann Door1 0 1e+10"},
        {{"walkTo( Ann , $ , 2.5, 30 )"}, "walkTo Ann Doc 2.5 30"},
        {{"cancelWalkTo(Ann)", "cancelWalkTo(ALL)"}, "walkTo Ann (none) 0 0; walkTo (none) (none) 0 0"},
        {{"setWalkTimeout(Ann, 4)"}, "setWalkTimeout Ann 4"},
        {{"turnToFace(Ann, Door1)"}, "turnToFace Ann Door1"},
        {{"lookAt(Ann, Doc)", "lookAt(Ann)"}, "lookAt Ann Doc; lookAt Ann (none)"},
        {{"gesture(Ann, wave)"}, "setGesture Ann wave"},
        {{"setEyes(Ann, 2, 3, 0.5)", "setMouth(Ann, 4, 1)"}, "setEyes Ann 2 3 0.5; setMouth Ann 4 1"},
        {{"setPhantomEyes(Ann, 1, 0.1, 0.4, 2, 1, 0, 0.5)"}, "setPhantomEyes Ann 1 0.1 0.4 2 1 0 0.5"},
        {{"setCharacterModel(Ann, ann2.mod, red)"}, "setCharacterModel Ann ann2.mod red"},
        {{"dismember(Ann, head\tarm_l)"}, "dismember Ann 0x12 none"},
        {{"dismember(Ann, head, 1, 2, 3, 0)"}, "dismember Ann 0x2 (1 2 3)"},
        {{"openDoor(Ann, Door1)"}, "setDoorToOpen Ann Door1"},
        {{"enableHealthBar(Ann, Always)", "setCharacterHealth(Ann, 0.25)"},
         "setHealthBarMode Ann 2; setHealthFraction Ann 0.25"},
        {{"addItemToInventory($, Key1)", "removeAllItemsFromInventory($)"},
         "addItemToInventory Doc Key1; removeAllItems Doc"},
        {{"removeKeys(0x0C)", "setInventoryIndex(3)"}, "removeKeys 12; setInventoryIndex 3"},
        {{"holsterWeapon($)", "holsterWeapon($, FALSE)", "holsterWeapon( $ , TRUE & !FALSE )"},
         "setWeaponDrawn Doc 0; setWeaponDrawn Doc 1; setWeaponDrawn Doc 0"},
        {{"letterbox(true)", "pressButton($, useItem)", "releaseButton($, Fire)"},
         "setFieldNotesOpen 0; clearPlayerControls; setHeroButton Doc 4 1; setHeroButton Doc 3 0"},
        {{"setHeroTask($, guard)"}, "setHeroTask Doc 3"},
        {{"setVictim(Ghoul, Doc)", "setVictim(Ghoul, disable)", "setVictim(Ghoul)"},
         "setVictim Ghoul Doc 0; setVictim Ghoul (none) 1; setVictim Ghoul (none) 0"},
        {{"setAIState(Ghoul, hunt)", "setAnimation(Ghoul, roar)", "resetInitialPos(Ghoul)"},
         "setAIState Ghoul hunt; setAnimation Ghoul roar; resetInitialPos Ghoul"},
        {{"setFade(Ghoul, 1, 0, 2)", "startFade(Ghoul)"}, "setEnemyFade Ghoul 1 0 2; startEnemyFade Ghoul"},
        {{"attachActorToPlatform(Crate, Lift)", "movePlatform(Lift, 1.0, 0.5)"},
         "attachToPlatform Crate Lift; movePlatform Lift 1 0.5"},
        {{"startPS(Crate, 0x2, 010)", "stopPS(Crate, 4, 1)", "setPSFade(Crate, 1, 0, 1, 3)"},
         "startParticles Crate 2 8; stopParticles Crate 4 1; setParticleFade Crate 1 0 1 3"},
        {{"enableCamera(cam1, FALSE)", "enableCameraGroup(4, TRUE)", "setCameraGroup(cam*, 7)"},
         "enableCamera cam1 0; enableCameraGroup 4 1; setCameraGroup cam* 7"},
        {{"changeSetFilename(1, town2)"}, "changeSetName 1 town2.set"},
        {{"setSwitchmap(map3)", "setAmbientSound(wind.wav @ 0.5)"},
         "setEndPicture map3; setAmbientSound wind.wav @ 0.5"},
        {{"addLightFilter(Lamp, flicker.raw, 0.5)"}, "addLightFilter Lamp flicker.raw 0.5"},
        {{"loadFieldNotes(notes.txt)", "setFieldNotesImageSuffix(_fr)"},
         "loadFieldNotes notes.txt; setFieldNotesImageSuffix _fr"},
        {{"cancelCameraHold", "beginFadeIn", "beginFadeOut"}, "cancelCameraHold; beginFadeIn; beginFadeOut"},
        {{"startAlphaFade()", "stopAlphaFade()"}, "startAlphaFade; stopAlphaFade"},
        {{"debug(checkpoint (a))"}, ""},
        {{"syntaxCheckOn", "syntaxCheckOff"}, ""},
        {{"setIniInt(Seen_Intro2, -4)"}, "setIniInt Seen_Intro2 -4"},
        {{"walkTo(@nobody, Door1)", "setFocusActor(@nobody)", "dbSay(missing)"}, ""}, // unbound: skipped
    };
    for (const CallRow& row : rows) {
        SCOPED_TRACE(row.lines.front());
        // The rows share one fixture, so log, boxes and event list are emptied for each; a counter
        // or actor variable left by one row could otherwise change the next.
        context.log.clear();
        context.boxes.clear();
        gEventList.clear();
        // debug reports through a message box, which run() treats as a failure, so this row is
        // played by hand. The inner parentheses of "checkpoint (a)" must survive, which shows that
        // the argument ends at the matching parenthesis and not at the first one.
        if (row.lines.front() == "debug(checkpoint (a))") {
            load({row.lines.front(), "end"});
            frame();
            EXPECT_EQ(context.boxText(), "Message: Script debug message at line 1:\ncheckpoint (a)");
            continue;
        }
        // The prefix test picks out the last row. With no hero and @nobody unbound, its three
        // commands must be passed over without a call or a box.
        if (row.lines.front().rfind("walkTo(@", 0) == 0) context.hero = nullptr;
        EXPECT_EQ(run(row.lines), row.log);
        context.hero = doc;
    }
}

// Mode 2 is the bottom-only letterbox. It sets controlsDisabled to 2, where
// allowHeroControls(FALSE) sets 1, so the two ways of taking the controls away stay
// distinguishable.
TEST_F(CommandTest, LetterboxSetsTheGameAndClearsTheSkipLabel) {
    // With a head view on, the letterbox has to switch it off, which adds setHeadView 0 to the
    // log.
    gGame.headView = 1;
    // The label is set before the letterbox on purpose: skipLabel must be back at -1 afterwards,
    // so a script has to set its skip label after opening the letterbox.
    run({":s", "setSkipLabel(s)", "letterbox(bottom)"});
    EXPECT_EQ(gGame.letterboxMode, 2);
    EXPECT_EQ(gGame.allowDamageFlag, 0);
    EXPECT_EQ(gGame.allowEnemyAttackFlag, 0);
    EXPECT_EQ(gGame.controlsDisabled, 2);
    EXPECT_EQ(gScript.skipLabel, -1);
    EXPECT_EQ(context.logText(), "setFieldNotesOpen 0; setHeadView 0; clearPlayerControls");
    run({"letterbox(FALSE)"});
    EXPECT_EQ(gGame.letterboxMode, 0);
    EXPECT_EQ(gGame.allowDamageFlag, 1);
    EXPECT_EQ(gGame.controlsDisabled, 0);
}

TEST_F(CommandTest, FadeOutTurnsDamageOffUntilTheFadeInHasFinished) {
    // An unfinished transition keeps fadeOut as the current command, so the counter behind it must
    // not move yet.
    context.transitionDone = 0;
    load({"fadeOut", "incCounter(dark)", "fadeIn", "incCounter(light)", "end"});
    frame();
    EXPECT_EQ(gGame.allowDamageFlag, 0);
    EXPECT_EQ(context.logText(), "beginFadeOut");
    frame(); // still fading: no second start
    EXPECT_EQ(context.logText(), "beginFadeOut");
    // Once the transition counts as done, fadeOut completes, and fadeIn starts and completes in
    // the same frame because the answer is still 1. Both counters therefore move together, and
    // damage is allowed again.
    context.transitionDone = 1;
    frame();
    EXPECT_EQ(gEventList.getCounter("dark"), 1);
    EXPECT_EQ(gEventList.getCounter("light"), 1);
    EXPECT_EQ(gGame.allowDamageFlag, 1);
    EXPECT_EQ(context.logText(), "beginFadeOut; beginFadeIn");
}

TEST_F(CommandTest, GameRulesFollowTheirConditions) {
    run({"allowEnemyAttack(FALSE)", "allowHeroDamage(!TRUE)", "allowHeroControls(FALSE)"});
    EXPECT_EQ(gGame.allowEnemyAttackFlag, 0);
    EXPECT_EQ(gGame.allowDamageFlag, 0);
    EXPECT_EQ(gGame.controlsDisabled, 1);
    EXPECT_EQ(context.logText(), "clearPlayerControls");
    run({"allowHeroControls(TRUE)", "setTimeFactor(0.5)", "finishedAct()"});
    EXPECT_EQ(gGame.controlsDisabled, 0);
    EXPECT_FLOAT_EQ(gGame.timeFactor, 0.5f);
    EXPECT_EQ(gGame.showStatistics, 1);
    EXPECT_EQ(gScript.halted, 1);
    // Loaded without an end, so the halt checked below can only come from rollCredits itself.
    load({"rollCredits()"});
    frame();
    EXPECT_EQ(gGame.showStatistics, 2);
    EXPECT_EQ(gScript.halted, 1);
}

TEST_F(CommandTest, AlphaFadeParametersGoToTheGame) {
    // The order is from, to, duration, then three colour values, so the fifth argument, 0.5, lands
    // in fadeColour[1]. No seventh argument is given, and fadeTexture is then 0.
    run({"setAlphaFade(0, 1, 2.5, 1, 0.5, 0)"});
    EXPECT_FLOAT_EQ(gGame.fadeFrom, 0.0f);
    EXPECT_FLOAT_EQ(gGame.fadeTo, 1.0f);
    EXPECT_FLOAT_EQ(gGame.fadeDuration, 2.5f);
    EXPECT_FLOAT_EQ(gGame.fadeColour[1], 0.5f);
    EXPECT_EQ(gGame.fadeTexture, 0);
}

TEST_F(CommandTest, ChainAndGtfoHaltTheScript) {
    // The second frame shows that a halted script neither repeats the chain call nor reaches
    // incCounter.
    load({"chainToMission(act2)", "incCounter(n)"});
    frame();
    frame();
    EXPECT_EQ(context.logText(), "chainToMission act2");
    EXPECT_EQ(gScript.halted, 1);
    EXPECT_EQ(gEventList.getCounter("n"), 0);
    load({"gtfo(Out of ammo)", "incCounter(n)"});
    frame();
    EXPECT_EQ(context.boxText(), "Error: Script GTFO at line 1:\nOut of ammo\nTerminating mission.");
    EXPECT_EQ(gScript.halted, 1);
}

TEST_F(CommandTest, IniCountersReadWithTheCounterAsDefault) {
    context.ini["Seen"] = 7;
    // A stored value replaces the counter, so a goes from 3 to 7. A missing key leaves the counter
    // as it was: b was never set and reads 0, c keeps its 5.
    run({"setCounter(a, 3)", "getIniInt(Seen, a)", "getIniInt(Other, b)", "setCounter(c, 5)",
         "getIniInt(Other, c)"});
    EXPECT_EQ(gEventList.getCounter("a"), 7);
    EXPECT_EQ(gEventList.getCounter("b"), 0);
    EXPECT_EQ(gEventList.getCounter("c"), 5);
}

TEST_F(CommandTest, OpenDoorWaitsForTheCharacter) {
    // While the door is not done, openDoor holds the script but must log its call once, not once a
    // frame.
    context.doorDone = 0;
    load({"openDoor(Ann, Door1)", "incCounter(n)", "end"});
    frame();
    frame();
    EXPECT_EQ(context.logText(), "setDoorToOpen Ann Door1");
    EXPECT_EQ(gEventList.getCounter("n"), 0);
    context.doorDone = 1;
    frame();
    EXPECT_EQ(gEventList.getCounter("n"), 1);
}

TEST_F(CommandTest, ActorVariablesBindAndUnbind) {
    context.lastTriggerActor = ann;
    // Variables are stored without the @. Binding one to an actor that doesn't exist leaves it
    // unbound and opens no box.
    run({"setActorVariable(@who, Door1)", "getTriggerActor(@hit, Trip)", "setActorVariable(@gone, Nobody)"});
    EXPECT_STREQ(gEventList.getActorVariableName("who"), "Door1");
    EXPECT_STREQ(gEventList.getActorVariableName("hit"), "Ann");
    EXPECT_EQ(gEventList.getActorVariableName("gone"), nullptr);
    // With no last trigger actor, getTriggerActor has to undo the earlier binding of hit, not keep
    // Ann.
    context.lastTriggerActor = nullptr;
    run({"getTriggerActor(@hit, Trip)"});
    EXPECT_EQ(gEventList.getActorVariableName("hit"), nullptr);
    // A bound variable of the wrong class is an error, unlike in event statements.
    context.boxes.clear();
    // The variable who still holds Door1 here, since bindings live in gEventList and outlast a new
    // load.
    load({"walkTo(@who, Ann)", "end"});
    frame();
    EXPECT_EQ(context.boxText(),
              "Error: Error processing script.\nLine: 1\nText: walkTo(@who, Ann)\nWhat's wrong: "
              "Actor \"@who\" is of type CDoor, this command requires an actor of type CCharacter.\n");
}

TEST_F(CommandTest, SnapToFaceTurnsTheHeadingOnly) {
    ann->position = CVector{0.0f, 0.0f, 0.0f};
    ann->orient = CVector{0.2f, 0.0f, 0.1f};
    // The height of 5 must not matter: the heading is atan(3 / 3), about 0.785, and the other two
    // angles keep their values.
    door->position = CVector{3.0f, 5.0f, 3.0f};
    run({"snapToFace(Ann, Door1)"});
    EXPECT_NEAR(ann->orient.y, std::atan(1.0f), 1e-6f); // +X and +Z equally: 45 degrees
    EXPECT_FLOAT_EQ(ann->orient.x, 0.2f);
    EXPECT_FLOAT_EQ(ann->orient.z, 0.1f);
}

TEST_F(CommandTest, WeaponAndItemCyclesStopAfterOneRound) {
    context.weapons = {gun, knife};
    run({"selectWeapon($, CKnife)"});
    EXPECT_EQ(context.weaponIndex, 1);
    EXPECT_TRUE(context.console.empty());
    // No weapon matches, so the cycle goes from 1 through 0 back to 1 and stops there with a
    // console line instead of an error box.
    run({"selectWeapon($, CRocket)"});
    EXPECT_EQ(context.weaponIndex, 1); // a full cycle comes back to the knife
    ASSERT_EQ(context.console.size(), 1u);
    EXPECT_EQ(context.console[0], "$ can't selectWeapon(CRocket)");
    context.items = {key, gun};
    // The name is matched without regard to case, so gun finds Gun at index 1.
    run({"selectItem($, gun)"});
    EXPECT_EQ(context.itemIndex, 1);
    context.items = {key};
    // The list now has one entry, so the index of 1 left by the previous script would point past
    // its end. One nextItem call brings the cycle back to its start.
    context.itemIndex = 0;
    run({"selectItem($, Knife)"}); // carried as a weapon, never in the item cycle
    EXPECT_EQ(context.itemIndex, 0);
    EXPECT_EQ(context.logText(), "nextItem Doc");
}

TEST_F(CommandTest, RemovingAnItemDeletesItOrDropsItByTheCondition) {
    context.items = {key};
    // Without a third argument the condition counts as true and 1 is logged; FALSE logs 0. An item
    // that isn't carried is passed over silently.
    run({"removeItemFromInventory($, Key1)", "removeItemFromInventory($, key1, FALSE)",
         "removeItemFromInventory($, NotCarried)"});
    EXPECT_EQ(context.logText(), "removeInventoryItem Doc Key1 1; removeInventoryItem Doc Key1 0");
}

TEST_F(CommandTest, MonsterVisionTogglesTheSecondHeadView) {
    run({"monsterVision(Ghoul, 1)"});
    EXPECT_EQ(gScript.monsterVisionActor, enemy);
    EXPECT_EQ(context.logText(), "setHeadView2 1");
    // The context only logs the call, so the test sets the state by hand. The same command must
    // then log 0, because it toggles from the current state.
    gGame.monsterVision = 1;
    run({"monsterVision(Ghoul, 1)"});
    EXPECT_EQ(context.logText(), "setHeadView2 0");
}

TEST_F(CommandTest, DollarIsRefusedInANetworkGame) {
    context.network = 1;
    load({"walkTo($, Ann)", "end"});
    frame();
    EXPECT_EQ(context.boxText(), "Error: Error processing script.\nLine: 1\nText: walkTo($, Ann)\n"
                                 "What's wrong: Can't use '$' actor specifier in multi-player\n");
    context.boxes.clear();
    // A new load runs again although the error stopped the script before it.
    load({"removeKeys(1)", "end"});
    frame();
    EXPECT_EQ(context.boxText(), "Error: Error processing script.\nLine: 1\nText: removeKeys(1)\n"
                                 "What's wrong: Can't use removeKeys command in multi-player\n");
}

} // namespace
