#include "tools/plmc-lsp/framing.h"

#include <algorithm>

namespace plmlsp {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A length of decimal digits; none for anything else or a length past
// what a size holds (such a message could never be read anyway).
std::optional<std::size_t> ParseLength(std::string_view s) {
  if (s.empty() || s.size() > 15) return std::nullopt;
  std::size_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

}  // namespace

void FrameReader::Feed(std::string_view bytes) {
  // Content being skipped is never stored.
  if (skipping_ && skip_ > 0 && pos_ == buffer_.size()) {
    const std::size_t n = std::min(skip_, bytes.size());
    skip_ -= n;
    bytes.remove_prefix(n);
  }
  Compact();
  buffer_.append(bytes);
}

void FrameReader::Compact() {
  if (pos_ > 0 && (pos_ == buffer_.size() || pos_ > buffer_.size() / 2)) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
}

bool FrameReader::HeaderLine(std::string& line) {
  for (;;) {
    const std::size_t lf = buffer_.find('\n', pos_);
    if (lf == std::string::npos) {
      if (buffer_.size() - pos_ > kMaxHeaderLine) {
        // An overlong line: what came of it goes, the rest up to its end too.
        pos_ = buffer_.size();
        droppingline_ = true;
      }
      return false;
    }
    std::string_view text(buffer_.data() + pos_, lf - pos_);
    pos_ = lf + 1;
    if (droppingline_) {
      droppingline_ = false;
      continue;
    }
    if (text.size() > kMaxHeaderLine) continue;
    line.assign(text);
    return true;
  }
}

std::optional<Frame> FrameReader::Next() {
  while (!inbody_) {
    std::string line;
    if (!HeaderLine(line)) {
      Compact();
      return std::nullopt;
    }
    std::string_view text = Trim(line);
    if (text.empty()) {
      // The end of a header block: a block without a length (or only blank
      // lines) is dropped and the next one looked for.
      if (length_ && !badlength_) {
        inbody_ = true;
        headers_ = false;
        if (*length_ > kMaxContent) {
          skipping_ = true;
          skip_ = *length_;
        }
      } else if (headers_) {
        length_.reset();
        badlength_ = false;
        headers_ = false;
        return Frame{Frame::Kind::Skipped, {}};
      }
      continue;
    }
    headers_ = true;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) continue;
    if (EqualNoCase(Trim(text.substr(0, colon)), "Content-Length")) {
      length_ = ParseLength(Trim(text.substr(colon + 1)));
      if (!length_) badlength_ = true;
    }
  }
  if (skipping_) {
    const std::size_t n = std::min(skip_, buffer_.size() - pos_);
    skip_ -= n;
    pos_ += n;
    Compact();
    if (skip_ > 0) return std::nullopt;
    skipping_ = false;
    inbody_ = false;
    length_.reset();
    return Frame{Frame::Kind::Skipped, {}};
  }
  if (buffer_.size() - pos_ < *length_) return std::nullopt;
  Frame frame{Frame::Kind::Message, buffer_.substr(pos_, *length_)};
  pos_ += *length_;
  inbody_ = false;
  length_.reset();
  Compact();
  return frame;
}

std::string FrameMessage(std::string_view content) {
  std::string out = "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n";
  out.append(content);
  return out;
}

}  // namespace plmlsp
