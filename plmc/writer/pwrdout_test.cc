#include "plmc/writer/pwrdout.h"

#include <gtest/gtest.h>

#include <sstream>

#include "plmc/writer/test_util.h"

namespace plm {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::ToBytes;

const Bytes kPrologue = {'P', 'e', 'l', 'm', 'o', 'r', ' ', 'W', 'R', 'D', 0, 0, 1, 0, 0, 0};

TEST(PBinaryOutTest, EmptyWriterLeavesTwentyOneBytes) {
  std::ostringstream out;
  { PBinaryOut w(out); }
  EXPECT_EQ(ToBytes(out.str()), Concat({kPrologue,
                                        {0x01, 0x00},           // header end
                                        {0x00, 0x01, 0x00}}));  // data end
}

TEST(PBinaryOutTest, WorkedExampleIsFortyFourBytes) {
  std::ostringstream out;
  {
    PBinaryOut w(out);
    w.TimeBase(48);
    w.End();
    w.AllocatePalette(0);
    w.SetTime(96);
    w.StorePalette(0);
    w.SetTime(0);
    w.Start();
    w.SetTime(200);
    w.FreePalette(0);
    EXPECT_TRUE(w.End());
  }
  Bytes expected = Concat({kPrologue,
                           {0x03, 0x21, 0x30, 0x00},        // time base 48
                           {0x01, 0x00},                    // header end
                           {0x00, 0x03, 0x21, 0x00, 0x00},  // +0 allocate palette 0
                           {0x00, 0x01, 0x01},              // +0 start
                           {0x60, 0x03, 0x31, 0x00, 0x00},  // +96 store palette 0
                           {0x81, 0x48, 0x03, 0x22, 0x00, 0x00},  // +200 free palette 0
                           {0x00, 0x01, 0x00}});                  // +0 data end
  EXPECT_EQ(expected.size(), 44u);
  EXPECT_EQ(ToBytes(out.str()), expected);
}

}  // namespace
}  // namespace plm
