// The VS Code extension: its manifest names what the extension needs and
// carries the tool chain's version, and `make vsix` packs it as VS Code
// installs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/cli_harness.h"

namespace {

namespace fs = std::filesystem;
// The root of the source tree, given at build time.
const fs::path kSource = PLM_SOURCE_DIR;

nlohmann::json ReadJson(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return nlohmann::json::parse(in);
}

TEST(VscodeExtensionTest, ManifestContributesTheLanguageGrammarMatcherAndServer) {
  const nlohmann::json manifest = ReadJson(kSource / "editors/vscode/package.json");
  EXPECT_EQ(manifest["version"], PLM_PROJECT_VERSION) << "the extension has the tool chain's version";
  EXPECT_EQ(manifest["main"], "./extension.js");
  EXPECT_TRUE(manifest["engines"].contains("vscode"));
  EXPECT_FALSE(manifest.contains("dependencies")) << "the extension needs no npm package";
  const nlohmann::json& contributes = manifest["contributes"];
  EXPECT_EQ(contributes["languages"][0]["id"], "epl");
  EXPECT_EQ(contributes["languages"][0]["extensions"], nlohmann::json::array({".epl"}));
  // Each key named in the list must point to a file that exists relative to editors/vscode.
  for (const char* file : {"configuration"}) {
    EXPECT_TRUE(fs::exists(kSource / "editors/vscode" / contributes["languages"][0][file]));
  }
  EXPECT_EQ(contributes["grammars"][0]["scopeName"], "source.epl");
  EXPECT_TRUE(fs::exists(kSource / "editors/vscode" / contributes["grammars"][0]["path"]));
  EXPECT_EQ(contributes["configuration"]["properties"]["epl.server.path"]["default"], "plmc-lsp");
  const nlohmann::json& matcher = contributes["problemMatchers"][0];
  EXPECT_EQ(matcher["name"], "plmc");
  EXPECT_EQ(matcher["fileLocation"], nlohmann::json::array({"relative", "${workspaceFolder}"}));
  // The groups are file, line, column, severity and message, and "severity": 4 refers to the
  // fourth group.
  EXPECT_EQ(matcher["pattern"]["regexp"], "^(.*):(\\d+):(\\d+): (error|warning|fatal error): (.*)$");
  EXPECT_EQ(matcher["pattern"]["severity"], 4);
}

TEST(VscodeExtensionTest, VsixHoldsTheManifestsAndTheExtensionFiles) {
  // Lists the entries of the packed VSIX with CMake's archive tool.
  const plmtest::RunResult list =
      plmtest::RunProgram(CMAKE_PROGRAM, {"-E", "tar", "tf", VSIX_PATH}, fs::temp_directory_path());
  ASSERT_EQ(list.status, 0) << list.err;
  std::vector<std::string> entries;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    // Entries ending in '/' are directories and are dropped, and sorting makes the comparison
    // independent of archive order.
    if (!line.empty() && line.back() != '/') entries.push_back(line);
  }
  std::sort(entries.begin(), entries.end());
  const std::vector<std::string> expected = {
      "[Content_Types].xml",
      "extension.vsixmanifest",
      "extension/README.md",
      "extension/extension.js",
      "extension/language-configuration.json",
      "extension/package.json",
      "extension/syntaxes/epl.tmLanguage.json",
  };
  EXPECT_EQ(entries, expected);
}

TEST(VscodeExtensionTest, VsixManifestHasTheVersion) {
  plmtest::TempDir dir;
  const plmtest::RunResult unpack =
      plmtest::RunProgram(CMAKE_PROGRAM, {"-E", "tar", "xf", VSIX_PATH}, dir.path());
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  const std::string manifest = dir.Read("extension.vsixmanifest");
  // Adjacent literals join with the version macro into a single search string.
  EXPECT_NE(manifest.find("Version=\"" PLM_PROJECT_VERSION "\" Publisher=\"plm\""),
            std::string::npos);
  // The packed package.json must match the source file byte for byte.
  EXPECT_EQ(dir.Read("extension/package.json"),
            [] {
              std::ifstream in(kSource / "editors/vscode/package.json", std::ios::binary);
              std::ostringstream text;
              text << in.rdbuf();
              return text.str();
            }());
}

}  // namespace
