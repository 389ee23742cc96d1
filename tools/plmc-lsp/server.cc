/*
 * Handles one framed JSON-RPC message per Handle call and returns the messages to write back.
 * Between calls it keeps the open documents' texts, one compile result per root script and the
 * negotiated position encoding. Dispatch enforces the protocol's initialize, shutdown and exit
 * order, routes document notifications to DidOpen, DidChange and DidClose, and routes requests to
 * Hover, Completion and Definition. A changed document is recompiled through the scripts that
 * include it, via Recompile and CompileRoot. Diagnostics are then republished for every file whose
 * list may have changed, merged across all roots by Publish.
 */
#include "tools/plmc-lsp/server.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "common/version.h"

namespace plmlsp {
namespace {

using json = nlohmann::json;

// JSON-RPC's and the protocol's error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;

// The protocol's kinds: a completion item of a function, text as markdown,
// a snippet.
constexpr int kFunctionItem = 3;
constexpr int kSnippetFormat = 2;

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether byte `at` of `line` lies where a command name may stand: not in a
// text line ("$"), a directive ("#"), a comment or a string.
bool InCode(std::string_view line, std::size_t at) {
  std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return true;
  if (line[first] == '$' || line[first] == '#') return false;
  bool string = false;
  for (std::size_t i = 0; i < at && i < line.size(); ++i) {
    if (string) {
      if (line[i] == '\\') {
        ++i;
      } else if (line[i] == '"') {
        string = false;
      }
    } else if (line[i] == '"') {
      string = true;
    } else if (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/' && i + 1 < at) {
      return false;
    }
  }
  return !string;
}

json Position(int line, std::size_t character) {
  return {{"line", line}, {"character", character}};
}

json RangeJson(int line, std::size_t start, std::size_t end) {
  return {{"start", Position(line, start)}, {"end", Position(line, end)}};
}

// The name of an "#include" line, or none.
std::optional<std::string> IncludeName(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  line.remove_prefix(first);
  constexpr std::string_view kInclude = "#include";
  if (line.size() < kInclude.size()) return std::nullopt;
  for (std::size_t i = 0; i < kInclude.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kInclude[i]) return std::nullopt;
  }
  const std::size_t open = line.find('"', kInclude.size());
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = line.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(open + 1, close - open - 1));
}

// Returns a shared null for a non-object or an absent key, so chained Member calls do not throw. A
// later get_ref or get on that null throws json::exception, which Handle turns into an Invalid
// params error.
const json& Member(const json& object, const char* name) {
  static const json kNull;
  if (!object.is_object()) return kNull;
  auto it = object.find(name);
  return it == object.end() ? kNull : *it;
}

}  // namespace

Server::Server(std::string cwd) : cwd_(std::move(cwd)) {}

std::vector<std::string> Server::Handle(std::string_view content) {
  // out_ is moved out at the end of every call, so it is cleared here to make each call return
  // only this message's output.
  out_.clear();
  // With exceptions disabled, malformed JSON yields a discarded value instead of throwing.
  json msg = json::parse(content, nullptr, false);
  if (msg.is_discarded()) {
    RespondError(nullptr, kParseError, "Parse error");
  } else if (!msg.is_object()) {
    RespondError(nullptr, kInvalidRequest, "Invalid request: not a message object");
  } else {
    const json& id = Member(msg, "id");
    try {
      Dispatch(msg);
    } catch (const json::exception& e) {
      // Notifications that throw are dropped silently; only a message with an id gets an error
      // back.
      if (msg.contains("id")) RespondError(id, kInvalidParams, std::string("Invalid params: ") + e.what());
    } catch (const std::bad_alloc&) {
      if (msg.contains("id")) RespondError(id, kInternalError, "Out of memory");
    }
  }
  return std::move(out_);
}

void Server::Dispatch(const json& msg) {
  // The message is a request when it has an id, even a null one; the id's type is checked below.
  const bool request = msg.contains("id");
  const json& id = Member(msg, "id");
  const json& method = Member(msg, "method");
  if (!method.is_string()) {
    // A response to a request of ours (none are sent) is dropped.
    if (request && !msg.contains("result") && !msg.contains("error")) {
      RespondError(id.is_number_integer() || id.is_string() ? id : json(), kInvalidRequest,
                   "Invalid request: no method");
    }
    return;
  }
  if (request && !id.is_number_integer() && !id.is_string()) {
    RespondError(nullptr, kInvalidRequest, "Invalid request: the id is no number or string");
    return;
  }
  const std::string& name = method.get_ref<const std::string&>();
  const json& params = Member(msg, "params");
  // exit is checked before the state checks, so it ends the server before initialization, after
  // shutdown and at any point in between.
  if (name == "exit") {
    exited_ = true;
    return;
  }
  if (!initialized_) {
    // An initialize sent as a notification is ignored, and the server stays uninitialized.
    if (name == "initialize" && request) {
      Respond(id, Initialize(params));
    } else if (request) {
      RespondError(id, kServerNotInitialized, "The server is not initialized");
    }
    return;
  }
  if (shutdown_) {
    if (request) RespondError(id, kInvalidRequest, "The server is shut down");
    return;
  }
  if (!request) {
    if (name == "textDocument/didOpen") DidOpen(params);
    else if (name == "textDocument/didChange") DidChange(params);
    else if (name == "textDocument/didClose") DidClose(params);
    return;
  }
  if (name == "initialize") {
    RespondError(id, kInvalidRequest, "The server is initialized already");
  } else if (name == "shutdown") {
    shutdown_ = true;
    Respond(id, nullptr);
  } else if (name == "textDocument/hover") {
    Respond(id, Hover(params));
  } else if (name == "textDocument/completion") {
    Respond(id, Completion());
  } else if (name == "textDocument/definition") {
    Respond(id, Definition(params));
  } else {
    RespondError(id, kMethodNotFound, "Unhandled method " + name);
  }
}

void Server::Respond(const json& id, json result) {
  json msg = {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
  // The replace handler makes dump substitute invalid UTF-8 instead of throwing, so bytes from a
  // document that are not UTF-8 cannot abort the reply.
  out_.push_back(msg.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Server::RespondError(const json& id, int code, const std::string& message) {
  json msg = {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
  out_.push_back(msg.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Server::Notify(const std::string& method, json params) {
  json msg = {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
  out_.push_back(msg.dump(-1, ' ', false, json::error_handler_t::replace));
}

// UTF-8 positions are chosen only if the client lists "utf-8" under general.positionEncodings;
// otherwise UTF-16, the protocol's default, is used. Sync kind 1 asks for the whole text on every
// change, which DidChange relies on.
Server::json Server::Initialize(const json& params) {
  const json& offered = Member(Member(Member(params, "capabilities"), "general"), "positionEncodings");
  encoding_ = PositionEncoding::Utf16;
  if (offered.is_array() && std::find(offered.begin(), offered.end(), json("utf-8")) != offered.end()) {
    encoding_ = PositionEncoding::Utf8;
  }
  initialized_ = true;
  return {
      {"capabilities",
       {{"positionEncoding", encoding_ == PositionEncoding::Utf8 ? "utf-8" : "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", 1}}},
        {"hoverProvider", true},
        {"completionProvider", {{"triggerCharacters", {"@"}}}},
        {"definitionProvider", true}}},
      {"serverInfo", {{"name", "plmc-lsp"}, {"version", PLM_VERSION}}},
  };
}

void Server::DidOpen(const json& params) {
  const json& doc = Member(params, "textDocument");
  const std::string& uri = Member(doc, "uri").get_ref<const std::string&>();
  const std::string& text = Member(doc, "text").get_ref<const std::string&>();
  // A non-file URI gives an empty path and the document is not kept. Texts are keyed by absolute
  // path, and the client's URI is stored so that diagnostics go back under the client's spelling.
  const std::string path = PathOfUri(uri);
  if (path.empty()) return;  // not a file: nothing plmc could compile
  const std::string key = AbsolutePath(path, cwd_);
  docs_[key] = text;
  uris_[key] = uri;
  Recompile(key);
}

void Server::DidChange(const json& params) {
  const std::string path =
      PathOfUri(Member(Member(params, "textDocument"), "uri").get_ref<const std::string&>());
  if (path.empty()) return;
  const std::string key = AbsolutePath(path, cwd_);
  auto doc = docs_.find(key);
  if (doc == docs_.end()) return;
  const json& changes = Member(params, "contentChanges");
  if (!changes.is_array()) return;
  bool changed = false;
  // With several whole-text changes in one message the last one wins, and the document is
  // recompiled once.
  for (const json& change : changes) {
    // The whole text, as the server asked for; a change of a range is not
    // one it asked for, and is passed over.
    if (Member(change, "range").is_null()) {
      doc->second = Member(change, "text").get<std::string>();
      changed = true;
    }
  }
  if (changed) Recompile(key);
}

void Server::DidClose(const json& params) {
  const std::string path =
      PathOfUri(Member(Member(params, "textDocument"), "uri").get_ref<const std::string&>());
  if (path.empty()) return;
  const std::string key = AbsolutePath(path, cwd_);
  if (!docs_.contains(key)) return;
  // The scripts that include it read it from disk from now on.
  std::vector<std::string> roots;
  for (const auto& [root, result] : results_) {
    if (root != key && std::ranges::find(result.sources, key) != result.sources.end()) {
      roots.push_back(root);
    }
  }
  std::set<std::string> touched = {key};
  if (auto own = results_.find(key); own != results_.end()) {
    for (const auto& [file, diags] : own->second.files) touched.insert(file);
    results_.erase(own);
  }
  const std::string uri = UriOf(key);
  // The text is dropped before the roots are recompiled, so they read the file from disk.
  docs_.erase(key);
  // Its diagnostics are cleared under the name the client gave it.
  Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
  // The closed file has just been cleared under its client URI; the later publishes are only for
  // the other files its own result reported.
  touched.erase(key);
  uris_.erase(key);
  for (const std::string& file : touched) Publish(file);
  for (const std::string& root : roots) CompileRoot(root);
}

void Server::Recompile(const std::string& path) {
  // A file listed among another root's sources is compiled through that root rather than on its
  // own. For example, editing an open lib.epl that main.epl includes recompiles main.epl; only a
  // file nothing includes becomes its own root.
  std::vector<std::string> roots;
  for (const auto& [root, result] : results_) {
    if (root != path && std::ranges::find(result.sources, path) != result.sources.end()) {
      roots.push_back(root);
    }
  }
  if (roots.empty()) roots.push_back(path);
  for (const std::string& root : roots) CompileRoot(root);
}

void Server::CompileRoot(const std::string& root) {
  CompileResult result = CompileScript(root, docs_, cwd_, encoding_);
  // The old and new files are both republished, so a file whose diagnostics disappeared gets an
  // empty list that clears it in the editor.
  std::set<std::string> touched = {root};
  if (auto old = results_.find(root); old != results_.end()) {
    for (const auto& [file, diags] : old->second.files) touched.insert(file);
  }
  for (const auto& [file, diags] : result.files) touched.insert(file);
  // An open include compiled as a script of its own before is now
  // compiled within this one.
  for (const std::string& source : result.sources) {
    auto own = results_.find(source);
    if (source == root || own == results_.end()) continue;
    for (const auto& [file, diags] : own->second.files) touched.insert(file);
    results_.erase(own);
  }
  results_[root] = std::move(result);
  for (const std::string& file : touched) Publish(file);
}

void Server::Publish(const std::string& path) {
  json diagnostics = json::array();
  // Diagnostics for a file are concatenated from every root that reports it, so a file included by
  // two scripts shows the diagnostics of both.
  for (const auto& [root, result] : results_) {
    auto found = result.files.find(path);
    if (found == result.files.end()) continue;
    for (const Diagnostic& d : found->second) {
      diagnostics.push_back({{"range", RangeJson(d.line, d.start, d.end)},
                             {"severity", d.severity},
                             {"source", "plmc"},
                             {"message", d.message}});
    }
  }
  Notify("textDocument/publishDiagnostics", {{"uri", UriOf(path)}, {"diagnostics", diagnostics}});
}

std::string Server::UriOf(const std::string& path) const {
  auto it = uris_.find(path);
  // The URI the client opened the file under is preferred; other files get one built from their
  // path.
  return it != uris_.end() ? it->second : UriOfPath(path);
}

bool Server::PositionLine(const json& params, std::string& path, std::string_view& line,
                          std::size_t& byte) const {
  // Returns false for a non-file URI or a document that is not open. A missing line or character
  // makes get throw, which Handle answers with Invalid params. The client's character offset is
  // converted to a byte offset within the line according to the negotiated encoding.
  path = PathOfUri(Member(Member(params, "textDocument"), "uri").get_ref<const std::string&>());
  if (path.empty()) return false;
  path = AbsolutePath(path, cwd_);
  auto doc = docs_.find(path);
  if (doc == docs_.end()) return false;
  const json& position = Member(params, "position");
  const auto lineno = Member(position, "line").get<std::size_t>();
  const auto character = Member(position, "character").get<std::size_t>();
  line = LineOf(doc->second, lineno);
  byte = BytesOfUnits(line, character, encoding_);
  return true;
}

Server::json Server::Hover(const json& params) const {
  std::string path;
  std::string_view line;
  std::size_t at = 0;
  if (!PositionLine(params, path, line, at)) return nullptr;
  // A cursor on '@' moves past it so the name that follows is taken; the name is then grown both
  // ways over name characters.
  if (at < line.size() && line[at] == '@') ++at;
  std::size_t begin = at;
  while (begin > 0 && IsNameChar(line[begin - 1])) --begin;
  std::size_t end = at;
  while (end < line.size() && IsNameChar(line[end])) ++end;
  if (begin == end || !InCode(line, begin)) return nullptr;
  const CommandSection* section = reference_.Find(line.substr(begin, end - begin));
  if (section == nullptr) return nullptr;
  // The returned range also covers a leading '@'. For example, in "  @Fade(1,2,3)" with the cursor
  // on '@', the name spans bytes 3 to 7 and the range spans bytes 2 to 7, both converted to the
  // client's units.
  if (begin > 0 && line[begin - 1] == '@') --begin;
  const auto lineno = Member(Member(params, "position"), "line").get<int>();
  return {{"contents", {{"kind", "markdown"}, {"value", section->markdown}}},
          {"range", RangeJson(lineno, UnitsOfBytes(line, begin, encoding_),
                              UnitsOfBytes(line, end, encoding_))}};
}

Server::json Server::Completion() const {
  json items = json::array();
  // Every command is offered whatever the cursor position; with isIncomplete false the client
  // filters the list itself as the user types.
  for (const CommandEntry& c : reference_.Commands()) {
    json item = {{"label", c.name},
                 {"kind", kFunctionItem},
                 {"detail", c.detail},
                 {"insertText", c.snippet},
                 {"insertTextFormat", kSnippetFormat}};
    if (c.section != nullptr) {
      item["documentation"] = {{"kind", "markdown"}, {"value", c.section->markdown}};
    }
    items.push_back(std::move(item));
  }
  return {{"isIncomplete", false}, {"items", std::move(items)}};
}

Server::json Server::Definition(const json& params) const {
  std::string path;
  std::string_view line;
  std::size_t at = 0;
  if (!PositionLine(params, path, line, at)) return nullptr;
  // Works from anywhere on an #include line. The name is resolved against the including file's
  // path and the open documents, and the answer points at the start of the file found.
  const std::optional<std::string> name = IncludeName(line);
  if (!name) return nullptr;
  const std::string found = FindInclude(*name, path, docs_, cwd_);
  if (found.empty()) return nullptr;
  return {{"uri", UriOf(found)}, {"range", RangeJson(0, 0, 0)}};
}

}  // namespace plmlsp
