// plmc-lsp, the EPL language server: JSON-RPC over standard input and
// output, started by an editor in the workspace folder. What the compiler
// would print goes nowhere: standard output carries the protocol alone.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/program_text.h"
#include "common/version.h"
#include "tools/plmc-lsp/framing.h"
#include "tools/plmc-lsp/server.h"

namespace {

constexpr plm::ProgramText kText = {
    .banner = "plmc-lsp (PLM show tool chain) " PLM_VERSION "\n",
    .usage =
        "usage: plmc-lsp [--stdio]\n"
        "The EPL language server for editors: JSON-RPC (the Language Server\n"
        "Protocol) over standard input and output, started in the workspace\n"
        "folder. Compiles each open script as plmc would there, writing nothing,\n"
        "and publishes its diagnostics; hover and completion of command names,\n"
        "go-to-definition on an #include name.\n"
        "\n"
        "--stdio  talk over standard input and output (the only way; accepted\n"
        "         because clients pass it)\n"
        "-h, --help;  --version\n",
};

// Writes all of `bytes` to `fd`; false when the client is gone.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int Serve(int in, int out) {
  // Names are found relative to the working folder, as plmc run there
  // finds them; one that cannot be named leaves the root.
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  plmlsp::Server server(ec ? std::string(1, '/') : here.string());
  plmlsp::FrameReader reader;
  std::string chunk(64 * 1024, '\0');
  for (;;) {
    ssize_t n = read(in, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    // The client went away without "exit".
    if (n <= 0) return 1;
    reader.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    while (std::optional<plmlsp::Frame> frame = reader.Next()) {
      if (frame->kind == plmlsp::Frame::Kind::Skipped) {
        std::fputs("plmc-lsp: a message without a length, or over 64 MiB, was skipped\n", stderr);
        continue;
      }
      for (const std::string& msg : server.Handle(frame->content)) {
        if (!WriteAll(out, plmlsp::FrameMessage(msg))) return 1;
      }
      if (server.exited()) return server.exit_code();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> status = plm::AnswerInfoOption(argc, argv, kText)) return *status;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--stdio") {
      std::fputs(kText.usage.data(), stderr);
      return 1;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  // The protocol gets descriptors of its own. Standard output becomes
  // /dev/null, so that the compiler's console output goes nowhere;
  // standard input an empty pipe, so that a script that includes
  // "/dev/stdin" reads nothing of the protocol (and is not taken for the
  // output, /dev/null).
  const int in = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  const int out = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int empty[2] = {-1, -1};
  if (in < 0 || out < 0 || devnull < 0 || pipe2(empty, O_CLOEXEC) != 0 ||
      dup2(empty[0], STDIN_FILENO) < 0 || dup2(devnull, STDOUT_FILENO) < 0) {
    std::fputs("plmc-lsp: cannot set up standard input and output\n", stderr);
    return 1;
  }
  close(empty[0]);
  close(empty[1]);
  close(devnull);
  return Serve(in, out);
}
