/*
 * Tests ReadKaraoke on Standard MIDI Files built in memory: one with lyric events, a .kar file
 * with a header track and a words track, songs that yield no lyrics, and single syllables in
 * several encodings. Texts turns absolute ticks into the delta times the builder takes, and
 * Describe flattens the lines into one string with "/" before a plain line and "//" before a new
 * screen, so each test checks text, ticks and breaks in one comparison.
 */
#include "tools/plmlyrics/karaoke.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/smf_builder.h"

namespace plm::lyrics {
namespace {

using smfbuild::SmfFile;
using smfbuild::Track;

constexpr int kLyric = 0x05;
constexpr int kText = 0x01;

// Reads the built bytes back through the same parser the tool uses, so the events arrive as
// ReadKaraoke sees them.
song::Song Read(const smfbuild::Bytes& bytes) {
  std::optional<song::Song> song = song::Song::Read(bytes);
  EXPECT_TRUE(song);
  return std::move(*song);
}

// A track of meta events of one type at absolute ticks.
Track Texts(int type, const std::vector<std::pair<int, std::string>>& events) {
  Track track;
  int at = 0;
  for (const auto& [tick, text] : events) {
    // Each delta is taken from the previous event, so the events must be listed in tick order.
    track.Text(tick - at, static_cast<std::uint8_t>(type), text);
    at = tick;
  }
  track.EndOfTrack(0);
  return track;
}

// Lines as "[text]tick" with "/" between lines and "//" before a new screen.
std::string Describe(const Lyrics& lyrics) {
  std::string out;
  for (const LyricLine& line : lyrics.lines) {
    if (!out.empty()) out += line.new_screen ? " // " : " / ";
    for (const Syllable& s : line.syllables) out += "[" + s.text + "]" + std::to_string(s.tick);
  }
  return out;
}

TEST(ReadKaraokeTest, LyricEventsEndLinesAtCarriageReturnsAndScreensAtLineFeeds) {
  Track conductor;
  // The conductor is track 0 and carries no text, so the lyric track is track 1.
  conductor.TimeSignature(0, 4, 2).EndOfTrack(0);
  const song::Song song =
      Read(SmfFile(1, 96)
               .Add(conductor)
               .Add(Texts(kLyric, {{0, "Hel"}, {96, "lo "}, {144, "world\r"}, {192, "Line"},
                                   {240, " two\r\n"}, {288, "\r"}, {288, "  New"},
                                   {300, " screen\r"}, {310, "\n"}, {320, "last"}}))
               .Add(Texts(kText, {{0, "ignored while lyric events are there"}}))
               .Build());
  // An empty encoding leaves it to be judged from the bytes.
  const std::optional<KaraokeResult> read = ReadKaraoke(song, "", ScriptEncoding::kShiftJis);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->source, "lyric events");
  EXPECT_EQ(Describe(read->lyrics),
            "[Hel]0[lo ]96[world]144 / [Line]192[ two]240 // [New]288[ screen]300 // [last]320");
  EXPECT_TRUE(read->lyrics.comments.empty());
}

TEST(ReadKaraokeTest, KarTextEventsWithTheirHeader) {
  // Track 0 holds only headers, so it counts no words; "@K" and "@V" give no comment and both "@T"
  // lines become titles.
  const Track header = Texts(kText, {{0, "@KMIDI KARAOKE FILE"}, {0, "@V0100"},
                                     {0, "@Isome information"}, {0, "@LENGL"},
                                     {0, "@TThe title"}, {0, "@TThe singer"}});
  // The one header here still becomes a comment; the nine other events make this track the words
  // track. "\Twin" opens the first line but, with no line before it, does not mark a new screen.
  Track words = Texts(kText, {{0, "@Tnot a lyric"}, {10, "\\Twin"}, {96, "kle"},
                              {192, " twin"}, {288, "kle"}, {384, "/How"}, {480, " I"},
                              {576, "\\Up"}, {672, " a"}, {700, "bove"}});
  Track melody;
  // The melody track has no text and so plays no part in the choice.
  melody.Note(0, 0, 60, 100, 96).EndOfTrack(0);
  const song::Song song = Read(SmfFile(1, 96).Add(header).Add(words).Add(melody).Build());
  const std::optional<KaraokeResult> read = ReadKaraoke(song, "", ScriptEncoding::kShiftJis);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->source, "text events of track 1");
  EXPECT_EQ(Describe(read->lyrics),
            "[Twin]10[kle]96[ twin]192[kle]288 / [How]384[ I]480 // [Up]576[ a]672[bove]700");
  // Comments follow the merged header order: all headers at tick 0 in track 0's order, then track
  // 1's.
  const std::vector<std::string> comments = {"Information: some information", "Language: ENGL",
                                             "Title: The title", "Title: The singer",
                                             "Title: not a lyric"};
  EXPECT_EQ(read->lyrics.comments, comments);
}

TEST(ReadKaraokeTest, SongsWithoutLyrics) {
  Track melody;
  melody.Note(0, 0, 60, 100, 96).EndOfTrack(0);
  // No lyric events and no text events at all.
  EXPECT_FALSE(ReadKaraoke(Read(SmfFile(1, 96).Add(melody).Build()), "",
                           ScriptEncoding::kShiftJis));
  // Only a header event, so no track has any words.
  EXPECT_FALSE(ReadKaraoke(Read(SmfFile(1, 96).Add(Texts(kText, {{0, "@TTitle only"}})).Build()),
                           "", ScriptEncoding::kShiftJis));
  // Lyric events holding only line ends and a blank fall back to text events, of which there are
  // none.
  EXPECT_FALSE(ReadKaraoke(Read(SmfFile(1, 96).Add(Texts(kLyric, {{0, "\r"}, {5, " \n"}})).Build()),
                           "", ScriptEncoding::kShiftJis));
}

// Shift-JIS stays byte for byte in a Shift-JIS script and becomes UTF-8 in
// a UTF-8 one; CP1252 is converted, and what Shift-JIS lacks becomes "?".
TEST(ReadKaraokeTest, EncodingsOfTheText) {
  // Cases with an empty encoding are judged from the bytes; the others name the encoding, and
  // `replaced` is the count of characters written as "?".
  const struct {
    std::string text;
    std::string encoding;
    ScriptEncoding to;
    std::string read;
    int replaced;
  } cases[] = {
      {"\x83\x7C\x83\x5C", "", ScriptEncoding::kShiftJis, "\x83\x7C\x83\x5C", 0},
      {"\x83\x7C\x83\x5C", "", ScriptEncoding::kUtf8, "ポソ", 0},
      {"ポソ", "", ScriptEncoding::kShiftJis, "\x83\x7C\x83\x5C", 0},
      {"ポソ", "", ScriptEncoding::kUtf8, "ポソ", 0},
      {"\x93Hi\x94", "", ScriptEncoding::kUtf8, "“Hi”", 0},
      {"caf\xE9", "CP1252", ScriptEncoding::kShiftJis, "caf?", 1},
      {"caf\xE9", "ISO-8859-1", ScriptEncoding::kUtf8, "caf?", 1},
      {"café😀", "", ScriptEncoding::kUtf8, "caf??", 2},
  };
  for (const auto& c : cases) {
    const song::Song song = Read(SmfFile(1, 96).Add(Texts(kLyric, {{0, c.text}})).Build());
    const std::optional<KaraokeResult> read = ReadKaraoke(song, c.encoding, c.to);
    ASSERT_TRUE(read) << c.text;
    // No text has a carriage return or line feed, so each case gives a single line.
    ASSERT_EQ(read->lyrics.lines.size(), 1u);
    EXPECT_EQ(read->lyrics.lines[0].syllables[0].text, c.read) << c.text;
    EXPECT_EQ(read->replaced, c.replaced) << c.text;
  }
}

}  // namespace
}  // namespace plm::lyrics
