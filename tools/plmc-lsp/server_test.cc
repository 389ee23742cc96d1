// The server in process: the life cycle and its errors, and the editor's
// compilation of scripts in a folder (includes from the editor or the
// disk, the song beside the script, pictures looked for, nothing written).
#include "tools/plmc-lsp/server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli_harness.h"
#include "tests/smf_builder.h"
#include "tools/plmc-lsp/text.h"

namespace plmlsp {
namespace {

using json = nlohmann::json;

// Each test gets a fresh temporary folder, made the process's working folder for the test's
// lifetime, and a server built on that folder. The helpers wrap requests and notifications in
// JSON-RPC envelopes and parse every reply.
class ServerTest : public testing::Test {
 protected:
  // The server compiles in the process's working folder: the test's.
  ServerTest() : server(dir.path().string()), saved_(std::filesystem::current_path()) {
    // The folder is changed in the body, after saved_ has captured the old one, so the destructor
    // can restore it and later tests do not run inside a removed folder.
    std::filesystem::current_path(dir.path());
  }
  ~ServerTest() override { std::filesystem::current_path(saved_); }

  // Messages go through their dumped text, the same path that the raw malformed input of SendText
  // takes.
  std::vector<json> Send(const json& msg) { return SendText(msg.dump()); }
  std::vector<json> SendText(std::string_view text) {
    std::vector<json> out;
    // Each reply is parsed back, so a reply that is not valid JSON throws and fails the test.
    for (const std::string& m : server.Handle(text)) out.push_back(json::parse(m));
    return out;
  }
  json Request(const std::string& method, const json& params) {
    // Ids count up from 1 in each test, so a test can compare an answer's id with `id`.
    std::vector<json> out = Send({{"jsonrpc", "2.0"}, {"id", ++id}, {"method", method},
                                  {"params", params}});
    // A request must get exactly one message back, so this helper only suits requests that publish
    // nothing alongside their answer.
    EXPECT_EQ(out.size(), 1u) << method;
    // An empty reply gives a null value, so the caller's indexing yields nulls rather than reading
    // past the vector.
    return out.empty() ? json() : out.back();
  }
  std::vector<json> Notify(const std::string& method, const json& params) {
    return Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  void Initialize(bool utf8 = false) {
    json caps = json::object();
    // The client offers both encodings, UTF-16 first; the server may still choose UTF-8.
    if (utf8) caps = {{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}}};
    Request("initialize", {{"capabilities", caps}});
    Notify("initialized", json::object());
  }
  // Built with the same UriOfPath the server uses, so URIs compare as exact strings.
  std::string Uri(const std::string& name) const { return UriOfPath((dir / name).string()); }
  // The diagnostics published among `out` for `name`, as "LINE:START-END: message".
  static std::vector<std::string> Published(const std::vector<json>& out, const std::string& uri) {
    std::vector<std::string> found;
    bool any = false;
    for (const json& m : out) {
      // Only messages for this URI count; a publish for another file in the same batch is skipped.
      if (m.value("method", "") != "textDocument/publishDiagnostics" || m["params"]["uri"] != uri) {
        continue;
      }
      any = true;
      found.clear();
      for (const json& d : m["params"]["diagnostics"]) {
        EXPECT_EQ(d["source"], "plmc");
        // Every diagnostic is expected to sit on one line, so the format carries a single line
        // number.
        EXPECT_EQ(d["range"]["start"]["line"], d["range"]["end"]["line"]);
        found.push_back(std::to_string(d["range"]["start"]["line"].get<int>()) + ":" +
                        std::to_string(d["range"]["start"]["character"].get<int>()) + "-" +
                        std::to_string(d["range"]["end"]["character"].get<int>()) +
                        (d["severity"] == 2 ? ": warning: " : ": ") +
                        d["message"].get<std::string>());
      }
    }
    // This tells "never published" apart from "published with no diagnostics", which is an empty
    // vector.
    if (!any) found.push_back("(not published)");
    return found;
  }
  std::vector<json> Open(const std::string& name, const std::string& text) {
    return Notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", Uri(name)}, {"languageId", "epl"}, {"version", 1},
                                     {"text", text}}}});
  }
  // The whole text is sent as one change with no range: full document sync, the "change": 1 that
  // initialize announces.
  std::vector<json> Change(const std::string& name, const std::string& text) {
    return Notify("textDocument/didChange",
                  {{"textDocument", {{"uri", Uri(name)}, {"version", 2}}},
                   {"contentChanges", {{{"text", text}}}}});
  }

  // dir is declared before server because the server's constructor reads dir.path(), and members
  // are built in the order they are declared.
  plmtest::TempDir dir;
  Server server;
  int id = 0;

 private:
  std::filesystem::path saved_;
};

// The test walks the states in order: before initialize, a request gets -32002 and a notification
// gets no reply. After it, a second initialize and any request after shutdown get -32600, and an
// unknown method gets -32601 with the request's id.
TEST_F(ServerTest, LifeCycle) {
  // Before initialize: requests are refused, notifications dropped.
  EXPECT_EQ(Request("textDocument/hover", json::object())["error"]["code"], -32002);
  EXPECT_TRUE(Notify("textDocument/didOpen", json::object()).empty());
  json init = Request("initialize", {{"capabilities", json::object()}});
  const json& caps = init["result"]["capabilities"];
  EXPECT_EQ(caps["positionEncoding"], "utf-16");
  // A "change" of 1 means the client must send full text on each change.
  EXPECT_EQ(caps["textDocumentSync"], json({{"openClose", true}, {"change", 1}}));
  EXPECT_EQ(caps["hoverProvider"], true);
  EXPECT_EQ(caps["definitionProvider"], true);
  EXPECT_TRUE(caps["completionProvider"].is_object());
  EXPECT_EQ(init["result"]["serverInfo"]["name"], "plmc-lsp");
  EXPECT_TRUE(Notify("initialized", json::object()).empty());
  EXPECT_EQ(Request("initialize", json::object())["error"]["code"], -32600);
  json unknown = Request("workspace/symbol", json::object());
  EXPECT_EQ(unknown["id"], id);
  EXPECT_EQ(unknown["error"]["code"], -32601);
  // $/cancelRequest is an ignorable notification and gets no answer.
  EXPECT_TRUE(Notify("$/cancelRequest", {{"id", 1}}).empty());
  EXPECT_TRUE(Notify("workspace/didChangeConfiguration", json::object()).empty());
  EXPECT_EQ(Request("shutdown", nullptr)["result"], nullptr);
  EXPECT_EQ(Request("textDocument/hover", json::object())["error"]["code"], -32600);
  EXPECT_FALSE(server.exited());
  Notify("exit", nullptr);
  EXPECT_TRUE(server.exited());
  EXPECT_EQ(server.exit_code(), 0);
}

TEST_F(ServerTest, ExitWithoutShutdownEndsWithOne) {
  Initialize();
  Notify("exit", nullptr);
  EXPECT_TRUE(server.exited());
  EXPECT_EQ(server.exit_code(), 1);
}

TEST_F(ServerTest, Utf8PositionsWhenTheClientOffersThem) {
  json init = Request("initialize", {{"capabilities",
                                      {{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}}}}});
  // Even with UTF-16 listed first, the server picks UTF-8 when it is offered.
  EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], "utf-8");
  EXPECT_EQ(server.encoding(), PositionEncoding::Utf8);
}

// Input that is not a well-formed message is answered, never fatal.
TEST_F(ServerTest, MalformedMessagesAreAnswered) {
  Initialize();
  struct Case {
    std::string text;
    // A code of 0 means no error reply is expected; any reply must then be a null result.
    int code;  // 0: no answer
  };
  // The cases are: a parse error from truncated JSON or an invalid UTF-8 byte; a batch array or a
  // bare number, which are not request objects; an id with no method; an id that is an array; a
  // response, which gets no answer; a non-string method on a notification, which is dropped; a
  // wrong params type; a bad position on a document that is not open, which gives a null result;
  // and malformed didOpen and didChange notifications, which are dropped.
  const Case cases[] = {
      {"{", -32700},
      {"\xFF", -32700},
      {"[]", -32600},
      {"42", -32600},
      {R"({"jsonrpc":"2.0","id":7})", -32600},
      {R"({"jsonrpc":"2.0","id":[1],"method":"shutdown"})", -32600},
      {R"({"jsonrpc":"2.0","id":3,"result":null})", 0},
      {R"({"jsonrpc":"2.0","method":5})", 0},
      {R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":5})", -32602},
      {R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover",)"
       R"("params":{"textDocument":{"uri":7},"position":{"line":0,"character":0}}})", -32602},
      {R"({"jsonrpc":"2.0","id":1,"method":"textDocument/definition",)"
       R"("params":{"textDocument":{"uri":"file:///x.epl"},"position":{"line":-1}}})", 0},
      {R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{}}})", 0},
      {R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":[1]})", 0},
  };
  for (const Case& c : cases) {
    std::vector<json> out = SendText(c.text);
    if (c.code == 0) {
      // A request about a document that is not open has a null result.
      for (const json& m : out) EXPECT_TRUE(m["result"].is_null()) << c.text;
      continue;
    }
    // ASSERT stops the test before out[0] would be read from an empty vector.
    ASSERT_EQ(out.size(), 1u) << c.text;
    EXPECT_EQ(out[0]["error"]["code"], c.code) << c.text;
  }
  // After all the bad input, the server still works through its normal shutdown.
  EXPECT_EQ(Request("shutdown", nullptr)["result"], nullptr);
}

// A script and its include: each file's diagnostics under its own URI, at
// the line and character the editor shows; the include read from disk as
// Shift-JIS, the script from the editor as UTF-8.
TEST_F(ServerTest, DiagnosticsOfAScriptAndItsIncludes) {
  // The include on disk holds Shift-JIS bytes in its comment and in its "$" text line. Its Box
  // call has a string where a number belongs, reported as "2:7-10": "Box(1, " takes 7 characters
  // and "x" with its quotes spans 7 to 10.
  dir.Write("inc.epl", "// \x93\xFA\x96\x7B\n$\x82\xA0\x82\xA2\nBox(1, \"x\", 2, 3, 4);\n");
  Initialize();
  const std::string script =
      "PelmorWRD(2);\n"
      "#include \"inc.epl\"\n"
      "DrawText(0, 0, 7, \"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\", 5);\n"
      "\tDisplayPgae(1);\n";
  std::vector<json> out = Open("show.epl", script);
  EXPECT_EQ(Published(out, Uri("show.epl")),
            (std::vector<std::string>{"2:25-26: パラメータが多すぎます。",
                                      "3:1-12: 関数 'DisplayPgae'が見つかりません"}));
  EXPECT_EQ(Published(out, Uri("inc.epl")),
            (std::vector<std::string>{"2:7-10: パラメータがありません。"}));
  // A change: the new set; the include's diagnostics stay.
  out = Change("show.epl", "PelmorWRD(2);\n#include \"inc.epl\"\nWait();\n");
  EXPECT_EQ(Published(out, Uri("show.epl")),
            (std::vector<std::string>{"2:5-6: パラメータがありません。"}));
  // The include opened in the editor and changed there: the script is
  // compiled again with the editor's text.
  out = Open("inc.epl", "// \xE6\x97\xA5\n$\xE3\x81\x82\n Box(1, 2, 3, 4, 5, 6);\n");
  EXPECT_EQ(Published(out, Uri("inc.epl")),
            (std::vector<std::string>{"2:20-21: パラメータが多すぎます。"}));
  EXPECT_EQ(Published(out, Uri("show.epl")),
            (std::vector<std::string>{"2:5-6: パラメータがありません。"}));
  out = Change("inc.epl", "Box(1, 2, 3, 4, 5);\n");
  // An empty list is published, clearing the include's diagnostics, rather than nothing being
  // sent.
  EXPECT_EQ(Published(out, Uri("inc.epl")), std::vector<std::string>{});
  // Closed, the script reads it from disk again.
  out = Notify("textDocument/didClose", {{"textDocument", {{"uri", Uri("inc.epl")}}}});
  EXPECT_EQ(Published(out, Uri("inc.epl")),
            (std::vector<std::string>{"2:7-10: パラメータがありません。"}));
  // Closing the last open script publishes empty lists for it and its include, so nothing stays
  // shown in the editor.
  out = Notify("textDocument/didClose", {{"textDocument", {{"uri", Uri("show.epl")}}}});
  EXPECT_EQ(Published(out, Uri("show.epl")), std::vector<std::string>{});
  EXPECT_EQ(Published(out, Uri("inc.epl")), std::vector<std::string>{});
  // Nothing was written.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"inc.epl"}));
}

// Positions in bytes when the client speaks UTF-8.
TEST_F(ServerTest, Utf8Columns) {
  Initialize(true);
  std::vector<json> out =
      Open("show.epl", "PelmorWRD(2);\nDrawText(0, 0, 7, \"\xE6\x97\xA5\xE6\x9C\xAC\", 5);\n");
  // In bytes, the line's string is 6 bytes, so the extra 5 sits at 19 + 6 + quote + ", " = 28.
  EXPECT_EQ(Published(out, Uri("show.epl")),
            (std::vector<std::string>{"1:28-29: パラメータが多すぎます。"}));
}

// The song beside the script times it; pictures are looked for, not
// converted; an include that cannot be read marks its "#include" line.
TEST_F(ServerTest, SongPicturesAndMissingIncludes) {
  plm::smfbuild::Track track;
  track.EndOfTrack(960);
  // A minimal MIDI file named a.mid, written beside a.epl, while b.epl gets no song of its own.
  const plm::smfbuild::Bytes song = plm::smfbuild::SmfFile(0, 480).Add(track).Build();
  dir.Write("shows/a.mid", std::string(song.begin(), song.end()));
  dir.Write("shows/pic.bmp", "BM");
  Initialize();
  const std::string script =
      "PelmorWRD(2);\nLoadPicture(1, 1, \"pic.bmp\");\nLoadPicture(2, 1, \"gone.gif\");\nEnd();\n";
  std::vector<json> out = Open("shows/a.epl", script);
  // Only the missing picture is reported, at character 28, the ")" after the 10-character quoted
  // name that starts at 18. The BMP is found and no error is given.
  EXPECT_EQ(Published(out, Uri("shows/a.epl")),
            (std::vector<std::string>{"2:28-29: 画像ファイルを変換できません 'gone.gif'"}));
  // Without the song End has no end to go to.
  out = Open("shows/b.epl", script);
  // b.epl has no b.mid, so besides the picture error End also gets one.
  ASSERT_EQ(Published(out, Uri("shows/b.epl")).size(), 2u);
  out = Change("shows/a.epl", "PelmorWRD(2);\n\n#include \"gone.epl\"\n");
  EXPECT_EQ(Published(out, Uri("shows/a.epl")),
            (std::vector<std::string>{"2:0-19: ファイルが見つかりません 'gone.epl'"}));
  EXPECT_FALSE(dir.Exists("shows/pic.png"));
  EXPECT_FALSE(dir.Exists("shows/a.plm"));
}

TEST_F(ServerTest, HoverCompletionAndDefinition) {
  dir.Write("parts/colours.epl", "SetPalette(1, 1, 0xFFFFFF);\n");
  Initialize();
  Open("parts/show.epl",
       "PelmorWRD(2);\n#include \"colours.epl\"\n  @boxfill(0, 0, 9, 9, 1); // Line\n"
       "$Line \"x\"\nWait(\"Time\");\n#include \"gone.epl\"\n");
  auto at = [&](const char* method, int line, int character) {
    return Request(method, {{"textDocument", {{"uri", Uri("parts/show.epl")}}},
                            {"position", {{"line", line}, {"character", character}}}})["result"];
  };
  // Character 5 is inside "@boxfill". The lower-case name with its "@" still gets BoxFill's
  // documentation, and the range spans the 8 characters from 2 to 10.
  json hover = at("textDocument/hover", 2, 5);
  EXPECT_EQ(hover["contents"]["kind"], "markdown");
  EXPECT_TRUE(hover["contents"]["value"].get<std::string>().starts_with(
      "### BoxFill(x1, y1, x2, y2, color)\n"));
  EXPECT_EQ(hover["range"], json({{"start", {{"line", 2}, {"character", 2}}},
                                  {"end", {{"line", 2}, {"character", 10}}}}));
  EXPECT_EQ(at("textDocument/hover", 2, 2)["range"]["start"]["character"], 2);  // on the "@"
  // Hover is null on the number, inside the "//" comment, on the "$" text line, inside the string
  // "Time", and on a line past the end.
  EXPECT_TRUE(at("textDocument/hover", 2, 12).is_null());   // a number
  EXPECT_TRUE(at("textDocument/hover", 2, 30).is_null());   // in a comment
  EXPECT_TRUE(at("textDocument/hover", 3, 2).is_null());    // in a text line
  EXPECT_TRUE(at("textDocument/hover", 4, 7).is_null());    // in a string
  EXPECT_TRUE(at("textDocument/hover", 40, 0).is_null());   // past the end

  json completion =
      Request("textDocument/completion", {{"textDocument", {{"uri", Uri("parts/show.epl")}}},
                                          {"position", {{"line", 4}, {"character", 0}}}})["result"];
  bool found = false;
  for (const json& item : completion["items"]) {
    // Every item is a snippet, insertTextFormat 2.
    EXPECT_EQ(item["insertTextFormat"], 2);
    if (item["label"] == "TCls") {
      found = true;
      // Since every parameter of TCls may be left off, its snippet has empty parentheses.
      EXPECT_EQ(item["insertText"], "TCls();");
      EXPECT_EQ(item["detail"], "TCls(x1?, y1?, x2?, y2?)  (may be left off: x1, y1, x2, y2)");
    }
  }
  EXPECT_TRUE(found);

  // Found beside the script; one in the working folder comes first.
  json def = at("textDocument/definition", 1, 12);
  EXPECT_EQ(def["uri"], Uri("parts/colours.epl"));
  dir.Write("colours.epl", "\n");
  EXPECT_EQ(at("textDocument/definition", 1, 0)["uri"], Uri("colours.epl"));
  // A missing include and a line that is no include both give null.
  EXPECT_TRUE(at("textDocument/definition", 5, 12).is_null());
  EXPECT_TRUE(at("textDocument/definition", 0, 0).is_null());
}

}  // namespace
}  // namespace plmlsp
