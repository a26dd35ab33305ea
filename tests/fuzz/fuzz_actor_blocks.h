// Fuzz targets that read actor property blocks. A property error throws instead of ending the process;
// the toolkit boxes that refusals and references to unknown actors open draw on a headless screen and
// are answered with Enter at their first frame.
#pragma once

#include "core/actor/actor.h"
#include "core/actor/property_io.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "engine/toolkit/toolkit_frame.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/toolkit_screen.h"
#include "wincore/display/frame_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

constexpr int kFuzzScreenWidth = 160, kFuzzScreenHeight = 120;

struct PropertyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The boxes are drawn on a small screen: each one saves, draws, presents and restores the whole screen, and
// a block that names unknown actors opens one for each, which at 640 x 480 would cost more than the reading.
// The screen is always the headless one, whatever the environment: a windowed backend would open a window
// on a desktop and, without one, present every box through a software renderer and its threads, which
// cost several times the reading.
inline void setUpActorBlockFuzzing() {
    setenv("MORVALE_HEADLESS", "1", 1);
    setPropertyErrorHook([](const char* message) { throw PropertyError(message); });
    // Its files go below the current directory, which stays where the runner put the target (a screen
    // of its own would enter a temporary folder for the whole run).
    static CToolkitScreen* screen = new CToolkitScreen(32, std::filesystem::current_path().string());
    if (!setScreenResolution(kFuzzScreenWidth, kFuzzScreenHeight, 32)) std::abort();
    (void)screen;
    setToolkitPresentHook([](int) { CToolkitScreen::typeChar('\r'); });
}

// The common set-up and then the target's own, once, before the first input.
template <class SetUp> void setUpActorBlockFuzzingOnce(SetUp&& setUp) {
    static bool ready = false;
    if (ready) return;
    setUpActorBlockFuzzing();
    setUp();
    ready = true;
}

// Runs the reading; a property error or a fatal error is an outcome, after which the reader starts clean.
template <class Read> void readActorBlocks(Read&& read) {
    ScopedFatalThrow fatal;
    try {
        read();
    } catch (const PropertyError&) {
        resetPropertyIo();
    } catch (const FatalErrorException&) {
        resetPropertyIo();
    }
}

// The actor's block as it saves.
inline std::string savedBlockText(CVantorActor& actor) {
    COutStreamMemory out;
    actor.save(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

// What was saved must read back into a fresh actor of the class and save the same text again; anything
// else is a finding.
inline void requireSameTextAfterReload(const std::string& first, CVantorActor& copy) {
    CInStreamMemory back(first.data(), static_cast<int>(first.size()));
    copy.load(&back);
    if (savedBlockText(copy) != first) std::abort();
}

// Keeps an actor known to the mission by name for its scope (a fatal outcome may end the scope early):
// what a block names, and the particle systems attached to an actor, look actors up by name.
struct SKnownActor {
    CVantorActor* actor;
    explicit SKnownActor(CVantorActor* a) : actor(a) { gSit.addActor(a); }
    ~SKnownActor() { gSit.removeActor(actor); }
    SKnownActor(const SKnownActor&) = delete;
    SKnownActor& operator=(const SKnownActor&) = delete;
};

// The hero as the local hero for its scope (a hero's frame stops when no local hero is near).
struct SLocalHero {
    CHero* saved;
    explicit SLocalHero(CHero* hero) : saved(heroes[0]) {
        heroes[0] = hero;
        localHeroIndex = 0;
    }
    ~SLocalHero() { heroes[0] = saved; }
    SLocalHero(const SLocalHero&) = delete;
    SLocalHero& operator=(const SLocalHero&) = delete;
};

// Frames of a 30th of a second, with the game's frame time set to match for each; the frame time is put
// back after.
inline void processTimedFrames(CVantorActor& actor, int frames) {
    const float saved = gGame.frameTime;
    for (int frame = 0; frame < frames; ++frame) {
        gGame.frameTime = 1.0f / 30.0f;
        actor.process(1.0f / 30.0f);
    }
    gGame.frameTime = saved;
}

// Inside readActorBlocks, with the loaded versions set: reads one block into `actor` while the mission
// knows it, then requires its saved text to read back into a fresh actor from `make`, given the same name
// and known too, and to save the same text. True when the block read and named the actor.
template <class Make> bool readAndReloadKnown(CVantorActor& actor, CInStreamMemory& in, Make&& make) {
    {
        SKnownActor known(&actor);
        actor.load(&in);
    }
    setLoadedVersionsToCurrent();
    if (!actor.name[0]) return false;
    const std::string first = savedBlockText(actor);
    auto copy = make();
    std::strcpy(copy->name, actor.name);
    SKnownActor known(copy.get());
    requireSameTextAfterReload(first, *copy);
    return true;
}

// One block of class T read at `version` into a fresh actor; one that names the actor saves, reads back
// into another fresh T and saves the same text. With `findable` the mission knows the actor from its read
// on (the particle systems attached to it name it).
template <class T> void readSaveReload(int version, const uint8_t* data, size_t size, bool findable = true) {
    setLoadedVersionsToCurrent();
    T::loadedVersion = version;
    readActorBlocks([&] {
        T actor;
        CInStreamMemory in(data, static_cast<int>(size));
        actor.load(&in);
        setLoadedVersionsToCurrent();
        if (!actor.name[0]) return;
        std::optional<SKnownActor> known;
        if (findable) known.emplace(&actor);
        const std::string first = savedBlockText(actor);
        T copy;
        requireSameTextAfterReload(first, copy);
    });
    setLoadedVersionsToCurrent();
}

// One block of class T read at `version` into an actor the mission knows while it reads; one that names it
// saves, reads back and saves the same text, and the actor is then set up and runs 30 timed frames, known
// to the mission. `after` runs once the reading is over, while the actor still stands.
template <class T, class After>
void readSaveRunKnown(int version, const uint8_t* data, size_t size, After&& after) {
    setLoadedVersionsToCurrent();
    T actor;
    readActorBlocks([&] {
        T::loadedVersion = version;
        CInStreamMemory in(data, static_cast<int>(size));
        if (!readAndReloadKnown(actor, in, [] { return std::make_unique<T>(); })) return;
        SKnownActor known(&actor);
        actor.setup();
        processTimedFrames(actor, 30);
    });
    after();
    setLoadedVersionsToCurrent();
}
template <class T> void readSaveRunKnown(int version, const uint8_t* data, size_t size) {
    readSaveRunKnown<T>(version, data, size, [] {});
}

using OwnedActor = std::unique_ptr<CVantorActor, void (*)(CVantorActor*)>;

// One block read into a fresh actor of `kind` (the caller has set the loaded versions it wants); one that
// names the actor saves, reads back into another fresh one and saves the same text, then `run` plays the
// actor. The loaded versions are current again after; the caller owns the actor.
template <class Run>
OwnedActor readSaveRunKind(int kind, CVantorActor* (*make)(int), const uint8_t* data, size_t size,
                           Run&& run) {
    OwnedActor actor(make(kind), destroyActor);
    CInStreamMemory in(data, static_cast<int>(size));
    readActorBlocks([&] {
        actor->load(&in);
        setLoadedVersionsToCurrent();
        if (!actor->name[0]) return;
        OwnedActor again(make(kind), destroyActor);
        requireSameTextAfterReload(savedBlockText(*actor), *again);
        run(actor.get());
    });
    setLoadedVersionsToCurrent();
    return actor;
}
