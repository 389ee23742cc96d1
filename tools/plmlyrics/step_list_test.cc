#include "tools/plmlyrics/step_list.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

namespace plm::lyrics {
namespace {

// What the compiler reads from one step-list entry: the n-th part of a
// whole note of 192 ticks, a dot adding half the value before it, "^"
// tying another length.
int CompiledTicks(const std::string& entry) {
  int step = -1;
  int last = 0;
  for (std::size_t i = 0; i < entry.size();) {
    auto number = [&] {
      int n = 0;
      while (i < entry.size() && std::isdigit(static_cast<unsigned char>(entry[i]))) {
        n = n * 10 + (entry[i++] - '0');
      }
      return n;
    };
    if (entry[i] == '.' && last != 0) {
      ++i;
      last /= 2;
      step += last;
    } else if (entry[i] == '^' && last != 0) {
      ++i;
      int n = number();
      last = 192 / (n == 0 ? 1 : n);
      step += last;
    } else if (std::isdigit(static_cast<unsigned char>(entry[i])) && last == 0) {
      int n = number();
      last = n == 0 ? 0 : 192 / n;
      step = last;
    } else {
      ADD_FAILURE() << "not a step-list entry: " << entry;
      return -1;
    }
  }
  return step;
}

TEST(StepLengthTest, NamesTheLengthsOfMusic) {
  const struct {
    int ticks;
    const char* entry;
  } cases[] = {
      {192, "1"},     {96, "2"},      {48, "4"},    {24, "8"},       {12, "16"},
      {6, "32"},      {3, "64"},      {72, "4."},   {84, "4.."},     {36, "8."},
      {144, "2."},    {288, "1."},    {64, "3"},    {32, "6"},       {16, "12"},
      {8, "24"},      {60, "4^16"},   {120, "2^8"}, {384, "1^1"},    {240, "1^4"},
      {80, "4^6"},    {1, nullptr},   {2, nullptr}, {5, nullptr},    {0, nullptr},
      {-48, nullptr}, {768, "1^1^1^1"}, {769, nullptr}, {100, "2^48"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> entry = StepLength(c.ticks);
    if (c.entry == nullptr) {
      EXPECT_EQ(entry, std::nullopt) << c.ticks;
    } else {
      EXPECT_EQ(entry, std::optional<std::string>(c.entry)) << c.ticks;
    }
  }
}

// Every entry written lasts what it was asked for, as the compiler reads
// it, with at most four tied lengths and never a length the compiler
// truncates.
TEST(StepLengthTest, EveryEntryCompilesToItsTicks) {
  int written = 0;
  for (int ticks = 1; ticks <= static_cast<int>(kLongestStep); ++ticks) {
    const std::optional<std::string> entry = StepLength(ticks);
    if (!entry) continue;
    ++written;
    EXPECT_EQ(CompiledTicks(*entry), ticks) << *entry;
    int ties = 0;
    for (char c : *entry) ties += c == '^';
    EXPECT_LE(ties, 3) << *entry;
  }
  // Every multiple of a 64th note (3 ticks) and of a 32nd triplet (4)
  // up to a whole note fits.
  for (int ticks = 3; ticks <= 192; ++ticks) {
    if (ticks % 3 == 0 || ticks % 4 == 0) {
      EXPECT_TRUE(StepLength(ticks)) << ticks;
    }
  }
  EXPECT_GT(written, 600);
}

}  // namespace
}  // namespace plm::lyrics
