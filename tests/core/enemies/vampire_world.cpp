/*
 * Surrounds each vampire test with its art and an empty console, and lets tests cut a saved block
 * into rows and read the shortened text back as an older version.
 */
#include "tests/core/enemies/vampire_world.h"

#include "core/actor/actor_type.h"
#include "core/base/console.h"
#include "core/net/net_game.h"
#include "tests/core/actor/block_text.h"
#include "tests/fixtures/vampire_art.h"

#include <cstring>
#include <memory>

void VampireWorld::SetUp() {
    MonsterWorld::SetUp();
    ASSERT_TRUE(fixture::writeVampireArt(tree.root()));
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

std::vector<std::string> VampireWorld::blockRows(const std::string& text, size_t from) {
    std::vector<std::string> rows;
    size_t at = from;
    while (at < text.size() && text.compare(at, 1, "}") != 0) {
        size_t next = text.find('\n', at) + 1;
        // A sub-block stays one row up to its own closing line; the 4 is the length of newline,
        // tab, brace, newline, so the next row starts right after it.
        if (text.compare(at, 2, "\t{") == 0) next = text.find("\n\t}\n", at) + 4;
        rows.push_back(text.substr(at, next - at));
        at = next;
    }
    return rows;
}

std::unique_ptr<CVantorActor> VampireWorld::readAtVersion(const char* className, const char* name,
                                                          const std::string& text, int* loadedVersion,
                                                          int version) {
    std::unique_ptr<CVantorActor> copy(createActor(className));
    std::strcpy(copy->name, name);
    *loadedVersion = version;
    loadText(*copy, text);
    // The version set above holds only for the first load; the text saved next is read back at the
    // current versions, so they are restored before it.
    setLoadedVersionsToCurrent();
    const std::string saved = saveText(*copy);
    std::unique_ptr<CVantorActor> again(createActor(className));
    std::strcpy(again->name, name);
    loadText(*again, saved);
    EXPECT_EQ(saveText(*again), saved);
    return copy;
}
