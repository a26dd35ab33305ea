// Conveyors and mine cars: switching on and off, riders carried along the turned belt by class, the
// conveyor's own state beside the platform's in the block, and the sparks of a moving car at any frame rate.
#include "core/actor/property_io.h"
#include "core/items/conveyor.h"
#include "core/items/mine_car.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/items/mover_world.h"
#include "tests/fixtures/mover_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

class Conveyors : public MoverWorld {
  protected:
    // Size, direction and event names are filled in before setup, as they would be in a loaded
    // belt. The direction is in the belt's own space, so the heading turns it: 2 units a second
    // along +z at heading 0.
    CConveyor* belt(float heading = 0.0f) {
        CConveyor* c = add<CConveyor>("Belt", {3, 1, -2}, heading);
        c->size = CVector(4, 0.5f, 10);
        c->direction = CVector(0, 0, 2);
        std::strcpy(c->startEvent, "beltOn");
        std::strcpy(c->stopEvent, "beltOff");
        c->setup();
        return c;
    }
};

// A mine car that counts its sparks.
class CCountingMineCar : public CMineCar {
  public:
    int sparks = 0;

  protected:
    // Replaces the spark itself with a count; the base class still decides when one is due, and
    // that timing is what the test measures.
    void throwSpark() override { ++sparks; }
};

} // namespace

TEST_F(Conveyors, SwitchingWithTheStopWinning) {
    CConveyor* c = belt();
    EXPECT_EQ(c->startPos, CVector(3, 1, -2)); // the platform base keeps it where it was placed
    EXPECT_EQ(c->position, CVector(3, 1, -2));
    EXPECT_EQ(c->drawSecondPass, 1);
    EXPECT_EQ(c->render(), 0);
    // The box stands on the origin, not around it: the 0.5 thickness gives y 0 to 0.5, widened by
    // 0.1 at both ends to -0.1 and 0.6. Width and length are halved, with no margin.
    const CBoundingBox3D box = c->getLocalBox();
    EXPECT_EQ(box.min, CVector(-2, -0.1f, -5));
    EXPECT_EQ(box.max, CVector(2, 0.6f, 5));
    // One running sequence on the same belt, so the order of the rows matters. An empty script
    // must keep the state the row before it left, and both events in one frame must end at 0.
    struct Step {
        const char* events;
        int state;
    } steps[] = {{"", 0}, {"beltOn", 1}, {"", 1}, {"beltOn; beltOff", 0}, {"beltOff", 0}, {"beltOn", 1}};
    for (const Step& s : steps) {
        gEventList.runScript(s.events);
        frame({c});
        EXPECT_EQ(c->state, s.state) << s.events;
        EXPECT_EQ(c->CPlatform::state, 0); // the platform's own state never moves
    }
}

TEST_F(Conveyors, RidersAreCarriedAlongTheTurnedBeltByClass) {
    // An empty class name carries both riders; a given name leaves out the rider that does not
    // match it.
    struct Case {
        const char* actorClass;
        bool heroCarried, manCarried;
    } cases[] = {{"", true, true}, {"CHero", true, false}, {"CBoxMan", false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.actorClass);
        CConveyor* c = belt(0.5f);
        std::strcpy(c->actorClass, k.actorClass);
        CBoxHero* hero = addHero("Hero", {3, 1, -2});
        CTestMan* man = add<CTestMan>("Man", {4, 1, -2});
        gEventList.runScript("beltOn");
        CVector heroMoved(0, 0, 0), manMoved(0, 0, 0);
        for (int i = 0; i < 30; ++i) {
            // Only the belt is processed, so the test itself stands both riders on it before each
            // frame.
            hero->platform = man->platform = c;
            frame({c});
            heroMoved = heroMoved + hero->platformMove;
            manMoved = manMoved + man->platformMove;
            // The push is taken and cleared as soon as it is summed, so no frame's push can count
            // twice.
            hero->platformMove = man->platformMove = CVector(0, 0, 0);
        }
        // 2 units a second along the belt's own +z, turned by its heading of 0.5.
        const CVector along(2.0f * std::sin(0.5f), 0.0f, 2.0f * std::cos(0.5f));
        // At heading 0.5 a carried rider ends about 0.96 along x and 1.76 along z; one that is
        // left out must not move at all.
        const CVector heroExpected = k.heroCarried ? along : CVector(0, 0, 0);
        const CVector manExpected = k.manCarried ? along : CVector(0, 0, 0);
        EXPECT_NEAR(heroMoved.x, heroExpected.x, 1e-5f);
        EXPECT_NEAR(heroMoved.z, heroExpected.z, 1e-5f);
        EXPECT_NEAR(manMoved.x, manExpected.x, 1e-5f);
        EXPECT_NEAR(manMoved.z, manExpected.z, 1e-5f);
        EXPECT_EQ(heroMoved.y, 0.0f);
        // The next case adds its own Belt, Hero and Man, so these leave the world first.
        forget(hero);
        forget(man);
        forget(c);
    }
}

TEST_F(Conveyors, BothBlocksAtEveryVersion) {
    for (int version = 1; version <= 2; ++version) {
        SConveyorText w;
        w.version = version;
        w.platform.toEndEvent = "never";
        w.direction = "0,0,2";
        w.stopEvent = "beltOff";
        w.state = 1;
        w.actorClass = "CHero";
        CConveyor read;
        // The loaded version is static, shared by all conveyors: it is set just for this load and
        // put back before anything else reads or saves.
        setLoadedVersionsToCurrent();
        CConveyor::loadedVersion = version;
        loadText(read, writeConveyorBlock(w));
        setLoadedVersionsToCurrent();
        EXPECT_EQ(read.direction, CVector(0, 0, 2));
        EXPECT_EQ(read.state, 1);
        EXPECT_STREQ(read.stopEvent, "beltOff");
        // Conveyor and platform each have a stopEvent and both are in the block. The empty one
        // here shows that the text did not land in the base's field.
        EXPECT_STREQ(read.CPlatform::stopEvent, "");
        // The class name exists from version 2 on. An older block leaves it empty, which means a
        // belt that carries everyone.
        EXPECT_STREQ(read.actorClass, version >= 2 ? "CHero" : "");
        if (version == 2) EXPECT_EQ(saveText(read), writeConveyorBlock(w));
    }
    SPlatformText car;
    car.name = "OreCar";
    car.course = "turn.pth";
    CMineCar read;
    loadText(read, writeMineCarBlock(car));
    EXPECT_EQ(saveText(read), writeMineCarBlock(car));
}

TEST_F(Conveyors, AMovingMineCarThrowsTenSparksASecondAtAnyFrameRate) {
    for (const float dt : {1.0f / 20.0f, 1.0f / 30.0f, 1.0f / 60.0f}) {
        CCountingMineCar* car = add<CCountingMineCar>("OreCar", {0, 0, 0});
        std::strcpy(car->toEndEvent, "go");
        car->endPos = CVector(100, 0, 0);
        // The trip lasts 20 seconds, so the 10 that are measured all fall while the car is still
        // moving.
        car->travelTimeToEnd = 20.0f;
        car->setup();
        for (int i = 0; i < 30; ++i)
            frame({car}, dt);
        EXPECT_EQ(car->sparks, 0) << "at rest";
        gEventList.runScript("go");
        frame({car}, dt); // starts the run
        // Rounded, since 10 divided by a float frame time may come out just under the whole number
        // and a cast alone would drop a frame.
        const int frames = static_cast<int>(std::lround(10.0f / dt));
        for (int i = 0; i < frames; ++i)
            frame({car}, dt);
        // Ten seconds at ten sparks each make 100; one more or less is allowed for where in the
        // interval the count starts and stops.
        EXPECT_NEAR(car->sparks, 100, 1) << dt;
        EXPECT_EQ(car->state, 3);
        forget(car);
    }
}
