// Destinations and the film projector: arrival per axis, the first-frame rule, persistent and one-time
// events, the class search, accepts, a reel placed by the hero, the projector's movie, sounds and key event
// with its one-frame lag, dropped references and the fatal for a foreign actor.
#include "core/actor/inventory.h"
#include "core/items/destination.h"
#include "core/items/filmreel.h"
#include "tests/core/items/scenery_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using CRecordingProjector = CSoundRecording<CFilmProjector>;

class Destinations : public SceneryWorld {
  protected:
    CActorDestination* destination(const CVector& at, int persistent, const char* cls = "") {
        CActorDestination* d = add<CActorDestination>("Spot", at);
        d->persistantEventFlag = persistent;
        std::snprintf(d->destClass, sizeof d->destClass, "%s", cls);
        std::strcpy(d->whatEvent, "incCounter(here)");
        d->setup();
        return d;
    }
    CFilmReel* reel(const char* name, const CVector& at, const char* movie = "movie3") {
        CFilmReel* r = add<CFilmReel>(name, at);
        std::snprintf(r->movieName, sizeof r->movieName, "%s", movie);
        r->setup();
        return r;
    }
    static int runs(const char* counter = "here") { return gEventList.getCounter(counter); }
};

} // namespace

TEST_F(Destinations, ArrivalWithinAQuarterOnEachAxis) {
    struct Case {
        CVector offset;
        int arrived;
    } cases[] = {
        {{0.24f, 0, 0}, 1}, {{0, 0.24f, 0}, 1},  {{0, 0, 0.24f}, 1}, {{-0.24f, -0.24f, -0.24f}, 1},
        {{0.26f, 0, 0}, 0}, {{0, -0.26f, 0}, 0}, {{0, 0, 0.26f}, 0}, {{0.24f, 0.24f, 0.26f}, 0},
    };
    CActorDestination* d = destination({10, 2, 10}, 1);
    CBoxProp* prop = add<CBoxProp>("Crate", {0, 0, 0});
    d->destActor = prop;
    for (const Case& c : cases) {
        prop->position = d->position + c.offset;
        gEventList.setCounter("here", 0);
        frame({d});
        EXPECT_EQ(d->arrived, c.arrived) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
        EXPECT_EQ(runs(), c.arrived);
    }
    EXPECT_EQ(d->getCollisionInfo(nullptr), eCollisionNone);
    EXPECT_EQ(d->drawFirstPass, 0);
}

TEST_F(Destinations, PersistentEveryFrameOneTimeOncePerArrivalNeverForOneThereAtTheStart) {
    // Where the actor stands on each frame: 1 on the marker, 0 a unit away.
    const int on[] = {1, 1, 0, 1, 1, 1, 0, 0, 1};
    struct Case {
        int persistent;
        const char* events; // whether whatEvent ran on each frame
    } cases[] = {
        {1, "110111001"}, {0, "000100001"}, // not on the first frame, then once for each return
    };
    for (const Case& c : cases) {
        CActorDestination* d = destination({0, 0, 0}, c.persistent);
        CBoxProp* prop = add<CBoxProp>("Crate", {0, 0, 0});
        d->destActor = prop;
        std::string events;
        for (int where : on) {
            prop->position = CVector(where ? 0.0f : 1.0f, 0, 0);
            const int before = runs();
            frame({d});
            events += runs() > before ? '1' : '0';
            EXPECT_EQ(d->arrived, where);
        }
        EXPECT_EQ(events, c.events) << c.persistent;
        EXPECT_EQ(d->firstFrame, 0);
        forget(d);
        forget(prop);
        gEventList.clear();
    }
}

TEST_F(Destinations, TheFirstFrameSearchFindsTheFirstAcceptedActorWithinATenth) {
    // Reels near the marker in list order: the first within 0.1 that matches is taken.
    CActorDestination* d = destination({5, 0, 5}, 1, "CFilmReel");
    add<CBoxProp>("Crate", {5, 0, 5});             // on the marker, but not a reel
    reel("Far", {5.11f, 0, 5});                    // outside 0.1
    CFilmReel* near = reel("Near", {5, 0.09f, 5}); // inside
    reel("Nearer", {5, 0, 5});                     // later in the list
    frame({d});
    EXPECT_EQ(d->destActor.get(), near);
    EXPECT_EQ(d->arrived, 1);

    // Only on the first frame: a later reel on the marker is not searched for.
    CActorDestination* late = destination({20, 0, 20}, 1, "CFilmReel");
    frame({late});
    EXPECT_EQ(late->destActor.get(), nullptr);
    reel("Later", {20, 0, 20});
    frame({late});
    EXPECT_EQ(late->destActor.get(), nullptr);
    EXPECT_EQ(late->arrived, 0);
    // Without a class nothing is searched for either, and the box is the default column.
    CActorDestination* plain = destination({5, 0, 5}, 1);
    frame({plain});
    EXPECT_EQ(plain->destActor.get(), nullptr);
    EXPECT_FLOAT_EQ(plain->getLocalBox().max.y, 2.1f);
    EXPECT_FLOAT_EQ(d->getLocalBox().max.y, 1.0f); // the reel's box
}

TEST_F(Destinations, AcceptsRefusesWhileArrivedAndTakesAnyMatchingReelOnceTheFirstHasLeft) {
    CActorDestination* d = destination({0, 0, 0}, 1, "CFilmReel");
    CFilmReel* first = reel("First", {9, 0, 0});
    CFilmReel* second = reel("Second", {9, 0, 3});
    CBoxProp* crate = add<CBoxProp>("Crate", {9, 0, 6});
    EXPECT_EQ(d->accepts(crate), 0);
    EXPECT_EQ(d->accepts(first), 1);
    EXPECT_EQ(d->destActor.get(), first);
    first->position = d->position;
    frame({d});
    EXPECT_EQ(d->arrived, 1);
    EXPECT_EQ(d->accepts(second), 0); // while the first is there
    EXPECT_EQ(d->accepts(first), 0);
    first->position = CVector(9, 0, 0);
    frame({d});
    EXPECT_EQ(d->arrived, 0);
    EXPECT_EQ(d->accepts(second), 1); // any reel once the first has left
    EXPECT_EQ(d->destActor.get(), second);

    // Without a class only destActor is accepted.
    CActorDestination* named = destination({0, 0, 9}, 1);
    named->destActor = crate;
    EXPECT_EQ(named->accepts(first), 0);
    EXPECT_EQ(named->accepts(crate), 1);
    EXPECT_EQ(named->accepts(nullptr), 0);
}

TEST_F(Destinations, AReelPlacedByTheHeroArrivesOnTheNextFrame) {
    CBoxHero* hero = addHero("Hero0", {0, 0, 0});
    CFilmProjector* projector = add<CRecordingProjector>("Projector", {0, 2, 1.5f}, 0.5f);
    projector->setup();
    CFilmReel* r = reel("Reel1", {30, 0, 30});
    CInventory& inventory = hero->inventories[0];
    inventory.addItem(r, 0);
    inventory.currentItem[inventory.owner] = r;
    EXPECT_EQ(r->canBePickedUpBy(hero), 2);
    EXPECT_EQ(r->canBePickedUpBy(projector), 0);
    ASSERT_EQ(hero->findPlaceForObject(), 1);
    EXPECT_EQ(hero->heroActionDest.actor, projector);
    hero->doHeroAction();
    EXPECT_EQ(r->position.y, 2.0f);
    EXPECT_FLOAT_EQ(r->orient.y, 0.5f);
    frame({projector});
    EXPECT_EQ(projector->arrived, 1);
    EXPECT_EQ(projector->destActor.get(), r);
    EXPECT_EQ(hero->findPlaceForObject(), 0); // taken while the reel is there
    inventory.removeItem(r, 0);
}

TEST_F(Destinations, ProjectorPlaysWhileAReelIsOnItOneFrameBehind) {
    CRecordingProjector* p = add<CRecordingProjector>("Projector", {0, 0, 0});
    std::strcpy(p->keyEvent, "incCounter(key)");
    p->setup();
    EXPECT_EQ(p->drawFirstPass, 1);
    CFilmReel* key = reel("Key", {5, 0, 0}, "movie3");
    CFilmReel* other = reel("Other", {9, 0, 0}, "movie5");
    p->keyReel = key;

    // Frame by frame: which reel is on the projector, whether the last sound still plays.
    struct Step {
        CFilmReel* on;
        int soundPlaying;
        const char* sound; // started this frame
        const char* movie; // loaded this frame
        int keyRuns;       // keyEvent runs so far
    } steps[] = {
        {key, 1, "", "", 0},                     // arrives: seen next frame
        {key, 1, "35-start.wav", "movie3", 1},   // starts
        {key, 1, "", "", 2},                     // the start tone plays on
        {key, 0, "35-loop.wav", "", 3},          // it ended: the loop
        {nullptr, 0, "35-loop.wav", "", 4},      // taken off: one frame behind
        {nullptr, 0, "35-end.wav", "(none)", 4}, // the end, once
        {nullptr, 0, "", "", 4},                 //
        {other, 0, "", "", 4},                   //
        {other, 0, "35-start.wav", "movie5", 4}, // another reel: no key event
        {other, 0, "35-loop.wav", "", 4},        //
    };
    float angle = 0.0f;
    int frameNumber = 0;
    for (const Step& s : steps) {
        for (CFilmReel* r : {key, other})
            r->position = r == s.on ? p->position : CVector(r == key ? 5.0f : 9.0f, 0, 0);
        if (s.on) p->destActor = s.on; // the hero's place search picks it
        playing() = s.soundPlaying;
        p->sounds.clear();
        movies().clear();
        const bool wasOn = p->arrived;
        frame({p});
        ++frameNumber;
        EXPECT_EQ(p->sounds, s.sound[0] ? std::vector<std::string>{s.sound} : std::vector<std::string>{})
            << frameNumber;
        EXPECT_EQ(movies(), s.movie[0] ? std::vector<std::string>{s.movie} : std::vector<std::string>{})
            << frameNumber;
        EXPECT_EQ(gEventList.getCounter("key"), s.keyRuns) << frameNumber;
        if (wasOn) angle -= 3.14159f / 30.0f;
        EXPECT_NEAR(p->reelAngle, angle, 1e-4f) << frameNumber;
        EXPECT_EQ(p->arrived, s.on ? 1 : 0);
    }
    // The reel on the projector turned as the projector's own.
    EXPECT_NEAR(other->orient.z, -2 * 3.14159f / 30.0f, 1e-4f);
    EXPECT_EQ(p->getLocalBox().max.y, 3.0f);
}

TEST_F(Destinations, ReferencesToFreedActorsAreDropped) {
    CFilmProjector* p = add<CFilmProjector>("Projector", {0, 0, 0});
    p->setup();
    CFilmReel* r = reel("Reel", {0, 0, 0});
    CBoxHero* hero = addHero("Hero0", {3, 0, 0});
    p->destActor = r;
    p->keyReel = r;
    r->pickedUp(hero);
    EXPECT_EQ(r->getCarrier(), hero);
    EXPECT_EQ(r->getCollisionInfo(nullptr), eCollisionNone);
    forget(hero);
    EXPECT_EQ(r->getCarrier(), nullptr);
    EXPECT_EQ(r->getCollisionInfo(nullptr), eCollisionBox);
    forget(r);
    EXPECT_EQ(p->destActor.get(), nullptr);
    EXPECT_EQ(p->keyReel.get(), nullptr);
    frame({p});
    EXPECT_EQ(p->arrived, 0);
}

using DestinationsDeathTest = Destinations;

TEST_F(DestinationsDeathTest, AnythingButAReelOnTheProjectorIsFatal) {
    CFilmProjector* p = add<CFilmProjector>("Projector", {0, 0, 0});
    p->setup();
    CBoxProp* crate = add<CBoxProp>("Crate", {0, 0, 0});
    p->destActor = crate;
    frame({p}); // arrives
    EXPECT_EXIT(frame({p}), ::testing::ExitedWithCode(1), "CFilmProjector::Need to put CFilmReel in place");
}
