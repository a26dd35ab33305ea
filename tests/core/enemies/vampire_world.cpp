#include "tests/core/enemies/vampire_world.h"

#include "core/actor/actor_type.h"
#include "core/base/console.h"
#include "core/net/net_game.h"
#include "tests/core/actor/block_text.h"
#include "tests/fixtures/scenery_models.h"

#include <cstring>
#include <memory>

void VampireWorld::SetUp() {
    MonsterWorld::SetUp();
    ASSERT_TRUE(fixture::writeSceneryData(tree.root()));
    gConsole->clear();
}

void VampireWorld::TearDown() {
    gNetGame.mode = CNetGame::kModeNone;
    gConsole->clear();
    MonsterWorld::TearDown();
}

std::string VampireWorld::consoleText() {
    std::string text;
    for (char c : gConsole->text)
        if (c) text += c;
    return text;
}

std::pair<std::string, std::string> VampireWorld::roundTrip(CVantorActor& actor, int* loadedVersion,
                                                            int version) {
    *loadedVersion = version;
    const std::string first = saveText(actor);
    std::unique_ptr<CVantorActor> copy(createActor(actor.getClassName()));
    std::strcpy(copy->name, actor.name);
    loadText(*copy, first);
    const std::string second = saveText(*copy);
    setLoadedVersionsToCurrent();
    return {first, second};
}
