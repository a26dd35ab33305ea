#include "core/actor/actor_ref_check.h"

#include "core/actor/actor.h"
#include "core/actor/property_io.h"
#include "core/base/fatal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

struct SDeadReferenceSearch {
    std::vector<const CVantorActor*> live; // sorted
    std::string found;
};

// Only tells whether the address is among the live actors: a freed actor is never read.
void checkReference(CVantorActor* owner, const ActorRef& ref, const char* description, void* context) {
    auto* search = static_cast<SDeadReferenceSearch*>(context);
    const CVantorActor* target = ref.get();
    if (!target || !search->found.empty() ||
        std::binary_search(search->live.begin(), search->live.end(), target, std::less<>()))
        return;
    search->found = std::string(owner ? owner->name : "(unknown)") + " property " +
                    (description ? description : "(unknown)");
}

bool checkWanted() {
    static const bool wanted = [] {
        const char* value = std::getenv("MORVALE_CHECK_ACTOR_REFS");
        return value && std::strcmp(value, "1") == 0;
    }();
    return wanted;
}

} // namespace

std::string findDeadActorReference() {
    // The live actors in slot order, and the same sorted for the search. Frames mostly make and free no
    // actor, so the sorted list of the last call is kept and sorted again only when the live actors
    // (compared in slot order) are not the same as then.
    static std::vector<CVantorActor*> lastActors;
    static SDeadReferenceSearch search;
    static std::vector<CVantorActor*> actors;
    actors.clear();
    actor_slots::forEachLive([&](CVantorActor* actor) { actors.push_back(actor); });
    if (actors != lastActors) {
        lastActors = actors;
        search.live.assign(actors.begin(), actors.end());
        std::sort(search.live.begin(), search.live.end(), std::less<>());
    }
    search.found.clear();
    visitActorReferences(actors.data(), static_cast<int>(actors.size()), checkReference, &search);
    return search.found;
}

std::string findDeadActorReference(CVantorActor* actor) {
    SDeadReferenceSearch search;
    actor_slots::forEachLive([&](CVantorActor* live) { search.live.push_back(live); });
    std::sort(search.live.begin(), search.live.end(), std::less<>());
    visitActorReferences(&actor, 1, checkReference, &search);
    return search.found;
}

void checkActorReferencesAfterFrame() {
    if (!checkWanted()) return;
    const std::string dead = findDeadActorReference();
    if (!dead.empty()) FATAL("Actor reference check: %s holds an actor that was freed", dead.c_str());
}
