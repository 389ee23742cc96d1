/*
 * Runs the programs under test as child processes. Start builds the argument and environment
 * arrays, forks, points the child's standard output and error at two pipes and executes the
 * program. Background drains both pipes with poll until both close. Finish then reaps the child,
 * sending SIGKILL once its deadline passes. RunProgram is a Background finished at once. TempDir
 * gives each test a fresh folder under the system temporary directory, removed with its contents
 * on destruction.
 */
#include "tests/cli_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

// The parent's environment, copied entry by entry by ChildEnvironment.
extern char** environ;

namespace plmtest {

namespace {

// The parent's environment with a UTF-8 locale for the console text, and
// sanitizer reports made to end the program with kSanitizerExit; then the
// caller's entries, each replacing an entry of the same name.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  // An ASAN_OPTIONS or UBSAN_OPTIONS already set in the parent keeps its options, with a ':'
  // added. For example, "ASAN_OPTIONS=detect_leaks=1" becomes
  // "ASAN_OPTIONS=detect_leaks=1:exitcode=N".
  std::string asan = "ASAN_OPTIONS=";
  std::string ubsan = "UBSAN_OPTIONS=";
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view v = *e;
    // Every locale variable is dropped, so only the LC_ALL added below decides the locale.
    if (v.starts_with("LC_") || v.starts_with("LANG=") ||
        v.starts_with("LANGUAGE=")) {
      continue;
    }
    if (v.starts_with(asan)) {
      asan = std::string(v) + ":";
    } else if (v.starts_with(ubsan)) {
      ubsan = std::string(v) + ":";
    } else {
      env.emplace_back(v);
    }
  }
  const std::string exit = "exitcode=" + std::to_string(kSanitizerExit);
  env.push_back(asan + exit);
  env.push_back(ubsan + exit);
  env.emplace_back("LC_ALL=C.UTF-8");
  for (const std::string& entry : overrides) {
    // The name keeps its '=', so that an override of LANG= does not also remove LANGUAGE=.
    std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    env.push_back(entry);
  }
  return env;
}

// The pointers point into `strings`, so they stay valid only while it lives unchanged. The final
// null ends the array as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Starts `program` in `cwd` with its standard output and error on the
// pipes whose reading ends go to `out_read` and `err_read`.
pid_t Start(const std::string& program, const std::vector<std::string>& args,
            const std::filesystem::path& cwd, const std::vector<std::string>& env,
            const ChildLimits& limits, int& out_read, int& err_read) {
  // Everything that allocates is built before fork, so the child has nothing left to allocate.
  std::vector<std::string> argv_s{program};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<std::string> env_s = ChildEnvironment(env);
  std::vector<char*> argv = Pointers(argv_s);
  std::vector<char*> envp = Pointers(env_s);
  std::string dir = cwd.string();

  int out[2];
  int err[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  // The first pipe is closed, so a failure here leaks no descriptors.
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    throw std::runtime_error("pipe failed");
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    close(out[0]);
    close(err[0]);
    // Exit status 126 marks a failure in setting up the child.
    if (dup2(out[1], STDOUT_FILENO) < 0 || dup2(err[1], STDERR_FILENO) < 0) _exit(126);
    // The originals are closed so that only descriptors 1 and 2 hold the write ends. The parent
    // sees end of file only once every write end is closed.
    close(out[1]);
    close(err[1]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (limits.filesize != 0) {
      rlimit fsize{limits.filesize, limits.filesize};
      if (setrlimit(RLIMIT_FSIZE, &fsize) != 0) _exit(126);
      // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
      // program.
      signal(SIGXFSZ, SIG_IGN);  // kept across execve
    }
    if (limits.memory != 0) {
      rlimit as{limits.memory, limits.memory};
      if (setrlimit(RLIMIT_AS, &as) != 0) _exit(126);
    }
    // argv[0] is used as a path, with no PATH search.
    execve(argv[0], argv.data(), envp.data());
    // Exit status 127 means execve itself failed.
    _exit(127);
  }
  // Without closing its own write ends the parent would never read end of file.
  close(out[1]);
  close(err[1]);
  out_read = out[0];
  err_read = err[0];
  return pid;
}

// The exit status as RunResult gives it.
int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A death by signal is reported as 128 plus the signal, so SIGKILL gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

RunResult RunProgram(const std::string& program,
                     const std::vector<std::string>& args,
                     const std::filesystem::path& cwd,
                     const std::vector<std::string>& env,
                     const ChildLimits& limits) {
  Background child(program, args, cwd, env, limits);
  // A kill_after_ms of 0 or less waits without limit.
  return child.Finish(limits.kill_after_ms > 0 ? limits.kill_after_ms : -1);
}

Background::Background(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& cwd, const std::vector<std::string>& env,
                       const ChildLimits& limits) {
  pid_ = Start(program, args, cwd, env, limits, out_, err_);
}

Background::~Background() {
  // Finish(0) finds its deadline already passed, so a child still running is killed at once, then
  // drained and reaped.
  if (pid_ > 0) Finish(0);
}

// One poll of up to `ms` milliseconds, then at most one read of 4096 bytes from each ready pipe.
// Returns false once both pipes are closed.
bool Background::Read(int ms) {
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  std::string* sinks[2] = {&result_.out, &result_.err};
  if (out_ < 0 && err_ < 0) return false;
  int ready = poll(fds, 2, ms);
  // Any poll error other than EINTR closes both pipes, which ends all reading.
  if (ready < 0 && errno != EINTR) {
    for (int* fd : {&out_, &err_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    return false;
  }
  // A timeout or EINTR reads nothing, and the pipes stay open.
  if (ready <= 0) return true;
  char buf[4096];
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
    ssize_t n = read(fds[i].fd, buf, sizeof buf);
    if (n > 0) {
      sinks[i]->append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      close(fds[i].fd);
      (i == 0 ? out_ : err_) = -1;
    }
  }
  return out_ >= 0 || err_ >= 0;
}

// Counts non-overlapping occurrences in standard output only: "ab" occurs three times in "ababab".
bool Background::WaitForOutput(std::string_view text, int count, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  auto found = [&] {
    int n = 0;
    for (size_t at = result_.out.find(text); at != std::string::npos;
         at = result_.out.find(text, at + text.size()))
      ++n;
    return n >= count;
  };
  while (!found()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // If the deadline passes or both pipes close first, the text already read decides the result.
    if (left.count() <= 0 || !Read(static_cast<int>(left.count()))) return found();
  }
  return true;
}

void Background::Signal(int signal) {
  // Finish sets pid_ to −1, so a reaped process, whose pid may be reused, is never signalled.
  if (pid_ > 0) kill(pid_, signal);
}

RunResult Background::Finish(int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  bool killed = ms < 0;  // never killed then
  // Both pipes are drained together, so that a child that fills one while
  // the other is being waited on cannot block.
  for (;;) {
    // A wait of −1 blocks poll until output arrives or a pipe closes. This is used once the child
    // has been killed, or when there is no deadline.
    int wait = -1;
    if (!killed) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        // The loop goes on after SIGKILL, draining what is left until the pipes close.
        kill(pid_, SIGKILL);
        killed = true;
      } else {
        wait = static_cast<int>(left.count());
      }
    }
    if (!Read(wait)) break;
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  result_.status = StatusOf(status);
  // The child's standard error is echoed so that a sanitizer report shows in the test's log.
  if (result_.status == kSanitizerExit) {
    std::fwrite(result_.err.data(), 1, result_.err.size(), stderr);
  }
  return result_;
}

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "plmcli.XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why the string is reused as the path.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, std::string_view bytes) const {
  std::filesystem::path p = path_ / name;
  // Parent folders are created, so names such as "sub/x" work.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream f(path_ / name, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(f), {});
}

bool TempDir::Exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  // Only the top level is listed, and the names are sorted so tests can compare them with a sorted
  // list.
  for (const auto& e : std::filesystem::directory_iterator(path_)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace plmtest
