// Fuzzes the set puzzles' property blocks: the first byte picks the class (the mansion ring, the mirror,
// the laboratory machine, the crypt vessel) and its loaded version; the rest is one actor block. A block
// that reads saves, reads back and saves the same text again; then the actor joins the set, is set up and
// runs a few frames. References may name a vessel, a marker or a lever (the wrong class for every field),
// or the stand-in hero that stands 20 from the origin. Property and fatal errors are outcomes.
#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/items/destination.h"
#include "core/items/lever.h"
#include "core/mission/mission.h"
#include "core/puzzle/crypt_vessel.h"
#include "core/puzzle/mansion_puzzle.h"
#include "core/puzzle/reanimation_machine.h"
#include "core/set/set.h"
#include "support/stream/stream.h"
#include "tests/fixtures/puzzle_props.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fuzz/fuzz_actor_blocks.h"
#include "tests/fuzz/fuzz_files.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

CVantorActor* makeActor(int kind) {
    switch (kind) {
    case 0:
        return new CMansionPuzzleCircle;
    case 1:
        return new CMirrorHack;
    case 2:
        return new CFrankenstienMachine;
    default:
        return new CCryptVessel;
    }
}

void setVersion(int kind, int pick) {
    if (kind == 0) CMansionPuzzleCircle::loadedVersion = 1 + pick % 3;
    if (kind == 3) CCryptVessel::loadedVersion = 1 + pick % 4;
}

CVantorActor* addKnown(const char* className, const char* name, const CVector& at = CVector(0, 0, 0)) {
    CVantorActor* known = createActor(className);
    std::snprintf(known->name, sizeof known->name, "%s", name);
    known->position = at;
    gSit.addActor(known);
    return known;
}

// The vessels a block may name as its prey or neutral one: "Vessel" on the place "Home", "Far" 15 away,
// both ending on "Home". A vessel that eats or wins changes theirs: each input starts them afresh.
CCryptVessel* gKnownVessels[2] = {};

void resetKnownVessels() {
    for (CCryptVessel* v : gKnownVessels) {
        v->state = 0;
        v->timer = 0.0f;
        v->finished = 0;
    }
}

// The actor listed in the set while it runs (the machine looks for its leader there).
struct SListedInSet {
    CVantorActor* actor;
    bool listed = false;
    explicit SListedInSet(CVantorActor* a) : actor(a) {
        if (gSet && gSet->setActors.count < kMaxSetActors) {
            gSet->setActors.actors[gSet->setActors.count++] = a;
            listed = true;
        }
    }
    ~SListedInSet() {
        if (listed) --gSet->setActors.count;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] {
        static const CFuzzFolder* tree = new CFuzzFolder();
        fixture::writeMansionModels(tree->root());
        fixture::writeMachineModels(tree->root());
        fixture::writeVesselModels(tree->root());
        auto* home = static_cast<CActorDestination*>(addKnown("CActorDestination", "Home"));
        home->arrived = 1; // a vessel stands on it
        gKnownVessels[0] = static_cast<CCryptVessel*>(addKnown("CCryptVessel", "Vessel"));
        gKnownVessels[1] = static_cast<CCryptVessel*>(addKnown("CCryptVessel", "Far", CVector(15, 0, 0)));
        for (CCryptVessel* v : gKnownVessels)
            v->startLoc = v->endLoc = home;
        addKnown("CActorDestination", "Marker");
        addKnown("CLever", "Lever");
        // The hero 20 from the origin: near enough for the ring to run, far enough for a vessel to eat.
        static CStandInHero* hero = new CStandInHero;
        std::snprintf(hero->name, sizeof hero->name, "Hero");
        hero->position = CVector(20, 0, 0);
        gSit.addActor(hero);
        heroes[0] = hero;
    });
    if (size < 1) return 0;
    resetKnownVessels();
    const int kind = data[0] % 4;
    setLoadedVersionsToCurrent();
    setVersion(kind, data[0] / 4);
    readSaveRunKind(kind, makeActor, data + 1, size - 1, [](CVantorActor* actor) {
        SListedInSet listed(actor);
        actor->setup();
        for (int frame = 0; frame < 4; ++frame) {
            gEventList.process();
            actor->process(1.0f / 30.0f);
        }
    });
    gEventList.clear();
    return 0;
}
