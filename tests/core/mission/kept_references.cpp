/*
 * Keeps one list, `present`, as the truth about which actors are in the set, and copies it whole
 * into gSet at each change. runRows drives the rest: a row's callbacks make the owner and target,
 * the target goes through freeThroughQueue, and the owner then plays on alone. What a row leaves
 * behind is freed before the next one starts, except the actors listed in `kept`.
 */
#include "tests/core/mission/kept_references.h"

#include "core/actor/actor_ref_check.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "tests/fixtures/fatal_catch.h"

#include <algorithm>

namespace {
constexpr int kFramesAfterFreeing = 90;
}

void CKeptReferenceWorld::publish() {
    gSet->setActors.count = 0;
    for (CVantorActor* actor : present)
        gSet->setActors.actors[gSet->setActors.count++] = actor;
    gSet->buildCollisionActorList();
    gSet->buildActorClassLists();
}

void CKeptReferenceWorld::keep(CVantorActor* actor) {
    kept.push_back(actor);
    present.push_back(actor);
    publish();
}

CVantorActor* CKeptReferenceWorld::enter(CVantorActor* actor, const CVector& at) {
    actor->position = at;
    gSit.addActor(actor);
    present.push_back(actor);
    publish();
    return actor;
}

// The actor leaves the set's lists before it is freed, so no list published here still points at
// it.
void CKeptReferenceWorld::freeThroughQueue(CVantorActor* actor) {
    std::erase(present, actor);
    publish();
    gSit.markActorToDelete(actor, 1);
    gSit.processDeleteQueue();
}

void CKeptReferenceWorld::runRows(const std::vector<SKeptReference>& rows) {
    for (const SKeptReference& row : rows) {
        SCOPED_TRACE(row.what);
        // As a lambda, a failed ASSERT returns from this play only, and the row's clean-up below
        // still runs.
        const auto play = [&] {
            CVantorActor* owner = row.owner();
            CVantorActor* target = row.target();
            row.point(owner, target);
            frame(owner);
            // Held at the moment it goes, whatever the first frame made of it.
            row.point(owner, target);
            ASSERT_EQ(row.read(owner), target);
            freeThroughQueue(target);
            for (int i = 0; i < kFramesAfterFreeing; ++i) {
                frame(owner);
                ASSERT_EQ(findDeadActorReference(owner), "") << "after frame " << i;
            }
            CVantorActor* after = row.read(owner);
            // `after` is only compared as an address with the live actors, so a stale pointer
            // fails the check without being read.
            if (row.foundAgain && after) {
                bool alive = false;
                actor_slots::forEachLive([&](CVantorActor* live) { alive = alive || live == after; });
                EXPECT_TRUE(alive);
            } else {
                EXPECT_EQ(after, nullptr);
            }
        };
        std::string fatal;
        {
            ScopedFatalThrow fatalThrows;
            try {
                play();
            } catch (const FatalErrorException& e) {
                fatal = e.what();
            }
        }
        if (row.fatal.empty())
            EXPECT_EQ(fatal, "");
        else
            EXPECT_NE(fatal.find(row.fatal), std::string::npos) << fatal;
        // The owner and whatever else the row put in the set go before the next row.
        for (CVantorActor* actor : std::vector<CVantorActor*>(present))
            if (std::find(kept.begin(), kept.end(), actor) == kept.end()) freeThroughQueue(actor);
    }
}
