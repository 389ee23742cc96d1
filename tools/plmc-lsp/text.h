// The editor's view of a document: its lines, positions in them as the
// client counts them (UTF-16 code units, or bytes when both sides speak
// UTF-8), and file URIs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plmlsp {

// How a position's character counts: the protocol's default, UTF-16 code
// units, or bytes of UTF-8.
enum class PositionEncoding { Utf16, Utf8 };

// The lines of a document, without their line breaks (LF, CR LF or a lone
// CR end a line, as the protocol says). Views into `text`.
std::vector<std::string_view> SplitLines(std::string_view text);

// Line `n` (0-based) of `text`; empty past the last line.
std::string_view LineOf(std::string_view text, std::size_t n);

// The length of the UTF-8 character that starts with byte `b`: 1 for ASCII
// and for a byte that starts no character (a stray byte counts alone).
std::size_t Utf8Length(unsigned char b);

// The position's character of the byte offset `bytes` into `line`: bytes
// themselves, or the UTF-16 code units of the characters before it (two for
// a character beyond the basic plane). An offset past the line counts its
// end.
std::size_t UnitsOfBytes(std::string_view line, std::size_t bytes, PositionEncoding enc);

// The byte offset in `line` of the position's character `units`; past the
// line, its end; inside a character, that character's first byte.
std::size_t BytesOfUnits(std::string_view line, std::size_t units, PositionEncoding enc);

// The byte offset in `line` after its first `chars` characters (fewer when
// the line is shorter).
std::size_t BytesOfChars(std::string_view line, std::size_t chars);

// The path of a "file:" URI (percent escapes decoded); empty for another
// kind of URI.
std::string PathOfUri(std::string_view uri);
// The "file:" URI of an absolute path.
std::string UriOfPath(std::string_view path);

}  // namespace plmlsp
