#include "common/console.h"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(ConsoleTest, ShiftJisNamesAreRecognisedInAnyCase) {
  for (const char* name : {"Shift_JIS", "SJIS", "cp932", "WINDOWS-31J"})
    EXPECT_TRUE(IsShiftJisName(name)) << name;
  for (const char* name : {"UTF-8", "ANSI_X3.4-1968", "EUC-JP", ""})
    EXPECT_FALSE(IsShiftJisName(name)) << name;
}

TEST(ConsoleTest, ScriptTextBecomesUtf8) {
  Console utf8(Codeset::Utf8);
  // "テスト" in Shift-JIS.
  EXPECT_EQ(utf8.FromSjis("\x83\x65\x83\x58\x83\x67"), "テスト");
  EXPECT_EQ(utf8.FromSjis("abc 100%d"), "abc 100%d");
}

TEST(ConsoleTest, BytesThatDoNotConvertPrintAsQuestionMarks) {
  Console utf8(Codeset::Utf8);
  EXPECT_EQ(utf8.FromSjis("a\x80" "b"), "a?b");
  EXPECT_EQ(utf8.FromSjis("\xA0\xFD\xFE\xFF"), "????");
  // A lead byte at the end of the text has no trail byte.
  EXPECT_EQ(utf8.FromSjis("x\x83"), "x?");
  Console sjis(Codeset::ShiftJis);
  EXPECT_EQ(sjis.FromSjis("a\x80\x83\x65"), "a?\x83\x65");
}

TEST(ConsoleTest, OwnMessagesFollowTheConsole) {
  EXPECT_EQ(Console(Codeset::Utf8).FromUtf8("テスト"), "テスト");
  EXPECT_EQ(Console(Codeset::ShiftJis).FromUtf8("テスト"),
            "\x83\x65\x83\x58\x83\x67");
}

TEST(ConsoleTest, TypedTextRoundTripsThroughUtf8) {
  // A name typed on a Shift-JIS console survives being part of a message.
  Console sjis(Codeset::ShiftJis);
  std::string typed = "\x83\x65.epl";
  EXPECT_EQ(sjis.FromUtf8(sjis.ToUtf8(typed)), typed);
  // On a UTF-8 console even bytes that are no UTF-8 are kept.
  Console utf8(Codeset::Utf8);
  EXPECT_EQ(utf8.FromUtf8(utf8.ToUtf8("a\xff.epl")), "a\xff.epl");
  EXPECT_EQ(SjisToUtf8("\x83\x65x"), "テx");
}

TEST(ConsoleTest, QuotedScriptTextShowsControlBytesAsQuestionMarks) {
  struct Case { std::string_view sjis; std::string utf8; };
  const Case cases[] = {
      {std::string_view("\x1b]0;owned\x07x", 11), "?]0;owned?x"},
      {"a\tb", "a\tb"},  // TAB stays
      {std::string_view("\x00\x01\x1f \x7f~", 6), "??? ?~"},
      {"\r\n\x1b[2J", "???[2J"},
      {"\x83\x65\x1b", "テ?"},  // a kanji's bytes are never control bytes
  };
  for (const Case& c : cases) EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8) << c.utf8;
  EXPECT_EQ(MaskControls(std::string_view("\x1b\x7f\x80\t", 4)), "??\x80\t");
}

}  // namespace
}  // namespace console
