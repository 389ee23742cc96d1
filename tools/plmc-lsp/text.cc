/*
 * Converts between the protocol's view of a document and the byte offsets of its text. It splits
 * lines at LF, CR LF or a lone CR, maps a character column counted in UTF-16 units or UTF-8 bytes
 * to a byte offset and back, and turns file URIs into paths and back. Every column helper steps
 * through a line with CharBytes, so a stray byte, or a character cut at the line's end, counts as
 * one character of the bytes it has. That way both directions agree on where each character
 * starts.
 */
#include "tools/plmc-lsp/text.h"

namespace plmlsp {

// A text that ends in a line break yields a last empty line, and an empty text yields one empty
// line, so a position on the line after a final break still finds a line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    // A CR LF pair is taken as one break; without the skip, the LF would end an extra empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

// Counts breaks by the same rules as SplitLines without building the vector, and stops once `n`
// breaks are passed.
std::string_view LineOf(std::string_view text, std::size_t n) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size() && n > 0; ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
    --n;
  }
  // Fewer than `n` breaks in the text means the line does not exist.
  if (n > 0) return {};
  std::size_t end = start;
  while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
  return text.substr(start, end - start);
}

std::size_t Utf8Length(unsigned char b) {
  // Only well-formed lead bytes start a multi-byte character: C0, C1, F5 to FF and continuation
  // bytes all count as one byte.
  if (b >= 0xF0 && b <= 0xF4) return 4;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  return 1;
}

namespace {

// The bytes of the character at `at` in `line`, cut at the line's end.
std::size_t CharBytes(std::string_view line, std::size_t at) {
  const std::size_t n = Utf8Length(static_cast<unsigned char>(line[at]));
  // The clamp keeps a lead byte near the line's end from stepping past it.
  return n <= line.size() - at ? n : line.size() - at;
}

}  // namespace

std::size_t UnitsOfBytes(std::string_view line, std::size_t bytes, PositionEncoding enc) {
  if (bytes > line.size()) bytes = line.size();
  if (enc == PositionEncoding::Utf8) return bytes;
  std::size_t units = 0;
  for (std::size_t at = 0; at < bytes;) {
    const std::size_t n = CharBytes(line, at);
    // A four-byte character is a surrogate pair in UTF-16, so it takes two units; in "a日😀b", byte
    // 8 gives 1 + 1 + 2 = 4 units.
    units += n == 4 ? 2 : 1;
    at += n;
  }
  return units;
}

std::size_t BytesOfUnits(std::string_view line, std::size_t units, PositionEncoding enc) {
  std::size_t at = 0;
  if (enc == PositionEncoding::Utf8) {
    at = units < line.size() ? units : line.size();
    // Back to the first byte of the character it falls in.
    while (at > 0 && at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) {
      --at;
    }
    return at;
  }
  while (at < line.size()) {
    const std::size_t n = CharBytes(line, at);
    const std::size_t width = n == 4 ? 2 : 1;
    // A count that lands between the two halves of a pair stops before that character: unit 3 in
    // "a日😀b" gives byte 4.
    if (units < width) break;
    units -= width;
    at += n;
  }
  return at;
}

std::size_t BytesOfChars(std::string_view line, std::size_t chars) {
  std::size_t at = 0;
  for (; chars > 0 && at < line.size(); --chars) at += CharBytes(line, at);
  return at;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PathOfUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size()) return {};
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char c = uri[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return {};
  }
  uri.remove_prefix(kScheme.size());
  // The host: none, or this machine.
  if (uri.starts_with("localhost/")) uri.remove_prefix(9);
  if (!uri.starts_with('/')) return {};
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '?' || uri[i] == '#') break;
    // An escape needs two hex digits after the '%'; otherwise the '%' is kept as it is, so "/a%2x"
    // and "/a%" pass through unchanged.
    if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 &&
        HexValue(uri[i + 2]) >= 0) {
      path.push_back(static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2])));
      i += 2;
    } else {
      path.push_back(uri[i]);
    }
  }
  // A NUL cannot be part of a file's name.
  if (path.find('\0') != std::string::npos) return {};
  return path;
}

std::string UriOfPath(std::string_view path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (char c : path) {
    const auto b = static_cast<unsigned char>(c);
    // Only unreserved characters and '/' stay as they are; every other byte, each byte of a
    // multi-byte character included, becomes an upper-case %XX escape, which PathOfUri decodes
    // back to the same path.
    const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                       b == '-' || b == '.' || b == '_' || b == '~' || b == '/';
    if (plain) {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(kHex[b >> 4]);
      uri.push_back(kHex[b & 15]);
    }
  }
  return uri;
}

}  // namespace plmlsp
