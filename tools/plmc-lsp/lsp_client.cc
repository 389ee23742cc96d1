/*
 * Runs a language server as a child process and talks to it as an editor would, then times its
 * answers. LspClient wires the child's standard input and output to two pipes, sends each JSON-RPC
 * message framed by FrameMessage, and reads replies through a FrameReader fed by poll and read.
 * Responses are matched to requests by id, and every other message is queued in `kept_` for Next
 * and WaitDiagnostics, so nothing read early is lost. TimeAnswers drives one client through
 * repeated changes to a generated script and reports the median and largest wait for diagnostics,
 * hover and completion.
 */
#include "tools/plmc-lsp/lsp_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <tuple>
#include <utility>
#include <vector>

#include "tools/plmc-lsp/text.h"

extern char** environ;

namespace plmlsp {
namespace {

using Clock = std::chrono::steady_clock;

// Clamps to 0 once the deadline has passed, because a negative poll timeout would wait forever.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

// If a pipe cannot be made, it returns before setting any descriptor or the pid.
LspClient::LspClient(const std::string& program, const std::string& cwd) {
  int in[2];
  int out[2];
  // With close-on-exec, the child keeps only the dup2 copies, so it sees end of input once the
  // parent closes `to_`.
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  // The program is named from here, before the child changes folder.
  const std::string path = std::filesystem::absolute(program).string();
  std::vector<char*> argv = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  // A failed spawn leaves `pid_` at -1, but the descriptors are still set; with the child's ends
  // closed below, reads see end of file.
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  to_ = in[1];
  from_ = out[0];
  pid_ = pid;
  // Ignored so that writing to a server that has gone fails in SendRaw with an error instead of
  // ending this process.
  signal(SIGPIPE, SIG_IGN);
}

LspClient::~LspClient() { Finish(2000); }

// Writes until every byte is taken, resuming after partial writes and interrupts; false on any
// other failure.
bool LspClient::SendRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(to_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool LspClient::Send(const json& msg) { return SendRaw(FrameMessage(msg.dump())); }

LspClient::json LspClient::Request(const std::string& method, json params, int timeout_ms) {
  const int id = next_id_++;
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::optional<json> msg = Receive(MillisecondsLeft(deadline))) {
    // A server-to-client request may carry the same id, so a reply must also lack "method".
    if (msg->contains("id") && (*msg)["id"] == id && !msg->contains("method")) return *msg;
    kept_.push_back(std::move(*msg));
  }
  return nullptr;
}

void LspClient::Notify(const std::string& method, json params) {
  Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

// Queued messages come first, in arrival order, so notifications read while Request waited are
// handed out.
std::optional<LspClient::json> LspClient::Next(int timeout_ms) {
  if (!kept_.empty()) {
    json msg = std::move(kept_.front());
    kept_.pop_front();
    return msg;
  }
  return Receive(timeout_ms);
}

// Messages for other URIs or methods are consumed and dropped; null on timeout or end of output.
LspClient::json LspClient::WaitDiagnostics(const std::string& uri, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::optional<json> msg = Next(MillisecondsLeft(deadline))) {
    if (msg->value("method", "") == "textDocument/publishDiagnostics" &&
        (*msg)["params"]["uri"] == uri) {
      return (*msg)["params"]["diagnostics"];
    }
  }
  return nullptr;
}

std::optional<LspClient::json> LspClient::Receive(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Frames already buffered are drained before polling; skipped frames and content that is not
    // JSON are passed over.
    if (std::optional<Frame> frame = reader_.Next()) {
      if (frame->kind == Frame::Kind::Message) {
        json msg = json::parse(frame->content, nullptr, false);
        if (!msg.is_discarded()) return msg;
      }
      continue;
    }
    // After Finish, `from_` is -1 and nothing more is read.
    if (from_ < 0) return std::nullopt;
    pollfd p = {from_, POLLIN, 0};
    int ready = poll(&p, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buf[65536];
    ssize_t n = read(from_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    reader_.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
  }
}

// Closing input ends the server's session; then waitpid is polled every 2 ms until the deadline,
// and a child still running is killed and reaped. Returns the exit code, 128 plus the signal
// number, or -1 without a child. It can run twice, as the destructor does.
int LspClient::Finish(int timeout_ms) {
  if (to_ >= 0) close(to_);
  to_ = -1;
  int status = -1;
  if (pid_ > 0) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    int ws = 0;
    pid_t done = 0;
    while ((done = waitpid(pid_, &ws, WNOHANG)) == 0 && Clock::now() < deadline) {
      usleep(2000);
    }
    if (done == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &ws, 0);
    }
    status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    pid_ = -1;
  }
  if (from_ >= 0) close(from_);
  from_ = -1;
  return status;
}

}  // namespace plmlsp

namespace plmlsp {
namespace {

using json = nlohmann::json;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Median and largest of `times`.
std::pair<double, double> Spread(std::vector<double> times) {
  if (times.empty()) return {0, 0};
  std::sort(times.begin(), times.end());
  // For 10 times, the median is the sixth-smallest (index 5).
  return {times[times.size() / 2], times.back()};
}

}  // namespace

std::string GeneratedScript(int lines, int variant) {
  std::string text = "PelmorWRD(2);\nAllocatePage(1);\nStart();\n";
  for (int i = 3; i < lines - 1; ++i) {
    // Only the middle line moves with `variant`: for 2000 lines, i is 1000, a BoxFill whose x is
    // (400 + variant) % 600.
    const int x = (i * 7 + (i == lines / 2 ? variant : 0)) % 600;
    switch (i % 4) {
      case 0: text += "BoxFill(" + std::to_string(x) + ", 10, 620, 400, " + std::to_string(i % 8) + ");\n"; break;
      case 1: text += "Line(0, " + std::to_string(x % 480) + ", 639, 0, 7);  // a line\n"; break;
      case 2: text += "$text of the show |4|\n"; break;
      default: text += "Wait(1);\n"; break;
    }
  }
  text += "Box(1, 2, 3);\n";
  return text;
}

AnswerTimes TimeAnswers(const std::string& program, const std::string& cwd, int lines, int runs) {
  AnswerTimes t;
  t.lines = lines;
  LspClient client(program, cwd);
  if (!client.started()) return t;
  client.Request("initialize", {{"capabilities", json::object()}});
  client.Notify("initialized", json::object());
  const std::string uri = UriOfPath(cwd + "/bench.epl");
  client.Notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "epl"}, {"version", 1},
                                   {"text", GeneratedScript(lines, 0)}}}});
  // The first compilation is waited out so that it is not counted in the timed changes.
  if (client.WaitDiagnostics(uri).is_null()) return t;
  std::vector<double> change, hover, completion;
  for (int i = 1; i <= runs; ++i) {
    const std::string text = GeneratedScript(lines, i);
    const auto start = Clock::now();
    client.Notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", i + 1}}},
                   {"contentChanges", {{{"text", text}}}}});
    json diags = client.WaitDiagnostics(uri);
    change.push_back(Milliseconds(Clock::now() - start));
    if (diags.is_null()) return t;
    // Holds the count from the latest run; the large-script test expects 1.
    t.diagnostics = static_cast<int>(diags.size());
    const json where = {{"textDocument", {{"uri", uri}}},
                        {"position", {{"line", 4}, {"character", 3}}}};
    auto timed = [&](const char* method, std::vector<double>& times) {
      const auto at = Clock::now();
      json r = client.Request(method, where);
      times.push_back(Milliseconds(Clock::now() - at));
      return !r.is_null() && r.contains("result");
    };
    if (!timed("textDocument/hover", hover) || !timed("textDocument/completion", completion)) {
      return t;
    }
  }
  client.Request("shutdown", nullptr);
  client.Notify("exit", nullptr);
  std::tie(t.change_median, t.change_max) = Spread(change);
  std::tie(t.hover_median, t.hover_max) = Spread(hover);
  std::tie(t.completion_median, t.completion_max) = Spread(completion);
  return t;
}

}  // namespace plmlsp
