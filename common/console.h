// Console text. The tool chain's own messages are written in UTF-8 in the
// sources; script text is Shift-JIS. Both are printed in the console's
// encoding: UTF-8, or Shift-JIS (CP932) when the locale's codeset says so.
#pragma once

#include <string>
#include <string_view>

namespace console {

enum class Codeset { Utf8, ShiftJis };

// The codeset of the current locale. Call setlocale(LC_ALL, "") first.
// Shift_JIS, SJIS, CP932 and WINDOWS-31J (any case) mean ShiftJis; every
// other codeset, the C locale included, means Utf8.
Codeset DetectCodeset();

// True when `name` is one of the codeset names that mean Shift-JIS.
bool IsShiftJisName(std::string_view name);

// Converts text for printing on a console of one codeset. A byte sequence
// that does not convert prints as '?', one per byte it covers.
class Console {
 public:
  explicit Console(Codeset cs) : codeset_(cs) {}

  Codeset codeset() const { return codeset_; }

  // The system's own text (UTF-8).
  std::string FromUtf8(std::string_view text) const;
  // Script text (Shift-JIS, CP932), control bytes masked (MaskControls).
  std::string FromSjis(std::string_view text) const;
  // Text typed by the user (command-line arguments, already in the
  // console's encoding) as UTF-8, so that it can be part of a message.
  // On a UTF-8 console the bytes are kept as they are.
  std::string ToUtf8(std::string_view text) const;

 private:
  Codeset codeset_;
};

// Script text (Shift-JIS, CP932) as UTF-8, for building messages that
// quote the script. Bytes that do not convert become '?', and so do the
// control bytes (see MaskControls).
std::string SjisToUtf8(std::string_view text);

// `text` with every control byte (0x00 to 0x1F except TAB, and 0x7F)
// replaced by '?', one for one. Script text quoted on the console passes
// through it, so that a script cannot send the terminal escape sequences
// (a title, a cleared screen) and a caret counted in bytes stays under its
// byte. No such byte is part of a Shift-JIS character.
std::string MaskControls(std::string_view text);

// Converts `text` from one iconv encoding to another; every byte that
// starts a sequence the converter refuses becomes '?'.
std::string Convert(std::string_view text, const char* from, const char* to);

}  // namespace console
