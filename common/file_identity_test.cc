/*
 * Builds files, a folder, a hard link and a symbolic link in a temporary folder, then checks
 * SameFile and IdentityOf against them.
 */
#include "common/file_identity.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli_harness.h"

namespace files {
namespace {

TEST(FileIdentityTest, NamesOfOneFileAndOfOthers) {
  plmtest::TempDir dir;
  dir.Write("a", "one");
  dir.Write("b", "one");
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_hard_link(dir / "a", dir / "hard");
  std::filesystem::create_symlink(dir / "a", dir / "soft");
  const std::string a = (dir / "a").string();

  struct Case { std::string other; bool same; };
  const Case cases[] = {
      {a, true},
      {(dir / "sub/../a").string(), true},
      {(dir / "hard").string(), true},
      {(dir / "soft").string(), true},
      {(dir / "b").string(), false},     // equal contents, another file
      {(dir / "sub").string(), false},
      {(dir / "missing").string(), false},
  };
  // Both orders are checked because SameFile stats the first name and stops when it is missing, so
  // the missing-file case takes a different path in each order.
  for (const Case& c : cases) {
    EXPECT_EQ(SameFile(a, c.other), c.same) << c.other;
    EXPECT_EQ(SameFile(c.other, a), c.same) << c.other;
  }
}

// A name that leads nowhere is its own name only: two different missing
// names are not one file, the same missing name is.
TEST(FileIdentityTest, MissingFiles) {
  plmtest::TempDir dir;
  const std::string missing = (dir / "missing").string();
  EXPECT_EQ(IdentityOf(missing), std::nullopt);
  EXPECT_TRUE(SameFile(missing, missing));
  // Neither missing name has an identity, so only equal spelling could make them one file.
  EXPECT_FALSE(SameFile(missing, (dir / "gone").string()));
}

TEST(FileIdentityTest, StatusAndNameGiveTheSameIdentity) {
  plmtest::TempDir dir;
  dir.Write("a", "one");
  dir.Write("b", "two");
  struct stat st;
  ASSERT_EQ(stat((dir / "a").c_str(), &st), 0);
  const std::optional<FileIdentity> a = IdentityOf((dir / "a").string());
  ASSERT_TRUE(a.has_value());
  // The stat overload and the name overload must give the same identity for one file.
  EXPECT_EQ(IdentityOf(st), *a);
  EXPECT_NE(IdentityOf((dir / "b").string()), a);
}

}  // namespace
}  // namespace files
