// The framing of the language server's messages: each JSON-RPC message is
// preceded by header lines ("Content-Length: N", others ignored), each
// ended by CR LF, and an empty line; then come exactly N bytes of content.
//
// FrameReader takes the bytes of standard input as they arrive and hands
// out whole messages. It never holds more than one message and a header
// line: a header line over 8 KiB is dropped, a header block without a
// length is dropped whole, and a message over the bound on content
// (64 MiB) is skipped as it arrives, costing no memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plmlsp {

// One framed piece of input: a message's content, or the news that one was
// skipped (too large, or a header block without a length).
struct Frame {
  enum class Kind { Message, Skipped };
  Kind kind = Kind::Message;
  std::string content;
};

class FrameReader {
 public:
  static constexpr std::size_t kMaxContent = std::size_t{64} << 20;
  static constexpr std::size_t kMaxHeaderLine = 8 * 1024;

  // Adds bytes read from the input.
  void Feed(std::string_view bytes);
  // The next whole frame of what was fed, if there is one.
  std::optional<Frame> Next();

 private:
  // Reads one header line from `buffer_`; false when none is complete.
  bool HeaderLine(std::string& line);
  void Compact();

  std::string buffer_;
  std::size_t pos_ = 0;         // bytes of `buffer_` already taken
  bool inbody_ = false;         // the header block has ended
  bool droppingline_ = false;   // the rest of an overlong header line goes
  std::optional<std::size_t> length_;  // Content-Length of the block so far
  bool badlength_ = false;      // a Content-Length that is not a number
  bool headers_ = false;        // the block so far holds a header line
  bool skipping_ = false;       // the content of this block is skipped
  std::size_t skip_ = 0;        // content bytes still to skip
};

// The header and content of one message to send.
std::string FrameMessage(std::string_view content);

}  // namespace plmlsp
