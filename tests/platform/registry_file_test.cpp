// The registry file as a person or an older copy may have left it: a key or a name that appears twice.
#include "platform/registry.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>
#include <string>

TEST(RegistryFile, AWriteChangesTheValueAReadFinds) {
    CTempTree tree(false);
    platform::setRegistryFile(tree.root() + "/registry.txt");
    tree.write("registry.txt", "[Game]\nlevel=1\nlevel=9\n[game]\nlevel=5\nname=x\n");
    std::string value;
    ASSERT_TRUE(platform::readRegistryValue("GAME", "Level", value));
    EXPECT_EQ(value, "1"); // the first key and value of the name
    ASSERT_TRUE(platform::writeRegistryValue("Game", "level", "2"));
    ASSERT_TRUE(platform::readRegistryValue("game", "LEVEL", value));
    EXPECT_EQ(value, "2");
    ASSERT_TRUE(platform::writeRegistryValue("game", "name", "y")); // only the second key had it
    ASSERT_TRUE(platform::readRegistryValue("Game", "name", value));
    EXPECT_EQ(value, "y");
    platform::setRegistryFile("");
}

// A line with a zero byte ends there: written back whole it would change meaning ("[Fuz" + "=x]" would
// become a key line and take the values after it).
TEST(RegistryFile, ALineEndsAtAZeroByte) {
    CTempTree tree(false);
    platform::setRegistryFile(tree.root() + "/registry.txt");
    tree.write("registry.txt", std::string("[Fuzz]\n[Fuz\0ab=x]\0y\nother=1\n", 28));
    ASSERT_TRUE(platform::writeRegistryValue("Fuzz", "Value", "v"));
    std::string value;
    ASSERT_TRUE(platform::readRegistryValue("Fuzz", "Value", value));
    EXPECT_EQ(value, "v");
    ASSERT_TRUE(platform::readRegistryValue("Fuzz", "other", value));
    EXPECT_EQ(value, "1");
    platform::setRegistryFile("");
}
