#include "tools/plmlyrics/script_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/smf_builder.h"

namespace plm::lyrics {
namespace {

// 4/4, then 3/4 from measure 2 (tick 1920), at 480 ticks a quarter note.
song::Song Song() {
  smfbuild::Track conductor;
  conductor.TimeSignature(0, 4, 2).TimeSignature(1920, 3, 2).EndOfTrack(0);
  std::optional<song::Song> song =
      song::Song::Read(smfbuild::SmfFile(1, 480).Add(conductor).Build());
  EXPECT_TRUE(song);
  return std::move(*song);
}

std::string Body(const std::string& script) {
  const std::string start = "TextMode(2);\n";
  return script.substr(script.find(start) + start.size());
}

TEST(WriteScriptTest, ALineIsASetTimeAndATimedTextLine) {
  Lyrics lyrics;
  lyrics.lines = {{{{"Twin", 0}, {"kle ", 480}, {"star", 1200}}, false},
                  {{{"how", 2400}, {"I", 2410}, {"won", 2410}, {"der", 2650}}, false},
                  {{{"new", 3840}, {"screen", 3900}}, true}};
  lyrics.comments = {"Title: Twinkle"};
  const std::string script = WriteScript(lyrics, Song(), {{"about the lyrics"}, ScriptEncoding::kShiftJis});
  EXPECT_TRUE(script.starts_with("// about the lyrics\n// Title: Twinkle\n\nPelmorWRD(2);\nStart();\n"))
      << script;
  EXPECT_EQ(Body(script),
            "\n// 1:1\nSetTime(1, 0);\n$Twin|4|kle |4.|star\n"
            // 2400 is 240 at 48 a quarter: measure 2 starts at 192, beat 2 at 240.
            // One tick to "I" fits no length; "won" comes at the same tick.
            "\n// 2:2\nSetTime(2, 48);\n$how;\nWait(1);\n$I;\n$won|8|der\n"
            "\n// 3:2\nSetTime(3, 48);\nTextClear();\nTextHome();\n$new|32|screen\n");
}

// "|" would cut a syllable: it shows as a blank. A ";" ending a text line
// would be taken for the mark that keeps the cursor: another one follows,
// and a line of its own moves the cursor on.
TEST(WriteScriptTest, MarksOfTextLinesInTheText) {
  Lyrics lyrics;
  lyrics.lines = {{{{"a|b", 0}, {"c;", 480}}, false}, {{{"d;", 960}, {"e", 965}}, false}};
  EXPECT_EQ(Body(WriteScript(lyrics, Song(), {{}, ScriptEncoding::kShiftJis})),
            "\n// 1:1\nSetTime(1, 0);\n$a b|4|c;;\n$\n"
            "\n// 1:3\nSetTime(1, 96);\n$d;;\n$e\n");
}

TEST(WriteScriptTest, Utf8ScriptsStartWithTheMark) {
  Lyrics lyrics;
  lyrics.lines = {{{{"ポ|", 0}}, false}};
  const std::string script = WriteScript(lyrics, Song(), {{}, ScriptEncoding::kUtf8});
  EXPECT_TRUE(script.starts_with("\xEF\xBB\xBF\nPelmorWRD(2);")) << script;
  EXPECT_NE(script.find("$ポ \n"), std::string::npos) << script;
  EXPECT_EQ(ShowTick(7905, 480), 790);
  EXPECT_EQ(ShowTick(479, 480), 47);
}

}  // namespace
}  // namespace plm::lyrics
