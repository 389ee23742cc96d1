/*
 * Turns the timed text a karaoke MIDI song carries into Lyrics lines. ReadKaraoke takes lyric
 * events from all tracks; when their joined text holds only blanks, carriage returns and line
 * feeds, it takes instead the non-header text events of the track with the most of them, plus
 * header events of every track as comments. Events go in tick order through AddEvent, which cuts
 * each text at carriage returns and line feeds, to a LineBuilder that converts the encoding, drops
 * control bytes and closes lines at breaks. A screen break only sets a flag, which the next line
 * to receive a syllable takes as its new_screen.
 */
#include "tools/plmlyrics/karaoke.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace plm::lyrics {
namespace {

constexpr int kMetaText = 0x01;
constexpr int kMetaLyric = 0x05;

struct RawEvent {
  std::int64_t tick = 0;
  std::string_view text;
};

enum class BreakKind { kLine, kScreen };

// Builds lines from syllables and breaks as they come.
class LineBuilder {
 public:
  // `encoding` is kept by reference, so the string passed must outlive the builder; in ReadKaraoke
  // it is the local `from`. `replaced` accumulates the count of characters ConvertText turned into
  // "?".
  LineBuilder(const std::string& encoding, ScriptEncoding to, int* replaced)
      : encoding_(encoding), to_(to), replaced_(replaced) {}

  void Syllable(std::string_view raw, std::int64_t tick) {
    std::string text;
    for (char c : ConvertText(raw, encoding_, to_, replaced_)) {
      const auto b = static_cast<unsigned char>(c);
      // Tabs become blanks; other bytes below 0x20 and DEL are dropped, while bytes 0x80 and up
      // stay, being parts of multibyte characters.
      if (c == '\t') {
        text += ' ';
      } else if (b >= 0x20 && b != 0x7F) {
        text += c;
      }
    }
    // Leading blanks go only at the start of a line: "  New" opening a line becomes "New", while "
    // two" within a line keeps its blank.
    if (line_.syllables.empty()) text.erase(0, text.find_first_not_of(' '));
    // A syllable left empty neither opens a line nor takes a pending screen break.
    if (text.empty()) return;
    // The first kept syllable fixes the line's new_screen; while no line has been finished the
    // flag is never set, so the first line is not marked.
    if (line_.syllables.empty()) line_.new_screen = screen_ && !lines_.empty();
    line_.syllables.push_back({std::move(text), tick});
  }

  void Break(BreakKind kind) {
    // A break with nothing pending adds no empty line, so "\r" after "world\r" changes nothing.
    if (!line_.syllables.empty()) Finish();
    // Set after Finish, which clears the flag, so the screen break reaches the next line.
    if (kind == BreakKind::kScreen) screen_ = true;
  }

  std::vector<LyricLine> Take() {
    if (!line_.syllables.empty()) Finish();
    return std::move(lines_);
  }

 private:
  void Finish() {
    // Blanks at a line's end show nothing.
    auto& syllables = line_.syllables;
    // Trailing blanks are trimmed from the last syllable; one left empty is removed and trimming
    // goes on with the one before. When a text is all blanks, find_last_not_of gives npos and npos
    // + 1 wraps to 0, erasing it all.
    while (!syllables.empty()) {
      std::string& last = syllables.back().text;
      last.erase(last.find_last_not_of(' ') + 1);
      if (!last.empty()) break;
      syllables.pop_back();
    }
    if (!syllables.empty()) lines_.push_back(std::move(line_));
    line_ = LyricLine();
    screen_ = false;
  }

  const std::string& encoding_;
  ScriptEncoding to_;
  int* replaced_;
  std::vector<LyricLine> lines_;
  LyricLine line_;
  bool screen_ = false;
};

// One event's text: its syllables between carriage returns (a new line) and
// line feeds (a new screen).
void AddEvent(LineBuilder& builder, const RawEvent& event) {
  std::string_view text = event.text;
  std::size_t start = 0;
  // i runs to text.size() inclusive so the piece after the last separator is emitted too; for
  // "world\r" the piece "world" ends at i = 5 with a line break.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    // Adjacent separators give no empty piece; every piece takes the event's own tick.
    if (i > start) builder.Syllable(text.substr(start, i - start), event.tick);
    // "\r\n" thus gives a line break followed by a screen break.
    if (i < text.size()) builder.Break(text[i] == '\n' ? BreakKind::kScreen : BreakKind::kLine);
    start = i + 1;
  }
}

std::vector<RawEvent> EventsOf(const song::Song& song, int type, int track) {
  std::vector<RawEvent> events;
  for (int t = 0; t < static_cast<int>(song.tracks().size()); ++t) {
    // A track of -1 takes events of every track.
    if (track >= 0 && t != track) continue;
    for (const song::Event& e : song.tracks()[t].events) {
      if (e.IsMeta(type)) events.push_back({e.tick, e.text()});
    }
  }
  // stable_sort keeps events of one tick in track order, and in file order within a track.
  std::stable_sort(events.begin(), events.end(),
                   [](const RawEvent& a, const RawEvent& b) { return a.tick < b.tick; });
  return events;
}

bool IsHeader(std::string_view text) { return !text.empty() && text[0] == '@'; }

// The track of a .kar file's words: the one with the most text events that
// are not header lines; -1 when no track has any.
int WordsTrack(const song::Song& song) {
  int best = -1;
  std::size_t most = 0;
  for (int t = 0; t < static_cast<int>(song.tracks().size()); ++t) {
    std::size_t count = 0;
    for (const song::Event& e : song.tracks()[t].events) {
      if (e.IsMeta(kMetaText) && !IsHeader(e.text()) && !e.text().empty()) ++count;
    }
    // Strictly greater, so ties go to the lowest-numbered track, and a track with no counted
    // events is never chosen.
    if (count > most) {
      most = count;
      best = t;
    }
  }
  return best;
}

std::string JoinTexts(const std::vector<RawEvent>& events) {
  std::string all;
  for (const RawEvent& e : events) all.append(e.text);
  return all;
}

}  // namespace

std::optional<KaraokeResult> ReadKaraoke(const song::Song& song, const std::string& encoding,
                                         ScriptEncoding to) {
  KaraokeResult result;
  std::vector<RawEvent> events = EventsOf(song, kMetaLyric, -1);
  std::vector<RawEvent> headers;
  bool kar = false;
  // Lyric events count only when some byte is not a blank, carriage return or line feed; otherwise
  // the song is read as a .kar file.
  if (JoinTexts(events).find_first_not_of(" \r\n") == std::string::npos) {
    const int track = WordsTrack(song);
    if (track < 0) return std::nullopt;
    kar = true;
    // Headers are collected from every track, words only from the chosen one.
    for (const RawEvent& e : EventsOf(song, kMetaText, -1)) {
      if (IsHeader(e.text)) headers.push_back(e);
    }
    events.clear();
    for (const RawEvent& e : EventsOf(song, kMetaText, track)) {
      if (!IsHeader(e.text)) events.push_back(e);
    }
    result.source = "text events of track " + std::to_string(track);
  } else {
    result.source = "lyric events";
  }
  // With no encoding named, one guess is made over the words and the headers together, so both are
  // converted alike.
  const std::string from =
      encoding.empty() ? GuessEncoding(JoinTexts(events) + JoinTexts(headers)) : encoding;

  for (const RawEvent& h : headers) {
    static constexpr std::pair<char, const char*> kNames[] = {
        {'T', "Title"}, {'L', "Language"}, {'I', "Information"}};
    for (const auto& [letter, name] : kNames) {
      // The letter follows the "@"; other headers such as "@K" or "@V" give no comment, and each
      // header matches at most one letter.
      if (h.text.size() >= 2 && h.text[1] == letter) {
        std::string line = std::string(name) + ": ";
        for (char c : ConvertText(h.text.substr(2), from, to, &result.replaced)) {
          // Unlike syllables, headers lose tabs along with other control bytes.
          if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) line += c;
        }
        result.lyrics.comments.push_back(std::move(line));
      }
    }
  }

  LineBuilder builder(from, to, &result.replaced);
  // Each event is copied so that remove_prefix shortens only the copy.
  for (RawEvent e : events) {
    // Only in .kar text does a leading "\" or "/" break before the event's syllables; lyric events
    // keep these characters as text.
    if (kar && !e.text.empty() && (e.text[0] == '\\' || e.text[0] == '/')) {
      builder.Break(e.text[0] == '\\' ? BreakKind::kScreen : BreakKind::kLine);
      e.text.remove_prefix(1);
    }
    AddEvent(builder, e);
  }
  result.lyrics.lines = builder.Take();
  // Also nothing when every syllable turned out blank or empty after conversion.
  if (result.lyrics.lines.empty()) return std::nullopt;
  return result;
}

}  // namespace plm::lyrics
