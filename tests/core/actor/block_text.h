// An actor's property block as text, and a block read back from text.
#pragma once

#include "core/actor/actor.h"
#include "support/stream/stream.h"

#include <string>

inline std::string saveText(CVantorActor& actor) {
    COutStreamMemory out;
    actor.save(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

inline void loadText(CVantorActor& actor, const std::string& text) {
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    actor.load(&in);
}
