// Levers: events per frame by momentaryFlag, the pull's timing and sound, chains and rings of linked
// levers, the script's setLeverState, the sides, the end vertex and the saved block at every version.
#include "core/actor/property_io.h"
#include "core/items/lever.h"
#include "core/model/keyframed_manager.h"
#include "support/stream/stream.h"
#include "tests/core/items/items_world.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/switch_models.h"
#include "tests/fixtures/switch_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using CRecordingLever = CSoundRecording<CLever>;

class Levers : public ItemsModelWorld {
  protected:
    CRecordingLever* lever(const char* name, const char* model = "lightswitch.kfm") {
        CRecordingLever* l = add<CRecordingLever>(name, {0, 0, 0});
        std::snprintf(l->model.modelName, sizeof l->model.modelName, "%s", model);
        std::snprintf(l->onEvent, sizeof l->onEvent, "incCounter(%sOn)", name);
        std::snprintf(l->offEvent, sizeof l->offEvent, "incCounter(%sOff)", name);
        return l;
    }
    static int count(const std::string& name) { return gEventList.getCounter(name.c_str()); }
};

} // namespace

TEST_F(Levers, APullEndsOnItsFourthFrameAndRaisesEventsByMomentaryFlag) {
    struct Case {
        int momentary;
        std::vector<int> onRuns; // the on counter after each frame
        int offRuns;             // after the way back
    } cases[] = {
        {1, {0, 0, 0, 1, 1, 1}, 1},
        // Resting lists run from 0.9 up (the third frame's 0.90000004) and below 0.1 (0.09999996 back).
        {0, {0, 0, 1, 2, 3, 4}, 2},
    };
    for (const Case& c : cases) {
        gEventList.clear();
        CRecordingLever* l = lever("L");
        l->momentaryFlag = c.momentary;
        l->setup();
        EXPECT_STREQ(l->sound, "lever-metal.wav");
        l->toggle();
        std::vector<float> params;
        std::vector<int> onRuns;
        for (int i = 0; i < 6; ++i) {
            frame({l}, 0.05f); // 0.3 a frame: 0.3, 0.6, 0.9, then past 1 on the fourth
            params.push_back(l->param);
            onRuns.push_back(count("LOn"));
        }
        EXPECT_NEAR(params[0], 0.3f, 1e-6f);
        EXPECT_NEAR(params[2], 0.9f, 1e-6f);
        EXPECT_EQ(params[3], 1.0f);
        EXPECT_EQ(l->moving, 0);
        EXPECT_EQ(onRuns, c.onRuns) << c.momentary;
        // The pull leaving its end sounds once.
        EXPECT_EQ(l->sounds, std::vector<std::string>{"lever-metal.wav"});
        EXPECT_EQ(count("LOff"), 0);
        // And back: the off list at arrival (momentary) or from the arrival on.
        l->toggle();
        EXPECT_EQ(l->moveToPct, 0.0f);
        for (int i = 0; i < 4; ++i)
            frame({l}, 0.05f);
        EXPECT_EQ(l->param, 0.0f);
        EXPECT_EQ(count("LOff"), c.offRuns) << c.momentary;
        EXPECT_EQ(l->sounds.size(), 2u);
        forget(l);
    }
}

TEST_F(Levers, ChainsRingsAndTheScriptStatement) {
    CRecordingLever* a = lever("A");
    CRecordingLever* b = lever("B");
    CRecordingLever* c = lever("C");
    a->linkedLever = ActorRef(b); // a drives b; c links to a, so a drives c too
    c->linkedLever = ActorRef(a);
    for (CLever* l : {a, b, c})
        l->setup();
    a->setParam(1.0f);
    for (const char* n : {"A", "B", "C"}) {
        EXPECT_EQ(count(std::string(n) + "On"), 1) << n;
    }
    EXPECT_EQ(b->param, 1.0f);
    EXPECT_EQ(c->param, 1.0f);
    EXPECT_EQ(a->sounds.size(), 1u);
    // A ring: b links back to a; moving b ends when the value comes round again.
    b->linkedLever = ActorRef(a);
    b->setParam(0.0f);
    for (const char* n : {"A", "B", "C"}) {
        EXPECT_EQ(count(std::string(n) + "Off"), 1) << n;
    }
    // The script's setLeverState: to the same value nothing at all; to the other end one jump.
    gEventList.runScript("setLeverState(A, false)");
    EXPECT_EQ(count("AOff"), 1);
    EXPECT_EQ(a->sounds.size(), 2u);
    gEventList.runScript("setLeverState(A, true)");
    EXPECT_EQ(a->param, 1.0f);
    EXPECT_EQ(count("AOn"), 2);
    EXPECT_EQ(c->param, 1.0f);

    // A travel drives the linked levers through setParam every frame.
    a->toggle();
    frame({a}, 0.05f);
    EXPECT_NEAR(b->param, 0.7f, 1e-6f);
    EXPECT_EQ(count("BOff"), 1);
    for (int i = 0; i < 3; ++i)
        frame({a}, 0.05f);
    EXPECT_EQ(b->param, 0.0f);
    EXPECT_EQ(count("BOff"), 2);

    // A link to something that is not a lever is ignored and reported.
    CBoxProp* box = add<CBoxProp>("Crate", {0, 0, 0});
    a->linkedLever = ActorRef(box);
    gConsole->clear();
    a->setup();
    EXPECT_TRUE(consoleShows("Crate, which is not a lever"));
    a->setParam(1.0f);
    // A freed linked lever is dropped.
    a->linkedLever = ActorRef(b);
    forget(b);
    EXPECT_EQ(a->linkedLever.get(), nullptr);
}

TEST_F(Levers, SidesSoundsAndTheEndVertex) {
    CRecordingLever* l = lever("L");
    l->setup();
    CRecordingLever* button = lever("Button", "ELEVBUTTON.KFM");
    button->setup();
    EXPECT_STREQ(button->sound, "");
    button->setParam(1.0f);
    EXPECT_TRUE(button->sounds.empty());

    struct Case {
        int allowed;
        float z;
        int expected;
    } cases[] = {{2, 0, 1}, {2, -1, 1}, {0, 1, 1}, {0, 0, 0}, {0, -1, 0}, {1, -1, 1}, {1, 0, 0}, {1, 1, 0}};
    for (const Case& c : cases) {
        l->allowedSides = c.allowed;
        EXPECT_EQ(l->isSideAllowed({0.5f, 2, c.z}), c.expected) << c.allowed << " " << c.z;
    }
    // Vertex 23, the lever's tip corner, over the frames; param from a file beyond 1 keeps the last.
    struct Tip {
        float param, y;
    } tips[] = {{0.0f, -0.25f}, {0.5f, 0.0f}, {0.99f, 0.125f}, {1.0f, 0.25f}, {7.0f, 0.25f}, {-3.0f, -0.25f}};
    for (const Tip& t : tips) {
        l->param = t.param;
        EXPECT_EQ(l->getEndVertexPosition(), CVector(0.03125f, t.y, 0.25f)) << t.param;
    }
    l->endVertexIndex = 24;
    gConsole->clear();
    EXPECT_EQ(l->getEndVertexPosition(), l->position);
    EXPECT_TRUE(consoleShows("vertex 24 outside"));
    SCollisionInfo info;
    EXPECT_EQ(l->getCollisionInfo(&info), eCollisionBox);
    l->enableCollision = 0;
    EXPECT_EQ(l->getCollisionInfo(&info), eCollisionNone);
}

TEST(LeverBlock, EveryVersion) {
    struct Case {
        int version;
        const char* linked;
    } cases[] = {{1, "(none)"}, {2, "(none)"}, {3, "(none)"}, {5, "(none)"}, {8, "(none)"}};
    for (const Case& c : cases) {
        SLeverText w;
        w.version = c.version;
        w.param = 0.5f;
        w.linkedLever = c.linked;
        const std::string block = writeLeverBlock(w) + writeLeverBlock(SLeverText{});
        CLever read;
        setLoadedVersionsToCurrent();
        CLever::loadedVersion = c.version;
        CInStreamMemory in(block.data(), static_cast<int>(block.size()));
        read.load(&in);
        setLoadedVersionsToCurrent();
        EXPECT_EQ(read.param, 0.5f) << c.version;
        EXPECT_STREQ(read.onEvent, "on");
        EXPECT_EQ(read.endVertexIndex, 23);
        EXPECT_EQ(read.allowedSides, 2);
    }
    CLever saved;
    std::strcpy(saved.name, "L");
    saved.moving = 1;
    saved.moveToPct = 1.0f;
    saved.param = 0.25f;
    COutStreamMemory out;
    saved.save(&out);
    const std::string text(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
    CLever copy;
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    copy.load(&in);
    EXPECT_EQ(copy.moving, 1);
    EXPECT_EQ(copy.moveToPct, 1.0f);
    COutStreamMemory again;
    copy.save(&again);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.bytes()), static_cast<size_t>(again.written())),
              text);
}
