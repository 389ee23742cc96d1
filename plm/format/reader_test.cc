/*
 * Builds small PLM files with PlmFile and runs a Reader over them the way its callers do: Prologue
 * first, then Next until it returns false. One file reads cleanly and its records are checked
 * field by field. Two damaged copies of it, one cut short by a byte and one with a byte added,
 * check that the records before the damage still come out and that a single line reaches each kind
 * of Reporter.
 */
#include "plm/format/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plm/format/test_file.h"

namespace plm::file {
namespace {

using testing::PlmFile;

// Keeps every reported line, not just the last, so a test can see that damage was reported exactly
// once.
class Messages : public Reporter {
 public:
  void Damage(const std::string& message) override { lines.push_back(message); }
  std::vector<std::string> lines;
};

// A time base of 48; at tick 5 a transparent copy of (3,4)-(1,2) from
// screen 1 to 65535 at (8,9) through mask 15; at tick 7 the text "ab" at
// (0,16) on screen 2.
std::vector<uint8_t> TwoRecords() {
  // Words are little-endian: in the Move payload {1,0} is src 1, {0xFF,0xFF} is dest 65535, then
  // mask 15, trp 1, the words 3,4,1,2 of srcr and 8,9 of destp, 18 bytes in all. PlmFile frames
  // each record as delta (data block only), length (payload plus the code byte) and code.
  return PlmFile()
      .Header(HeaderCode::TimeBase, {48, 0})
      .Header(HeaderCode::End, {})
      .Data(5, DataCode::Move,
            {1, 0, 0xFF, 0xFF, 15, 1, 3, 0, 4, 0, 1, 0, 2, 0, 8, 0, 9, 0})
      .Data(2, DataCode::DrawString, {2, 0, 255, 3, 1, 0, 0, 0, 16, 0, 'a', 'b'})
      .Data(0, DataCode::End, {})
      .bytes();
}

TEST(ReaderTest, RecordsComeTypedWithTheirTicks) {
  std::vector<uint8_t> bytes = TwoRecords();
  Messages messages;
  Reader reader(bytes, messages);
  ASSERT_TRUE(reader.Prologue());
  std::vector<Record> records;
  for (Record r; reader.Next(r);) records.push_back(r);
  EXPECT_FALSE(reader.damaged());
  EXPECT_TRUE(messages.lines.empty());
  // Header records are handed out as well, its end record included, so the first data record is at
  // index 2.
  ASSERT_EQ(records.size(), 5u);  // time base, end, move, text, end
  const Move* move = std::get_if<Move>(&records[2].fields);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(records[2].tick, 5u);
  EXPECT_EQ(move->dest, 65535);
  EXPECT_EQ(move->trp, 1);
  EXPECT_EQ(move->srcr.x1, 3);
  EXPECT_EQ(move->destp.y, 9);
  const DrawString* text = std::get_if<DrawString>(&records[3].fields);
  ASSERT_NE(text, nullptr);
  // The tick adds the deltas up, 5 from the move plus 2 from the text gives 7, while delta keeps
  // only the record's own 2.
  EXPECT_EQ(records[3].tick, 7u);
  EXPECT_EQ(records[3].delta, 2u);
  EXPECT_EQ(std::string(text->str.begin(), text->str.end()), "ab");
  EXPECT_EQ(text->p.y, 16);
}

TEST(ReaderTest, StringReporterKeepsTheMessage) {
  std::vector<uint8_t> bytes = TwoRecords();
  bytes.resize(bytes.size() - 1);  // the data block's end record cut short
  std::string message;
  StringReporter reporter(message);
  Reader reader(bytes, reporter);
  ASSERT_TRUE(reader.Prologue());
  int records = 0;
  for (Record r; reader.Next(r);) ++records;
  // Time base, header end, move and text come out before the damage is found.
  EXPECT_EQ(records, 4);
  // The end record was delta, length and code, one byte each. With the code gone, the record
  // starts at its delta byte, two from the new end, and that is the offset reported.
  EXPECT_EQ(message, "truncated record at offset " + std::to_string(bytes.size() - 2));
}

TEST(ReaderTest, DamageIsReportedOnceAndReadingStops) {
  std::vector<uint8_t> bytes = TwoRecords();
  bytes.push_back(0);  // a byte after the data block
  Messages messages;
  Reader reader(bytes, messages);
  ASSERT_TRUE(reader.Prologue());
  int records = 0;
  for (Record r; reader.Next(r);) ++records;
  Record r;
  // Once damaged, Next keeps returning false, and the check below shows that no second line was
  // reported.
  EXPECT_FALSE(reader.Next(r));
  EXPECT_EQ(records, 5);
  EXPECT_TRUE(reader.damaged());
  // Every record, the data end included, is handed out before the stray byte is found; its offset
  // is the last index of the file.
  EXPECT_EQ(messages.lines,
            std::vector<std::string>{"1 bytes after the end of the data block at offset " +
                                     std::to_string(bytes.size() - 1)});
}

}  // namespace
}  // namespace plm::file
