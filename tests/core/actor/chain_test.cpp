// Chains: spacing and the first pull, the floor, slack links, recorded pull and move sounds, the
// clamped point count, a free far end, and the property block at every version.
#include "core/actor/chain.h"

#include "core/actor/actor_type.h"
#include "support/stream/stream.h"
#include "tests/fixtures/model_actor_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fixture;

namespace {

std::vector<std::string> gSounds;
int gPlaying = 0;

SfxHandle recordPlay(CVantorActor*, const char* name, const CVector*) {
    gSounds.push_back(std::string("play ") + name);
    gPlaying = 1;
    return 7;
}
void recordKill(SfxHandle handle) {
    gSounds.push_back("kill " + std::to_string(handle));
    gPlaying = 0;
}
int recordIsPlaying(SfxHandle handle) {
    return handle && gPlaying;
}

class Anchor : public CVantorActor {};

class Chains : public ::testing::Test {
  protected:
    Anchor anchor;
    void SetUp() override {
        gSounds.clear();
        gPlaying = 0;
        gChainSounds = {recordPlay, recordKill, recordIsPlaying};
    }
    void TearDown() override {
        gChainSounds = defaultChainSounds();
        setLoadedVersionsToCurrent();
    }
    std::string joined() const {
        std::string out;
        for (const std::string& s : gSounds)
            out += (out.empty() ? "" : "; ") + s;
        return out;
    }
};

TEST_F(Chains, PointsStartEvenlyAndTheFirstStepPullsThemTogether) {
    CChain chain;
    chain.position = CVector(0, 10, 0);
    anchor.position = CVector(0, 1, 0);
    chain.target = &anchor;
    chain.setup();
    EXPECT_FLOAT_EQ(chain.segmentLength, 5.0f / 9);
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(chain.points[i].position.y, 10.0f - static_cast<float>(i));
    chain.floorHeight = -50;
    chain.process(0.05f);
    // The ends stay pinned; the links are pulled toward their length (each end takes the whole excess).
    EXPECT_EQ(chain.points[0].position, CVector(0, 10, 0));
    EXPECT_EQ(chain.points[9].position, CVector(0, 1, 0));
    EXPECT_LT((chain.points[5].position - chain.points[4].position).length(), 0.9f);
    EXPECT_TRUE(gSounds.empty()); // not visible: silent
}

TEST_F(Chains, TheFloorComesBeforeTheLink) {
    CChain chain;
    chain.position = CVector(0, 0, 0);
    chain.setup();
    chain.floorHeight = 0;
    chain.invTimeStep = 10;
    SChainVertex p, q;
    p.position = CVector(0, -0.5f, 0);
    p.velocity = CVector(1, -2, 0);
    q.position = CVector(0, 0, 0);
    chain.constrain(p, q);
    EXPECT_EQ(p.position, CVector(0, 0, 0));
    EXPECT_EQ(p.velocity, CVector(0, 0, 0));
    // A slack link pulls nothing; a stretched one moves both ends by the whole excess.
    p.position = CVector(0, 0.25f, 0);
    chain.constrain(p, q);
    EXPECT_EQ(p.position, CVector(0, 0.25f, 0));
    chain.groundCollideFlag = 0;
    p.position = CVector(0, 4, 0); // fastSqrt(16) = 4 exactly; the excess is 4 - 5/9
    q.position = CVector(0, 0, 0);
    chain.constrain(p, q);
    EXPECT_NEAR(p.position.y, 5.0f / 9, 1e-5f);
    EXPECT_NEAR(q.position.y, 4 - 5.0f / 9, 1e-5f);
}

TEST_F(Chains, SoundsFollowThePullAndTheMovingEnd) {
    CChain chain;
    chain.position = CVector(0, 0, 0);
    anchor.position = CVector(0.05f, 0, 0); // bunched up: the links are slack
    chain.target = &anchor;
    chain.setup();
    chain.floorHeight = -50;
    chain.visible = 1;
    chain.process(0.05f);
    EXPECT_EQ(joined(), "");
    // The end is carried 4.6 away in one step: the chain snaps taut.
    anchor.position = CVector(4.6f, 0, 0);
    chain.process(0.05f);
    EXPECT_GT(chain.linkLengthSum(), 4.5f);
    EXPECT_EQ(joined(), "play chain-pull.wav");
    // Still taut a step later: no second pull; the end moved, and the pull sound still plays.
    gSounds.clear();
    anchor.position = CVector(4.7f, 0, 0);
    chain.process(0.05f);
    EXPECT_EQ(joined(), "");
    // The moving end starts the move sound when nothing plays, and keeps it while it moves.
    gPlaying = 0;
    anchor.position = CVector(4.9f, 0, 0);
    chain.process(1.0f);
    EXPECT_EQ(joined(), "play chain-move.wav");
    anchor.position = CVector(4.7f, 0, 0);
    chain.process(1.0f);
    EXPECT_EQ(joined(), "play chain-move.wav");
    // Stopped: the sound goes once the half second has run out.
    gSounds.clear();
    chain.process(0.25f);
    chain.process(0.25f);
    EXPECT_EQ(joined(), "");
    chain.process(0.25f);
    EXPECT_EQ(joined(), "kill 7");
    // An empty pull name plays nothing on a pull.
    CChain quiet;
    quiet.pullWavName[0] = '\0';
    quiet.target = &anchor;
    anchor.position = CVector(0.05f, 0, 0);
    quiet.setup();
    quiet.visible = 1;
    quiet.floorHeight = -50;
    gSounds.clear();
    anchor.position = CVector(4.6f, 0, 0);
    quiet.process(0.05f);
    EXPECT_EQ(joined().find("pull"), std::string::npos);
}

TEST_F(Chains, CountsAreClampedAndAFreeEndHangs) {
    for (int count : {0, 1, 21, 500}) {
        CChain chain;
        chain.vertexCount = count;
        chain.setup();
        EXPECT_EQ(chain.vertexCount, count < 2 ? 2 : 20) << count;
    }
    CChain chain;
    chain.position = CVector(0, 10, 0);
    chain.setup();
    chain.floorHeight = 0;
    for (int i = 0; i < 200; ++i)
        chain.process(0.05f);
    // Hanging straight down, each link near its length; friction and gravity from a file change nothing.
    EXPECT_NEAR(chain.points[9].position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(chain.points[9].position.y, 10.0f - 5.0f, 0.3f);
    CChain heavy;
    heavy.position = CVector(0, 10, 0);
    heavy.gravity = 100;
    heavy.friction = 3;
    heavy.setup();
    heavy.floorHeight = 0;
    for (int i = 0; i < 200; ++i)
        heavy.process(0.05f);
    EXPECT_EQ(heavy.points[9].position, chain.points[9].position);
}

TEST_F(Chains, PropertiesRoundTripAndOlderVersionsKeepDefaults) {
    ChainProps props;
    props.vertexCount = 7;
    props.chainLength = 3.5f;
    props.targetBone = 4;
    props.textureName = "rope.raw";
    props.pullWav = "snap.wav";
    props.moveWav = "creak.wav";
    props.groundCollideFlag = 0;
    for (int version = 1; version <= 4; ++version) {
        CChain chain;
        setLoadedVersionsToCurrent();
        CChain::loadedVersion = version;
        const std::string text = chainText("Chain1", props, version);
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        chain.load(&in);
        EXPECT_EQ(chain.vertexCount, 7);
        EXPECT_FLOAT_EQ(chain.chainLength, 3.5f);
        EXPECT_EQ(chain.targetBone, 4);
        EXPECT_STREQ(chain.texture.name, version > 1 ? "rope.raw" : "CHAINLINK.RAW");
        EXPECT_STREQ(chain.pullWavName, version > 2 ? "snap.wav" : "chain-pull.wav");
        EXPECT_STREQ(chain.moveWavName, version > 2 ? "creak.wav" : "chain-move.wav");
        EXPECT_EQ(chain.groundCollideFlag, version > 3 ? 0 : 1);
        if (version == 4) {
            setLoadedVersionsToCurrent();
            COutStreamMemory out;
            chain.save(&out);
            const std::string saved(reinterpret_cast<const char*>(out.bytes()),
                                    static_cast<size_t>(out.written()));
            CChain copy;
            CInStreamMemory back(saved.data(), static_cast<int>(saved.size()));
            copy.load(&back);
            EXPECT_EQ(copy.vertexCount, 7);
            EXPECT_STREQ(copy.moveWavName, "creak.wav");
            EXPECT_EQ(copy.groundCollideFlag, 0);
        }
    }
    EXPECT_STREQ(findActorType("cchain")->name, "CChain");
}

} // namespace
