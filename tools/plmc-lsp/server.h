// The language server's protocol: JSON-RPC messages in, the answers and
// notifications to send out. Handles the life cycle (initialize,
// initialized, shutdown, exit), full-text document sync with diagnostics
// published on open and on every change, hover and completion of command
// names, and go-to-definition on an "#include" name. Unknown requests are
// answered with MethodNotFound; unknown notifications are ignored. Input
// that is not a message is answered as JSON-RPC says, never fatal.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/plmc-lsp/diagnostics.h"
#include "tools/plmc-lsp/reference.h"
#include "tools/plmc-lsp/text.h"

namespace plmlsp {

class Server {
 public:
  // A server working in the folder `cwd`, the process's working folder
  // (absolute), as plmc run there.
  explicit Server(std::string cwd);

  // Handles the content of one message; returns the messages to send, as
  // JSON text, in order.
  std::vector<std::string> Handle(std::string_view content);

  // An exit notification arrived: the program ends with exit_code().
  bool exited() const { return exited_; }
  // 0 when shutdown came before exit, else 1.
  int exit_code() const { return shutdown_ ? 0 : 1; }

  PositionEncoding encoding() const { return encoding_; }

 private:
  using json = nlohmann::json;

  void Dispatch(const json& msg);
  void Respond(const json& id, json result);
  void RespondError(const json& id, int code, const std::string& message);
  void Notify(const std::string& method, json params);

  json Initialize(const json& params);
  void DidOpen(const json& params);
  void DidChange(const json& params);
  void DidClose(const json& params);
  json Hover(const json& params) const;
  json Completion() const;
  json Definition(const json& params) const;

  // Compiles the document `path` after it changed: as a script of its own,
  // or, when it is an include of other open scripts, those scripts.
  void Recompile(const std::string& path);
  void CompileRoot(const std::string& root);
  // Publishes the diagnostics of `path`: those every open script's last
  // compilation found in it.
  void Publish(const std::string& path);
  std::string UriOf(const std::string& path) const;
  // The open document of a TextDocumentPositionParams, its path, and the
  // line of the position; false when the document is not open.
  bool PositionLine(const json& params, std::string& path, std::string_view& line,
                    std::size_t& byte) const;

  std::string cwd_;
  Reference reference_;
  PositionEncoding encoding_ = PositionEncoding::Utf16;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exited_ = false;
  std::vector<std::string> out_;
  // The open documents: path -> UTF-8 text, and path -> the URI the client
  // named it by.
  std::map<std::string, std::string> docs_;
  std::map<std::string, std::string> uris_;
  // The last compilation of each open script compiled as one: what it
  // found in each file, and the files it read.
  std::map<std::string, CompileResult> results_;
};

}  // namespace plmlsp
