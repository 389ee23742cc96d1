// The encodings of lyric text. Songs and word files come in Shift-JIS
// (code page 932), UTF-8 or a Western code page (CP1252, Latin-1); a script
// holds Shift-JIS, or UTF-8 when it starts with the byte order mark. Text is
// turned into the script's encoding once, as it is read, and then walked a
// character at a time in that encoding.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plm::lyrics {

// The encoding of the script written, and so of the text being worked on.
enum class ScriptEncoding { kShiftJis, kUtf8 };

// The iconv name of an input encoding given by the user ("sjis", "utf-8",
// "cp1252", "latin1" or any name iconv knows); nothing when iconv cannot
// convert from it.
std::optional<std::string> InputEncodingName(std::string_view name);

// The encoding of `text` judged from its bytes: "UTF-8" when it is valid
// UTF-8 (plain ASCII included), else "CP932" when it is valid Shift-JIS,
// else "CP1252".
std::string GuessEncoding(std::string_view text);

// `text` in the encoding `from` (an iconv name) converted to `to`. Shift-JIS
// kept as Shift-JIS is kept byte for byte. A character that cannot be read,
// or that Shift-JIS has no room for (the show's text is always Shift-JIS in
// the end, whichever encoding the script is stored in), becomes "?" and is
// counted in `*replaced`.
std::string ConvertText(std::string_view text, const std::string& from, ScriptEncoding to,
                        int* replaced);

// The length in bytes of the character that starts at `text[i]` (i below
// the size): 2 for a Shift-JIS double-byte character, 1 to 4 for UTF-8;
// never past the end of `text`.
std::size_t CharLength(std::string_view text, std::size_t i, ScriptEncoding encoding);

}  // namespace plm::lyrics
