#include <gtest/gtest.h>
#include "engine/network.h"
TEST(Smoke, Builds) { mnemora::Network n; EXPECT_EQ(n.PatternCount, 0); }
