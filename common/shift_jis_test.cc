#include "common/shift_jis.h"

#include <gtest/gtest.h>

namespace sjis {
namespace {

static_assert(IsLeadByte('\x81') && !IsLeadByte('A'));
static_assert(IsTrailByte('A') && !IsTrailByte('\x7F'));
static_assert(CharCount("") == 0);

// A double-byte character is one column; single bytes, half-width kana
// (0xA1-0xDF) among them, are one each; a lead byte cut off at the end
// still counts.
TEST(ShiftJisTest, CharCountCountsEachCharacterOnce) {
  struct Case { std::string_view text; std::size_t chars; };
  const Case cases[] = {
      {"Box(1);", 7},
      {"\x82\xa0\x82\xa2", 2},          // two kana of two bytes
      {"$\x82\xa0" "A\xb1", 4},          // "$", a kana, "A", a half-width kana
      {"\x82\xa0\x82", 2},               // the second character cut in two
      {"\x81\x40\x81\x81\x81", 3},      // a trail byte that is itself a lead byte
  };
  for (const Case& c : cases) EXPECT_EQ(CharCount(c.text), c.chars) << c.text;
}

// Every edge of the two ranges, through both the char and the unsigned
// char forms.
TEST(ShiftJisTest, LeadAndTrailBytesEndWhereCodePage932Says) {
  struct Case { unsigned char byte; bool lead; bool trail; };
  const Case cases[] = {
      {0x00, false, false}, {0x3F, false, false}, {0x40, false, true},
      {0x5C, false, true},  {0x7E, false, true},  {0x7F, false, false},
      {0x80, false, true},  {0x81, true, true},   {0x9F, true, true},
      {0xA0, false, true},  {0xA1, false, true},  {0xDF, false, true},
      {0xE0, true, true},   {0xFC, true, true},   {0xFD, false, false},
      {0xFF, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLeadByte(c.byte), c.lead) << int(c.byte);
    EXPECT_EQ(IsLeadByte(static_cast<char>(c.byte)), c.lead) << int(c.byte);
    EXPECT_EQ(IsTrailByte(c.byte), c.trail) << int(c.byte);
    EXPECT_EQ(IsTrailByte(static_cast<char>(c.byte)), c.trail) << int(c.byte);
  }
}

TEST(ShiftJisTest, CountsOfLeadAndTrailBytes) {
  int leads = 0;
  int trails = 0;
  for (int b = 0; b < 256; ++b) {
    leads += IsLeadByte(static_cast<unsigned char>(b));
    trails += IsTrailByte(static_cast<unsigned char>(b));
  }
  EXPECT_EQ(leads, 31 + 29);
  EXPECT_EQ(trails, 63 + 125);
}

}  // namespace
}  // namespace sjis
