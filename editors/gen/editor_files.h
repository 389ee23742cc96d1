// The editor files of EPL, written from the names of the compiler's
// commands: the TextMate grammar of the VS Code extension, its language
// configuration, and the Vim syntax, file-type and file-type plugin files.
// They are committed to the source tree; `make grammars` writes them anew
// (epl_grammar), and a test fails when the committed ones differ from what
// the command table gives now.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace editors {

struct EditorFile {
  std::string path;  // relative to the top of the source tree
  std::string text;
};

// The names of the command table, every alias its own row, as a script
// may write them (without the "@" any of them may take).
std::vector<std::string_view> CommandNames();

// Every editor file, for the command names `names` (in any order and case).
std::vector<EditorFile> EditorFiles(std::span<const std::string_view> names);

// The regular expression (Oniguruma's syntax, as VS Code reads it) that
// matches one command name, "@" or not, as a whole token.
std::string CommandPattern(std::span<const std::string_view> names);

}  // namespace editors
