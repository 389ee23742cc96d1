/*
 * Checks FindInfoOption on empty and plain argument lists, each option alone or among others, both
 * options together, and near-miss spellings.
 */
#include "common/program_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace plm {
namespace {

TEST(ProgramTextTest, InfoOptionAnywhereAmongTheArguments) {
  struct Case {
    std::vector<const char*> args;
    InfoOption option;
  };
  // The last case lists every near-miss spelling together, so any one of them taken for an option
  // would fail it.
  const Case cases[] = {
      {{}, InfoOption::None},
      {{"a", "b"}, InfoOption::None},
      {{"--help"}, InfoOption::Help},
      {{"-h"}, InfoOption::Help},
      {{"a", "/D", "-h"}, InfoOption::Help},
      {{"--version"}, InfoOption::Version},
      {{"a", "--version", "b"}, InfoOption::Version},
      {{"--version", "--help"}, InfoOption::Help},
      {{"-h", "--version"}, InfoOption::Help},
      // Only the exact spellings count.
      {{"--HELP", "-H", "--hel", "-help", "--help=x", "--versions", "-v", "-V", "/h",
        "/?", "h", ""},
       InfoOption::None},
  };
  for (const Case& c : cases) {
    // A failing case is labelled by its first argument, or by nothing when the list is empty.
    EXPECT_EQ(FindInfoOption(c.args), c.option) << (c.args.empty() ? "" : c.args[0]);
  }
}

}  // namespace
}  // namespace plm
