// Runs the built programs for command-line tests: a temporary folder per
// test holds the inputs and outputs; a program runs there without a shell,
// with a UTF-8 locale unless the caller chooses another, and its standard
// output, standard error and exit status are captured.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plmtest {

// Exit status of a program stopped by a sanitizer, distinct from every
// status the programs give themselves.
inline constexpr int kSanitizerExit = 86;

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status; 128 + signal number when killed
};

// Limits put on a child before it starts; 0 leaves a limit as it is.
struct ChildLimits {
  // Largest file the child may write (RLIMIT_FSIZE); a write past it fails
  // with EFBIG instead of killing the child, as a full disk would fail it.
  unsigned long filesize = 0;
  // Address space of the child (RLIMIT_AS); no use under AddressSanitizer,
  // which reserves terabytes of address space at start.
  unsigned long memory = 0;
  // The child is killed (SIGKILL) after this many milliseconds.
  int kill_after_ms = 0;
};

// Runs `program` with `args` in the folder `cwd`. `env` holds "NAME=value"
// entries that replace or add to the child's environment (for example
// another LC_ALL). A sanitizer report ends the program with
// kSanitizerExit and is also copied to this process's
// standard error so that it shows in the test log.
RunResult RunProgram(const std::string& program,
                     const std::vector<std::string>& args,
                     const std::filesystem::path& cwd,
                     const std::vector<std::string>& env = {},
                     const ChildLimits& limits = {});

// A program left running while a test works on its files (a watch):
// started as RunProgram starts it (RunProgram is one started and
// finished), its standard output and error read as they come.
class Background {
 public:
  Background(const std::string& program, const std::vector<std::string>& args,
             const std::filesystem::path& cwd, const std::vector<std::string>& env = {},
             const ChildLimits& limits = {});
  // A program still running is killed and waited for.
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // Reads until standard output holds `text` `count` times in all, for at
  // most `ms` milliseconds; false when it did not come (or the program
  // ended first).
  bool WaitForOutput(std::string_view text, int count, int ms);
  // What standard output held so far.
  const std::string& out() const { return result_.out; }
  void Signal(int signal);
  // Waits for the program to end, for at most `ms` milliseconds before it
  // is killed (without a bound when `ms` is negative), and gives all it
  // printed and its exit status. `kill_after_ms` of the limits is not
  // looked at: this is where a bound is set.
  RunResult Finish(int ms);

 private:
  // Reads what is there within `ms` milliseconds; false once both pipes
  // are closed.
  bool Read(int ms);

  int pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  RunResult result_;
};

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Writes `bytes` to `name` (relative to the folder), creating folders.
  void Write(const std::string& name, std::string_view bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Names of the entries in the folder, sorted.
  std::vector<std::string> List() const;

 private:
  std::filesystem::path path_;
};

}  // namespace plmtest
