// The manual pages, one per program (man/NAME.1): each renders without a
// warning, has the sections of a manual page, and describes in its OPTIONS
// section every option the program's --help prints, with --help, -h and
// --version themselves.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/cli_harness.h"

namespace plmtest {
namespace {

std::vector<std::string> Programs() {
  std::vector<std::string> names;
  std::stringstream list(PLM_PROGRAMS);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);
  return names;
}

// The options named in a program's usage text: words starting with "-", or
// with "/" and no further "/" (so /D is an option, /home/me a path),
// between blanks, brackets, parentheses, commas, colons and semicolons.
std::set<std::string> OptionsIn(std::string_view text) {
  std::set<std::string> options;
  std::string word;
  auto take = [&] {
    if (word.size() > 1 && (word[0] == '-' || (word[0] == '/' &&
                                               word.find('/', 1) == std::string::npos))) {
      options.insert(word);
    }
    word.clear();
  };
  for (char c : text) {
    if (std::string_view(" \t\n[](),;:|").find(c) != std::string_view::npos) {
      take();
    } else {
      word += c;
    }
  }
  take();
  return options;
}

TEST(ManualPageTest, OptionsAreTakenFromTheUsageText) {
  EXPECT_EQ(OptionsIn("usage: hueprint <source filename *.BMP> [/EPLn]\n"),
            std::set<std::string>{"/EPLn"});
  EXPECT_EQ(OptionsIn("x [/D]\n\n/D : debug\n\"/\" /home/me/show.plm -v,--all *.EPL"),
            (std::set<std::string>{"/D", "--all", "-v"}));
}

// The section of a rendered page that starts with the heading `name`, up
// to the next heading (a line that is not indented).
std::string Section(const std::string& page, const std::string& name) {
  std::size_t at = page.find("\n" + name + "\n");
  if (at == std::string::npos) return "";
  at += name.size() + 2;
  std::size_t end = at;
  while (end < page.size()) {
    std::size_t next = page.find('\n', end);
    if (next == std::string::npos) return page.substr(at);
    end = next + 1;
    if (end < page.size() && page[end] != ' ' && page[end] != '\n') break;
  }
  return page.substr(at, end - at);
}

// True when `word` stands in `text` as a word of its own: not followed by
// a letter, digit or "-" (so /D is not found in /Debug).
bool HasWord(const std::string& text, const std::string& word) {
  for (std::size_t at = text.find(word); at != std::string::npos;
       at = text.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    const bool before = at == 0 || text[at - 1] == ' ' || text[at - 1] == '\n' ||
                        text[at - 1] == '[' || text[at - 1] == '|';
    if (before && (end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) ||
                                           text[end] == '-'))) {
      return true;
    }
  }
  return false;
}

class ManualPageTest : public testing::TestWithParam<std::string> {
 protected:
  std::string Page() const {
    std::string page = PLM_MAN_DIR;
    page.append("/").append(GetParam()).append(".1");
    return page;
  }
  RunResult Groff(const std::vector<std::string>& args) const {
    EXPECT_NE(std::string(GROFF_PATH), "") << "groff was not found (make deps installs it)";
    return RunProgram(GROFF_PATH, args, dir.path());
  }
  TempDir dir;
};

TEST_P(ManualPageTest, RendersWithoutWarnings) {
  RunResult r = Groff({"-ww", "-z", "-man", Page()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST_P(ManualPageTest, HasTheSectionsAndDescribesEveryOption) {
  RunResult r = Groff({"-man", "-Tascii", "-P-cbou", "-rHY=0", "-rLL=100n", Page()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& page = r.out;
  for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                              "FILES", "EXAMPLES", "SEE ALSO"}) {
    EXPECT_NE(Section(page, heading), "") << heading;
  }
  EXPECT_TRUE(Section(page, "NAME").starts_with("       " + GetParam() + " - "))
      << Section(page, "NAME");
  EXPECT_TRUE(HasWord(Section(page, "SYNOPSIS"), GetParam()));

  std::string program = PLM_BIN_DIR;
  program.append("/").append(GetParam());
  const RunResult help = RunProgram(program, {"--help"}, dir.path());
  ASSERT_EQ(help.status, 0);
  std::set<std::string> options = OptionsIn(help.out);
  options.insert({"--help", "-h", "--version"});
  const std::string described = Section(page, "OPTIONS");
  for (const std::string& option : options) {
    EXPECT_TRUE(HasWord(described, option)) << option << " in\n" << described;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ManualPageTest, testing::ValuesIn(Programs()),
                         [](const testing::TestParamInfo<std::string>& param_info) {
                           // A test's name holds letters, digits and "_":
                           // plmc-lsp is plmc_lsp.
                           std::string name = param_info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace plmtest
