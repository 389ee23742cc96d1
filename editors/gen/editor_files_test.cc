#include "editors/gen/editor_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string ReadSource(const std::string& path) {
  std::ifstream in(std::string(PLM_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The committed grammars are those the command table gives now: a command
// or alias added to the table without `make grammars` fails here.
TEST(EditorFilesTest, CommittedFilesAreTheGeneratedOnes) {
  const std::vector<std::string_view> names = editors::CommandNames();
  for (const editors::EditorFile& file : editors::EditorFiles(names)) {
    EXPECT_EQ(ReadSource(file.path), file.text)
        << file.path << " differs from what the command table gives: run `make grammars`";
  }
}

TEST(EditorFilesTest, EveryCommandOfTheTableIsInBothGrammars) {
  const std::vector<std::string_view> names = editors::CommandNames();
  ASSERT_GT(names.size(), 50u);
  for (const editors::EditorFile& file : editors::EditorFiles(names)) {
    if (file.path.find("tmLanguage") == std::string::npos &&
        file.path.find("syntax/epl.vim") == std::string::npos) {
      continue;
    }
    for (std::string_view name : names) {
      // An alternative of the names' pattern: "(?i:N|", "(N|", "|N|" or "|N)".
      bool found = false;
      for (std::string_view before : {"|", "(", ":"}) {
        for (std::string_view after : {"|", ")"}) {
          std::string alternative(before);
          alternative.append(name).append(after);
          found = found || file.text.find(alternative) != std::string::npos;
        }
      }
      EXPECT_TRUE(found)
          << name << " missing from " << file.path;
    }
  }
}

// A name added to the table appears in the TextMate grammar and in the Vim
// syntax; the other files do not depend on the names.
TEST(EditorFilesTest, ANewAliasAppearsInBothGrammars) {
  const std::vector<std::string_view> before = {"Wait", "Box"};
  const std::vector<std::string_view> after = {"Wait", "Box", "Pause"};
  const auto old_files = editors::EditorFiles(before);
  const auto new_files = editors::EditorFiles(after);
  ASSERT_EQ(old_files.size(), new_files.size());
  int changed = 0;
  for (size_t i = 0; i < new_files.size(); ++i) {
    EXPECT_EQ(old_files[i].path, new_files[i].path);
    if (old_files[i].text == new_files[i].text) continue;
    ++changed;
    EXPECT_NE(new_files[i].text.find("Pause"), std::string::npos) << new_files[i].path;
  }
  EXPECT_EQ(changed, 2);
}

TEST(EditorFilesTest, CommandPatternListsEachNameOnceSortedWithoutCase) {
  const std::vector<std::string_view> names = {"TMove", "Box", "box", "BoxFill", "apage"};
  EXPECT_EQ(editors::CommandPattern(names),
            R"((@)?(?i:apage|Box|BoxFill|TMove)(?![0-9?@A-Z\[\\\]^_`a-z~\x7F]))");
}

}  // namespace
