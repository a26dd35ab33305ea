#include "core/base/lent_service.h"

#include <gtest/gtest.h>

namespace {

class CCounter {
  public:
    virtual int count() { return 0; }
    virtual void add(int) {}

  protected:
    ~CCounter() = default;
};

class CLentCounter final : public CCounter {
  public:
    int total = 0;
    int count() override { return total; }
    void add(int n) override { total += n; }
};

class CMinusOne final : public CCounter {
  public:
    int count() override { return -1; }
};

// Constant initialisation: each answers before any static initialiser has run.
constinit CLentWithDefault<CCounter> gCounter;
constinit CLentWithDefault<CCounter, CMinusOne> gCounterWithDefault;

} // namespace

// Before the lending, after a null lend and after another lend, the calls go where they should: to the
// do-nothing default (or the one named), to the lent service, back to the default.
TEST(LentWithDefault, TheDefaultAnswersUntilALendAndAfterANullLend) {
    const auto check = [](auto& lent, int none) {
        CLentCounter first, second;
        CCounter& fallback = lent.inUse();
        EXPECT_EQ(fallback.count(), none);
        fallback.add(5);
        EXPECT_EQ(lent.inUse().count(), none);

        lent.lend(&first);
        EXPECT_EQ(&lent.inUse(), &first);
        lent.inUse().add(3);
        EXPECT_EQ(first.total, 3);

        lent.lend(&second);
        EXPECT_EQ(&lent.inUse(), &second);

        lent.lend(nullptr);
        EXPECT_EQ(&lent.inUse(), &fallback);
        EXPECT_EQ(lent.inUse().count(), none);
    };
    check(gCounter, 0);
    check(gCounterWithDefault, -1);
}
