// Fuzz targets that read actor property blocks. A property error throws instead of ending the process;
// the toolkit boxes that refusals and references to unknown actors open draw on a headless screen and
// are answered with Enter at their first frame.
#pragma once

#include "core/actor/actor.h"
#include "core/actor/property_io.h"
#include "shape/toolkit_frame.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/toolkit_screen.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

struct PropertyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline void setUpActorBlockFuzzing() {
    setPropertyErrorHook([](const char* message) { throw PropertyError(message); });
    static CToolkitScreen* screen = new CToolkitScreen();
    (void)screen;
    setToolkitPresentHook([](int) { CToolkitScreen::typeChar('\r'); });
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
