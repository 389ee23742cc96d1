// A language client for the tests and the benchmark: starts the built
// plmc-lsp in a folder with pipes for its standard input and output, sends
// framed messages and reads the framed messages it sends back.
#pragma once

#include <sys/types.h>

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tools/plmc-lsp/framing.h"

namespace plmlsp {

class LspClient {
 public:
  using json = nlohmann::json;

  // Starts `program` (with no arguments) in the folder `cwd`; started()
  // says whether that worked.
  LspClient(const std::string& program, const std::string& cwd);
  ~LspClient();
  LspClient(const LspClient&) = delete;
  LspClient& operator=(const LspClient&) = delete;

  bool started() const { return pid_ > 0; }

  // Sends bytes as they are, or a message framed.
  bool SendRaw(std::string_view bytes);
  bool Send(const json& msg);
  // Sends a request and waits for its response; the notifications that
  // arrive meanwhile are kept for Next and WaitDiagnostics. Null on
  // timeout.
  json Request(const std::string& method, json params, int timeout_ms = 5000);
  void Notify(const std::string& method, json params);

  // The next message received, waiting up to `timeout_ms`; none on
  // timeout or at the end of the server's output.
  std::optional<json> Next(int timeout_ms = 5000);
  // Waits for the diagnostics published for `uri`; their array, or null
  // on timeout. Other messages meanwhile are dropped.
  json WaitDiagnostics(const std::string& uri, int timeout_ms = 5000);

  // Closes the server's input and waits up to `timeout_ms` for it to end
  // (then kills it); its exit status, 128 + signal when killed by one.
  int Finish(int timeout_ms = 5000);

 private:
  std::optional<json> Receive(int timeout_ms);

  pid_t pid_ = -1;
  int to_ = -1;    // the server's standard input
  int from_ = -1;  // its standard output
  int next_id_ = 1;
  FrameReader reader_;
  std::deque<json> kept_;
};

// The times of the server's answers on a generated script, in
// milliseconds: diagnostics after a change (from sending the change to
// receiving them), hover and completion (request to response).
struct AnswerTimes {
  int lines = 0;
  int diagnostics = 0;  // diagnostics of each change's script
  double change_median = 0, change_max = 0;
  double hover_median = 0, hover_max = 0;
  double completion_median = 0, completion_max = 0;
};

// A script of `lines` lines drawing boxes, with one mistake on its last
// line; `variant` changes one of its lines.
std::string GeneratedScript(int lines, int variant);

// Starts `program` in `cwd` (where the script is written as bench.epl) and
// times `runs` changes, hovers and completions; the counts are 0 when the
// server did not answer.
AnswerTimes TimeAnswers(const std::string& program, const std::string& cwd, int lines, int runs);

}  // namespace plmlsp
