// The built plmc-lsp driven over a pipe as an editor drives it: the
// author_mistakes golden script opened, changed and asked about, the
// answers timed, the session ended; and input that is no protocol.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/cli_harness.h"
#include "tools/plmc-lsp/lsp_client.h"
#include "tools/plmc-lsp/text.h"

namespace plmlsp {
namespace {

using json = nlohmann::json;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Each diagnostic as "LINE:START-END: message".
std::vector<std::string> Listed(const json& diagnostics) {
  std::vector<std::string> out;
  if (!diagnostics.is_array()) return {"(none received)"};
  for (const json& d : diagnostics) {
    out.push_back(std::to_string(d["range"]["start"]["line"].get<int>()) + ":" +
                  std::to_string(d["range"]["start"]["character"].get<int>()) + "-" +
                  std::to_string(d["range"]["end"]["character"].get<int>()) + ": " +
                  d["message"].get<std::string>());
  }
  return out;
}

// Replaces line `n` (0-based) of `text`.
std::string WithLine(const std::string& text, int n, const std::string& line) {
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) start = text.find('\n', start) + 1;
  return text.substr(0, start) + line + text.substr(text.find('\n', start));
}

class ClientTest : public testing::Test {
 protected:
  plmtest::TempDir dir;
};

TEST_F(ClientTest, AnEditorSession) {
  const std::string script = ReadFile(std::filesystem::path(PLM_GOLDEN_DIR) / "author_mistakes.epl");
  ASSERT_FALSE(script.empty());
  dir.Write("author_mistakes.epl", script);
  dir.Write("show.epl", "PelmorWRD(2);\n#include \"author_mistakes.epl\"\n");
  LspClient client(PLMC_LSP_PATH, dir.path().string());
  ASSERT_TRUE(client.started());
  json init = client.Request("initialize", {{"processId", nullptr}, {"capabilities", json::object()}});
  EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], "utf-16");
  client.Notify("initialized", json::object());

  const std::string uri = UriOfPath((dir / "author_mistakes.epl").string());
  client.Notify("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "epl"},
                                                           {"version", 1}, {"text", script}}}});
  EXPECT_EQ(Listed(client.WaitDiagnostics(uri)),
            (std::vector<std::string>{"6:0-11: 関数 'DisplayPgae'が見つかりません",
                                      "7:16-17: パラメータがありません。",
                                      "8:14-18: パラメータがありません。",
                                      "9:8-8: 文末のセミコロンが有りません。"}));

  // One line corrected: the new set.
  std::string text = WithLine(script, 6, "DisplayPage(1);");
  client.Notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                           {"contentChanges", {{{"text", text}}}}});
  EXPECT_EQ(Listed(client.WaitDiagnostics(uri)),
            (std::vector<std::string>{"7:16-17: パラメータがありません。",
                                      "8:14-18: パラメータがありません。",
                                      "9:8-8: 文末のセミコロンが有りません。"}));

  // Japanese text before a mistake: the column in UTF-16 code units (25),
  // not in the Shift-JIS bytes the compiler counts (28) nor UTF-8 (31).
  text = WithLine(text, 8, "DrawText(0, 0, 7, \"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\", 5);");
  client.Notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 3}}},
                                           {"contentChanges", {{{"text", text}}}}});
  EXPECT_EQ(Listed(client.WaitDiagnostics(uri)),
            (std::vector<std::string>{"7:16-17: パラメータがありません。",
                                      "8:25-26: パラメータが多すぎます。",
                                      "9:8-8: 文末のセミコロンが有りません。"}));

  // Hover on a command name, completion of command names.
  json hover = client.Request("textDocument/hover", {{"textDocument", {{"uri", uri}}},
                                                     {"position", {{"line", 7}, {"character", 2}}}});
  const std::string shown = hover["result"]["contents"]["value"].get<std::string>();
  EXPECT_TRUE(shown.starts_with("### Line(x1, y1, x2, y2, color)\n")) << shown;
  EXPECT_NE(shown.find("| parameter |"), std::string::npos) << shown;
  const json at_boxfill = {{"textDocument", {{"uri", uri}}},
                           {"position", {{"line", 11}, {"character", 4}}}};
  hover = client.Request("textDocument/hover", at_boxfill);
  EXPECT_TRUE(hover["result"]["contents"]["value"].get<std::string>().starts_with(
      "### BoxFill(x1, y1, x2, y2, color)\n"));
  json completion = client.Request("textDocument/completion", at_boxfill);
  std::string snippet;
  for (const json& item : completion["result"]["items"]) {
    if (item["label"] == "BoxFill") snippet = item["insertText"];
  }
  EXPECT_EQ(snippet, "BoxFill(${1:x1}, ${2:y1}, ${3:x2}, ${4:y2}, ${5:color});");

  // Definition on an "#include" name: the file it names.
  const std::string show = UriOfPath((dir / "show.epl").string());
  client.Notify("textDocument/didOpen",
                {{"textDocument", {{"uri", show}, {"languageId", "epl"}, {"version", 1},
                                   {"text", ReadFile(dir / "show.epl")}}}});
  json definition = client.Request("textDocument/definition",
                                   {{"textDocument", {{"uri", show}}},
                                    {"position", {{"line", 1}, {"character", 14}}}});
  EXPECT_EQ(definition["result"]["uri"], uri);

  EXPECT_EQ(client.Request("shutdown", nullptr)["result"], nullptr);
  client.Notify("exit", nullptr);
  EXPECT_EQ(client.Finish(), 0);
  // Nothing was written beside the scripts.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"author_mistakes.epl", "show.epl"}));
}

// Bytes that are no protocol are passed over and the session goes on;
// the end of input without shutdown and exit ends the server with 1.
TEST_F(ClientTest, InputThatIsNoProtocol) {
  LspClient client(PLMC_LSP_PATH, dir.path().string());
  ASSERT_TRUE(client.started());
  client.SendRaw("garbage\r\n\r\nContent-Length: 5\r\n\r\n{{{{{");
  client.SendRaw("Content-Length: 99999999999\r\n\r\n");
  // The too-long message swallows what follows up to its length: the
  // server stays alive but cannot answer it, so a fresh one is used below.
  std::optional<json> parse_error = client.Next(3000);
  ASSERT_TRUE(parse_error);
  EXPECT_EQ((*parse_error)["error"]["code"], -32700);
  EXPECT_EQ(client.Finish(), 1);

  LspClient second(PLMC_LSP_PATH, dir.path().string());
  second.SendRaw(std::string(100000, 'x') + "\r\n");
  EXPECT_FALSE(second.Request("initialize", {{"capabilities", json::object()}}).is_null());
  second.Notify("exit", nullptr);
  EXPECT_EQ(second.Finish(), 1);
}

// A script that includes the server's standard input reads nothing of the
// protocol: it is compiled and the session goes on.
TEST_F(ClientTest, AnIncludeOfStandardInputReadsNothing) {
  LspClient client(PLMC_LSP_PATH, dir.path().string());
  ASSERT_FALSE(client.Request("initialize", {{"capabilities", json::object()}}).is_null());
  const std::string uri = UriOfPath((dir / "a.epl").string());
  client.Notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "epl"}, {"version", 1},
                                   {"text", "PelmorWRD(2);\n#include \"/dev/stdin\"\nWait();\n"}}}});
  EXPECT_EQ(Listed(client.WaitDiagnostics(uri)),
            std::vector<std::string>{"2:5-6: パラメータがありません。"});
  EXPECT_EQ(client.Request("shutdown", nullptr)["result"], nullptr);
  client.Notify("exit", nullptr);
  EXPECT_EQ(client.Finish(), 0);
}

// The figures of a 2,000-line script, logged: diagnostics after a change
// within 100 ms, hover and completion within 50 ms are the aims; the test
// fails only far beyond them (a sanitizer build is slower).
TEST_F(ClientTest, AnswerTimesOnALargeScript) {
  const AnswerTimes t = TimeAnswers(PLMC_LSP_PATH, dir.path().string(), 2000, 10);
  ASSERT_EQ(t.diagnostics, 1);
  std::printf("plmc-lsp on a %d-line script: diagnostics after a change %.1f ms (median), "
              "%.1f ms (largest); hover %.2f / %.2f ms; completion %.2f / %.2f ms\n",
              t.lines, t.change_median, t.change_max, t.hover_median, t.hover_max,
              t.completion_median, t.completion_max);
  EXPECT_LT(t.change_median, 2000);
  EXPECT_LT(t.hover_median, 1000);
  EXPECT_LT(t.completion_median, 1000);
}

}  // namespace
}  // namespace plmlsp
