// Runs the built plmdump on small files and checks its output, its message
// on stderr and its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plmc/writer/pwrdout.h"
#include "plmc/writer/test_util.h"
#include "tests/cli_harness.h"

namespace {

// Unique per process: ctest runs the cases of this file in parallel.
std::string TempName(const std::string& leaf) {
  // Besides the process id, the leaf keeps the names of different files apart within one process.
  return ::testing::TempDir() + "plmdump_cli_" + std::to_string(getpid()) + "_" + leaf;
}

// Runs the built plmdump (no shell) with `args`.
plmtest::RunResult RunPlmdump(const std::vector<std::string>& args) {
  return plmtest::RunProgram(PLMDUMP_PATH, args, ::testing::TempDir());
}

std::string WriteFile(const std::string& leaf, const std::vector<uint8_t>& bytes) {
  std::string name = TempName(leaf);
  // Writes `bytes` to a temporary file and returns its full name; the caller removes the file.
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return name;
}

TEST(PlmdumpCliTest, ListsTheWorkedExample) {
  std::string name = TempName("example.plm");
  {
    plm::PBinaryOut w(name.c_str());
    plm::testing::WriteWorkedExample(w);
    // Close is checked so that a write error fails the test here and not later as a wrong listing.
    ASSERT_TRUE(w.Close()) << w.error();
  }
  plmtest::RunResult run = RunPlmdump({name});
  // The file is removed before the checks, so a failing expectation still leaves no file behind.
  std::remove(name.c_str());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The same text that ListPlm gives for the worked example, so the program adds nothing of its
  // own to a sound file's listing.
  EXPECT_EQ(run.out,
            "magic \"Pelmor WRD\" version 1\n"
            "-- header block\n"
            "TimeBase tb=48\n"
            "End\n"
            "-- data block\n"
            "0 +0 AllocatePalette pal=0\n"
            "0 +0 Start ========================================\n"
            "96 +96 StorePalette pal=0\n"
            "296 +200 FreePalette pal=0\n"
            "296 +0 End\n");
}

// The same 16-byte version-1 prologue as in the listing tests. WithPrologue takes `rest` by value
// and inserts the prologue in front of it.
const std::vector<uint8_t> kPrologue = {'P', 'e', 'l', 'm', 'o', 'r', ' ', 'W',
                                        'R', 'D', 0,   0,   1,   0,   0,   0};

std::vector<uint8_t> WithPrologue(std::vector<uint8_t> rest) {
  rest.insert(rest.begin(), kPrologue.begin(), kPrologue.end());
  return rest;
}

struct BadCase {
  const char* leaf;
  std::vector<uint8_t> bytes;
  const char* message;
};

// One case per kind of damage, each written to its own file. The whole stderr line must be the
// program's prefix, the file name and ListPlm's message.
const BadCase kBadFiles[] = {
    {"magic.plm", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 0x30, 0, 0},
     "not a PLM file (wrong magic)"},
    {"truncated.plm", WithPrologue({0x01, 0x00, 0x00, 0x05, 0x52, 0x00}),
     "truncated record at offset 18"},
    {"longvlq.plm", WithPrologue({0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00}),
     "variable-length quantity of more than 4 bytes at offset 18"},
    {"short.plm", WithPrologue({0x01, 0x00, 0x00, 0x02, 0x31, 0x00, 0x00, 0x01, 0x00}),
     "record 0x31 at offset 18 is shorter than its fields (1 payload bytes)"},
    {"noend.plm", WithPrologue({0x01, 0x00, 0x00, 0x03, 0x31, 0x00, 0x00}),
     "missing end record of the data block"},
};

TEST(PlmdumpCliTest, BadFilesGiveOneLineAndExitOne) {
  for (const BadCase& c : kBadFiles) {
    std::string name = WriteFile(c.leaf, c.bytes);
    plmtest::RunResult run = RunPlmdump({name});
    std::remove(name.c_str());
    EXPECT_EQ(run.status, 1) << c.leaf;
    EXPECT_EQ(run.err, "plmdump: " + name + ": " + c.message + "\n") << c.leaf;
  }
}

TEST(PlmdumpCliTest, MissingFileAndBadUsage) {
  // A missing file fails while being read, before ListPlm runs, with the system's reason.
  plmtest::RunResult missing = RunPlmdump({TempName("does-not-exist.plm")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "plmdump: " + TempName("does-not-exist.plm") +
                             ": cannot open: No such file or directory\n");
  // A directory fails when read. Only part of the message is checked, since the reason comes from
  // the system.
  plmtest::RunResult directory = RunPlmdump({::testing::TempDir()});
  EXPECT_EQ(directory.status, 1);
  EXPECT_NE(directory.err.find("cannot read"), std::string::npos) << directory.err;
  // A device that never ends is no PLM file: refused after its first bytes.
  plmtest::RunResult endless = RunPlmdump({"/dev/zero"});
  EXPECT_EQ(endless.status, 1);
  EXPECT_EQ(endless.err, "plmdump: /dev/zero: not a PLM file (wrong magic)\n");
  // No arguments print the usage on stderr and give exit status 1.
  plmtest::RunResult usage = RunPlmdump({});
  EXPECT_EQ(usage.status, 1);
  EXPECT_TRUE(usage.err.starts_with("usage: plmdump [--midi SONG.mid] FILE\n")) << usage.err;
  // A song that cannot be read ends the run before the listing.
  for (const char* song : {"/dev/zero", "does-not-exist.mid"}) {
    // /dev/zero as the show file would fail as well, so empty standard output shows that the song
    // was checked first.
    plmtest::RunResult bad_song = RunPlmdump({"--midi", song, "/dev/zero"});
    EXPECT_EQ(bad_song.status, 1);
    EXPECT_EQ(bad_song.out, "");
    // Only the prefix and the song name are compared, since the reason differs from song to song.
    EXPECT_EQ(bad_song.err.substr(0, 9 + std::string(song).size()), "plmdump: " + std::string(song));
  }
}

TEST(PlmdumpCliTest, FullOutputIsAFailure) {
  std::string name = WriteFile("small.plm", WithPrologue({0x01, 0x00, 0x00, 0x01, 0x00}));
  // Standard output on a full device: the shell sets up the redirection.
  std::string command = PLMDUMP_PATH;
  command.append(" ").append(name).append(" >/dev/full 2>/dev/null");
  // std::system returns a wait status, so WIFEXITED and WEXITSTATUS take the program's exit code
  // out of it.
  int raw = std::system(command.c_str());
  std::remove(name.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  // The failure is found by plmdump's flush and check of std::cout after the listing, which turn a
  // write error into exit status 1.
  EXPECT_EQ(WEXITSTATUS(raw), 1);
}

}  // namespace
