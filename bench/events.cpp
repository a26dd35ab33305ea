// The event list's languages over full tables: a five-term condition and a three-statement list, with
// the heap allocations of each counted (there should be none).
#include "bench/allocation_count.h"
#include "core/event/event_list.h"
#include "tests/fixtures/event_context.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// The recording context without its keyed answers, which build strings.
class CBenchContext : public CRecordingContext {
  public:
    int deathState(CVantorActor*) override { return 0; }
};

// Every table full but the raised events (room is left for the statements).
void fillTables(CBenchContext& context) {
    // gEventList is global and the library may call a benchmark function several times while it
    // settles the iteration count, so each fill starts by emptying what the last one left.
    gEventList.clear();
    gEventList.gameFlagCount = 0;
    context.addHero("Doc");
    CTestActor* guard = context.addActor("Guard", {"CNPC", "CCharacter"});
    guard->position = CVector{1.0f, 0.0f, 2.0f};
    for (int i = 0; i < kMaxEvents; ++i) {
        std::string name = "event" + std::to_string(i);
        std::snprintf(gEventList.currentEvents[i], kEventNameSize, "%s", name.c_str());
        gEventList.setPersistentEvent(("persistent" + std::to_string(i)).c_str(), 1);
    }
    // The names above were written straight into the slots, so the count has to be set by hand.
    gEventList.currentEventCount = kMaxEvents;
    for (int i = 0; i < kMaxGameFlags; ++i)
        gEventList.setGameFlag(("flag" + std::to_string(i)).c_str(), 1);
    for (int i = 0; i < kMaxTimers; ++i)
        gEventList.setTimerEvent(("timer" + std::to_string(i)).c_str(), 100.0f);
    // Counter i starts at i + 1: counter8 holds 9, which satisfies the condition's cmp(counter8 >=
    // 3).
    for (int i = 0; i < kMaxCounters - 1; ++i)
        gEventList.setCounter(("counter" + std::to_string(i)).c_str(), i + 1);
    // All the variables refer to the one guard, so @var24 in the condition leads to him.
    for (int i = 0; i < kMaxActorVars; ++i)
        gEventList.setActorVariable(("var" + std::to_string(i)).c_str(), guard);
    for (int i = 0; i < kMaxEvents - 2; ++i)
        std::snprintf(gEventList.events[i], kEventNameSize, "RAISED%d", i);
    // Matches the slots filled directly above and leaves two free.
    gEventList.eventCount = kMaxEvents - 2;
}

void BM_FiveTermCondition(benchmark::State& state) {
    CBenchContext context;
    fillTables(context);
    const char* condition =
        "persistent99 & !isDead(@var24) & cmp(counter8 >= 3) | nothing & isFacing(Doc, Guard)";
    // Checked once before the loop, so a condition that fails reports an error instead of a
    // timing. This call also comes before the allocation baseline is read.
    if (gEventList.testCondition(condition) != 1) state.SkipWithError("the condition should hold");
    // Read only now because fillTables builds strings, whose allocations must stay out of the
    // difference.
    long before = gAllocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(gEventList.testCondition(condition));
    reportAllocations(state, gAllocations - before, "the languages");
}
BENCHMARK(BM_FiveTermCondition);

void BM_ThreeStatements(benchmark::State& state) {
    CBenchContext context;
    fillTables(context);
    const char* statements = "door_open; flagOn(persistent50); setCounter(counter9, 3)";
    // An untimed first run, so whatever the statements set up once is done before counting.
    // fillTables has already entered persistent50 and counter9.
    gEventList.runScript(statements);
    long before = gAllocations;
    // DoNotOptimize keeps the result in use, so the compiler can't drop the call.
    for (auto _ : state)
        benchmark::DoNotOptimize(gEventList.runScript(statements));
    reportAllocations(state, gAllocations - before, "the languages");
}
BENCHMARK(BM_ThreeStatements);

} // namespace
