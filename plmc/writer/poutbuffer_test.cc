/*
 * Checks POutBuffer byte by byte: each test appends through the public appenders on a buffer built
 * with a command code, then compares PayloadOf(b) with the expected little-endian bytes or reads
 * the capacity to pin down the growth rule.
 */
#include "plmc/writer/poutbuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "plmc/writer/test_util.h"

namespace plm {
namespace {

using testing::Bytes;
using testing::PayloadOf;

// 0x161 keeps only its low 8 bits, 0x61, and nothing is allocated before the first append, so the
// capacity is 0 and the payload pointer is null.
TEST(POutBufferTest, NewBufferIsEmptyAndUnallocated) {
  POutBuffer b(0x161);
  EXPECT_EQ(b.GetCommand(), 0x61);
  EXPECT_EQ(b.GetLength(), 0);
  EXPECT_EQ(b.GetCapacity(), 0);
  EXPECT_EQ(static_cast<const char*>(b), nullptr);
}

TEST(POutBufferTest, AppendersWriteLittleEndianFields) {
  struct Case {
    const char* name;
    std::function<void(POutBuffer&)> append;
    Bytes bytes;
  };
  // Each case runs on a fresh buffer. Wide values are cut to the field: 0x12345 keeps 0x2345 and
  // -2 becomes 0xFFFE. 200 as a quantity is 1*128 + 72, giving 0x81 then 0x48.
  const Case kCases[] = {
      {"byte 0x1FF", [](POutBuffer& b) { b.OutByte(static_cast<unsigned char>(0x1FF)); }, {0xFF}},
      {"word 0x12345", [](POutBuffer& b) { b.OutWord(static_cast<unsigned short>(0x12345)); },
       {0x45, 0x23}},
      {"word -2", [](POutBuffer& b) { b.OutWord(static_cast<unsigned short>(-2)); }, {0xFE, 0xFF}},
      {"dword 1", [](POutBuffer& b) { b.OutDword(1); }, {0x01, 0x00, 0x00, 0x00}},
      {"dword 258", [](POutBuffer& b) { b.OutDword(258); }, {0x02, 0x01, 0x00, 0x00}},
      {"val 200", [](POutBuffer& b) { b.OutVal(200); }, {0x81, 0x48}},
      {"point (3,640)", [](POutBuffer& b) { b.OutPoint({3, 640}); }, {0x03, 0x00, 0x80, 0x02}},
      {"rect (0,0,639,479)", [](POutBuffer& b) { b.OutRect({0, 0, 639, 479}); },
       {0x00, 0x00, 0x00, 0x00, 0x7F, 0x02, 0xDF, 0x01}},
      {"string abc", [](POutBuffer& b) { b.OutString("abc"); }, {0x61, 0x62, 0x63}},
      {"array", [](POutBuffer& b) { b.OutArray("\x01\x00\x02", 3); }, {0x01, 0x00, 0x02}},
      {"fields in order",
       [](POutBuffer& b) {
         b.OutByte(9);
         b.OutWord(0x0102);
         b.OutString("z");
       },
       {0x09, 0x02, 0x01, 0x7A}},
  };
  for (const Case& c : kCases) {
    POutBuffer b(0x52);
    c.append(b);
    EXPECT_EQ(PayloadOf(b), c.bytes) << c.name;
    EXPECT_EQ(b.GetLength(), static_cast<int>(c.bytes.size())) << c.name;
    EXPECT_EQ(b.GetCommand(), 0x52) << c.name;
  }
}

// Alloc grows only for a positive size, so an empty string and lengths of 0 or -5 leave the buffer
// unallocated.
TEST(POutBufferTest, EmptyAppendsAllocateNothing) {
  POutBuffer b(1);
  b.OutString("");
  b.OutArray("x", 0);
  b.OutArray("x", -5);
  EXPECT_EQ(b.GetLength(), 0);
  EXPECT_EQ(b.GetCapacity(), 0);
  EXPECT_EQ(static_cast<const char*>(b), nullptr);
}

// (1<<28)-1 is the greatest quantity and takes four bytes; the refused 1<<28 appends nothing after
// them.
TEST(POutBufferTest, ValPastTheQuantityRangeIsRefused) {
  POutBuffer b(1);
  EXPECT_TRUE(b.OutVal((1ul << 28) - 1));
  EXPECT_FALSE(b.OutVal(1ul << 28));
  EXPECT_EQ(PayloadOf(b), (Bytes{0xFF, 0xFF, 0xFF, 0x7F}));
}

// The first byte needs 1, rounded up to 256. Byte 256 makes a need of 256, equal to the capacity,
// which adds 256 for 512. Byte 512 adds 512 for 1024.
TEST(POutBufferTest, CapacityGrowsByTheRoundedNeed) {
  POutBuffer b(0);
  for (int i = 0; i < 255; ++i) b.OutByte(static_cast<unsigned char>(i));
  EXPECT_EQ(b.GetCapacity(), 256);
  b.OutByte(255);  // a need equal to the capacity grows it
  EXPECT_EQ(b.GetCapacity(), 512);
  for (int i = 256; i < 512; ++i) b.OutByte(static_cast<unsigned char>(i));
  EXPECT_EQ(b.GetCapacity(), 1024);
  Bytes payload = PayloadOf(b);
  ASSERT_EQ(payload.size(), 512u);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(payload[i], i & 0xFF) << i;
}

TEST(POutBufferTest, ExactFirstAppendCanFillTheBuffer) {
  POutBuffer b(0);
  std::string block(300, 'a');
  // From capacity 0, a need of 256 grows to exactly 256, so the length equals the capacity. The
  // next append grows it because the check is >=.
  b.OutArray(block.data(), 256);
  EXPECT_EQ(b.GetCapacity(), 256);
  EXPECT_EQ(b.GetLength(), 256);
  b.OutArray(block.data(), 300);  // need 556 -> step 768
  EXPECT_EQ(b.GetCapacity(), 1024);
}

// OutWord grew the capacity to 256 and Reset keeps it. 0x131 is cut to 0x31, and the next word is
// written from offset 0.
TEST(POutBufferTest, ResetKeepsCapacityAndTakesTheNewCode) {
  POutBuffer b(0x21);
  b.OutWord(7);
  b.Reset(0x131);
  EXPECT_EQ(b.GetCommand(), 0x31);
  EXPECT_EQ(b.GetLength(), 0);
  EXPECT_EQ(b.GetCapacity(), 256);
  b.OutWord(0x0A0B);
  EXPECT_EQ(PayloadOf(b), (Bytes{0x0B, 0x0A}));
}

}  // namespace
}  // namespace plm
