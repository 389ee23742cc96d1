/*
 * Checks the bytes that each data-block operation of the writer produces. DataRecordOf runs one
 * operation on a fresh writer over a string stream, closes it, splits the output with SplitFile
 * and returns the first data record. kRecords pairs each call with the code and payload it should
 * yield, including truncation of oversized values and negative numbers. The remaining tests check
 * the sizes of screen lists, palette entries and masks, and the multi-byte length of a long
 * record.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "plm/format/plm_format.h"
#include "plmc/writer/pwrdout.h"
#include "plmc/writer/test_util.h"

namespace plm {
namespace {

using testing::Bytes;
using testing::Record;
using testing::SplitFile;
using testing::ToBytes;

// The one record `emit` collects in the data block, framed as in the file.
Record DataRecordOf(const std::function<void(PBinaryOut&)>& emit) {
  // The writer lives in an inner scope, so it is gone before out.str() is read. End() closes the
  // header block first, which makes the emitted record the first in the data block.
  std::ostringstream out;
  {
    PBinaryOut w(out);
    w.End();
    emit(w);
    EXPECT_TRUE(w.Close()) << w.error();
  }
  // Two records are expected: the emitted one and the closing record of code 0 that stops
  // SplitFile's loop. The empty check keeps front() off an empty vector.
  std::vector<Record> data = SplitFile(ToBytes(out.str())).data;
  EXPECT_EQ(data.size(), 2u);
  return data.empty() ? Record{} : data.front();
}

// Number -1 cut to 16 bits is FF FF; 640 and 480 encode as 80 02 and E0 01.
const PBinaryOut::VScreenDescription kScreen640(static_cast<uint16_t>(-1), {640, 480}, 0);
const PBinaryOut::Palette kEntries[2] = {{0, 0xFF, 0x80, 0x00}, {15, 1, 2, 3}};
// One positive and one negative value, expected as 03 00 FE FF in every list record.
const int kTwoNumbers[2] = {3, -2};

struct Case {
  const char* name;
  std::function<void(PBinaryOut&)> emit;
  DataCode code;  // DirectCommand writes codes of no kind as well
  Bytes payload;
};

using enum DataCode;

// Each payload omits the code byte, which is compared on its own through the code field.
const Case kRecords[] = {
    {"AllocatePalette(-2)", [](PBinaryOut& w) { w.AllocatePalette(-2); },
     AllocatePalette, {0xFE, 0xFF}},
    {"AllocatePalette list", [](PBinaryOut& w) { w.AllocatePalette(kTwoNumbers, 2); },
     AllocatePalette, {0x03, 0x00, 0xFE, 0xFF}},
    {"FreePalette(5)", [](PBinaryOut& w) { w.FreePalette(5); }, FreePalette, {0x05, 0x00}},
    {"FreePalette list", [](PBinaryOut& w) { w.FreePalette(kTwoNumbers, 2); }, FreePalette,
     {0x03, 0x00, 0xFE, 0xFF}},
    {"AllocateScreen one", [](PBinaryOut& w) { w.AllocateScreen(kScreen640); }, AllocateScreen,
     {0xFF, 0xFF, 0x80, 0x02, 0xE0, 0x01, 0x00}},
    {"AllocateScreen two",
     [](PBinaryOut& w) {
       // The second screen, 7 at 16x8 with flag 1, is expected as 07 00 10 00 08 00 01, directly
       // after the first.
       PBinaryOut::VScreenDescription vsd[2] = {kScreen640, {7, {16, 8}, 1}};
       w.AllocateScreen(vsd, 2);
     },
     AllocateScreen,
     {0xFF, 0xFF, 0x80, 0x02, 0xE0, 0x01, 0x00, 0x07, 0x00, 0x10, 0x00, 0x08, 0x00, 0x01}},
    {"FreeScreen(0)", [](PBinaryOut& w) { w.FreeScreen(0); }, FreeScreen, {0x00, 0x00}},
    {"FreeScreen list", [](PBinaryOut& w) { w.FreeScreen(kTwoNumbers, 2); }, FreeScreen,
     {0x03, 0x00, 0xFE, 0xFF}},
    {"AllocateScreenWithLoad", [](PBinaryOut& w) { w.AllocateScreenWithLoad(2, 1, "a.png"); },
     AllocateScreenWithLoad, {0x02, 0x00, 0x01, 0x00, 'a', '.', 'p', 'n', 'g'}},
    {"StorePalette(0)", [](PBinaryOut& w) { w.StorePalette(0); }, StorePalette, {0x00, 0x00}},
    {"StoreVRAM point", [](PBinaryOut& w) { w.StoreVRAM(1, {2, 3}); }, StoreVRAM,
     {0x01, 0x00, 0x02, 0x00, 0x03, 0x00}},
    {"StoreVRAM area", [](PBinaryOut& w) { w.StoreVRAM(-1, {1, 2}, {1, 2}, {640, 480}); },
     StoreVRAMArea,
     {0xFF, 0xFF, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x02, 0x00, 0x80, 0x02, 0xE0, 0x01}},
    {"SetPalette two", [](PBinaryOut& w) { w.SetPalette(0x102, kEntries, 2); }, SetPalette,
     {0x02, 0x01, 0x00, 0xFF, 0x80, 0x00, 0x0F, 0x01, 0x02, 0x03}},
    {"SetPalette none", [](PBinaryOut& w) { w.SetPalette(4, kEntries, 0); },
     SetPalette, {0x04, 0x00}},
    {"MergePalette",
     [](PBinaryOut& w) { w.MergePalette(1, 2, 65534, 0, 8, 0, 0, 8, 0, 30, 70); }, MergePalette,
     {0x01, 0x00, 0x02, 0x00, 0xFE, 0xFF, 0, 8, 0, 0, 8, 0, 30, 70}},
    {"CopyPalette", [](PBinaryOut& w) { w.CopyPalette(1, 2); },
     CopyPalette, {0x01, 0x00, 0x02, 0x00}},
    {"DrawString empty", [](PBinaryOut& w) { w.DrawString(1, 255, 2, 3, 4, {5, 6}, ""); },
     DrawString, {0x01, 0x00, 0xFF, 0x02, 0x03, 0x04, 0x05, 0x00, 0x06, 0x00}},
    {"DrawString text", [](PBinaryOut& w) { w.DrawString(1, 255, 2, 3, 4, {5, 6}, "hello"); },
     DrawString,
     {0x01, 0x00, 0xFF, 0x02, 0x03, 0x04, 0x05, 0x00, 0x06, 0x00, 'h', 'e', 'l', 'l', 'o'}},
    {"DrawBoxFill", [](PBinaryOut& w) { w.DrawBoxFill(0, 255, {0, 0, 99, 99}, 2); }, DrawBoxFill,
     {0x00, 0x00, 0xFF, 0, 0, 0, 0, 99, 0, 99, 0, 0x02}},
    {"DrawLine", [](PBinaryOut& w) { w.DrawLine(3, 0x10F, {1, 2, 300, 4}, 0x1FE); }, DrawLine,
     {0x03, 0x00, 0x0F, 1, 0, 2, 0, 0x2C, 0x01, 4, 0, 0xFE}},
    {"Move", [](PBinaryOut& w) { w.Move(1, 65535, 255, {0, 0, 639, 479}, {8, 16}); }, Move,
     {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0, 0, 0, 0, 0x7F, 0x02, 0xDF, 0x01, 8, 0, 16, 0}},
    {"MoveTransparent",
     [](PBinaryOut& w) { w.MoveTransparent(1, 65535, 255, {0, 0, 639, 479}, {8, 16}); }, Move,
     {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0x7F, 0x02, 0xDF, 0x01, 8, 0, 16, 0}},
    {"MoveMask 10x3",
     [](PBinaryOut& w) {
       // mk holds seven bytes but the payload ends after six, the size of a 10x3 mask. This shows
       // the writer reads no further than the mask needs.
       w.MoveMask(1, 2, 255, 1, {0, 0, 9, 2}, {4, 4}, {10, 3}, "\x01\x02\x03\x04\x05\x06\x07");
     },
     MoveMask,
     {1, 0, 2, 0, 0xFF, 1, 0, 0, 0, 0, 9, 0, 2, 0, 4, 0, 4, 0, 10, 3, 1, 2, 3, 4, 5, 6}},
    {"MoveMask width 0",
     [](PBinaryOut& w) { w.MoveMask(1, 2, 255, 0, {0, 0, 9, 2}, {4, 4}, {0, 5}, "\x01"); },
     MoveMask, {1, 0, 2, 0, 0xFF, 0, 0, 0, 0, 0, 9, 0, 2, 0, 4, 0, 4, 0, 0, 5}},
    {"Debug", [](PBinaryOut& w) { w.Debug(2, 300); }, Debug, {0x02, 0x00, 0x2C, 0x01}},
    {"Unique", [](PBinaryOut& w) { w.Unique("\x00\x7F\x80", 3); }, Unique, {0x00, 0x7F, 0x80}},
    {"DirectCommand(0x160)", [](PBinaryOut& w) { w.DirectCommand(0x160, "abc", 3); },
     DataCode{0x60}, {'a', 'b', 'c'}},
    {"DirectCommand empty", [](PBinaryOut& w) { w.DirectCommand(0x53, nullptr, 0); },
     DataCode{0x53}, {}},
};

// The case name is streamed into each failure so a broken entry can be found in the table.
TEST(RecordsTest, EveryOperationWritesItsCodeAndPayload) {
  for (const Case& c : kRecords) {
    Record r = DataRecordOf(c.emit);
    EXPECT_EQ(r.code, static_cast<int>(c.code)) << c.name;
    EXPECT_EQ(r.payload, c.payload) << c.name;
  }
}

// Seven bytes per screen times four screens is 28, with no count field added.
TEST(RecordsTest, FourScreensMakeTwentyEightBytes) {
  PBinaryOut::VScreenDescription vsd[4];
  for (int i = 0; i < 4; ++i) vsd[i] = {static_cast<uint16_t>(i), {640, 480}, 0};
  Record r = DataRecordOf([&](PBinaryOut& w) { w.AllocateScreen(vsd, 4); });
  EXPECT_EQ(r.payload.size(), 28u);
}

// 2 bytes of palette number plus 8 entries of 4 bytes make 34. Entry i starts at 2 + 4i, and its
// first two bytes hold i and i*30, at most 210, which fits a byte.
TEST(RecordsTest, SetPaletteOfEightEntriesIsThirtyFourBytes) {
  PBinaryOut::Palette entries[8];
  for (int i = 0; i < 8; ++i)
    entries[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 30), 1, 2};
  Record r = DataRecordOf([&](PBinaryOut& w) { w.SetPalette(0, entries, 8); });
  ASSERT_EQ(r.payload.size(), 34u);
  EXPECT_EQ(r.payload[0], 0);
  EXPECT_EQ(r.payload[1], 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(r.payload[2 + 4 * i], i);
    EXPECT_EQ(r.payload[3 + 4 * i], i * 30);
  }
}

// 18 head bytes, 2 size bytes and 32 mask bytes make 52. Width and height 16 appear at offsets 18
// and 19 as 0x10.
TEST(RecordsTest, MoveMaskSixteenSquareCarriesThirtyTwoMaskBytes) {
  std::string mask(32, '\0');
  for (int i = 0; i < 32; ++i) mask[i] = static_cast<char>(0xA0 + i);
  Record r = DataRecordOf([&](PBinaryOut& w) {
    w.MoveMask(0, 1, 255, 0, {0, 0, 15, 15}, {0, 0}, {16, 16}, mask.data());
  });
  ASSERT_EQ(r.payload.size(), 52u);
  EXPECT_EQ(r.payload[18], 0x10);
  EXPECT_EQ(r.payload[19], 0x10);
  EXPECT_EQ(Bytes(r.payload.begin() + 20, r.payload.end()), ToBytes(mask));
}

// The mask holds 40 bytes but only 32 are copied, giving 4 + 32 = 36. mask[0] lands at payload[4]
// and the marked mask[31] at payload[35], the last byte.
TEST(RecordsTest, CopyMaskPaletteCopiesThirtyTwoBytes) {
  std::string mask(40, '\x5A');
  mask[31] = '\x01';
  Record r = DataRecordOf([&](PBinaryOut& w) { w.CopyMaskPalette(1, 2, mask.data()); });
  ASSERT_EQ(r.payload.size(), 36u);
  EXPECT_EQ(r.code, static_cast<int>(DataCode::CopyMaskPalette));
  EXPECT_EQ(r.payload[4], 0x5A);
  EXPECT_EQ(r.payload[35], 0x01);
}

TEST(RecordsTest, LongRecordGetsAMultiByteLength) {
  std::string data(300, 'x');
  std::ostringstream out;
  {
    // Close() is never called. The test relies on the writer's destruction to leave a file that
    // SplitFile still accepts.
    PBinaryOut w(out);
    w.End();
    w.Unique(data.data(), 300);
  }
  Bytes file = ToBytes(out.str());
  // prologue, header end, then delta 0 and L = 301 = 82 2D
  ASSERT_GT(file.size(), 22u);
  EXPECT_EQ(file[18], 0x00);
  // The length counts the code byte, so it is 300 + 1 = 301 = 2*128 + 45. The high 7-bit group
  // comes first with the continuation bit set: 0x80|2 = 0x82. The last group is 45 = 0x2D.
  EXPECT_EQ(file[19], 0x82);
  EXPECT_EQ(file[20], 0x2D);
  // The code byte follows the two length bytes, so 0x7F here is the Unique code.
  EXPECT_EQ(file[21], 0x7F);
  EXPECT_EQ(SplitFile(file).data.front().payload.size(), 300u);
}

}  // namespace
}  // namespace plm
