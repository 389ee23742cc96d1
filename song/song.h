// A Standard MIDI File read once into what every user of it needs: its
// tracks with their events at absolute ticks, and the tempo and measure maps
// of its conductor track (track 0).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "song/measures.h"
#include "song/tempo.h"

namespace plm::song {

enum class EventKind {
  kNoteOff,          // 0x8n
  kNoteOn,           // 0x9n (velocity 0 ends a note, as Note Off does)
  kKeyPressure,      // 0xAn
  kController,       // 0xBn
  kProgram,          // 0xCn
  kChannelPressure,  // 0xDn
  kPitchBend,        // 0xEn
  kSysEx,            // 0xF0, 0xF7
  kSystem,           // 0xF1 to 0xFE, with two data bytes as the walk reads them
  kMeta,             // 0xFF
};

struct Event {
  // Ticks from the start of the song.
  std::int64_t tick = 0;
  EventKind kind = EventKind::kMeta;
  // The status byte, running status applied.
  int status = 0;
  // Channel events: the channel, 0 to 15.
  int channel = 0;
  // Note events and key pressure: the key. Controller: its number. Program
  // change: the program. Channel pressure: the pressure.
  int number = 0;
  // Note events: the velocity. Key pressure, controller: the value. Pitch
  // bend: -8192 to 8191 around the centre.
  int value = 0;
  // Meta events: the type (kMetaText, kMetaLyric, kMetaTempo, ...).
  int type = -1;
  // Meta and system exclusive events: their data bytes as they are.
  std::vector<std::uint8_t> data;

  bool StartsNote() const { return kind == EventKind::kNoteOn && value > 0; }
  bool EndsNote() const {
    return kind == EventKind::kNoteOff || (kind == EventKind::kNoteOn && value == 0);
  }
  bool IsMeta(int meta_type) const { return kind == EventKind::kMeta && type == meta_type; }
  // A meta event's data as text: the bytes as they are, in whatever
  // encoding the file uses.
  std::string_view text() const {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
  }
};

struct Track {
  // The data of its first Track Name event (meta 0x03); empty without one.
  std::string name;
  // In file order, End of Track left out.
  std::vector<Event> events;
  // In ticks: up to its End of Track, or its last delta time.
  std::int64_t length = 0;
};

class Song {
 public:
  // Reads the bytes of a MIDI file. Nothing when they are no MIDI file: no
  // "MThd" header, a header cut short, a division of 0 or in the SMPTE form.
  // A header longer than 6 bytes is skipped to its end; the tracks are read
  // up to the first chunk that is not "MTrk", each up to its End of Track
  // or the end of the input.
  static std::optional<Song> Read(std::span<const std::uint8_t> bytes);

  int format() const { return format_; }
  // Ticks a quarter note.
  std::int64_t division() const { return division_; }
  const std::vector<Track>& tracks() const { return tracks_; }
  // Ticks: the longest track's length.
  std::int64_t length() const { return length_; }
  const TempoMap& tempo_map() const { return tempo_; }
  const MeasureMap& measure_map() const { return measures_; }

 private:
  explicit Song(std::int64_t division)
      : division_(division), tempo_(division), measures_(division) {}

  int format_ = 0;
  std::int64_t division_;
  std::vector<Track> tracks_;
  std::int64_t length_ = 0;
  TempoMap tempo_;
  MeasureMap measures_;
};

}  // namespace plm::song
