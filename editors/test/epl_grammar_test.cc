// The grammar of the VS Code extension over every golden script, its
// includes and the example show, and over cases of each part of the
// language.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/console.h"
#include "editors/test/textmate.h"

namespace {

namespace fs = std::filesystem;
using textmate::Scopes;

const fs::path kSource = PLM_SOURCE_DIR;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const textmate::Grammar& EplGrammar() {
  static const textmate::Grammar grammar(
      ReadFile(kSource / "editors/vscode/syntaxes/epl.tmLanguage.json"));
  return grammar;
}

// A script as the editor shows it: UTF-8 after its byte order mark,
// Shift-JIS (CP932) otherwise; line breaks without their CR.
std::string AsShown(const std::string& bytes) {
  std::string text = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3)
                                                        : console::Convert(bytes, "CP932", "UTF-8");
  std::erase(text, '\r');
  return text;
}

std::vector<fs::path> Scripts() {
  std::vector<fs::path> scripts;
  for (const fs::path& folder : {kSource / "tests/golden", kSource / "tests/golden/include"}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".epl") scripts.push_back(entry.path());
    }
  }
  std::sort(scripts.begin(), scripts.end());
  scripts.push_back(kSource / "examples/demo/demo.epl");
  return scripts;
}

// Every character of every script that is not blank has a scope of the
// grammar, none of them "invalid".
TEST(EplGrammarTest, EveryScriptIsCoveredWithoutUnmatchedText) {
  const std::vector<fs::path> scripts = Scripts();
  ASSERT_GT(scripts.size(), 40u);
  for (const fs::path& script : scripts) {
    const std::string text = AsShown(ReadFile(script));
    ASSERT_FALSE(text.empty()) << script;
    const std::vector<Scopes> scopes = EplGrammar().Tokenize(text);
    int line = 1;
    size_t line_start = 0;
    int unmatched = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\n') {
        ++line;
        line_start = i + 1;
        continue;
      }
      bool blank = c == ' ' || c == '\t';
      bool invalid = std::any_of(scopes[i].begin(), scopes[i].end(), [](const std::string& s) {
        return s.starts_with("invalid");
      });
      if ((!blank && scopes[i].empty()) || invalid) {
        size_t end = text.find('\n', i);
        ADD_FAILURE() << script.filename().string() << ":" << line << ":" << i - line_start + 1
                      << ": " << (invalid ? "invalid" : "unmatched") << " text in \""
                      << text.substr(line_start, end - line_start) << "\"";
        if (++unmatched == 5) break;
        i = end == std::string::npos ? text.size() : end - 1;
      }
    }
  }
}

struct ScopeCase {
  std::string text;    // a script
  std::string needle;  // the first place of this in it
  std::string scope;   // has this scope, on every byte of the needle...
  size_t skip = 0;     // ...after the first `skip` bytes...
  size_t length = std::string::npos;  // ...up to `length` bytes
};

std::ostream& operator<<(std::ostream& out, const ScopeCase& c) {
  return out << "\"" << c.needle << "\" in \"" << c.text << "\" is " << c.scope;
}

class EplScopeTest : public testing::TestWithParam<ScopeCase> {};

TEST_P(EplScopeTest, HasItsScope) {
  const ScopeCase& c = GetParam();
  const std::vector<Scopes> scopes = EplGrammar().Tokenize(c.text);
  const size_t at = c.text.find(c.needle);
  ASSERT_NE(at, std::string::npos);
  const size_t end = at + std::min(c.needle.size(), c.skip + c.length);
  for (size_t i = at + c.skip; i < end; ++i) {
    EXPECT_NE(std::find(scopes[i].begin(), scopes[i].end(), c.scope), scopes[i].end())
        << "byte " << i - at << " of the needle has: " << testing::PrintToString(scopes[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Language, EplScopeTest,
    testing::Values(
        // Command names: in the table, in any case, with or without "@".
        ScopeCase{"Locate(1, 2);\n", "Locate", "support.function.epl"},
        ScopeCase{"@BoxFill(0, 0, 9, 9, 2);\n", "@BoxFill", "support.function.epl"},
        ScopeCase{"@BoxFill(0, 0, 9, 9, 2);\n", "@", "punctuation.definition.function.epl"},
        ScopeCase{"boxfill(0, 0, 9, 9, 2);\n", "boxfill", "support.function.epl"},
        ScopeCase{"PALCHG(1);\n", "PALCHG", "support.function.epl"},
        ScopeCase{"Box(0, 0, 9, 9, 2);\n", "Box", "support.function.epl"},
        // Other names are plain names, a command's name inside one too.
        ScopeCase{"DisplayPgae(1);\n", "DisplayPgae", "variable.other.identifier.epl"},
        ScopeCase{"BoxFillX(1);\n", "BoxFillX", "variable.other.identifier.epl"},
        ScopeCase{"Box_2(1);\n", "Box_2", "variable.other.identifier.epl"},
        ScopeCase{"@@Wait(1);\n", "@@Wait", "variable.other.identifier.epl"},
        // Numbers in every base.
        ScopeCase{"SetPalette(1, 0, 0x1F);\n", "0x1F", "constant.numeric.hex.epl"},
        ScopeCase{"SetPalette(1, 0, 0XfF8000);\n", "0XfF8000", "constant.numeric.hex.epl"},
        ScopeCase{"Wait(010);\n", "010", "constant.numeric.octal.epl"},
        ScopeCase{"Wait(640);\n", "640", "constant.numeric.decimal.epl"},
        ScopeCase{"Wait(0);\n", "0", "constant.numeric.decimal.epl"},
        // Strings: a backslash takes the next character; one line only.
        ScopeCase{"DrawText(0, 0, 7, \"a\\\"b\");\n", "\"a\\\"b\"", "string.quoted.double.epl"},
        ScopeCase{"DrawText(0, 0, 7, \"a\\\"b\");\n", "\\\"", "constant.character.escape.epl"},
        ScopeCase{"DrawText(0, 0, 7, \"a\\\"b\");\n", "\");", "punctuation.section.parens.end.epl", 1, 1},
        ScopeCase{"DrawText(0, 0, 7, \"a//b $c\");\n", "//b $c", "string.quoted.double.epl"},
        ScopeCase{"DrawText(0, 0, 7, \"open\nWait(1);\n", "Wait", "support.function.epl"},
        // Comments.
        ScopeCase{"Wait(1); // note \"x\" $y\n", "// note \"x\" $y",
                  "comment.line.double-slash.epl"},
        // Text lines, with their step lists, pauses and final ";".
        ScopeCase{"$Hello|4,8|World\n", "$", "punctuation.definition.text-line.epl"},
        ScopeCase{"$Hello|4,8|World\n", "Hello", "string.unquoted.text-line.epl"},
        ScopeCase{"$Hello|4,8|World\n", "|4,8|", "meta.text-line.epl"},
        ScopeCase{"$Hello|4,8|World\n", "o|4", "punctuation.definition.step-list.begin.epl", 1, 1},
        ScopeCase{"$Hello|4,8|World\n", "4", "constant.numeric.length.epl"},
        ScopeCase{"$Hello|4,8|World\n", ",", "punctuation.separator.length.epl"},
        ScopeCase{"$Hello|4,8|World\n", "8", "constant.numeric.length.epl"},
        ScopeCase{"$Hello|4,8|World\n", "8|W", "punctuation.definition.step-list.end.epl", 1, 1},
        ScopeCase{"$Hello|4,8|World\n", "World", "string.unquoted.text-line.epl"},
        ScopeCase{"$A|2^4.|\n", "^", "keyword.operator.tie.epl"},
        ScopeCase{"$A|2^4.|\n", ".", "keyword.operator.dot.epl"},
        ScopeCase{"$A|x|B\n", "x", "meta.step-list.epl"},
        ScopeCase{"$AB_C\n", "_", "constant.character.pause.epl"},
        ScopeCase{"$a|b\n", "|", "punctuation.separator.piece.epl"},
        ScopeCase{"$Hello;\n", ";", "punctuation.terminator.text-line.epl"},
        ScopeCase{"$a; b\n", "; b", "string.unquoted.text-line.epl"},
        ScopeCase{"$Hi // \"not\" a comment\n", "// \"not\"", "string.unquoted.text-line.epl"},
        ScopeCase{"$Hi\nWait(1);\n", "Wait", "support.function.epl"},
        // Steps and punctuation.
        ScopeCase{"& & &\n", "&", "keyword.control.step.epl"},
        ScopeCase{"Wait(1);\n", "(", "punctuation.section.parens.begin.epl"},
        ScopeCase{"Fade(1, 0, 96);\n", ",", "punctuation.separator.comma.epl"},
        ScopeCase{"Wait(1);\n", ";", "punctuation.terminator.statement.epl"},
        // Directives: #include in any case, anything else ignored.
        ScopeCase{"#include \"setup.epl\"\n", "#include", "keyword.control.directive.include.epl"},
        ScopeCase{"#include \"setup.epl\"\n", "setup.epl", "entity.name.include.epl"},
        ScopeCase{"  #INCLUDE \"a.epl\"\n", "#INCLUDE", "keyword.control.directive.include.epl"},
        ScopeCase{"#include setup.epl\n", "setup", "invalid.illegal.include.epl"},
        ScopeCase{"#pragma once\n", "pragma once", "comment.line.number-sign.epl"}));

}  // namespace
