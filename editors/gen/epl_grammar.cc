// epl_grammar SOURCE_DIR: writes the editor files of EPL (the TextMate
// grammar and language configuration of the VS Code extension, the Vim
// syntax files) into the source tree at SOURCE_DIR, from the compiler's
// command table. `make grammars` runs it.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "editors/gen/editor_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: epl_grammar SOURCE_DIR\n");
    return 2;
  }
  const std::filesystem::path top = argv[1];
  const std::vector<std::string_view> names = editors::CommandNames();
  for (const editors::EditorFile& file : editors::EditorFiles(names)) {
    const std::filesystem::path path = top / file.path;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out << file.text;
    out.close();
    if (!out) {
      std::fprintf(stderr, "epl_grammar: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", file.path.c_str());
  }
  return 0;
}
