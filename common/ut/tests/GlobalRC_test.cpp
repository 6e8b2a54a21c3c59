// The return-code holder stores nothing in this system.
#include <gtest/gtest.h>

#include "common/ut/GlobalRC.h"

// Checks that both lookups give one object, whose get and getMax still return 0 after set was
// handed 374.
TEST(GlobalRC, SingleInstanceThatKeepsZero) {
    GlobalRC *a = GlobalRC::Instance();
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, GlobalRC::Instance());
    EXPECT_EQ(0, a->set(374));
    EXPECT_EQ(0, a->get());
    EXPECT_EQ(1, a->clearRC());
    EXPECT_EQ(0, a->getMax());
    EXPECT_EQ(nullptr, gRC);
    EXPECT_EQ(0, fioGetUnicodeFilenameMode());
}
