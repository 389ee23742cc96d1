#include "plm/format/reader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "plmc/writer/pwrdout.h"

namespace plm::file {
namespace {

class Messages : public Reporter {
 public:
  void Damage(const std::string& message) override { lines.push_back(message); }
  std::vector<std::string> lines;
};

std::vector<uint8_t> TwoRecords() {
  std::ostringstream out;
  {
    PBinaryOut w(out);
    w.TimeBase(48);
    w.End();
    w.SetTime(5);
    w.MoveTransparent(1, -1, 15, {3, 4, 1, 2}, {8, 9});
    w.SetTime(7);
    w.DrawString(2, 255, 3, 1, 0, {0, 16}, "ab");
  }
  std::string s = out.str();
  return std::vector<uint8_t>(s.begin(), s.end());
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
  EXPECT_EQ(records[3].tick, 7u);
  EXPECT_EQ(records[3].delta, 2u);
  EXPECT_EQ(std::string(text->str.begin(), text->str.end()), "ab");
  EXPECT_EQ(text->p.y, 16);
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
  EXPECT_FALSE(reader.Next(r));
  EXPECT_EQ(records, 5);
  EXPECT_TRUE(reader.damaged());
  EXPECT_EQ(messages.lines,
            std::vector<std::string>{"1 bytes after the end of the data block at offset " +
                                     std::to_string(bytes.size() - 1)});
}

}  // namespace
}  // namespace plm::file
