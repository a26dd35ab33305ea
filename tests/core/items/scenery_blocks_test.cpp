// The scenery props' saved blocks: every class created by name at its current version, and every version
// of its block loaded and saved again as the current text, byte for byte.
#include "core/actor/actor.h"
#include "core/actor/actor_type.h"
#include "support/stream/stream.h"
#include "tests/fixtures/scenery_blocks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string saveText(CVantorActor& actor) {
    COutStreamMemory out;
    actor.save(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

} // namespace

TEST(SceneryBlocks, EveryVersionLoadsAndSavesAsTheCurrentText) {
    for (const fixture::SSceneryClass& c : fixture::sceneryClasses()) {
        SActorType* type = findActorType(c.name);
        ASSERT_NE(type, nullptr) << c.name;
        EXPECT_EQ(type->currentVersion, c.version) << c.name;
        for (int v = 1; v <= c.version; ++v) {
            const std::string text = fixture::writeSceneryBlock({c.name, v, v});
            const std::string expected = fixture::writeSceneryBlock({c.name, c.version, v});
            CVantorActor* actor = createActor(c.name);
            setLoadedVersionsToCurrent();
            *type->loadedVersion = v;
            CInStreamMemory in(text.data(), static_cast<int>(text.size()));
            actor->load(&in);
            setLoadedVersionsToCurrent();
            EXPECT_EQ(saveText(*actor), expected) << c.name << " version " << v;
            destroyActor(actor);
        }
    }
}
