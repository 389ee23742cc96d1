// An editor's compilation: a script compiled in memory by the plmc
// compiler with its includes and its song, as `plmc SCRIPT` would compile
// it in the working folder, writing nothing, and its diagnostics placed on
// the lines the editor shows.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/plmc-lsp/text.h"

namespace plmlsp {

// One diagnostic as the protocol places it: on `line` (0-based) from
// character `start` to `end` (in the client's position encoding).
struct Diagnostic {
  int line = 0;
  std::size_t start = 0;
  std::size_t end = 0;
  int severity = 1;  // 1 error, 2 warning
  std::string message;
};

struct CompileResult {
  // The diagnostics of each file, by absolute path; a file read without
  // any is not listed.
  std::map<std::string, std::vector<Diagnostic>> files;
  // The absolute paths of every file read: the script and its includes.
  std::vector<std::string> sources;
};

// Compiles the script at the absolute path `script`. The documents open in
// the editor (absolute path -> UTF-8 text) are read from memory as UTF-8
// scripts, every other file from disk as plmc reads it. Names are found
// relative to `cwd` (the process's working folder, absolute), as plmc finds them: the
// script under it by its relative name, so that its song is the MIDI file
// of the same name beside it. No PLM file and no picture is written.
CompileResult CompileScript(const std::string& script,
                            const std::map<std::string, std::string>& open,
                            const std::string& cwd, PositionEncoding enc);

// The absolute, normal form of `name` taken relative to `cwd`.
std::string AbsolutePath(const std::string& name, const std::string& cwd);

// Where plmc finds the file an `#include "name"` line of the file `from`
// (absolute) names: `name` relative to `cwd`, else beside `from`; a file
// open in the editor counts as existing. Empty when neither exists.
std::string FindInclude(const std::string& name, const std::string& from,
                        const std::map<std::string, std::string>& open,
                        const std::string& cwd);

}  // namespace plmlsp
