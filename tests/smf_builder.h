// Builds Standard MIDI Files in memory for tests, byte by byte as the
// format lays them out, so a test states the song it needs in a few lines
// instead of carrying a binary fixture. Header-only; include it as
// "tests/smf_builder.h".
//
// A file is a header chunk ("MThd", length, format, number of tracks,
// division) followed by track chunks ("MTrk", length, events). Each event
// starts with its delta time, a variable-length quantity (7 bits per byte,
// most significant first, bit 7 set on every byte but the last). Numbers are
// big-endian.
//
//   using namespace plm::smfbuild;
//   Track conductor;
//   conductor.TimeSignature(0, 4, 2).TimeSignature(7680, 3, 2).EndOfTrack(0);
//   Track piano;
//   piano.Note(0, 0, 60, 100, 480).EndOfTrack(0);
//   Bytes smf = SmfFile(1, 480).Add(conductor).Add(piano).Build();
//
// Nothing is added behind the test's back: a track without EndOfTrack() has
// none, which is how a test builds such a file. For malformed files use
// Track::Raw (bytes inside a track), SmfFile::SetTrackCount (a count that
// differs from the tracks present), SmfFile::SetHeaderExtra (a header chunk
// longer than 6 bytes), Track::SetDeclaredLength (a wrong chunk length),
// SmfFile::AddRaw (bytes between or after chunks), or cut Build()'s result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plm::smfbuild {

using Bytes = std::vector<std::uint8_t>;

// Appends `value` as a variable-length quantity, in as few bytes as it needs
// (1 byte for values below 128, up to 10 bytes for 64-bit values).
inline void AppendVlq(Bytes& out, std::uint64_t value) {
  std::uint8_t groups[10];
  int n = 0;
  do {
    groups[n++] = value & 0x7F;
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(groups[--n] | 0x80);
  out.push_back(groups[0]);
}

// Appends the low `size` bytes of `value`, most significant first.
inline void AppendBigEndian(Bytes& out, std::uint64_t value, int size) {
  for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

inline void AppendText(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

// The events of one track chunk. Every event function takes the delta time
// from the previous event first and returns *this for chaining. Channels are
// 0 to 15 and are added to the status byte.
class Track {
 public:
  // A channel event with a status byte and the given data bytes, e.g.
  // Event(0, 0x90, {60, 100}). For running status, leave the status out
  // with Data().
  Track& Event(std::uint64_t delta, std::uint8_t status,
               std::initializer_list<std::uint8_t> data) {
    AppendVlq(bytes_, delta);
    bytes_.push_back(status);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }

  // An event without a status byte: it reuses the running status.
  Track& Data(std::uint64_t delta, std::initializer_list<std::uint8_t> data) {
    AppendVlq(bytes_, delta);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }

  Track& NoteOn(std::uint64_t delta, int channel, int key, int velocity) {
    return Event(delta, Status(0x90, channel), {Byte(key), Byte(velocity)});
  }
  Track& NoteOff(std::uint64_t delta, int channel, int key, int velocity = 0) {
    return Event(delta, Status(0x80, channel), {Byte(key), Byte(velocity)});
  }
  // A Note On and, `length` ticks later, its Note Off.
  Track& Note(std::uint64_t delta, int channel, int key, int velocity,
              std::uint64_t length) {
    return NoteOn(delta, channel, key, velocity).NoteOff(length, channel, key);
  }
  Track& ControlChange(std::uint64_t delta, int channel, int control,
                       int value) {
    return Event(delta, Status(0xB0, channel), {Byte(control), Byte(value)});
  }
  // One data byte only.
  Track& ProgramChange(std::uint64_t delta, int channel, int program) {
    return Event(delta, Status(0xC0, channel), {Byte(program)});
  }
  // One data byte only.
  Track& ChannelPressure(std::uint64_t delta, int channel, int pressure) {
    return Event(delta, Status(0xD0, channel), {Byte(pressure)});
  }

  // A meta event: 0xFF, the type, the data length (a variable-length
  // quantity) and the data.
  Track& Meta(std::uint64_t delta, std::uint8_t type,
              std::span<const std::uint8_t> data) {
    AppendVlq(bytes_, delta);
    bytes_.push_back(0xFF);
    bytes_.push_back(type);
    AppendVlq(bytes_, data.size());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  Track& Meta(std::uint64_t delta, std::uint8_t type,
              std::initializer_list<std::uint8_t> data) {
    return Meta(delta, type,
                std::span<const std::uint8_t>(data.begin(), data.size()));
  }

  // Time Signature (meta 0x58): numerator, the denominator as a power of 2
  // (2 for quarter notes, 3 for eighths), MIDI clocks per metronome click
  // and 32nd notes per quarter note.
  Track& TimeSignature(std::uint64_t delta, std::uint8_t numerator,
                       std::uint8_t denominator_power, std::uint8_t clocks = 24,
                       std::uint8_t per_quarter = 8) {
    return Meta(delta, 0x58,
                {numerator, denominator_power, clocks, per_quarter});
  }
  // Set Tempo (meta 0x51) in microseconds per quarter note.
  Track& Tempo(std::uint64_t delta, std::uint32_t microseconds) {
    Bytes data;
    AppendBigEndian(data, microseconds, 3);
    return Meta(delta, 0x51, data);
  }
  // A text meta event (0x01 text, 0x03 track name, 0x05 lyric, ...).
  Track& Text(std::uint64_t delta, std::uint8_t type, std::string_view text) {
    Bytes data;
    AppendText(data, text);
    return Meta(delta, type, data);
  }
  // End of Track (meta 0x2F, no data).
  Track& EndOfTrack(std::uint64_t delta = 0) { return Meta(delta, 0x2F, {}); }

  // A system exclusive event: `status` (0xF0, or 0xF7 for a continuation
  // or escape), the length as a variable-length quantity, then the data.
  Track& SysEx(std::uint64_t delta, std::span<const std::uint8_t> data,
               std::uint8_t status = 0xF0) {
    AppendVlq(bytes_, delta);
    bytes_.push_back(status);
    AppendVlq(bytes_, data.size());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  Track& SysEx(std::uint64_t delta, std::initializer_list<std::uint8_t> data,
               std::uint8_t status = 0xF0) {
    return SysEx(delta,
                 std::span<const std::uint8_t>(data.begin(), data.size()),
                 status);
  }

  // Bytes appended as they are, without a delta time.
  Track& Raw(std::span<const std::uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  Track& Raw(std::initializer_list<std::uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  // A delta time alone, e.g. a huge one, to be followed by Raw bytes.
  Track& Delta(std::uint64_t delta) {
    AppendVlq(bytes_, delta);
    return *this;
  }

  // The length written in the chunk header instead of the true one.
  Track& SetDeclaredLength(std::uint32_t length) {
    declared_length_ = length;
    return *this;
  }

  // The events alone.
  const Bytes& events() const { return bytes_; }

  // The whole chunk: "MTrk", the length, the events.
  Bytes Chunk() const {
    Bytes out;
    AppendText(out, "MTrk");
    AppendBigEndian(out, declared_length_.value_or(bytes_.size()), 4);
    out.insert(out.end(), bytes_.begin(), bytes_.end());
    return out;
  }

 private:
  static std::uint8_t Status(int kind, int channel) {
    return static_cast<std::uint8_t>(kind | (channel & 0x0F));
  }
  static std::uint8_t Byte(int value) {
    return static_cast<std::uint8_t>(value & 0x7F);
  }

  Bytes bytes_;
  std::optional<std::uint32_t> declared_length_;
};

// A whole file: the header chunk and the chunks added, in order.
class SmfFile {
 public:
  // `division` is written as given, two bytes; values with the top bit set
  // are the SMPTE form.
  SmfFile(std::uint16_t format, std::uint16_t division)
      : format_(format), division_(division) {}

  SmfFile& Add(const Track& track) {
    Bytes chunk = track.Chunk();
    chunks_.insert(chunks_.end(), chunk.begin(), chunk.end());
    ++tracks_;
    return *this;
  }
  // Bytes appended after the chunks added so far (not counted as a track).
  SmfFile& AddRaw(std::span<const std::uint8_t> data) {
    chunks_.insert(chunks_.end(), data.begin(), data.end());
    return *this;
  }
  SmfFile& AddRaw(std::initializer_list<std::uint8_t> data) {
    chunks_.insert(chunks_.end(), data.begin(), data.end());
    return *this;
  }
  // The number of tracks written in the header instead of the number added.
  SmfFile& SetTrackCount(std::uint16_t count) {
    track_count_ = count;
    return *this;
  }
  // Bytes appended to the header chunk after its 6 bytes (its length grows).
  SmfFile& SetHeaderExtra(Bytes extra) {
    header_extra_ = std::move(extra);
    return *this;
  }

  Bytes Build() const {
    Bytes out;
    AppendText(out, "MThd");
    AppendBigEndian(out, 6 + header_extra_.size(), 4);
    AppendBigEndian(out, format_, 2);
    AppendBigEndian(out, track_count_.value_or(tracks_), 2);
    AppendBigEndian(out, division_, 2);
    out.insert(out.end(), header_extra_.begin(), header_extra_.end());
    out.insert(out.end(), chunks_.begin(), chunks_.end());
    return out;
  }

  // Writes Build()'s bytes to `path`; false when the file cannot be written.
  bool WriteTo(const std::string& path) const {
    return WriteFile(path, Build());
  }

  static bool WriteFile(const std::string& path,
                        std::span<const std::uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
  }

 private:
  std::uint16_t format_;
  std::uint16_t division_;
  std::uint16_t tracks_ = 0;
  std::optional<std::uint16_t> track_count_;
  Bytes header_extra_;
  Bytes chunks_;
};

}  // namespace plm::smfbuild
