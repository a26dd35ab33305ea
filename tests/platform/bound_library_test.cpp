// Libraries opened at their first use: a table of functions bound whole or not at all.
#include "platform/common/bound_library.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// One list feeds both the table's type and its binding, so a function added here gets its field
// and its lookup together.
#define MORVALE_TEST_LIBC_FUNCTIONS(X) X(strlen) X(atoi)

MORVALE_BOUND_TABLE_TYPE(SLibc, MORVALE_TEST_LIBC_FUNCTIONS)
MORVALE_BOUND_TABLE(SLibc, libc, "libc.so.6", MORVALE_TEST_LIBC_FUNCTIONS)

} // namespace

TEST(BoundLibrary, ATableIsBoundOnceAndCallable) {
    const SLibc& bound = libc();
    ASSERT_TRUE(bound.loaded) << bound.error;
    EXPECT_EQ(bound.error, "");
    EXPECT_EQ(bound.strlen("seven"), 5u);
    EXPECT_EQ(bound.atoi("42"), 42);
    // A second call must hand back the same table, not a fresh copy.
    EXPECT_EQ(&libc(), &bound);
}

TEST(BoundLibrary, AMissingLibraryOrFunctionBindsNothing) {
    struct Case {
        const char* soname;
        const char* missing; // a function the library lacks, or null
        const char* error;   // the start of the reason
    };
    const Case cases[] = {
        {"libmorvale-none.so.7", nullptr, "cannot load libmorvale-none.so.7"},
        {"libc.so.6", "morvale_no_such_function", "no morvale_no_such_function in libc.so.6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soname);
        // Both pointers start out non-null, so a null seen afterwards must have been written by
        // bindLibrary.
        void* first = reinterpret_cast<void*>(1);
        void* second = reinterpret_cast<void*>(1);
        const std::string error = platform::detail::bindLibrary(
            c.soname, {{"strlen", &first}, {c.missing ? c.missing : "atoi", &second}});
        // rfind from position 0 is a prefix test; the system's own wording may follow.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        // A function found before the missing one is not left bound.
        if (c.missing) {
            EXPECT_EQ(first, nullptr);
            EXPECT_EQ(second, nullptr);
        }
    }
}

TEST(ZeroedPages, ReadZeroWritableAndFreed) {
    // One byte, exactly 4096, and one byte more than three times 4096, so the last size ends just
    // inside a further page of that size.
    for (size_t bytes : {size_t{1}, size_t{4096}, size_t{3 * 4096 + 1}}) {
        SCOPED_TRACE(bytes);
        auto* memory = static_cast<uint8_t*>(platform::allocateZeroedPages(bytes));
        ASSERT_NE(memory, nullptr);
        for (size_t i = 0; i < bytes; ++i)
            ASSERT_EQ(memory[i], 0) << i;
        memory[0] = 1;
        // For the one-byte size this is the same byte as memory[0], which is why only the last
        // write is checked.
        memory[bytes - 1] = 2;
        EXPECT_EQ(memory[bytes - 1], 2);
        platform::freeZeroedPages(memory, bytes);
    }
    // A size of zero yields null, and that pair must be accepted when freed.
    EXPECT_EQ(platform::allocateZeroedPages(0), nullptr);
    platform::freeZeroedPages(nullptr, 0);
}
