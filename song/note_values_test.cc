/*
 * Checks that NameNoteValue gives each length a step-list name, either exact or on the nearest
 * 16th or triplet-eighth grid, and that StepTicks reads every such name back to the ticks it
 * claims. A table pins the chosen names. A sweep over all lengths from 1 to kLongestNoteValue
 * checks each name against StepTicks. A second table pins how unusual step texts count.
 */
#include "song/note_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>

namespace plm::song {

// Makes gtest print a failing NoteValue as its name and ticks, with a leading ~ when it is not
// exact; gtest finds it by argument-dependent lookup, so it must stay in NoteValue's namespace.
void PrintTo(const NoteValue& v, std::ostream* os) {
  *os << (v.exact ? "" : "~") << v.name << " (" << v.ticks << ")";
}

namespace {

TEST(NoteValueTest, NamesLengthsOfTheStepLists) {
  struct Case {
    std::int64_t ticks;
    NoteValue value;
  };
  // For 110, the nearest 12-tick multiple (108) and the nearest 16-tick multiple (112) are both 2
  // away, and the 12 grid wins because it comes first. 1001 goes to 996 (5 away) rather than 1008
  // (7 away); 996 is 166 32nds, named as five whole notes, then 8 and its dot. 3072 is the longest
  // length, so 3073 has no name.
  const Case cases[] = {
      // Plain notes, dotted notes, ties.
      {192, {"1", 192, true}},    {96, {"2", 96, true}},      {48, {"4", 48, true}},
      {24, {"8", 24, true}},      {12, {"16", 12, true}},     {6, {"32", 6, true}},
      {72, {"4.", 72, true}},     {84, {"4..", 84, true}},    {36, {"8.", 36, true}},
      {144, {"2.", 144, true}},   {288, {"1.", 288, true}},   {168, {"2..", 168, true}},
      {60, {"4^16", 60, true}},   {120, {"2^8", 120, true}},  {90, {"4..^32", 90, true}},
      {384, {"1^1", 384, true}},  {240, {"1^4", 240, true}},  {480, {"1^1.", 480, true}},
      // Triplets, alone and tied to a plain note.
      {64, {"3", 64, true}},      {32, {"6", 32, true}},      {16, {"12", 16, true}},
      {8, {"24", 8, true}},       {56, {"4^24", 56, true}},    {80, {"4^6", 80, true}},
      {112, {"2^12", 112, true}}, {208, {"1^12", 208, true}}, {40, {"8^12", 40, true}},
      // The shortest lengths one number names.
      {4, {"48", 4, true}},       {3, {"64", 3, true}},       {2, {"96", 2, true}},
      {1, {"192", 1, true}},
      // Played lengths: the nearest 16th note or triplet eighth.
      {43, {"4", 48, false}},     {46, {"4", 48, false}},     {21, {"8", 24, false}},
      {17, {"12", 16, false}},    {5, {"32", 6, false}},      {7, {"32", 6, false}},
      {190, {"1", 192, false}},   {101, {"2", 96, false}},    {110, {"2^16", 108, false}},
      {1001, {"1^1^1^1^1^8.", 996, false}},
      // Nothing to name.
      {0, {"", 0, false}},        {-48, {"", 0, false}},
      {3072, {"1^1^1^1^1^1^1^1^1^1^1^1^1^1^1^1", 3072, true}},
      {3073, {"", 0, false}},     {7205759404207340, {"", 0, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(NameNoteValue(c.ticks), c.value) << c.ticks;
}

TEST(NoteValueTest, EveryNameGivesItsTicksInAStepList) {
  for (std::int64_t ticks = 1; ticks <= kLongestNoteValue; ++ticks) {
    const NoteValue v = NameNoteValue(ticks);
    ASSERT_EQ(StepTicks(v.name), v.ticks) << ticks << " " << v.name;
    ASSERT_EQ(v.exact, v.ticks == ticks) << ticks;
    // An approximation is never further than half a 16th note.
    ASSERT_LE(std::llabs(v.ticks - ticks), 6) << ticks;
  }
}

TEST(NoteValueTest, ReadsLengthsAsTheCompilerDoes) {
  struct Case {
    const char* text;
    std::int64_t ticks;
  };
  // A bare ^ ties a whole note, so "4^" is 48 + 192 = 240. "5" truncates 192 / 5 to 38, and "200"
  // gives 0. "0." is rejected because a zero length stops the reading before the dot, leaving text
  // unread.
  const Case cases[] = {
      {"4", 48},    {"8", 24},    {"4.", 72},  {"4..", 84},  {"4^8", 72}, {"2^4.", 168},
      {"16", 12},   {"0", 0},     {"4^6", 80}, {"4^4^12", 112}, {"4^", 240}, {"5", 38},
      {"1", 192},   {"200", 0},   {"", -1},    {"x", -1},    {"4x", -1},  {"0.", -1},
      {"4,8", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(StepTicks(c.text), c.ticks) << c.text;
}

}  // namespace
}  // namespace plm::song
