// What the game's script and event contexts ask of characters: walks, facing, talk timers, doors, the
// body's motions and states; other actors get the neutral answers.
#include "core/enemies/mobster.h"
#include "core/items/flame.h"
#include "core/items/lever.h"
#include "core/items/vehicle.h"
#include "core/character/character.h"
#include "core/event/event_context.h"
#include "core/items/door.h"
#include "core/model/keyframed_manager.h"
#include "core/script/script_context.h"
#include "tests/core/character/test_character.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The walker gets no model here, so these orders must work without a body. Their effect is checked
// straight after each call, with no update in between.
TEST(CharacterContexts, TheScriptDrivesWalksTalkAndDoors) {
    CScriptContext* script = gameScriptContext();
    CTestWalker doc;
    CDoor door, gate;
    door.position = CVector(0, 0, 10);
    // The 2 becomes the stop distance, but the 8 is not the timeout: walkTimeout is expected to be
    // 5 until setWalkTimeout replaces it with 9.
    script->walkTo(&doc, &door, 2.0f, 8.0f);
    EXPECT_EQ(doc.scriptDest.get(), &door);
    EXPECT_EQ(doc.walkStopDistance, 2.0f);
    EXPECT_EQ(doc.walkTimeout, 5.0f);
    script->setWalkTimeout(&doc, 9.0f);
    EXPECT_EQ(doc.walkTimeout, 9.0f);
    // Facing shares the walk's fields: the gate replaces the door as destination, and a stop
    // distance of -1 takes the place of the 2.
    script->turnToFace(&doc, &gate);
    EXPECT_EQ(doc.scriptDest.get(), &gate);
    EXPECT_EQ(doc.walkStopDistance, -1.0f);
    script->setTalkTimer(&doc, 3.0f);
    EXPECT_EQ(doc.talkTimer, 3.0f);
    script->setDoorToOpen(&doc, &door);
    EXPECT_EQ(script->isDoorDone(&doc), 0);
    // Not a character: nothing happens, and its door is done.
    script->walkTo(&door, &gate, 1, 1);
    EXPECT_EQ(script->isDoorDone(&door), 1);
}

TEST(CharacterContexts, EventsReadTheBodyAndTheWalk) {
    CTempTree tree;
    ASSERT_TRUE(writeStakeModel(tree.root()));
    ASSERT_TRUE(writeWalkingBoxMan(tree.root()));
    CEventContext* events = gameEventContext();
    CTestWalker doc;
    CDoor door;
    // Before a model is set the name must be an empty string and not null, since EXPECT_STREQ
    // tells the two apart.
    EXPECT_STREQ(events->modelName(&doc), "");
    EXPECT_EQ(events->modelHasState(&doc, "WALK"), 0); // no body yet
    doc.setCharacterModel("boxman.dfm", "");
    EXPECT_STREQ(events->modelName(&doc), "boxman.dfm");
    EXPECT_EQ(events->modelHasState(&doc, "walk"), 1);
    EXPECT_EQ(events->modelHasState(&doc, "FLY"), 0);
    EXPECT_EQ(events->modelHasMotion(&doc, "run"), 1);
    // The whole name has to match: "RUN_FAST" is refused although it begins with the name of a
    // motion the body has.
    EXPECT_EQ(events->modelHasMotion(&doc, "RUN_FAST"), 0);
    // A slam takes effect at once: the motion, its frame 0 and the state that goes with it can all
    // be read without an update.
    events->slamModelToMotion(&doc, "run");
    EXPECT_STREQ(doc.modelInstance.getCurrentMotion()->name, "run");
    EXPECT_EQ(doc.modelInstance.curFrameNumber, 0.0f);
    EXPECT_STREQ(doc.modelInstance.getCurrentStateName(), "RUN");
    // Unlike the slam, this is checked only through desiredState, the state asked for, and not
    // through the current one.
    events->setModelState(&doc, "STAND");
    EXPECT_EQ(doc.modelInstance.desiredState, doc.modelInstance.getMotionList()->findState("STAND", 0));

    EXPECT_EQ(events->isTalking(&doc), 0);
    doc.talkTimer = 0.5f;
    EXPECT_EQ(events->isTalking(&doc), 1);
    // A walker that was never sent anywhere counts as having arrived; the walkTo below turns the
    // answer to 0.
    EXPECT_EQ(events->reachedDest(&doc), 1);
    doc.walkTo(&door, 1, 2);
    EXPECT_EQ(events->reachedDest(&doc), 0);
    EXPECT_EQ(events->isTalking(&door), 0);
    EXPECT_STREQ(events->modelName(&door), "");
    flushKeyFramedModels();
}

TEST(CharacterContexts, TheScriptSetsFaceGestureLookAndHealth) {
    CTempTree tree;
    ASSERT_TRUE(writeStakeModel(tree.root()));
    ASSERT_TRUE(writeWalkingBoxMan(tree.root()));
    CScriptContext* script = gameScriptContext();
    CTestWalker doc;
    CDoor door;
    EXPECT_EQ(script->setGesture(&doc, "walk"), 0); // no body yet
    doc.setCharacterModel("boxman.dfm", "");
    // Case does not matter: "RUN" finds the same motion number as "run".
    EXPECT_EQ(script->setGesture(&doc, "RUN"), 1);
    EXPECT_EQ(doc.gestureMotion, doc.modelInstance.getMotionList()->findMotion("run", 1));
    // An unknown name does more than answer 0: it also drops the "run" gesture set above, leaving
    // -1.
    EXPECT_EQ(script->setGesture(&doc, "wave"), 0);
    EXPECT_EQ(doc.gestureMotion, -1);

    script->lookAt(&doc, &door);
    EXPECT_EQ(doc.lookAtTarget.get(), &door);
    script->lookAt(&doc, nullptr);
    EXPECT_EQ(doc.lookAtTarget.get(), nullptr);

    script->setEyes(&doc, 2, 3, 1.5f);
    EXPECT_EQ(doc.leftEyeFrame, 2);
    EXPECT_EQ(doc.rightEyeFrame, 3);
    EXPECT_EQ(doc.blinkTimer, 1.5f);
    script->setEyes(&doc, 4, 1, 2.0f); // the left frame is refused, the right one taken
    EXPECT_EQ(doc.leftEyeFrame, 2);
    EXPECT_EQ(doc.rightEyeFrame, 1);
    script->setMouth(&doc, 3, 0.25f);
    EXPECT_EQ(doc.mouthFrame, 3);
    EXPECT_EQ(doc.mouthTimer, 0.25f);
    // After the leading 1, the 2 is read back as the end size, the 3 as the timer and the last
    // three numbers as the colour; the 0.5 is not checked.
    script->setPhantomEyes(&doc, 1, 0.5f, 2.0f, 3.0f, 1.0f, 0.5f, 0.0f);
    EXPECT_EQ(doc.PhantomEyesActive, 1);
    EXPECT_EQ(doc.phantomEyeSizeEnd, 2.0f);
    EXPECT_EQ(doc.phantomEyeTimer, 3.0f);
    EXPECT_EQ(doc.PhantomEyeColor, CVector(1.0f, 0.5f, 0.0f));

    // The fraction is taken of maxHitPoints, so that is set first: 0.25 of 80 gives 20.
    doc.maxHitPoints = 80.0f;
    script->setHealthFraction(&doc, 0.25f);
    EXPECT_EQ(doc.hitPoints, 20.0f);
    script->setHealthBarMode(&doc, 2);
    EXPECT_EQ(doc.healthBarMode, 2);
    // Not a character: nothing, and no gesture.
    EXPECT_EQ(script->setGesture(&door, "run"), 0);
    // There is no value to check on a door; the call only has to return.
    script->setHealthFraction(&door, 0.5f);
    flushKeyFramedModels();
}

} // namespace
