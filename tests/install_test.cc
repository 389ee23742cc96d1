// Installation into a prefix: `cmake --install BUILD --prefix DIR` puts the
// programs into DIR/bin, their manual pages (gzipped) into
// DIR/share/man/man1, and the README, docs/, the copyright file and the
// changelog into DIR/share/doc/plm, the editor files (the VS Code
// extension's folder and the Vim files) into DIR/share/plm/editors, and
// nothing else (no test programs).
// The installed plmc finds the installed converters beside itself, from any
// working folder, with neither the build nor the prefix on PATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bmptools/testing/bmp_builder.h"
#include "tests/cli_harness.h"

namespace plmtest {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Programs() {
  std::vector<std::string> names;
  std::stringstream list(PLM_PROGRAMS);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);
  return names;
}

// A PATH that holds neither the build nor the prefix.
const std::string kSystemPath = "PATH=/usr/bin:/bin";

class InstallTest : public testing::Test {
 protected:
  void SetUp() override {
    RunResult r = RunProgram(CMAKE_PATH, {"--install", PLM_BUILD_DIR, "--prefix", prefix()},
                             dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  std::string prefix() const { return (dir / "prefix").string(); }
  std::string Installed(const std::string& program) const {
    return prefix() + "/bin/" + program;
  }
  TempDir dir;
};

TEST_F(InstallTest, InstallsEveryProgramPageAndDocumentAndNothingElse) {
  std::set<std::string> expected = {"share/doc/plm/README.md", "share/doc/plm/copyright",
                                    "share/doc/plm/changelog.gz"};
  const fs::path docs = fs::path(PLM_SOURCE_DIR) / "docs";
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(docs)) {
    if (!e.is_directory()) {
      expected.insert("share/doc/plm/docs/" + fs::relative(e.path(), docs).string());
    }
  }
  EXPECT_EQ(expected.count("share/doc/plm/docs/commands.md"), 1u);
  const fs::path editors = fs::path(PLM_SOURCE_DIR) / "editors";
  for (const char* folder : {"vscode", "vim"}) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(editors / folder)) {
      if (!e.is_directory()) {
        expected.insert("share/plm/editors/" + fs::relative(e.path(), editors).string());
      }
    }
  }
  EXPECT_EQ(expected.count("share/plm/editors/vscode/package.json"), 1u);
  EXPECT_EQ(expected.count("share/plm/editors/vim/syntax/epl.vim"), 1u);
  for (const std::string& program : Programs()) {
    expected.insert("bin/" + program);
    expected.insert("share/man/man1/" + program + ".1.gz");
  }
  std::set<std::string> installed;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(prefix())) {
    if (!e.is_directory()) installed.insert(fs::relative(e.path(), prefix()).string());
  }
  EXPECT_EQ(installed, expected);

  for (const std::string& program : Programs()) {
    fs::perms p = fs::status(Installed(program)).permissions();
    EXPECT_NE(p & fs::perms::others_exec, fs::perms::none) << program;
    RunResult mine = RunProgram(Installed(program), {"--version"}, dir.path(), {kSystemPath});
    EXPECT_EQ(mine.status, 0) << program;
    EXPECT_EQ(mine.out, RunProgram((fs::path(PLM_BUILD_DIR) / "bin" / program).string(),
                                   {"--version"}, dir.path()).out);
  }
}

// Manual pages are installed as gzip -n9 makes them: the gzip magic, no
// time stamp, maximum compression (XFL 2), no file name (FLG 0).
TEST_F(InstallTest, ManualPagesAreGzippedWithoutNameOrTime) {
  for (const std::string& program : Programs()) {
    const fs::path page = fs::path(prefix()) / "share/man/man1" / (program + ".1.gz");
    std::ifstream in(page, std::ios::binary);
    std::string header(10, '\0');
    ASSERT_TRUE(in.read(header.data(), 10)) << page;
    EXPECT_EQ(header.substr(0, 3), std::string("\x1f\x8b\x08", 3)) << program;
    EXPECT_EQ(header[3], '\0') << program << ": flags (a file name kept?)";
    EXPECT_EQ(header.substr(4, 4), std::string(4, '\0')) << program << ": time stamp";
    EXPECT_EQ(header[8], '\2') << program << ": not at maximum compression";
  }
}

// Every relative link of the installed README ([text](target), the
// picture's included) leads to an installed file.
TEST_F(InstallTest, InstalledReadmeLinksLeadToInstalledFiles) {
  const fs::path doc = fs::path(prefix()) / "share/doc/plm";
  std::ifstream in(doc / "README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  ASSERT_FALSE(readme.empty());
  int links = 0;
  for (size_t at = readme.find("]("); at != std::string::npos; at = readme.find("](", at + 2)) {
    const size_t end = readme.find(')', at + 2);
    ASSERT_NE(end, std::string::npos);
    std::string target = readme.substr(at + 2, end - at - 2);
    target = target.substr(0, target.find('#'));
    if (target.empty() || target.find("://") != std::string::npos) continue;
    ++links;
    EXPECT_TRUE(fs::is_regular_file(doc / target)) << target;
  }
  EXPECT_GT(links, 0);
}

TEST_F(InstallTest, InstalledPlmcConvertsPicturesWithTheInstalledConverter) {
  dir.Write("work/show.epl", "PelmorWRD(2);\nLoadPicture(1, 1, \"title.bmp\");\n");
  bmptools::testing::WriteBytes(dir / "work/title.bmp",
                                bmptools::testing::BuildBmp(bmptools::testing::Sixteen()));
  const fs::path work = dir / "work";
  RunResult r = RunProgram(Installed("plmc"), {"show"}, work, {kSystemPath});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\nConvert from BMP to PNG 'title.bmp'\nコンパイル終了\n"),
            std::string::npos) << r.out;
  EXPECT_TRUE(dir.Exists("work/title.png"));
  RunResult listing = RunProgram(Installed("plmdump"), {"show.plm"}, work, {kSystemPath});
  EXPECT_NE(listing.out.find("AllocateScreenWithLoad scr=1 pal=1 file=\"title.png\""),
            std::string::npos) << listing.out;

  // Without the converter beside it (and none on PATH) the same script
  // fails: the converter that ran was the installed one.
  fs::remove(Installed("bmp2png"));
  fs::remove(work / "title.png");
  dir.Write("empty/keep", "");
  r = RunProgram(Installed("plmc"), {"show"}, work, {"PATH=" + (dir / "empty").string()});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("bmp2png"), std::string::npos) << r.out;
  EXPECT_FALSE(dir.Exists("work/title.png"));
}

}  // namespace
}  // namespace plmtest
