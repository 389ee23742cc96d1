/*
 * Prints what a MIDI song holds. ParseNotesOptions turns arguments into NotesOptions. ListNotes
 * checks the track, pairs note-ons with note-offs through CollectNotes, and keeps the notes of the
 * chosen track, channel and measures. With neither a track nor a channel, it writes a table of
 * each track and channel: note count, key range, melody guess, and lyric and text counts.
 * Otherwise it lists each chosen note, with the lyric and text events of the same measures, in
 * tick order. Times are shown at 48 ticks a quarter note, and event text is decoded to UTF-8 and
 * quoted.
 */
#include "tools/plmnotes/notes.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <sstream>
#include <string_view>
#include <tuple>

#include "common/console.h"
#include "common/shift_jis.h"
#include "song/note_values.h"
#include "song/place.h"
#include "song/smf.h"

namespace plm::notes {
namespace {

using song::Event;
using song::Song;

constexpr std::int64_t kMaxMeasure = 1000000000;
constexpr int kDrumChannel = 9;  // channel 10 of the General MIDI drums
// A track-and-channel looks like a melody when at least this share (in
// percent) of its notes sound alone.
constexpr int kMelodyPercent = 90;

bool Integer(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& value) {
  // The first character must be a digit, so signs, blanks and empty text are refused. from_chars
  // must then use every character, and the value must lie in [low, high]. "007" gives 7; a number
  // too big for int64 fails as out of range.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// Song ticks at 48 a quarter note, rounded down as SetTime's measure starts
// are; `ticks` >= 0.
std::int64_t ShowTicks(const Song& song, std::int64_t ticks) {
  __extension__ using Wide = __int128;
  // The 128-bit product cannot overflow. At a division of 480, tick 250 gives 250 * 48 / 480 = 25.
  return std::int64_t(Wide(ticks) * kShowTimebase / song.division());
}

// A length in song ticks at 48 a quarter note, to the nearest tick.
std::int64_t ShowLength(const Song& song, std::int64_t ticks) {
  __extension__ using Wide = __int128;
  // Adding half a division before dividing rounds halves up. At 480, 245 ticks is 24.5 and gives
  // (23520 + 480) / 960 = 25.
  return std::int64_t((Wide(ticks) * kShowTimebase * 2 + song.division()) / (2 * song.division()));
}

bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size() || (n == 2 && b < 0xC2) || (n == 4 && b > 0xF4)) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// True when every byte of `s` is a single-byte Shift-JIS character or part
// of a lead and trail byte pair.
bool IsShiftJis(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (sjis::IsLeadByte(b)) {
      if (i + 1 >= s.size() || !sjis::IsTrailByte(s[i + 1])) return false;
      ++i;
    } else if (b == 0x80 || b == 0xA0 || b >= 0xFD) {
      return false;
    }
  }
  return true;
}

// Pads `text` with blanks on the right (`left`) or the left to `width`
// characters, counting UTF-8 characters.
std::string Pad(const std::string& text, std::size_t width, bool left) {
  std::size_t chars = 0;
  // Every byte that is not a UTF-8 continuation byte (10xxxxxx) starts a character. Text already
  // at or over the width comes back unchanged and widens its column.
  for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (chars >= width) return text;
  const std::string blanks(width - chars, ' ');
  return left ? text + blanks : blanks + text;
}

// What is chosen, for messages: " in track 1 on channel 3 in measures 5 to 6".
std::string Choice(const NotesOptions& o) {
  std::string s;
  if (o.track) s += " in track " + std::to_string(*o.track);
  if (o.channel) s += " on channel " + std::to_string(*o.channel);
  if (o.from || o.to) {
    // With only --from 5 this gives " in measures 5 to the end"; with only --to 6, " in measures 1
    // to 6".
    s += o.from && o.to && *o.from == *o.to
             ? " in measure " + std::to_string(*o.from)
             : " in measures " + std::to_string(o.from.value_or(1)) + " to " +
                   (o.to ? std::to_string(*o.to) : std::string("the end"));
  }
  return s;
}

// The span of measures (from 0) the options keep, as ticks at 48 a quarter.
struct Window {
  std::int64_t first = 0;
  std::int64_t last = 0;  // the measure after the last one kept
  bool Holds(const Song& song, std::int64_t ticks) const {
    // Measures count from 0 here and are found from the tick rounded down to the show's timebase.
    const std::int64_t measure = song.measure_map().PositionOf(ShowTicks(song, ticks), kShowTimebase).measure;
    return measure >= first && measure < last;
  }
};

Window WindowOf(const NotesOptions& o) {
  // --from 5 --to 6 gives first 4 and last 6. That keeps measures 4 and 5 counted from 0, which
  // the user calls 5 and 6. Without --to, every measure from first on is kept.
  return {o.from.value_or(1) - 1, o.to ? *o.to : std::numeric_limits<std::int64_t>::max()};
}

bool Chosen(const NotesOptions& o, const Note& n) {
  // The option counts channels from 1; notes count them from 0.
  return (!o.track || *o.track == n.track) && (!o.channel || *o.channel == n.channel + 1);
}

// One row of the table: the notes of one channel in one track.
struct Row {
  std::int64_t track = 0;
  int channel = -1;  // 0 to 15; -1 for a track without notes
  std::int64_t notes = 0;
  // low starts at the top key and high at the bottom one, so the first note sets both.
  int low = 127;
  int high = 0;
  std::int64_t alone = 0;  // notes that sound alone
};

// Counts the notes of `notes` (of one row, in the order of their note-ons)
// that start while no other note of them sounds; an overlap shorter than
// a 32nd note, as legato playing leaves, does not count.
std::int64_t NotesAlone(const std::vector<const Note*>& notes, std::int64_t division) {
  // A quarter note is division ticks, so the slack is a 32nd note. At 480 the slack is 60: a note
  // ending at 1030 still lets the next one, starting at 1000, count as alone, since 970 <= 1000.
  const std::int64_t slack = std::max<std::int64_t>(1, division / 8);
  std::int64_t alone = 0;
  std::int64_t sounding_until = -1;  // the latest end of the notes before
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const Note& n = *notes[i];
    // A note sharing its start tick with a neighbour is part of a chord. Looking at neighbours is
    // enough because the notes are sorted by start.
    const bool chord = (i > 0 && notes[i - 1]->on == n.on) ||
                       (i + 1 < notes.size() && notes[i + 1]->on == n.on);
    // Compared on the side that cannot overflow: a note may start at the
    // song's last tick.
    if (!chord && sounding_until - slack <= n.on) ++alone;
    // A note with no end keeps every later note of the row from counting as alone.
    const std::int64_t end = n.off.value_or(std::numeric_limits<std::int64_t>::max());
    sounding_until = std::max(sounding_until, end);
  }
  return alone;
}

void WriteTable(const Song& song, const NotesOptions& o, const std::vector<Note>& notes,
                std::ostream& out) {
  // The table applies only the measure window; ListNotes writes it only when no track or channel
  // is chosen.
  const Window window = WindowOf(o);
  std::map<std::pair<std::int64_t, int>, Row> rows;
  std::map<std::pair<std::int64_t, int>, std::vector<const Note*>> members;
  for (const Note& n : notes) {
    if (!window.Holds(song, n.on)) continue;
    Row& r = rows[{n.track, n.channel}];
    r.track = n.track;
    r.channel = n.channel;
    ++r.notes;
    r.low = std::min(r.low, n.key);
    r.high = std::max(r.high, n.key);
    members[{n.track, n.channel}].push_back(&n);
  }
  for (auto& [key, list] : members) {
    // NotesAlone needs start order; the stable sort keeps the event order of notes that start
    // together.
    std::stable_sort(list.begin(), list.end(), [](const Note* a, const Note* b) { return a->on < b->on; });
    rows[key].alone = NotesAlone(list, song.division());
  }
  const auto& tracks = song.tracks();
  std::int64_t measures = 0;
  // The count is the measure of the song's last tick plus one; an empty song has none.
  if (song.length() > 0)
    measures = song.measure_map().PositionOf(ShowTicks(song, song.length() - 1), kShowTimebase).measure + 1;
  out << "format " << song.format() << ", " << song.division() << " ticks a quarter note, "
      << tracks.size() << (tracks.size() == 1 ? " track, " : " tracks, ") << measures
      << (measures == 1 ? " measure" : " measures") << "\n";
  out << "track  channel  notes  keys      melody     lyrics  texts  name\n";
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    std::int64_t lyrics = 0;
    std::int64_t texts = 0;
    for (const Event& e : tracks[t].events) {
      // Lyric and text events are counted per track, within the measure window.
      if (!e.IsMeta(song::kMetaLyric) && !e.IsMeta(song::kMetaText)) continue;
      if (!window.Holds(song, e.tick)) continue;
      lyrics += e.IsMeta(song::kMetaLyric);
      texts += e.IsMeta(song::kMetaText);
    }
    // The rows of the track, one per channel, or one without notes.
    std::vector<Row> track_rows;
    // Channels run from 0 up, so the key (t, -1) lands on the first row of track t.
    for (auto it = rows.lower_bound({std::int64_t(t), -1});
         it != rows.end() && it->first.first == std::int64_t(t); ++it)
      track_rows.push_back(it->second);
    // A track with no notes in the window still gets a row, with channel -1, and is shown with
    // dashes.
    if (track_rows.empty()) track_rows.push_back(Row{std::int64_t(t)});
    for (Row& r : track_rows) {
      const bool notes_here = r.channel >= 0;
      const int percent = notes_here ? int(r.alone * 100 / r.notes) : 0;
      std::string melody = "-";
      // Channel 10 is called drums whatever its notes. Any other channel gets "yes 95%" or "no
      // 40%", from the share of notes alone against kMelodyPercent.
      if (notes_here)
        melody = r.channel == kDrumChannel ? "drums"
                 : (percent >= kMelodyPercent ? "yes " : "no ") + std::to_string(percent) + "%";
      char line[160];
      std::snprintf(line, sizeof line, "%5lld  %7s  %5lld  %-8s  %-9s  %6lld  %5lld  ",
                    static_cast<long long>(r.track),
                    notes_here ? std::to_string(r.channel + 1).c_str() : "-",
                    static_cast<long long>(r.notes),
                    notes_here ? (KeyName(r.low) + "-" + KeyName(r.high)).c_str() : "-",
                    melody.c_str(), static_cast<long long>(lyrics), static_cast<long long>(texts));
      out << line << QuoteEventText(tracks[t].name) << "\n";
    }
  }
  out << "List a track's notes with --track N (and --channel C for one channel of it).\n";
}

// A line of the listing, kept for sorting by tick: lyric and text events
// before the notes of their tick, each kind in the order met.
struct Item {
  std::int64_t tick = 0;  // song ticks
  int order = 0;          // 0 for events, 1 for notes
  std::size_t index = 0;
  std::string text;
};

// The columns of the listing: width, and whether the text stands left.
struct Column {
  std::size_t width;
  bool left;
};
// There is one entry per heading in kHeadings. Columns reads only as many entries as it is given
// texts, so event lines fill just the first two.
constexpr Column kColumns[] = {{17, true}, {6, false}, {6, false}, {8, true},
                               {4, true},  {8, false}, {5, false}, {7, false}};
constexpr const char* kHeadings[] = {"measure:beat:tick", "tick", "length", "value",
                                     "key",               "velocity", "track", "channel"};

// The first `texts.size()` columns, two blanks apart.
std::string Columns(const std::vector<std::string>& texts) {
  std::string line;
  for (std::size_t i = 0; i < texts.size(); ++i)
    line += (i ? "  " : "") + Pad(texts[i], kColumns[i].width, kColumns[i].left);
  return line;
}

std::vector<std::string> PlaceColumns(const Song& song, std::int64_t ticks) {
  const std::int64_t show = ShowTicks(song, ticks);
  // Returns the place from FormatPlace (measure:beat:tick) and the tick itself, both at 48 a
  // quarter.
  return {song::FormatPlace(song.measure_map().PositionOf(show, kShowTimebase)),
          std::to_string(show)};
}

std::string NoteLine(const Song& song, const Note& n, std::string_view approximate) {
  std::string length = "-";
  std::string value = "-";
  // Length and value need an end; a note never ended shows "-" in both.
  if (n.off) {
    const std::int64_t ticks = ShowLength(song, *n.off - n.on);
    const song::NoteValue v = song::NameNoteValue(ticks);
    length = std::to_string(ticks);
    // A length NameNoteValue cannot name (ticks 0) shows "-". An inexact one is prefixed with the
    // caller's approximate mark.
    value = v.ticks == 0 ? "-" : (v.exact ? "" : std::string(approximate)) + v.name;
  }
  std::vector<std::string> texts = PlaceColumns(song, n.on);
  texts.insert(texts.end(), {length, value, KeyName(n.key), std::to_string(n.velocity),
                             std::to_string(n.track), std::to_string(n.channel + 1)});
  return Columns(texts);
}

void WriteListing(const Song& song, const NotesOptions& o, const std::vector<const Note*>& chosen,
                  std::string_view approximate, std::ostream& out) {
  const Window window = WindowOf(o);
  std::vector<Item> items;
  for (std::size_t i = 0; i < chosen.size(); ++i)
    items.push_back({chosen[i]->on, 1, i, NoteLine(song, *chosen[i], approximate)});
  const auto& tracks = song.tracks();
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    for (const Event& e : tracks[t].events) {
      const bool lyric = e.IsMeta(song::kMetaLyric);
      if ((!lyric && !e.IsMeta(song::kMetaText)) || !window.Holds(song, e.tick)) continue;
      // Events come from every track, chosen or not, and are filtered only by the window.
      items.push_back({e.tick, 0, items.size(),
                       Columns(PlaceColumns(song, e.tick)) + "  " + (lyric ? "lyric " : "text ") +
                           QuoteEventText(e.text()) + " (track " + std::to_string(t) + ")"});
    }
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    // The sort is stable, so items with the same tick and kind keep the order they were added:
    // notes by start, events by track.
    return std::tie(a.tick, a.order) < std::tie(b.tick, b.order);
  });
  const song::MeasureMap& map = song.measure_map();
  const auto measure = [&](const Note* n) {
    return map.PositionOf(ShowTicks(song, n->on), kShowTimebase).measure + 1;
  };
  out << chosen.size() << (chosen.size() == 1 ? " note" : " notes") << Choice(o);
  // chosen is sorted by start and never empty here, so its first and last notes give the span of
  // measures.
  if (!o.from && !o.to)
    out << ", measures " << measure(chosen.front()) << " to " << measure(chosen.back());
  out << "; " << song.division()
      << " ticks a quarter note in the song, 48 here; middle C (key 60) is C4\n";
  out << Columns({std::begin(kHeadings), std::end(kHeadings)}) << "\n";
  for (const Item& item : items) out << item.text << "\n";
}

}  // namespace

bool ParseNotesOptions(const std::vector<std::string>& args, NotesOptions& o,
                       std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is taken as a file name, as is anything that does not start with "-".
    if (a.size() < 2 || a[0] != '-') {
      if (!o.file.empty()) {
        error = "more than one file: '" + a + "'";
        return false;
      }
      o.file = a;
      continue;
    }
    struct Option {
      const char* name;
      std::int64_t low, high;
      const char* values;
    };
    static constexpr Option kOptions[] = {
        {"--track", 0, 65535, "a track is 0 to 65535, as the table of tracks counts them"},
        {"--channel", 1, 16, "a channel is 1 to 16"},
        {"--from", 1, kMaxMeasure, "a measure is 1 to 1000000000"},
        {"--to", 1, kMaxMeasure, "a measure is 1 to 1000000000"},
    };
    const Option* option = nullptr;
    for (const Option& row : kOptions)
      if (a == row.name) option = &row;
    if (option == nullptr) {
      error = "unknown option " + a;
      return false;
    }
    if (i + 1 >= args.size()) {
      error = "option " + a + " needs a value";
      return false;
    }
    // The next argument is always taken as the value, even when it starts with "-": "--track
    // --channel" fails as a bad value for --track.
    const std::string& v = args[++i];
    std::int64_t n = 0;
    if (!Integer(v, option->low, option->high, n)) {
      error = "bad value for " + a + ": '" + v + "' (" + option->values + ")";
      return false;
    }
    // A repeated option keeps its last value.
    if (a == "--track") o.track = n;
    if (a == "--channel") o.channel = int(n);
    if (a == "--from") o.from = n;
    if (a == "--to") o.to = n;
  }
  if (o.file.empty()) {
    error = "no MIDI file given";
    return false;
  }
  // This is checked after all arguments, so the order of --from and --to does not matter.
  if (o.from && o.to && *o.from > *o.to) {
    error = "--from " + std::to_string(*o.from) + " lies after --to " + std::to_string(*o.to);
    return false;
  }
  return true;
}

std::vector<Note> CollectNotes(const Song& song) {
  std::vector<Note> notes;
  const auto& tracks = song.tracks();
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    // The notes still sounding, by channel and key, earliest first.
    std::map<std::pair<int, int>, std::deque<std::size_t>> sounding;
    for (const Event& e : tracks[t].events) {
      if (e.StartsNote()) {
        // Indices are stored, not pointers, because notes grows and may move its elements.
        sounding[{e.channel, e.number}].push_back(notes.size());
        notes.push_back({std::int64_t(t), e.channel, e.number, e.value, e.tick, std::nullopt});
      } else if (e.EndsNote()) {
        auto found = sounding.find({e.channel, e.number});
        // An end with no open note of its channel and key is ignored; a note never ended keeps an
        // empty off.
        if (found == sounding.end() || found->second.empty()) continue;
        // The earliest open note of the same channel and key takes the end, so overlapping notes
        // of one key end in the order they began.
        notes[found->second.front()].off = e.tick;
        found->second.pop_front();
      }
    }
  }
  return notes;
}

std::string KeyName(int key) {
  static constexpr const char* kNames[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};
  // Key 60 gives "C" and 60 / 12 - 1 = 4, so "C4"; key 0 gives "C-1".
  return kNames[key % 12] + std::to_string(key / 12 - 1);
}

std::string QuoteEventText(std::string_view bytes) {
  std::string text;
  // Bytes are decoded by the same order of guesses as GuessEncoding: UTF-8, then Shift-JIS, then
  // CP1252.
  if (IsUtf8(bytes))
    text = bytes;
  else if (IsShiftJis(bytes))
    text = console::Convert(bytes, "CP932", "UTF-8");
  else
    text = console::Convert(bytes, "CP1252", "UTF-8");
  std::string quoted = "\"";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (b < 0x20 || b == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      quoted += hex;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

bool ListNotes(const Song& song, const NotesOptions& o, std::string_view approximate,
               std::ostream& out, std::string& error) {
  const std::size_t tracks = song.tracks().size();
  // For a song of three tracks and --track 5, the error is "no track 5: the song has tracks 0 to
  // 2".
  if (o.track && *o.track >= std::int64_t(tracks)) {
    error = "no track " + std::to_string(*o.track) + ": the song has " +
            (tracks == 0 ? std::string("no tracks")
                         : tracks == 1 ? std::string("only track 0")
                                       : "tracks 0 to " + std::to_string(tracks - 1));
    return false;
  }
  const std::vector<Note> notes = CollectNotes(song);
  const Window window = WindowOf(o);
  std::vector<const Note*> chosen;
  for (const Note& n : notes)
    if (Chosen(o, n) && window.Holds(song, n.on)) chosen.push_back(&n);
  if (chosen.empty()) {
    // With nothing chosen, the message names the song itself: "no notes in the song".
    error = "no notes" + (Choice(o).empty() ? std::string(" in the song") : Choice(o));
    return false;
  }
  std::ostringstream text;
  // The table gets every note and applies the window itself; the listing gets only the chosen
  // notes, sorted by start.
  if (!o.track && !o.channel) {
    WriteTable(song, o, notes, text);
  } else {
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const Note* a, const Note* b) { return a->on < b->on; });
    WriteListing(song, o, chosen, approximate, text);
  }
  // The output is built whole and written only here, so every return of false leaves out
  // untouched.
  out << text.str();
  return true;
}

}  // namespace plm::notes
