/*
 * Checks the table that connects class names with actor types, from the hash of a name up to
 * building, saving and loading actors by name. Lookups go through the hash, answers about kinds of
 * actor follow the parent links between records, and creation uses the function stored in the
 * record. Registered records stay in the table by address, so those made here are static, and
 * registrations meant to fail run in a child process. The last tests compare the table with the
 * source files and send each creatable class through a save and load.
 */
#include "core/actor/actor_type.h"
#include "core/mission/mission.h"

#include "core/actor/actor.h"
#include "support/stream/stream.h"
#include "tests/core/actor/test_actors.h"
#include "tests/fixtures/lucinda_model.h"
#include "tests/fixtures/rook_boxman.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Lets a smart pointer release actors through destroyActor instead of a plain delete, the way the
// rest of the code frees them. An empty pointer does not call it.
struct ActorDeleter {
    void operator()(CVantorActor* actor) const { destroyActor(actor); }
};
using ActorPtr = std::unique_ptr<CVantorActor, ActorDeleter>;

TEST(ActorTypeHash, MatchesTheRotateAndAddHash) {
    // Reference values from an independent implementation of the rotate-and-add hash.
    const struct {
        // The one-character cases can be checked by hand: 0xC20061 is 0x61, the code of 'a', plus
        // 0x61 shifted left by 17 bits, and 0x600030 is built the same way from 0x30, the code of
        // '0'.
        const char* name;
        uint32_t hash;
    } cases[] = {
        {"", 0u},
        {"a", 0xC20061u},
        {"0", 0x600030u},
        {"CVantorActor", 0xF5E58C1Fu},
        {"CHero", 0x3003F3A8u},
        {"zZ9", 0x7A90BD76u},
        // Case and anything that is not a letter or digit do not count.
        {"chero", 0x3003F3A8u},
        {"C_HERO", 0x3003F3A8u},
        {" C-h.e r o!", 0x3003F3A8u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hashActorTypeName(c.name), c.hash) << c.name;
    // The hash must stay a constant expression; if it stops being one, this line fails to compile.
    static_assert(hashActorTypeName("a") == 0xC20061u, "usable at compile time");
}

TEST(ActorTypeRegistry, RecordsAndLookup) {
    // The lookup returns the class's own static record and not a copy, so records can be compared
    // by address. The base has no parent, which ends every walk up the chain that reaches it, and
    // no create function, which marks it as abstract.
    const SActorType* base = findActorType("CVantorActor");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base, &CVantorActor::actorType);
    EXPECT_EQ(base->parent, nullptr);
    EXPECT_EQ(base->create, nullptr);
    EXPECT_EQ(base->currentVersion, 8);
    EXPECT_EQ(base->hash, hashActorTypeName("CVantorActor"));

    // Case and underscores drop out of the hash, so this spelling gives the same number as
    // CTestHero and finds its record.
    const SActorType* hero = findActorType("c_test_hero"); // looked up through the hash only
    ASSERT_EQ(hero, &CTestHero::actorType);
    EXPECT_STREQ(hero->name, "CTestHero");
    EXPECT_EQ(hero->parent, &CTestCharacter::actorType);
    EXPECT_EQ(hero->currentVersion, 17);
    // The record points at the class's static variable instead of holding a copy, so a version
    // written through the record is the one the class reads.
    EXPECT_EQ(hero->loadedVersion, &CTestHero::loadedVersion);
    EXPECT_EQ(findActorType("CNoSuchClass"), nullptr);

    // Registration order is kept and the base class comes with the library.
    int count = getActorTypeCount();
    // Only a lower bound is checked, because other tests and further classes may add records.
    // Valid indices run from 0 to count - 1, and the index just outside either end gives null.
    ASSERT_GE(count, 11);
    EXPECT_EQ(getActorTypeAt(-1), nullptr);
    EXPECT_EQ(getActorTypeAt(count), nullptr);
}

TEST(ActorTypeRegistry, IsAWalksTheParentChain) {
    // The ancestor is named by its hash and not by its record. The walk starts at the type itself,
    // goes up parent by parent and fails when the chain runs out, which also covers a null type.
    const uint32_t character = CTestCharacter::actorType.hash;
    EXPECT_TRUE(actorTypeIsA(&CTestRook::actorType, character));
    EXPECT_TRUE(actorTypeIsA(&CTestRook::actorType, CVantorActor::actorType.hash));
    EXPECT_FALSE(actorTypeIsA(&CTestDoor::actorType, character));
    EXPECT_FALSE(actorTypeIsA(nullptr, character));

    CTestRook rook;
    CTestDoor door;
    // On a match the same actor comes back, so the call works as a checked cast. A wrong type and
    // a null actor both give null.
    EXPECT_EQ(asActorOfType(&rook, character), &rook);
    EXPECT_EQ(asActorOfType(&door, character), nullptr);
    EXPECT_EQ(asActorOfType(nullptr, character), nullptr);
    EXPECT_FALSE(isActorOfTypeHash(nullptr, character));
    EXPECT_FALSE(isActorOfClassName(nullptr, "CVantorActor"));
}

// Operators apply in the order they are written. For a door, "CTestDoor | CTestLever & CTestHero"
// goes 1 | 0 = 1, then 1 & 0 = 0; with the usual precedence of & it would be 1. Parentheses are
// the way to group differently.
TEST(ActorClassExpression, EvaluatesLeftToRightWithoutPrecedence) {
    CTestRook hero;
    CTestDoor door;
    CTestBasicEnemy basic;
    CTestNPC npc;
    const struct {
        const CVantorActor* actor;
        // Names here follow stricter rules than in a plain lookup: case is ignored, but an
        // underscore is a syntax error although the hash would skip it. An empty or blank
        // expression is valid and matches nothing.
        const char* expression;
        int value; // 1 true, 0 false, -1 syntax error
    } cases[] = {
        {&hero, "ctesthero", 1},
        {&hero, "CTESTHERO", 1},
        {&hero, "CTestHero", 1},
        {&hero, "C_TestHero", -1}, // punctuation inside a name
        {&hero, "CTestCharacter", 1},
        {&npc, "CTestHero | CTestNPC", 1},
        {&npc, "CTestHero || CTestNPC", 1},
        {&basic, "CTestEnemy & !CTestBasicEnemy", 0},
        {&basic, "CTestEnemy && CTestCharacter", 1},
        {&hero, "CTestHero & CTestEnemy", 0},
        {&basic, "CTestHero & CTestEnemy", 0},
        {&door, "!CTestHero", 1},
        {&door, "!!CTestDoor", 1},
        {&door, "(CTestDoor", -1}, // an opening parenthesis without its closing one
        {&door, "(CTestDoor | CTestLever) & !CTestHero", 1},
        {&door, "CTestDoor | CTestLever & CTestHero", 0}, // (door or lever) and hero
        {&door, "CTestDoor CTestLever", 1},               // juxtaposed names are joined by or
        {&door, "CTestLever CTestDoor", 1},
        {&door, "", 0},
        {&door, "   ", 0},
        {&door, "!", -1},
        {&door, "CTestDoor & ", -1},
        {&door, "CTestDoor ) CTestHero", 1}, // the top level stops at a closing parenthesis
        {&door, "$", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(evalActorClassExpression(c.actor->getActorType(), c.expression), c.value) << c.expression;
        // The yes-or-no form turns a syntax error into 0, so its callers cannot tell a malformed
        // expression from an actor that does not match.
        EXPECT_EQ(isActorOfClassName(c.actor, c.expression), c.value == 1 ? 1 : 0) << c.expression;
    }
}

TEST(ActorTypeRegistry, LoadedVersions) {
    // Setting the versions to 1 first makes the following change to the current ones visible. The
    // versions are statics that outlive the test, so it has to end on the current ones, or later
    // tests would start with version 1.
    setLoadedVersionsToOne();
    EXPECT_EQ(CVantorActor::loadedVersion, 1);
    EXPECT_EQ(CTestHero::loadedVersion, 1);
    setLoadedVersionsToCurrent();
    EXPECT_EQ(CVantorActor::loadedVersion, 8);
    EXPECT_EQ(CTestHero::loadedVersion, 17);
    EXPECT_EQ(CTestNPC::loadedVersion, 6);
}

TEST(ActorTypeRegistry, CreateActorByName) {
    // The name is given in lower case to show that creation finds types as loosely as the lookup
    // does. The smart pointer owns the new actor.
    ActorPtr placeholder(createActor("ctestbasicenemy"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getActorType(), &CTestBasicEnemy::actorType);
    EXPECT_EQ(placeholder->createStatus, kActorAlive);
}

// A create function that fails. It lets the next test reach the error for a null result without
// using up memory.
CVantorActor* createNothing() {
    return nullptr;
}

// Creation can stop at three points, each with its own message: no record for the name, a record
// without a create function, and a create function that returns null. The last needs a record of
// its own, registered in the child process so that this process's table never holds it.
TEST(ActorTypeRegistryDeathTest, CreateFailures) {
    EXPECT_EXIT(createActor("CNoSuchClass"), ::testing::ExitedWithCode(1),
                "Can't create actor of unknown class type: CNoSuchClass");
    EXPECT_EXIT(createActor("CTestHero"), ::testing::ExitedWithCode(1),
                "Can't create instance of abstract type CTestHero");
    EXPECT_EXIT(createActor("CVantorActor"), ::testing::ExitedWithCode(1),
                "Can't create instance of abstract type CVantorActor");
    EXPECT_EXIT(
        {
            static SActorType record;
            static int version = 1;
            registerActorType(&record, "CTestOutOfMemory", createNothing, &version, 1,
                              &CVantorActor::actorType);
            createActor("CTestOutOfMemory");
        },
        ::testing::ExitedWithCode(1), "Not enough memory to create CTestOutOfMemory");
}

// The loop offers one record more than the table can hold, so it must overflow even if the table
// were empty at the start. In the second case the lookup asks for a third name, so the clash is
// reported even when neither of the clashing names is wanted.
TEST(ActorTypeRegistryDeathTest, TableLimitAndHashClash) {
    EXPECT_EXIT(
        {
            static SActorType records[kMaxActorTypes + 1];
            static int version = 1;
            for (int i = 0; i <= kMaxActorTypes; ++i) {
                // This string is gone after each round. That is allowed because a record keeps the
                // name in a field of its own, not as a pointer to the caller's text.
                std::string name = "CTestFiller" + std::to_string(i);
                registerActorType(&records[i], name.c_str(), nullptr, &version, 1, nullptr);
            }
        },
        ::testing::ExitedWithCode(1), "Too many actor types!");
    // Two different names that hash alike: the second could never be found by name.
    EXPECT_EXIT(
        {
            static SActorType record;
            static int version = 1;
            registerActorType(&record, "CTest_Door", nullptr, &version, 1, &CVantorActor::actorType);
            findActorType("CTestLever");
        },
        ::testing::ExitedWithCode(1), "CTestDoor and CTest_Door have the same hash");
}

TEST(ActorTypeRegistry, LongNamesAreCutAtTheField) {
    // Static because the record remains in the table after the test ends. It has no create
    // function, so a later walk over the creatable classes passes it by.
    static SActorType record;
    static int version = 1;
    const char* longName = "CTestAVeryLongClassNameThatGoesOnAndOnForever";
    registerActorType(&record, longName, nullptr, &version, 1, &CVantorActor::actorType);
    // The 45 characters are cut to 39, ending in "OnAndOnF", which leaves room for the closing
    // zero. Finding the record by the cut name shows that its hash belongs to the stored name and
    // not to the full one.
    EXPECT_EQ(std::string(record.name), std::string(longName).substr(0, 39));
    EXPECT_EQ(findActorType(record.name), &record);
}

// Every class registration in the library's sources must be in the table: a module the linker dropped
// would take its class away silently.
TEST(ActorTypeRegistry, EveryRegistrationInTheSourcesIsPresent) {
    namespace fs = std::filesystem;
    // Matches the plain and the abstract form of the macro and captures the first argument, the
    // class name, even with spaces after the parenthesis.
    const std::regex registration(R"(IMPLEMENT_(?:ABSTRACT_)?ACTOR_TYPE\(\s*(\w+))");
    // Starting with the base class means there is a name to check even if no folder is found. The
    // set also drops names met more than once.
    std::set<std::string> names = {"CVantorActor"};
    for (const char* folder : {"wincore", "engine", "support", "sound", "core"}) {
        fs::path root = fs::path(MORVALE_SOURCE_DIR) / folder;
        // The directory iterator throws on a folder that does not exist, so such a folder has to
        // be skipped first.
        if (!fs::exists(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            // Headers are left out. A definition of the macro there would match the pattern too
            // and add its parameter name as if it were a class.
            if (entry.path().extension() != ".cpp") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            // The match iterator refers to this string while it runs, so the text needs a variable
            // that outlives the loop and cannot be passed as a temporary.
            std::string source = text.str();
            for (std::sregex_iterator it(source.begin(), source.end(), registration), end; it != end; ++it)
                names.insert((*it)[1].str());
        }
    }
    for (const std::string& name : names) {
        const SActorType* type = findActorType(name.c_str());
        ASSERT_NE(type, nullptr) << name << " is registered in the sources but missing from the table";
        // The lookup compares hashes only, so a name that differs just in case or underscores
        // would find another class's record. Comparing the text catches that.
        EXPECT_EQ(std::string(type->name), name);
    }
}

// Every creatable class is created by name, saved, read back into a fresh instance and saved again.
TEST(ActorTypeRegistry, EveryClassIsCreatedSavedAndLoadedBack) {
    // The files have to exist before the first actor is created. Being declared first, the tree is
    // also destroyed last, after the actors of each round.
    CTempTree tree; // the main hero binds his model when made
    ASSERT_TRUE(writeRookFiles(tree.root()));
    ASSERT_TRUE(writeLucindaFiles(tree.root()));
    int created = 0;
    for (int i = 0; i < getActorTypeCount(); ++i) {
        const SActorType* type = getActorTypeAt(i);
        // Abstract types have no create function, and calling createActor for one would end the
        // whole test program.
        if (!type->create) continue;
        ActorPtr actor(createActor(type->name));
        ASSERT_NE(actor, nullptr) << type->name;
        ASSERT_EQ(actor->getActorType(), type) << type->name << " does not return its own record";
        // A container gets an actor of its own to hold, so the round trip also covers an actor
        // saved inside another.
        if (auto* container = dynamic_cast<CTestContainer*>(actor.get())) {
            container->item = createActor("CTestDoor");
            std::snprintf(container->item->name, sizeof container->item->name, "Inner");
        }
        // The index makes the name different for each class, so a copy can have it only from the
        // loaded data.
        std::snprintf(actor->name, sizeof actor->name, "Walk%d", i);
        actor->position = {1.5f, -2, 3};

        COutStreamMemory first;
        actor->save(&first);
        // The length is given explicitly, so a zero byte in the saved data would not cut the text
        // short. The input stream below reads from this string, which therefore has to stay alive
        // during the load.
        std::string text(reinterpret_cast<const char*>(first.bytes()), static_cast<size_t>(first.written()));

        ActorPtr copy(createActor(type->name));
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        gSit.addActor(actor.get()); // references to the actor itself (its particle systems' owner) resolve
        copy->load(&in);
        // The actor must leave the mission before the round ends, when its smart pointer destroys
        // it; otherwise the mission would keep a dangling pointer.
        gSit.removeActor(actor.get());
        EXPECT_STREQ(copy->name, actor->name);
        COutStreamMemory second;
        copy->save(&second);
        std::string again(reinterpret_cast<const char*>(second.bytes()),
                          static_cast<size_t>(second.written()));
        // Comparing two saves checks the stored fields without naming them. A field that is
        // written but not read back shows up when its value differs from the one a fresh actor
        // starts with.
        EXPECT_EQ(again, text) << type->name;
        ++created;
    }
    // Without this check the test would pass even if the loop had skipped each record.
    EXPECT_GT(created, 0);
}

} // namespace
