#include "common/iconv_handle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace console {
namespace {

// Converts all of `text` in one call and returns what was written, with
// the result of the call in `result`.
std::string ConvertAll(IconvHandle& cd, std::string text, std::size_t& result) {
  char out[64];
  char* in = text.data();
  std::size_t inleft = text.size();
  char* o = out;
  std::size_t oleft = sizeof out;
  result = cd.Convert(&in, &inleft, &o, &oleft);
  return std::string(out, o);
}

TEST(IconvHandleTest, ConvertsFromTheFirstEncodingToTheSecond) {
  IconvHandle cd("UTF-8", "CP932");
  ASSERT_TRUE(cd.ok());
  std::size_t result = 0;
  EXPECT_EQ(ConvertAll(cd, "a\xE3\x82\xA2", result), "a\x83\x41");  // "aア"
  EXPECT_EQ(result, 0u);
}

TEST(IconvHandleTest, AnEncodingIconvLacksIsNotOk) {
  EXPECT_FALSE(IconvHandle("UTF-8", "NO-SUCH-ENCODING").ok());
  EXPECT_FALSE(IconvHandle("NO-SUCH-ENCODING", "UTF-8").ok());
}

// After a failure in the middle of a character, Reset forgets the part
// read, and the next conversion starts afresh.
TEST(IconvHandleTest, ResetStartsAfreshAfterAFailure) {
  IconvHandle cd("CP932", "UTF-8");
  ASSERT_TRUE(cd.ok());
  std::size_t result = 0;
  errno = 0;
  EXPECT_EQ(ConvertAll(cd, "b\x83", result), "b");  // a lead byte without its trail
  EXPECT_EQ(result, static_cast<std::size_t>(-1));
  EXPECT_EQ(errno, EINVAL);
  cd.Reset();
  EXPECT_EQ(ConvertAll(cd, "\x83\x41", result), "\xE3\x82\xA2");
  EXPECT_EQ(result, 0u);
}

// A stateful encoding: converting with no input writes the bytes that
// return it to its initial state.
TEST(IconvHandleTest, ConvertingNoInputEndsTheShiftState) {
  IconvHandle cd("UTF-8", "ISO-2022-JP");
  ASSERT_TRUE(cd.ok());
  std::size_t result = 0;
  EXPECT_EQ(ConvertAll(cd, "\xE3\x82\xA2", result), "\x1B$B%\"");
  char out[16];
  char* o = out;
  std::size_t oleft = sizeof out;
  EXPECT_EQ(cd.Convert(nullptr, nullptr, &o, &oleft), 0u);
  EXPECT_EQ(std::string(out, o), "\x1B(B");
}

}  // namespace
}  // namespace console
