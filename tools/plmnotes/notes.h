// The notes of a song in a script's terms, as plmnotes lists them: each
// note-on at its measure:beat:tick (measures and beats counted from 1, as
// SetTime counts measures) and its tick at 48 a quarter note, its length in
// ticks and as a step list's note value, its key, velocity, track and
// channel; the song's lyric and text events at their places among them.
// Without a track or channel chosen, a table of the song's tracks to choose
// from instead.
//
// Tracks are counted from 0 as the file holds them (track 0 the conductor
// track of a format 1 file); channels from 1 to 16, as sequencers show
// them. Keys are named with middle C, key 60, as C4.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "song/song.h"

namespace plm::notes {

// Ticks a quarter note in the listing: those of a show.
inline constexpr std::int64_t kShowTimebase = 48;

struct NotesOptions {
  std::string file;
  std::optional<std::int64_t> track;    // from 0
  std::optional<int> channel;           // 1 to 16
  std::optional<std::int64_t> from;     // first measure listed, from 1
  std::optional<std::int64_t> to;       // last measure listed, from 1
};

// Reads the arguments after the program name (--help, -h and --version are
// answered before). On a bad command line returns false with a one-line
// message in `error`.
bool ParseNotesOptions(const std::vector<std::string>& args, NotesOptions& o,
                       std::string& error);

// One note: its note-on and the note-off that ends it.
struct Note {
  std::int64_t track = 0;
  int channel = 0;  // 0 to 15, as the file holds it
  int key = 0;
  int velocity = 0;
  std::int64_t on = 0;                // song ticks
  std::optional<std::int64_t> off;    // song ticks; none when the track never ends it
};

// Every note of the song, by track and then in the order of the note-ons.
// A note-off (or a note-on of velocity 0) ends the earliest note of its
// key and channel still sounding in its track.
std::vector<Note> CollectNotes(const song::Song& song);

// "C4" for key 60, "F#2", "G9" for 127, "C-1" for 0.
std::string KeyName(int key);

// The text of a lyric or text event for the listing, as UTF-8: the bytes
// read as UTF-8 when they are that, else as Shift-JIS when they are that,
// else as CP1252 (Latin-1); in double quotes, with '"' and '\' escaped and
// control bytes written \r, \n, \t or \xHH.
std::string QuoteEventText(std::string_view bytes);

// Writes the listing (or the table of tracks) of `song` that `o` asks for,
// in UTF-8, with `approximate` (for instance "≈") before a note value that
// is not exact. False with a one-line message in `error`, and nothing
// written, when the choice names no track or holds no notes.
bool ListNotes(const song::Song& song, const NotesOptions& o, std::string_view approximate,
               std::ostream& out, std::string& error);

}  // namespace plm::notes
