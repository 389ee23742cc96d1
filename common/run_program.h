// Starting the tool chain's own programs from another one, without a
// shell: the program is found by name, then run with its arguments passed
// as they are (a name with blanks or shell characters stays one argument,
// and nothing in it is ever run) and waited for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plm {

// The path of the program `name`: first in the folder that holds the
// running program (so a build tree or an installed prefix works whatever
// PATH says, and a symbolic link to the program leads to the real folder),
// then in the folders of PATH. Empty when it is found nowhere.
std::string FindProgram(std::string_view name);

// Result of a run: `started` is false when the program could not be
// started; otherwise `status` is its exit status, or -1 when it ended by a
// signal.
struct RunResult {
  bool started = false;
  int status = -1;
  bool ok() const { return started && status == 0; }
};

// Runs `path` with `args` (argv[0] is `path`), inheriting standard input,
// output and error, and waits for it to end. Flushes standard output
// first, so that what the caller printed comes before what the program
// prints. When `error_fd` is not -1, the program's standard error goes to
// that descriptor instead, so that the caller can lay it out.
RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     int error_fd = -1);

}  // namespace plm
