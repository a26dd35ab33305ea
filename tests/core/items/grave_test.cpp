// Graves: the one-time animation against the model's frames, hiding, starting once, the background bake
// and the saved block at every version.
#include "core/actor/property_io.h"
#include "core/items/grave.h"
#include "core/model/keyframed_manager.h"
#include "core/model/keyframed_model.h"
#include "support/stream/stream.h"
#include "tests/core/items/items_world.h"
#include "tests/core/model/model_recorder.h"
#include "tests/fixtures/switch_models.h"
#include "tests/fixtures/switch_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using CRecordingGrave = CSoundRecording<CGrave>;

class Graves : public ItemsModelWorld {
  protected:
    void SetUp() override {
        ItemsModelWorld::SetUp();
        // A model with a single frame, for the case where the animation has nowhere to go.
        tree.write("models/still.kfm",
                   fixture::writeKfm(fixture::framedBoxesKfm({{{{0, 0, 0}, {1, 1, 1}}}}, "x")));
    }
    // Condition and sound are filled in before setup(). With the default empty condition the grave
    // is left for the test to start, by start() or by setting its state.
    CRecordingGrave* grave(const char* condition = "") {
        CRecordingGrave* g = add<CRecordingGrave>("Grave", {0, 0, 0});
        std::snprintf(g->startCondition, sizeof g->startCondition, "%s", condition);
        std::strcpy(g->startSound, "earth.wav");
        g->setup();
        return g;
    }
};

std::string saveText(CVantorActor& actor) {
    COutStreamMemory out;
    actor.save(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

} // namespace

TEST_F(Graves, ThirtyOneFramesAtThirtyAFrameEndAtOneSecondOnFrameThirty) {
    CRecordingGrave* g = grave("digUp");
    // Without the event the grave must stay in state 0 on its first frame, whose box is 0.5 high,
    // however many frames pass.
    for (int i = 0; i < 3; ++i)
        frame({g});
    EXPECT_EQ(g->graveState, 0);
    EXPECT_FLOAT_EQ(g->getLocalBox().max.y, 0.5f);
    gEventList.runScript("digUp");
    frame({g}); // the event is current: started, frame 0
    EXPECT_EQ(g->graveState, 1);
    EXPECT_EQ(g->curFrame, 0.0f);
    EXPECT_EQ(g->sounds, std::vector<std::string>{"earth.wav"});
    int frames = 0;
    // The limit of 100 ends the loop if the grave never leaves state 1; the count check after it
    // then fails instead of the test hanging.
    while (g->graveState == 1 && frames < 100) {
        frame({g});
        ++frames;
        if (frames == 15) EXPECT_FLOAT_EQ(g->getLocalBox().max.y, 2.0f); // frame 15: 0.5 + 1.5
    }
    // The frames are numbered 0 .. 30, so 31 of them take 30 steps. The box grows 0.1 a frame,
    // which makes it 0.5 + 3.0 = 3.5 high on the last.
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(g->curFrame, 30.0f);
    EXPECT_FLOAT_EQ(g->getLocalBox().max.y, 3.5f);
    // Starting again does nothing, silently.
    g->start();
    EXPECT_EQ(g->graveState, 2);
    EXPECT_EQ(g->sounds.size(), 1u);

    // Finished: baked at the next background pass (not at a pass with flag 0), then neither drawn live
    // nor processed.
    g->renderToBackground(0);
    EXPECT_EQ(g->drawnIntoBackground, 0);
    g->renderToBackground(1);
    EXPECT_EQ(g->drawnIntoBackground, 1);
    // Made after the bake, so that the empty call list speaks for render() alone.
    CModelRecorder recorder;
    EXPECT_EQ(g->render(), 0);
    EXPECT_TRUE(CModelRecorder::calls().empty());
    // The bake by itself does not stop processing; the next frame sees that the grave is finished
    // and drawn, and sets dontProcess.
    frame({g});
    EXPECT_EQ(g->dontProcess, 1);
}

TEST_F(Graves, HiddenUntilStartedAndFramesFromTheFileLimited) {
    struct Case {
        int hide, state;
        bool drawnLive; // whether render may draw at all
    } cases[] = {{1, 0, false}, {0, 0, true}, {1, 1, true}, {1, 2, true}};
    // State and flag are written directly, without start(), so each pair is tested by itself. Only
    // a hidden grave in state 0 is certain not to draw; in the other cases the return value just
    // has to agree with the recorded model calls.
    for (const Case& c : cases) {
        CRecordingGrave* g = grave();
        g->hideOnFirstFrame = c.hide;
        g->graveState = c.state;
        CModelRecorder recorder;
        const int drawn = g->render();
        EXPECT_EQ(!CModelRecorder::calls().empty(), drawn != 0) << c.hide << " " << c.state;
        if (!c.drawnLive) EXPECT_EQ(drawn, 0);
        forget(g);
    }
    // A frame from the file outside the model's frames reads the nearest frame's box.
    CRecordingGrave* g = grave();
    // -7 reads frame 0 and 90 reads frame 30. 1e30 does not fit in an int, so the limit has to be
    // applied while the number is still a float: converting it first would be undefined.
    for (const auto& [frameNumber, top] :
         {std::pair{-7.0f, 0.5f}, std::pair{90.0f, 3.5f}, std::pair{1e30f, 3.5f}}) {
        g->curFrame = frameNumber;
        EXPECT_FLOAT_EQ(g->getLocalBox().max.y, top) << frameNumber;
    }
    // A one-frame model finishes on its first animating frame.
    std::strcpy(g->model.modelName, "still.kfm");
    // setup() runs again because the model's name has changed. The frame number must be cleared
    // too, since the loop above left it at 1e30.
    g->setup();
    g->graveState = 0;
    g->curFrame = 0.0f;
    g->start();
    frame({g});
    EXPECT_EQ(g->graveState, 2);
    EXPECT_EQ(g->curFrame, 0.0f);
    // A null info is fine here, as a grave answers that it has no collision and has nothing to
    // fill in.
    EXPECT_EQ(g->getCollisionInfo(nullptr), eCollisionNone);
}

TEST_F(Graves, BlockAtEveryVersion) {
    CGrave g;
    std::strcpy(g.name, "Grave");
    g.graveState = 1;
    g.curFrame = 12.5f;
    std::strcpy(g.startSound, "earth.wav");
    const std::string text = saveText(g);
    EXPECT_NE(text.find("\"grave1.kfm\"    // model name\n"), std::string::npos) << text;
    CGrave copy;
    {
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        copy.load(&in);
    }
    EXPECT_EQ(saveText(copy), text);

    // Version 1 holds the state as a plain yes or no, so 5 is read as 1. From version 2 on the
    // number is kept, and a finished grave stays at 2.
    struct Case {
        int version, state, expected;
    } cases[] = {{1, 5, 1}, {1, 0, 0}, {2, 2, 2}, {3, 1, 1}, {4, 2, 2}};
    for (const Case& c : cases) {
        SGraveText w;
        w.version = c.version;
        w.state = c.state;
        w.curFrame = 7.0f;
        const std::string block = writeGraveBlock(w) + writeGraveBlock(SGraveText{});
        CGrave read;
        setLoadedVersionsToCurrent();
        // The version is shared by all graves, so it is set for this one load and reset right
        // after it, before another block is read.
        CGrave::loadedVersion = c.version;
        CInStreamMemory in(block.data(), static_cast<int>(block.size()));
        read.load(&in);
        setLoadedVersionsToCurrent();
        EXPECT_EQ(read.graveState, c.expected) << c.version << " " << c.state;
        EXPECT_EQ(read.curFrame, 7.0f);
        EXPECT_EQ(read.hideOnFirstFrame, 1);
    }
}
