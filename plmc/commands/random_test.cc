// The random numbers of the transition effects.
#include "plmc/commands/random.h"

#include <gtest/gtest.h>

namespace {

TEST(RandomTest, FirstValuesFromStateOne) {
  plmc::Random r;
  EXPECT_EQ(r.Next(), 346u);
  EXPECT_EQ(r.Next(), 13854878u);
  EXPECT_EQ(r.Next(), 1621890440u);
}

// Bit 31 of every value is clear, and the state keeps all 64 bits: the
// 100000th value was computed apart, with arbitrary-precision integers.
TEST(RandomTest, SixtyFourBitStateAndThirtyOneBitValues) {
  plmc::Random r;
  uint32_t last = 0;
  for (int i = 0; i < 100000; ++i) {
    last = r.Next();
    ASSERT_LT(last, 0x80000000u) << i;
  }
  EXPECT_EQ(last, 218954796u);
}

TEST(RandomTest, ModuloAndZero) {
  plmc::Random r;
  EXPECT_EQ(r(0), 0u);  // draws nothing
  EXPECT_EQ(r(4), 346u % 4);
  EXPECT_EQ(r(1000), 13854878u % 1000);
  EXPECT_EQ(r(1), 0u);
  EXPECT_EQ(r.Next(), 816282396u);  // the fourth value: r(1) drew the third
}

}  // namespace
