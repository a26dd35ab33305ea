// The scenery props' test world: the switch props' world with the scenery data written into its tree, a
// projector's sound and movie calls recorded, and text helpers for saved blocks.
#pragma once

#include "core/items/filmreel.h"
#include "support/stream/stream.h"
#include "tests/core/items/items_world.h"
#include "tests/fixtures/scenery_models.h"

#include <string>
#include <vector>

class SceneryWorld : public ItemsModelWorld {
  protected:
    void SetUp() override {
        ItemsModelWorld::SetUp();
        ASSERT_TRUE(fixture::writeSceneryData(tree.root()));
        movies().clear();
        playing() = 0;
        gProjectorHooks = {[](SfxHandle) { return playing(); }, [](SfxHandle) {},
                           [](const char* name) { movies().push_back(name ? name : "(none)"); }};
    }
    void TearDown() override {
        gProjectorHooks = defaultProjectorHooks();
        ItemsModelWorld::TearDown();
    }
    // The movies loaded through the projector hook, "(none)" for the blank screen.
    static std::vector<std::string>& movies() {
        static std::vector<std::string> list;
        return list;
    }
    // What the recorded isSfxPlaying answers.
    static int& playing() {
        static int value = 0;
        return value;
    }
    static std::string saveText(CVantorActor& actor) {
        COutStreamMemory out;
        actor.save(&out);
        return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
    }
};
