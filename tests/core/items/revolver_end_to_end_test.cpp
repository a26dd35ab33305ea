// The real program headless on the demo's start with the keyboard scheme: the hero draws the revolver (F)
// and fires it (Ctrl) at the armed trigger ahead of him. The shot trace reaches the trigger, whose event
// counts the hit in F6's save, and the revolver holds one round fewer; no stand-in of an item speaks.
#include "tests/fixtures/demo_rook_weapons.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/keyboard_run.h"
#include "tests/fixtures/mission_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The demo's weapons with "ShootTarget" counting each frame it is hit in the counter "targetHits".
bool writeCountingTarget(const std::string& root) {
    return writeDemoRookWeaponFiles(root) && joinDemoMission(root, [](CMissionFileWriter& mission) {
               addDemoRookWeapons(mission);
               for (SMissionFileActor& actor : mission.actors) {
                   if (actor.name != "ShootTarget") continue;
                   const size_t comment = actor.block.find("// onName");
                   const size_t line = actor.block.rfind('\n', comment) + 1;
                   const size_t quote = actor.block.find("\"\"", line);
                   if (comment == std::string::npos || quote == std::string::npos || quote > comment) return;
                   actor.block.replace(quote, 2, "\"incCounter(targetHits)\"");
               }
           });
}

// The rounds the saved revolver holds (the inventory's copy: its weapon state, then its rounds, follow its
// carrier) and the target's hit count after the keys; -1 each when missing.
struct SShotResult {
    int rounds = -1, hits = -1;
};

SShotResult shootAtTarget(const char* name, const std::vector<SKeySpan>& keys) {
    SShotResult result;
    const std::string root =
        keyboardTree(name, "addItemToInventory($, Revolver0)\naddItemToInventory($, Bullets0)\n");
    if (root.empty() || !writeCountingTarget(root) || !startHeroAt(root, 20.0f, 12.0f)) {
        ADD_FAILURE() << "no tree for " << name;
        return result;
    }
    const std::string saved = playKeys(root, keys, 200);
    if (saved.empty()) {
        ADD_FAILURE() << "no quick save from " << root;
        return result;
    }
    const std::string log = readWholeFile(root + "/stderr.txt");
    EXPECT_EQ(log.find("[seam] C"), std::string::npos) << log;
    const float rounds = valueBelow(savedBlock(saved, "CGun", "Revolver0"), "// carriedByActor", 2);
    if (rounds != -1000.0f) result.rounds = static_cast<int>(rounds);
    const size_t counter = saved.find(", targetHits\n");
    if (counter != std::string::npos)
        result.hits = std::atoi(saved.c_str() + saved.rfind('\n', counter) + 1);
    else
        result.hits = 0;
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(root, ignored);
    return result;
}

TEST(RevolverEndToEnd, CtrlFiresTheDrawnRevolverOnceAndTheShotHitsTheArmedTarget) {
    const SShotResult held = shootAtTarget("revolver-held", {{33, 100, 101}});
    const SShotResult fired = shootAtTarget("revolver-fired", {{33, 100, 101}, {29, 180, 181}});
    ASSERT_GT(held.rounds, 0);
    EXPECT_EQ(held.hits, 0);
    EXPECT_EQ(fired.rounds, held.rounds - 1);
    EXPECT_EQ(fired.hits, 1);
}

} // namespace
