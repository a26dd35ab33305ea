/*
 * Turns an actor's property block into text and back, keeping the shared loaded versions at their
 * newest except while a block is being read at a chosen one.
 */
#include "tests/core/items/melee_world.h"

#include "core/actor/actor_type.h"
#include "support/stream/stream.h"

std::string savedBlock(CVantorActor& actor) {
    COutStreamMemory out;
    actor.save(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

void loadBlock(CVantorActor& actor, const std::string& text, int version) {
    setLoadedVersionsToCurrent();
    *actor.getActorType()->loadedVersion = version;
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    actor.load(&in);
    setLoadedVersionsToCurrent();
}
