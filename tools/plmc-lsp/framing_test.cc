#include "tools/plmc-lsp/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plmlsp {
namespace {

// What a reader gives for `input`, fed at once and a byte at a time: each
// message's content, or "<skipped>".
std::vector<std::string> Frames(const std::string& input, std::size_t piece) {
  FrameReader reader;
  std::vector<std::string> out;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    reader.Feed(std::string_view(input).substr(at, piece));
    while (std::optional<Frame> f = reader.Next()) {
      out.push_back(f->kind == Frame::Kind::Message ? f->content : "<skipped>");
    }
  }
  return out;
}

TEST(FrameReaderTest, SplitsFramedMessages) {
  struct Case {
    std::string input;
    std::vector<std::string> frames;
  };
  const Case cases[] = {
      {"Content-Length: 2\r\n\r\n{}", {"{}"}},
      {"Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]", {"{}", "[1]"}},
      // Other headers are ignored, the name's case too; LF alone ends a line.
      {"content-length: 2\nContent-Type: x\n\n{}", {"{}"}},
      {"Content-Type: a\r\nContent-Length:  4 \r\n\r\nnull", {"null"}},
      // A block without a length, or with a bad one, is skipped.
      {"Content-Type: a\r\n\r\nContent-Length: 2\r\n\r\n{}", {"<skipped>", "{}"}},
      {"Content-Length: x2\r\n\r\nContent-Length: 2\r\n\r\n{}", {"<skipped>", "{}"}},
      {"Content-Length: -1\r\n\r\n", {"<skipped>"}},
      // Blank lines between messages are nothing.
      {"\r\n\r\nContent-Length: 0\r\n\r\n", {""}},
      // A message not yet whole is held back.
      {"Content-Length: 10\r\n\r\n{}", {}},
      {"garbage without a line end", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Frames(c.input, c.input.size() + 1), c.frames) << c.input;
    EXPECT_EQ(Frames(c.input, 1), c.frames) << c.input;
  }
}

// A message over the bound is skipped as it arrives and costs no memory;
// an overlong header line is dropped; the next message is read.
TEST(FrameReaderTest, OversizedInputIsSkipped) {
  const std::size_t big = FrameReader::kMaxContent + 1;
  FrameReader reader;
  reader.Feed("Content-Length: " + std::to_string(big) + "\r\n\r\n");
  EXPECT_FALSE(reader.Next());
  const std::string block(1 << 20, 'x');
  std::size_t fed = 0;
  int skipped = 0;
  while (fed < big) {
    const std::size_t n = std::min(block.size(), big - fed);
    reader.Feed(std::string_view(block).substr(0, n));
    fed += n;
    while (std::optional<Frame> f = reader.Next()) {
      EXPECT_EQ(f->kind, Frame::Kind::Skipped);
      ++skipped;
    }
  }
  EXPECT_EQ(skipped, 1);
  reader.Feed(std::string(FrameReader::kMaxHeaderLine * 3, 'h'));
  EXPECT_FALSE(reader.Next());
  reader.Feed("\r\nContent-Length: 2\r\n\r\n{}");
  std::optional<Frame> f = reader.Next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->content, "{}");
}

TEST(FrameReaderTest, FramesAMessage) {
  EXPECT_EQ(FrameMessage("{\"a\":1}"), "Content-Length: 7\r\n\r\n{\"a\":1}");
}

}  // namespace
}  // namespace plmlsp
