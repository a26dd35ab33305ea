// Animation layers: the gesture's fade, look-at targets kept or dropped, the layer-action cost table
// against a brute-force search and the walk along it, the face's blink and mouth clocks and the UVs copied
// onto the head, breath in the cold, footsteps from motion signals, and the faults around missing bones
// and bad face frames.
#include "core/base/console.h"
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "core/math/random.h"
#include "core/script/script.h"
#include "engine/render/renderer.h"
#include "tests/core/character/character_body_fixture.h"
#include "tests/fixtures/character_models.h"
#include "tests/fixtures/fatal_catch.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

class CharacterAnim : public CharacterBody {
  protected:
    void SetUp() override {
        CharacterBody::SetUp();
        ASSERT_TRUE(writeCharacterModels(tree.root()));
        savedFrameTime = gGame.frameTime;
        savedTemperature = gSet->fog.temperature;
        gConsole->clear();
    }
    void TearDown() override {
        gGame.frameTime = savedFrameTime;
        gSet->fog.temperature = savedTemperature;
        gScript.whoIsSpeaking = nullptr;
        CharacterBody::TearDown();
    }
    // The console's rows joined, their padding dropped.
    static std::string consoleText() {
        std::string text;
        for (char c : gConsole->text)
            if (c) text += c;
        return text;
    }
    float savedFrameTime = 0, savedTemperature = 0;
};

// A character that records its footsteps.
class CStepper : public CCountingCharacter {
  public:
    std::vector<std::pair<CVector, float>> steps;
    SfxHandle playFootstepAt(const CVector& at, float strength) override {
        steps.push_back({at, strength});
        return 0;
    }
};

TEST_F(CharacterAnim, GestureFadesInToAtMost085AndEndsAtItsLastFrame) {
    CCountingCharacter* man = makeBoxMan();
    ASSERT_TRUE(man->setGesture("pickup"));
    EXPECT_FALSE(man->setGesture("no such motion"));
    EXPECT_EQ(man->gestureMotion, -1);
    ASSERT_TRUE(man->setGesture("pickup"));
    // A second at 30 frames per second.
    SMotion& motion = man->modelInstance.getMotionList()->motions[man->gestureMotion];
    motion.fps = 30.0f;
    motion.frameCount = 30;
    float reached = -1.0f;
    for (int frame = 1; frame <= 110 && man->gestureMotion >= 0; ++frame) {
        man->updateGesture(0.01f);
        if (reached < 0 && man->gestureWeight() >= 0.85f - 1e-6f) reached = frame * 0.01f;
        if (man->gestureMotion >= 0) EXPECT_LE(man->gestureWeight(), 0.85f + 1e-6f);
        if (frame == 95) EXPECT_NEAR(man->gestureWeight(), 1.5f / 9.0f, 0.01f); // 1.5 frames from the end
    }
    EXPECT_NEAR(reached, 0.26f, 0.011f);
    EXPECT_EQ(man->gestureMotion, -1);
    EXPECT_NEAR(man->gestureTime, 30.0f, 0.31f);
}

TEST_F(CharacterAnim, GestureBlendsOntoTheSpineOnly) {
    CCountingCharacter* man = makeBoxMan();
    const int spine = man->findBodyBone("Bip01 Spine1");
    const int leftThigh = man->findBodyBone("Bip01 L Thigh");
    const CQuaternion thigh = man->modelInstance.boneRotations[leftThigh];
    const CQuaternion before = man->modelInstance.boneRotations[spine + 3];
    man->setGesture("die");
    man->gestureTime = 5.0f;
    man->applyGesture();
    EXPECT_EQ(man->gestureBranchRoot, spine);
    const CQuaternion& after = man->modelInstance.boneRotations[spine + 3];
    EXPECT_GT(std::fabs(after.w - before.w) + std::fabs(after.x - before.x) + std::fabs(after.z - before.z),
              1e-4f);
    EXPECT_EQ(std::memcmp(&thigh, &man->modelInstance.boneRotations[leftThigh], sizeof thigh), 0);

    // Without the spine bone the gesture is skipped with a console line.
    std::snprintf(man->modelInstance.getSkeleton()->bones[spine].name, kSkeletonBoneNameSize, "Bip01 Chest");
    man->applyGesture();
    EXPECT_NE(consoleText().find("no Bip01 Spine1 in boxman.dfm"), std::string::npos) << consoleText();
    EXPECT_EQ(man->gestureBranchRoot, -1);

    man->gestureBranchRoot = -2;
    EXPECT_NE(fatalTextOf([&] {
                  man->applyGesture();
              }).find("CCharacter::applyGesture - never set gestureBranchRoot for actor man1"),
              std::string::npos);
}

TEST_F(CharacterAnim, LookAtFollowsInFrontAndDropsBehind) {
    CCountingCharacter* man = makeBoxMan();
    CCharacter post;                                   // no model: looked at 5.5 above its feet
    post.position = CVector(1.0f, 1.6f - 5.5f, 10.0f); // ahead, slightly right
    man->setLookAtTarget(&post);
    for (int frame = 0; frame < 30; ++frame)
        man->updateLookAt(0.05f, 0);
    EXPECT_EQ(man->lookTarget.get(), &post);
    EXPECT_FLOAT_EQ(man->lookWeight, 1.0f);
    EXPECT_NEAR(man->lookYaw, std::atan2(1.0f, 10.0f), 0.02f);
    man->applyLookAt();

    // Straight behind: dropped at once, the head relaxes over half a second.
    post.position = CVector(0.0f, 1.6f - 5.5f, -10.0f);
    man->updateLookAt(0.05f, 0);
    EXPECT_EQ(man->lookTarget.get(), nullptr);
    EXPECT_NEAR(man->lookWeight, 0.9f, 1e-5);
    for (int frame = 0; frame < 8; ++frame)
        man->updateLookAt(0.05f, 0);
    EXPECT_NEAR(man->lookWeight, 0.1f, 1e-5);
    man->updateLookAt(0.06f, 0);
    EXPECT_EQ(man->lookWeight, 0.0f);
    EXPECT_EQ(man->lookYaw, 0.0f);

    // noLook and a dead body turn looking off.
    post.position = CVector(0, 1.6f - 5.5f, 10.0f);
    man->updateLookAt(0.05f, 1);
    EXPECT_EQ(man->lookTarget.get(), nullptr);
    pose(man, "dead");
    man->updateLookAt(0.05f, 0);
    EXPECT_EQ(man->lookTarget.get(), nullptr);

    man->lookWeight = 0.5f;
    man->lookAtHeadBone = -1;
    EXPECT_NE(fatalTextOf([&] {
                  man->applyLookAt();
              }).find("CCharacter::applyLookAt - never set lookAtHeadBone for actor man1"),
              std::string::npos);
}

// The cheapest cost between two states by trying every simple path.
float bruteForceCost(const CCharacter& man, int from, int to) {
    if (from == to) return 0.0f;
    float best = 1.0e10f;
    std::vector<bool> seen(kMaxLayerActions);
    std::function<void(int, float)> walk = [&](int state, float cost) {
        if (state == to) {
            best = std::min(best, cost);
            return;
        }
        seen[static_cast<size_t>(state)] = true;
        for (int i = 0; i < man.layerActionCount; ++i) {
            const SLayerAction& a = man.layerActions[i];
            if (a.kind >= 0 && a.fromState == state && !seen[static_cast<size_t>(a.toState)])
                walk(a.toState, cost + a.duration);
            if (a.kind <= 0 && a.toState == state && !seen[static_cast<size_t>(a.fromState)])
                walk(a.fromState, cost + a.duration);
        }
        seen[static_cast<size_t>(state)] = false;
    };
    walk(from, 0.0f);
    return best;
}

TEST_F(CharacterAnim, CostTableMatchesABruteForceSearch) {
    const char* motions[] = {"stand", "walk", "run", "hurt", "die", "pickup", "turnlstart", "turnrstart"};
    for (int graph = 0; graph < 6; ++graph) {
        CCountingCharacter* man = makeBoxMan();
        const int actions = randomInt(4, 12);
        for (int i = 0; i < actions; ++i)
            man->addLayerAction(randomInt(0, 6), randomInt(0, 6), motions[randomInt(0, 7)], randomInt(-1, 1));
        man->buildLayerCostTable();
        for (int a = 0; a < 7; ++a)
            for (int b = 0; b < 7; ++b)
                EXPECT_NEAR(man->layerCost[a][b], bruteForceCost(*man, a, b), 1e-4)
                    << graph << ": " << a << "->" << b;
    }
    CCountingCharacter* man = makeBoxMan();
    for (int i = 0; i < kMaxLayerActions; ++i)
        man->addLayerAction(0, 1, "stand", 0);
    EXPECT_NE(fatalTextOf([&] {
                  man->addLayerAction(0, 1, "stand", 0);
              }).find("CCharacter::addLayerAction - too many"),
              std::string::npos);
}

// A->B (one way, 1 s) and B->C (one way, 2 s): A to C costs 3; from A toward C the first action is A->B,
// and 1.5 s of it arrives at B with 0.5 s left.
TEST_F(CharacterAnim, LayerActionsWalkTheCheapestWay) {
    CCountingCharacter* man = makeBoxMan();
    CMotionList* list = man->modelInstance.getMotionList();
    SMotion& one = list->motions[list->findMotion("hurt", 1)];
    SMotion& two = list->motions[list->findMotion("pickup", 1)];
    one.fps = 10.0f, one.frameCount = 10;
    two.fps = 10.0f, two.frameCount = 20;
    enum { A = 0, B = 1, C = 2 };
    man->addLayerAction(B, C, "pickup", 1);
    man->addLayerAction(A, B, "hurt", 1);
    man->buildLayerCostTable();
    EXPECT_FLOAT_EQ(man->layerCost[A][C], 3.0f);
    EXPECT_GE(man->layerCost[C][A], 1.0e9f);
    man->layerActionIndex = 0;
    man->layerBlend = 1.0f; // standing at C
    man->chooseNextLayerAction(A);
    EXPECT_EQ(man->layerActionIndex, 0); // nothing leads from C to A
    man->layerBlend = 0.0f;              // at B
    man->layerActionIndex = 1;
    man->layerBlend = 0.0f; // at A
    man->chooseNextLayerAction(C);
    EXPECT_EQ(man->layerActionIndex, 1);
    EXPECT_EQ(man->layerBlend, 0.0f);
    float time = 1.5f;
    EXPECT_EQ(man->advanceLayerAction(&time, C), B);
    EXPECT_NEAR(time, 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(man->getLayerActionWeight(B), 1.0f);
    man->chooseNextLayerAction(C);
    EXPECT_EQ(man->layerActionIndex, 0);
    EXPECT_EQ(man->advanceLayerAction(&time, C), -1);
    EXPECT_FLOAT_EQ(man->layerBlend, 0.25f);
    EXPECT_FLOAT_EQ(man->getLayerActionWeight(B), 0.75f);
    EXPECT_FLOAT_EQ(man->getLayerActionWeight(C), 0.25f);
    EXPECT_FLOAT_EQ(time, 0.0f);
    man->layerActionIndex = 5;
    EXPECT_NE(fatalTextOf([&] {
                  man->advanceLayerAction(&time, C);
              }).find("CCharacter::advanceLayerAction - invalid layerActionIndex"),
              std::string::npos);
    EXPECT_NE(fatalTextOf([&] {
                  man->chooseNextLayerAction(C);
              }).find("CCharacter::chooseNextLayerAction - invalid layerActionIndex"),
              std::string::npos);
}

// A two-way action goes toward the target by the cheaper side.
TEST_F(CharacterAnim, TwoWayActionsTurnBackWhenThatIsCheaper) {
    CCountingCharacter* man = makeBoxMan();
    man->addLayerAction(0, 1, "stand", 0); // 1 s
    man->buildLayerCostTable();
    const struct {
        float blend;
        int target;
        int arrives;
    } cases[] = {{0.3f, 0, 0}, {0.3f, 1, 1}, {0.8f, 0, 0}, {0.5f, 1, 1}};
    for (const auto& c : cases) {
        man->layerBlend = c.blend;
        float time = 5.0f;
        EXPECT_EQ(man->advanceLayerAction(&time, c.target), c.arrives) << c.blend << " " << c.target;
    }
}

// Frame steps that add up to an action's duration arrive on the last step with no time left over, whatever
// the blend's rounding on the way: 12 steps of 0.05 s over a 0.6 s action, 30 of 1/30 s over 1 s.
TEST_F(CharacterAnim, FrameStepsArriveOnTheStepThatCompletesTheAction) {
    CCountingCharacter* man = makeBoxMan();
    CMotionList* list = man->modelInstance.getMotionList();
    SMotion& motion = list->motions[list->findMotion("hurt", 1)];
    man->addLayerAction(0, 1, "hurt", 1);
    const struct {
        int frames;
        float fps;
        int steps;
    } cases[] = {{6, 10.0f, 12}, {30, 30.0f, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        motion.frameCount = c.frames;
        motion.fps = c.fps;
        man->buildLayerCostTable();
        man->layerActionIndex = 0;
        man->layerBlend = 0.0f;
        const float step = man->layerActions[0].duration / static_cast<float>(c.steps);
        int arrivedAt = -1;
        float left = -1.0f;
        for (int i = 1; i <= c.steps + 1 && arrivedAt < 0; ++i) {
            float time = step;
            if (man->advanceLayerAction(&time, 1) == 1) arrivedAt = i, left = time;
        }
        EXPECT_EQ(arrivedAt, c.steps);
        EXPECT_NEAR(left, 0.0f, 1e-5f);
    }
}

CCountingCharacter* faceMan(CharacterBody* test, std::vector<std::unique_ptr<CCharacter>>& keep) {
    (void)test;
    auto* man = new CCountingCharacter;
    keep.emplace_back(man);
    man->modelInstance.setModelName("boxface.dfm");
    man->modelInstance.preCache();
    man->modelInstance.updatePose();
    return man;
}

TEST_F(CharacterAnim, FaceCopiesTheChosenFramesOntoTheHead) {
    CCountingCharacter* man = faceMan(this, characters);
    CDeformableModel* model = man->modelInstance.getModelPtr();
    gGame.frameTime = 0.01f;
    man->setEyes(0, 2, 1.0f);
    man->setEyes(1, 1, 1.0f);
    man->setMouth(3, 1.0f);
    man->updateFace();
    ASSERT_GE(man->headPart, 0);
    EXPECT_EQ(man->eyePartsLeft[2], model->findPart("e3_left", 1));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(man->modelInstance.partStatus[man->mouthParts[k]], 0);
    // Head triangles 12, 14 and 0 show left frame 2, right frame 1 and mouth frame 3 (u in 8.8).
    const SPackedTri* tris = model->triList[0];
    EXPECT_EQ(tris[12].u[0], 8192 * 3 / 256);
    EXPECT_EQ(tris[14].u[0], 8192 * 2 / 256);
    EXPECT_EQ(tris[0].u[0], 8192 * 4 / 256);
    EXPECT_EQ(tris[0].u[1], (8192 * 4 + 4096) / 256);

    // Frames outside 0..3 are refused on the console.
    man->setEyes(0, 4, 1.0f);
    man->setMouth(-1, 1.0f);
    EXPECT_EQ(man->leftEyeFrame, 2);
    EXPECT_EQ(man->mouthFrame, 3);
    EXPECT_NE(consoleText().find("CCharacter::setEyes"), std::string::npos);
    EXPECT_NE(consoleText().find("CCharacter::setMouth"), std::string::npos);

    // The plain box-man has no mouth part: no face at all.
    CCountingCharacter* plain = makeBoxMan();
    plain->updateFace();
    EXPECT_EQ(plain->headPart, -1);
}

TEST_F(CharacterAnim, BlinksEveryFiveToEightSecondsAndTalksEvery015) {
    CCountingCharacter* man = faceMan(this, characters);
    gGame.frameTime = 0.01f;
    std::vector<float> openTimes;
    int closedFrames = 0;
    for (int frame = 0; frame < 6000; ++frame) {
        const int wasClosed = man->blinkClosed;
        man->updateFace();
        if (man->blinkClosed) ++closedFrames;
        if (wasClosed && !man->blinkClosed) {
            openTimes.push_back(man->blinkTimer);
            EXPECT_EQ(man->leftEyeFrame, 0);
        }
        if (man->blinkClosed) EXPECT_EQ(man->rightEyeFrame, 3);
    }
    ASSERT_GE(openTimes.size(), 6u);
    for (float t : openTimes) {
        EXPECT_GE(t, 5.0f);
        EXPECT_LE(t, 8.0f);
    }
    EXPECT_LE(closedFrames, static_cast<int>(openTimes.size() + 1) * 6);

    // A speaker's mouth changes every 0.15 s; once he stops, it closes at the next timer end.
    gGame.frameTime = 0.06f;
    gScript.whoIsSpeaking = man;
    std::vector<int> resets;
    for (int frame = 0; frame < 7; ++frame) {
        man->updateFace();
        if (man->mouthTimer == 0.15f) resets.push_back(frame);
    }
    EXPECT_EQ(resets, (std::vector<int>{0, 3, 6}));
    gScript.whoIsSpeaking = nullptr;
    man->mouthFrame = 2;
    man->updateFace();
    man->updateFace();
    EXPECT_EQ(man->mouthFrame, 2);
    man->updateFace();
    EXPECT_EQ(man->mouthFrame, 0);
    EXPECT_EQ(man->mouthTimer, 0.0f);

    // A second view of the frame (a mirror) does not run the face clock.
    const float timer = man->blinkTimer;
    gRenderer->setViewIndex(1);
    man->updateFace();
    gRenderer->setViewIndex(0);
    EXPECT_EQ(man->blinkTimer, timer);
}

TEST_F(CharacterAnim, BreathShowsInTheColdOnly) {
    const struct {
        float temperature;
        bool puffs;
    } cases[] = {{20.0f, true}, {40.0f, false}};
    // The smoke ring emptied, so the puffs are the records from the first on.
    auto emptySmoke = [] {
        for (CSmokeParticle& puff : gSmokePool.records)
            puff = CSmokeParticle();
        gSmokePool.next = 0;
    };
    auto livePuffs = [] {
        int n = 0;
        for (const CSmokeParticle& puff : gSmokePool.records)
            n += puff.active;
        return n;
    };
    for (const auto& c : cases) {
        emptySmoke();
        gSet->fog.temperature = c.temperature;
        CCountingCharacter* man = makeBoxMan({0, 0, 0}, 1.5707964f);
        man->renderedThisFrame = 1;
        for (int frame = 0; frame < 60; ++frame)
            man->emitBreath(0.05f);
        const int puffs = livePuffs();
        if (!c.puffs) {
            EXPECT_EQ(puffs, 0);
            continue;
        }
        // One puff, 1.5 s of pause, then a burst of 0.2 s puffs.
        EXPECT_GE(puffs, 7);
        EXPECT_LE(puffs, 10);
        const CSmokeParticle& puff = gSmokePool.records[0];
        EXPECT_FLOAT_EQ(puff.size, 0.5f);
        EXPECT_EQ(puff.shade, 0x8000);
        EXPECT_NEAR(puff.drift.x, 1.0f, 1e-5); // facing +x: forward is +x, and 0.5 down
        EXPECT_NEAR(puff.drift.y, -0.5f, 1e-5);
        // Not drawn last frame: nothing.
        man->renderedThisFrame = 0;
        emptySmoke();
        for (int frame = 0; frame < 60; ++frame)
            man->emitBreath(0.05f);
        EXPECT_EQ(livePuffs(), 0);
    }
    emptySmoke();
}

TEST_F(CharacterAnim, FootstepSignalsOnTheGround) {
    auto* man = new CStepper;
    characters.emplace_back(man);
    man->modelInstance.setModelName("boxman.dfm");
    man->modelInstance.preCache();
    pose(man, "walk", 2.0f);
    man->onGround = 1;
    for (int signal : {1, 7, 31, 37, 2, 100})
        man->handleMotionEvent(signal);
    ASSERT_EQ(man->steps.size(), 4u);
    const int left = man->findBodyBone("Bip01 L Foot"), right = man->findBodyBone("Bip01 R Foot");
    const CVector expected[] = {
        man->modelInstance.getBonePosition(left), man->modelInstance.getBonePosition(right),
        man->modelInstance.getBonePosition(left), man->modelInstance.getBonePosition(right)};
    const float loudness[] = {1.0f, 1.0f, 1.7f, 1.7f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(man->steps[i].first, expected[i]) << i;
        EXPECT_FLOAT_EQ(man->steps[i].second, loudness[i]) << i;
    }
    man->onGround = 0;
    man->handleMotionEvent(1);
    EXPECT_EQ(man->steps.size(), 4u);
    // A skeleton without the left foot skips that step with a console line.
    man->onGround = 1;
    std::snprintf(man->modelInstance.getSkeleton()->bones[left].name, kSkeletonBoneNameSize, "Bip01 L Hoof");
    man->handleMotionEvent(1);
    man->handleMotionEvent(7);
    EXPECT_EQ(man->steps.size(), 5u);
    EXPECT_NE(consoleText().find("no Bip01 L Foot in boxman.dfm"), std::string::npos);
}

TEST_F(CharacterAnim, PhantomEyesTimerStopsAtZero) {
    CCountingCharacter* man = makeBoxMan();
    man->setPhantomEyes(1, 0.1f, 0.4f, 1.0f, 1.0f, 0.5f, 0.0f);
    EXPECT_EQ(man->PhantomEyeColor, CVector(1.0f, 0.5f, 0.0f));
    for (int frame = 0; frame < 15; ++frame)
        man->updatePhantomEyes(0.1f);
    EXPECT_EQ(man->phantomEyeTimer, 0.0f);
    man->setPhantomEyes(0, 0.1f, 0.4f, 1.0f, 1, 1, 1);
    man->updatePhantomEyes(0.1f);
    EXPECT_FLOAT_EQ(man->phantomEyeTimer, 1.0f);
}

} // namespace
