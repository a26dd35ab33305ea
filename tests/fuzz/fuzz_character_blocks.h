// Fuzz targets that read a character class's block and then run it: a stand-in hero to see, and the
// read, save, set-up and a few frames of one block. Property and fatal errors are outcomes.
#pragma once

#include "core/actor/actor.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fuzz/fuzz_actor_blocks.h"
#include "tests/fuzz/fuzz_files.h"

#include <cstdint>
#include <cstdio>

// Once: the fuzzing hooks, a program folder holding the stake model (and what `write` adds), and the
// stand-in hero "Hero" as the mission's first hero.
template <class Write> void setUpCharacterFuzzing(Write&& write) {
    static CStandInHero* hero = nullptr;
    if (hero) return;
    static const CFuzzFolder tree;
    writeStakeModel(tree.root());
    write(tree.root());
    setUpActorBlockFuzzing();
    hero = new CStandInHero;
    std::snprintf(hero->name, sizeof hero->name, "Hero");
    gSit.addActor(hero);
    heroes[0] = hero;
}

// Reads one block into the actor; one that reads is saved at the current versions, set up (models and
// cloth files it names are missing: their loads are fatal outcomes) and runs three frames.
inline void readSaveAndRun(CVantorActor& actor, const uint8_t* data, size_t size) {
    CInStreamMemory in(data, static_cast<int>(size));
    readActorBlocks([&] {
        actor.load(&in);
        setLoadedVersionsToCurrent();
        COutStreamMemory out;
        if (actor.name[0]) actor.save(&out);
        actor.setup();
        for (int frame = 0; frame < 3; ++frame)
            actor.process(0.05f);
    });
}
