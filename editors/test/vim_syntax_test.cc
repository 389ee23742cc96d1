// The Vim files: a golden script edited in `vim -es` with editors/vim on
// the runtime path gets the file type epl, loads its syntax without an
// error, and the syntax groups of its places are those of the language.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/cli_harness.h"

namespace {

namespace fs = std::filesystem;
// The root of the source tree, given at build time.
const fs::path kSource = PLM_SOURCE_DIR;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Place {
  std::string script;  // under the source tree
  // Needles must be found by plain byte search, and line and column are counted in bytes.
  std::string needle;  // its first place in the script (ASCII lines)
  std::string group;   // the syntax group there
};

TEST(VimSyntaxTest, ScriptsLoadTheSyntaxWithoutErrorAndGetTheirGroups) {
  // An empty VIM_PROGRAM means no vim was found, so the test is skipped rather than failed.
  if (std::string(VIM_PROGRAM).empty()) GTEST_SKIP() << "vim is not installed";
  const std::vector<Place> places = {
      {"tests/golden/header_at.epl", "@PelmorWRD", "eplFunction"},
      {"tests/golden/header_at.epl", "Start", "eplFunction"},
      {"tests/golden/header_at.epl", "// Any", "eplComment"},
      {"tests/golden/text_mode2.epl", "TextMode", "eplFunction"},
      {"tests/golden/text_mode2.epl", "$Hello", "eplTextStart"},
      {"tests/golden/text_mode2.epl", "Hello|", "eplTextLine"},
      {"tests/golden/text_mode2.epl", "4,8|World", "eplLength"},
      {"tests/golden/text_mode2.epl", ",8|World", "eplLengthMark"},
      {"tests/golden/text_mode2.epl", "^8|", "eplLengthMark"},
      {"tests/golden/text_mode3.epl", "_C", "eplPause"},
      {"tests/golden/text_mode3.epl", "Delta(12)", "eplFunction"},
      {"tests/golden/author_misspelt_command.epl", "DisplayPgae", "eplName"},
      {"examples/demo/demo.epl", "LoadPicture(", "eplFunction"},
      {"examples/demo/demo.epl", "\"demo.bmp\"", "eplString"},
      {"examples/demo/demo.epl", "0x000000", "eplNumber"},
      {"examples/demo/demo.epl", "&   ", "eplStep"},
  };
  plmtest::TempDir dir;
  // Prepends editors/vim to the runtime path so that its file type detection and syntax files
  // load.
  std::string script = "set rtp^=" + (kSource / "editors/vim").string() + "\n" +
                       "filetype plugin on\nsyntax on\nlet out = []\n";
  for (size_t i = 0; i < places.size(); ++i) {
    const Place& place = places[i];
    const std::string text = ReadFile(kSource / place.script);
    const size_t at = text.find(place.needle);
    ASSERT_NE(at, std::string::npos) << place.needle << " in " << place.script;
    const size_t line_start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    const long line = std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 1;
    const size_t column = at - line_start + 1;
    // Each script is edited once: its places follow each other.
    if (i == 0 || places[i - 1].script != place.script) {
      script += "edit " + (kSource / place.script).string() + "\n";
    }
    // Two output lines for each place: "filetype errmsg errorformat", then the syntax group name.
    script += "call add(out, &filetype . ' ' . v:errmsg . ' ' . &errorformat)\n"
              "call add(out, synIDattr(synID(" + std::to_string(line) + ", " +
              std::to_string(column) + ", 1), 'name'))\n";
  }
  // writefile stores the collected lines for the test to read, and qa! ends vim.
  script += "call writefile(out, '" + (dir / "out").string() + "')\nqa!\n";
  dir.Write("check.vim", script);

  // -es runs silent Ex mode, -N turns off compatibility, -u NONE and -i NONE skip vimrc and
  // viminfo, and -S sources the script.
  const plmtest::RunResult run = plmtest::RunProgram(
      VIM_PROGRAM, {"-es", "-N", "-u", "NONE", "-i", "NONE", "-S", (dir / "check.vim").string()},
      dir.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  std::istringstream out(dir.Read("out"));
  const std::string errorformat =
      "%f:%l:%c: %trror: %m,%f:%l:%c: %tarning: %m,%f:%l:%c: fatal %trror: %m";
  for (const Place& place : places) {
    std::string state, group;
    // The lines are read in pairs, in the order the places were appended.
    std::getline(out, state);
    std::getline(out, group);
    // The two spaces hold an empty v:errmsg, meaning loading the file produced no error.
    EXPECT_EQ(state, "epl  " + errorformat) << "(file type, error, errorformat) of " << place.script;
    EXPECT_EQ(group, place.group) << place.needle << " in " << place.script;
  }
}

}  // namespace
