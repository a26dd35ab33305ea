// The gunwoman hero's class: registration and set-up against her fixture model, the property block of
// each version, hits and deaths, and where her hands hold lights.
#include "core/actor/damage_info.h"
#include "core/game/game.h"
#include "core/items/box_actor.h"
#include "core/math/random.h"
#include "core/mission/mission.h"
#include "core/model/skeleton.h"
#include "engine/file/data_path.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/heroes/lucinda_fixture.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/lucinda_model.h"

#include <Eigen/Geometry>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr float kPi = 3.14159265358979f;

// The loaded versions are static members shared by all actors of a class, so a version set for one
// save or load stays in force until it is put back here.
void setLucindaVersionsToCurrent() {
    CVantorActor::loadedVersion = 8;
    CCharacter::loadedVersion = CCharacter::actorType.currentVersion;
    CHero::loadedVersion = kHeroVersion;
    CLucinda::loadedVersion = kLucindaVersion;
}

} // namespace

TEST_F(LucindaTest, TheClassIsRegisteredAndBuiltWithItsDefaults) {
    SActorType* type = findActorType("CLucinda");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->currentVersion, 3);
    EXPECT_TRUE(actorTypeIsA(type, CHero::actorType.hash));
    CLucinda lucinda;
    EXPECT_STREQ(lucinda.modelName(), "lucinda.dfm");
    EXPECT_FLOAT_EQ(lucinda.lightPitch, -kPi / 6);
    EXPECT_FLOAT_EQ(lucinda.throwPower, 10.0f);
    EXPECT_EQ(lucinda.fireState, 0);
    EXPECT_EQ(lucinda.isWeaponDrawn(), 0);
    lucinda.setWeaponDrawn(1);
    // Drawing sets the two low bits, yet bit 0 alone already reads as drawn, as the next check
    // shows; putting the weapon away clears both.
    EXPECT_EQ(lucinda.drawFlags, 3);
    EXPECT_EQ(lucinda.isWeaponDrawn(), 1);
    lucinda.drawFlags = 1;
    EXPECT_EQ(lucinda.isWeaponDrawn(), 1);
    lucinda.setWeaponDrawn(0);
    EXPECT_EQ(lucinda.drawFlags, 0);
    // The class-wide speeds.
    EXPECT_NEAR(gLucindaConstants.walkSpeed, 4.2428571f, 1e-5f);
    EXPECT_NEAR(gLucindaConstants.runSpeed, 12.222222f, 1e-5f);
    EXPECT_NEAR(gLucindaConstants.backUpSpeed, 2.1052632f, 1e-5f);
}

TEST_F(LucindaTest, SetUpFindsEveryBoneAndMotionOfTheFixtureModel) {
    CLucinda* hero = makeLucinda();
    // The box-man's bone order and the motions after the 23 states.
    const struct {
        int index;
        int expected;
    } bones[] = {{gLucindaBones.head, 6},       {gLucindaBones.lClavicle, 7}, {gLucindaBones.lUpperArm, 8},
                 {gLucindaBones.lForeArm, 9},   {gLucindaBones.lHand, 10},    {gLucindaBones.rClavicle, 13},
                 {gLucindaBones.rUpperArm, 14}, {gLucindaBones.rForeArm, 15}, {gLucindaBones.rHand, 16},
                 {gLucindaBones.lThigh, 19},    {gLucindaBones.lCalf, 20},    {gLucindaBones.lFoot, 21},
                 {gLucindaBones.rThigh, 22},    {gLucindaBones.rCalf, 23},    {gLucindaBones.rFoot, 24},
                 {gLucindaBones.spine, 2},      {gLucindaBones.spine2, 4}};
    // The bone table is a global filled by her set-up, so these indices mean something only after
    // makeLucinda has run.
    for (const auto& bone : bones)
        EXPECT_EQ(bone.index, bone.expected);
    // The states take motions 0 to 22, so the first extra motion lands at index 23.
    EXPECT_EQ(gLucindaBones.drawMotion, 23);
    EXPECT_EQ(gLucindaBones.shootMotion, 24);
    EXPECT_EQ(gLucindaBones.crossbowShootMotion, 25);
    EXPECT_EQ(hero->hands[0].bone, 10);
    EXPECT_GT(hero->coat.boneCount, 0);
    CMotionList* motions = hero->modelInstance.getMotionList();
    ASSERT_NE(motions, nullptr);
    // A state number doubles as an index into the motion list, so motion i must carry state i.
    for (size_t state = 0; state < lucindaStateNames().size(); ++state)
        EXPECT_EQ(motions->motions[state].state, static_cast<int>(state));
}

TEST_F(LucindaTest, AMissingGabMotionIsFatal) {
    fixture::SkeletonFile skeleton = lucindaSkeleton();
    skeleton.motionList.motions.pop_back(); // "gab crossbow shoot"
    {
        // The inner scope closes the stream, so the whole shortened skeleton is on disk before
        // setup() reads it.
        std::ofstream out(tree.root() + "/data/lucinda.skl", std::ios::binary);
        out << fixture::writeSkeleton(skeleton);
    }
    ScopedFatalThrow fatal;
    // Built outside the try block, so only a fatal error raised by setup() can satisfy the test.
    CLucinda lucinda;
    try {
        lucinda.setup();
        ADD_FAILURE() << "no fatal";
    } catch (const FatalErrorException& e) {
        EXPECT_NE(std::string(e.what()).find("gab crossbow shoot"), std::string::npos) << e.what();
    }
}

TEST_F(LucindaTest, AMakingThatFailsLeavesNoLiveActorBehind) {
    // Without her body her making is fatal; where the fatal text is an outcome (the fuzz targets), the
    // half-made hero must not stay among the live actors that references and the reference check reach.
    std::filesystem::remove(tree.root() + "/models/lucinda.dfm");
    // A cached path could still point at the body file just removed; clearing the cache makes the
    // next lookup go by what is on disk.
    clearDataPathCache();
    const auto liveCount = [] {
        int count = 0;
        actor_slots::forEachLive([&](CVantorActor*) { ++count; });
        return count;
    };
    const int before = liveCount();
    ScopedFatalThrow fatal;
    try {
        CLucinda lucinda;
        ADD_FAILURE() << "no fatal";
    } catch (const FatalErrorException& e) {
        EXPECT_NE(std::string(e.what()).find("lucinda.dfm"), std::string::npos) << e.what();
    }
    // The constructor throws, so C++ never runs her own destructor, only those of the bases and
    // members already built. The count must still return to what it was before.
    EXPECT_EQ(liveCount(), before);
    // A slot left taken by the dead hero would be read here, after its scope.
    destroyActor(createActor("CBoxActor"));
}

// Saves and loads her property block as text at a chosen version. Only her own class version
// varies; the base classes stay at their current ones. The versions are reset after each exchange,
// and again in TearDown in case an exception skipped that step.
class LucindaBlocks : public LucindaTest {
  protected:
    void TearDown() override {
        setLucindaVersionsToCurrent();
        LucindaTest::TearDown();
    }
    static std::string saveAt(CLucinda& hero, int version) {
        setLucindaVersionsToCurrent();
        CLucinda::loadedVersion = version;
        std::string text = saveText(hero);
        setLucindaVersionsToCurrent();
        return text;
    }
    static void loadAt(CLucinda& hero, const std::string& text, int version) {
        setLucindaVersionsToCurrent();
        CLucinda::loadedVersion = version;
        loadText(hero, text);
        setLucindaVersionsToCurrent();
    }
};

TEST_F(LucindaBlocks, EachVersionExchangesItsOwnReferences) {
    CBoxActor box;
    std::strcpy(box.name, "Box0");
    // References are written by name, so the box is registered for the name Box0 to lead back to
    // it on loading. It is a local object and has to be removed again before the test ends.
    gSit.addActor(&box);
    CLucinda hero;
    std::strcpy(hero.name, "Lucinda0");
    hero.objectToPickUp = &box;
    hero.doorToOpen = &box;
    hero.leverToPull = &box;
    hero.ladderToClimb = &box;
    const std::string current = saveAt(hero, 3);
    // The hero base writes the four references too; hers are the second set, and no hands.
    const std::string firstOwn = "\t\"Box0\"\t\t// objectToPickUp\n";
    // The inner search finds the base's row and the outer one starts a character later, so it
    // finds hers. With one such row, or none at all, the result is npos and the assertion below
    // stops the test.
    const size_t own = current.find(firstOwn, current.find(firstOwn) + 1);
    ASSERT_NE(own, std::string::npos) << current;
    EXPECT_EQ(current.find("lhCarryObject"), std::string::npos);
    size_t ownEnd = own;
    // Each pass moves to just after the next newline, so four passes end at the start of the row
    // that follows ladderToClimb.
    for (int row = 0; row < 4; ++row)
        ownEnd = current.find('\n', ownEnd) + 1;
    const std::string rows = current.substr(own, ownEnd - own);
    EXPECT_EQ(rows, "\t\"Box0\"\t\t// objectToPickUp\n\t\"Box0\"\t\t// doorToOpen\n"
                    "\t\"Box0\"\t\t// leverToPull\n\t\"Box0\"\t\t// ladderToClimb\n");
    // Her rows say where the references go: the base's rows are given none in the older blocks.
    std::string base = current.substr(0, own);
    // Both sets of rows fill the same four fields. With the base's rows set to (none), a box found
    // after loading can only have come from her own rows, and version 1, which lacks them, must
    // load null.
    for (const char* key : {"objectToPickUp", "doorToOpen", "leverToPull", "ladderToClimb"}) {
        const std::string row = std::string("\t\"Box0\"\t\t// ") + key + "\n";
        base.replace(base.find(row), row.size(), std::string("\t\"(none)\"\t\t// ") + key + "\n");
    }
    const std::string tail = current.substr(ownEnd);
    const std::string handRows = "\t\"Box0\"\t\t// lhCarryObject\n\t\"Box0\"\t\t// rhCarryObject\n";
    // Version 1 has none of her rows, version 2 has the four references and both hands, and
    // version 3 has the references without the hands. The older texts are pieced together from the
    // current one.
    struct Case {
        int version;
        std::string text;
        bool refs, hands;
    } cases[] = {{1, base + tail, false, false},
                 {2, base + rows + handRows + tail, true, true},
                 {3, base + rows + tail, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CLucinda loaded;
        std::strcpy(loaded.name, "Lucinda0");
        loadAt(loaded, c.text, c.version);
        EXPECT_EQ(loaded.objectToPickUp.get(), c.refs ? &box : nullptr);
        EXPECT_EQ(loaded.doorToOpen.get(), c.refs ? &box : nullptr);
        EXPECT_EQ(loaded.leverToPull.get(), c.refs ? &box : nullptr);
        EXPECT_EQ(loaded.ladderToClimb.get(), c.refs ? &box : nullptr);
        EXPECT_EQ(loaded.hands[0].actor.get(), c.hands ? &box : nullptr);
        EXPECT_EQ(loaded.hands[1].actor.get(), c.hands ? &box : nullptr);
        loaded.hands[0].actor = loaded.hands[1].actor = nullptr;
    }
    // The current version: load, save, load gives the same text.
    const std::string& text = current;
    CLucinda once;
    std::strcpy(once.name, "Lucinda0");
    loadAt(once, text, 3);
    const std::string again = saveAt(once, 3);
    EXPECT_EQ(again, text);
    gSit.removeActor(&box);
}

// Strikes a hero who records her sounds, so a test can check hit points, state and cries together.
// The fixture's owned list keeps her alive; the pointer here only borrows her.
class LucindaHits : public LucindaTest {
  protected:
    CRecordingLucinda* hero = nullptr;
    void SetUp() override {
        LucindaTest::SetUp();
        hero = static_cast<CRecordingLucinda*>(makeLucinda({0, 0, 0}, std::make_unique<CRecordingLucinda>()));
    }
    // Returns the amount as takeHit leaves it in the damage record, which is 0 when the hit was
    // refused.
    float hit(float amount) {
        SDamageInfo damage;
        damage.amount = amount;
        hero->takeHit(&damage);
        return damage.amount;
    }
};

TEST_F(LucindaHits, ImmunityGodModeAndDisallowedDamageTakeNothing) {
    struct Case {
        const char* name;
        float immunity;
        int god, allow;
    } cases[] = {{"immune", 0.2f, 0, 1}, {"god mode", 0.0f, 1, 1}, {"damage disallowed", 0.0f, 0, 0}};
    // Each row switches on one protection alone, so that one by itself has to stop the 30 points.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero->hitPoints = 100.0f;
        hero->invulnerableTime = c.immunity;
        gGame.godMode = c.god;
        gGame.allowDamageFlag = c.allow;
        hero->sounds.clear();
        EXPECT_EQ(hit(30.0f), 0.0f);
        EXPECT_FLOAT_EQ(hero->hitPoints, 100.0f);
        EXPECT_FLOAT_EQ(hero->invulnerableTime, 0.5f); // restarted all the same
        EXPECT_TRUE(hero->sounds.empty());
    }
}

TEST_F(LucindaHits, AHitHurtsAndCriesAfterADelayUnlessHeroTwoIsPlayed) {
    for (int heroNumber : {0, 2}) {
        SCOPED_TRACE(heroNumber);
        gGame.heroNumber = heroNumber;
        for (int i = 0; i < 20; ++i) {
            // A hit starts half a second of immunity, so without this reset the second of the
            // twenty hits would take nothing.
            hero->invulnerableTime = 0.0f;
            hero->hitPoints = 100.0f;
            hero->sounds.clear();
            hit(5.0f);
            EXPECT_FLOAT_EQ(hero->hitPoints, 95.0f);
            if (heroNumber == 2) {
                EXPECT_TRUE(hero->sounds.empty());
                continue;
            }
            ASSERT_EQ(hero->sounds.size(), 1u);
            // The recorder stores the string it is handed, so the bracketed part stays as written
            // and the name is the same on each pass.
            EXPECT_EQ(hero->sounds[0].name, "gb-hit[1,6].wav");
            EXPECT_GE(hero->sounds[0].delay, 0.25f);
            EXPECT_LE(hero->sounds[0].delay, 0.4f);
        }
    }
    // The desired state is not reset between passes, so this reads what all forty hits left
    // behind.
    EXPECT_EQ(hero->modelInstance.desiredState, kLucindaHurt);
}

// The death is picked at random, so forty lethal hits are made to see both kinds. SetUp seeds the
// generator with 1, which makes the sequence repeat from run to run.
TEST_F(LucindaHits, BothDeathsComeOverSeededHitsAndASecondLethalHitStartsNoNewDeath) {
    gGame.heroNumber = 0;
    int seen[2] = {0, 0};
    for (int i = 0; i < 40; ++i) {
        // She is brought back to state 0 before each hit, since a hero already dead starts no new
        // death, as the last part of the test shows.
        hero->modelInstance.setMotion(0, 0.0f);
        hero->modelInstance.desiredState = 0;
        hero->invulnerableTime = 0.0f;
        hero->hitPoints = 10.0f;
        hero->sounds.clear();
        hit(50.0f);
        // 10 points less 50 would be -40; hit points stop at 0.
        EXPECT_FLOAT_EQ(hero->hitPoints, 0.0f);
        const int death = hero->modelInstance.desiredState;
        ASSERT_TRUE(death == kLucindaDying1 || death == kLucindaDying2) << death;
        // Maps the first death to index 0 and the second to 1, which relies on the two states
        // having consecutive numbers.
        ++seen[death - kLucindaDying1];
        ASSERT_EQ(hero->sounds.size(), 1u);
        EXPECT_EQ(hero->sounds[0].name, "gb-die[1,6].wav");
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    // Dead already (state 11): a new lethal hit plays nothing new.
    hero->modelInstance.setMotion(kLucindaDead1, 0.0f);
    hero->modelInstance.desiredState = kLucindaDead1;
    hero->invulnerableTime = 0.0f;
    hero->sounds.clear();
    hit(50.0f);
    EXPECT_EQ(hero->modelInstance.desiredState, kLucindaDead1);
    EXPECT_TRUE(hero->sounds.empty());
}

namespace {

// Copies the rotation into Eigen, so the expected transforms are worked out apart from the game's
// own matrix code.
Eigen::Matrix3d rotationOf(const CXForm& xf) {
    Eigen::Matrix3d r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r(i, j) = xf.r(i, j);
    return r;
}

Eigen::Vector3d translationOf(const CXForm& xf) {
    return {xf.t(0), xf.t(1), xf.t(2)};
}

} // namespace

TEST_F(LucindaTest, LightsAreHeldByTheirGripPointsAndOtherObjectsAtTheHand) {
    CLucinda* hero = makeLucinda();
    // The bone matrices are rebuilt after the pose is set, because the hand transforms below are
    // read straight from them.
    hero->modelInstance.setPoseToFrame(0, 3.0f);
    hero->modelInstance.buildBoneMatrices();
    CBoxActor plain;
    plain.model.setModelName("lantern.kfm");
    plain.setup();
    for (int hand : {0, 1}) {
        const CXForm handXForm =
            hero->modelInstance.boneMatrices[hand == 0 ? gLucindaBones.lHand : gLucindaBones.rHand];
        const Eigen::Matrix3d handR = rotationOf(handXForm);
        // The grip lies 0.4 along the hand's own x axis, negative for the left hand and positive
        // for the right, and is carried into body space by the hand's transform.
        const Eigen::Vector3d grip =
            handR * Eigen::Vector3d(hand == 0 ? -0.4 : 0.4, 0, 0) + translationOf(handXForm);
        hero->hands[hand].actor = &plain;
        const CXForm held = hero->getCarryObjToBodyXForm(hand);
        EXPECT_TRUE(rotationOf(held).isApprox(handR, 1e-5));
        EXPECT_TRUE(translationOf(held).isApprox(translationOf(handXForm), 1e-5));
        for (int type : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "hand " << hand << " type " << type);
            CLightActor light;
            light.lightType = type;
            light.model.setModelName(type == 1 ? "flashlit.kfm" : "lantern.kfm");
            light.setup();
            hero->hands[hand].actor = &light;
            const CBoundingBox3D box = light.getLocalBox();
            Eigen::Vector3d centre((box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0,
                                   (box.min.z + box.max.z) / 2.0);
            // Types 2 and 3 keep the body's axes however the hand is turned, so their expected
            // rotation stays the identity.
            Eigen::Matrix3d rotation = Eigen::Matrix3d::Identity();
            if (type == 1) {
                // This point is 70% of the way from the box's low z end to its high one: for a box
                // from -1 to 1 it is 0.7 - 0.3 = 0.4.
                centre.z() = 0.7 * box.max.z + 0.3 * box.min.z;
                // The quarter turn is applied in the hand's own axes. In the left hand it takes
                // the light's +z to the hand's -x, in the right hand to +x, the same side as the
                // grip offset.
                rotation =
                    handR * Eigen::AngleAxisd(hand == 0 ? -kPi / 2 : kPi / 2, Eigen::Vector3d::UnitY());
            } else {
                // These lights hang from the middle of their top face, so only the height differs
                // from the box centre.
                centre.y() = box.max.y;
            }
            const CXForm xf = hero->getCarryObjToBodyXForm(hand);
            const Eigen::Matrix3d r = rotationOf(xf);
            EXPECT_TRUE(r.isApprox(rotation, 1e-5)) << r << "\n" << rotation;
            // Sends the light's own grip point through the returned transform; it has to land on
            // the hand's grip, which checks rotation and translation together.
            const Eigen::Vector3d atGrip = r * centre + translationOf(xf);
            EXPECT_LT((atGrip - grip).norm(), 1e-5);
            // The light is destroyed at the end of this pass, so the hand lets go of it first.
            hero->hands[hand].actor = nullptr;
        }
    }
}

TEST_F(LucindaTest, ALightOfAnotherTypeCannotBeCarried) {
    CLucinda* hero = makeLucinda();
    CLightActor light;
    std::strcpy(light.name, "Torch4");
    light.lightType = 4;
    hero->hands[0].actor = &light;
    // EXPECT_EXIT runs the call in a child process, so the exit with code 1 ends only that child.
    // The parent carries on with the light still in her hand and has to release it below.
    EXPECT_EXIT(hero->getCarryObjToBodyXForm(0), testing::ExitedWithCode(1),
                "Don't know how to carry light Torch4");
    hero->hands[0].actor = nullptr;
}
