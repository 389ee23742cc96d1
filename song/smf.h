// Standard MIDI Files: the bytes of a file and the one walk over the events
// of its tracks. Every reader of MIDI songs (the compiler's timing, the song
// with its tempo and measure maps) decodes delta times, running status and
// the lengths of meta and system exclusive events here, and only here.
//
// Numbers in MIDI files are big-endian and unsigned. Counts are kept in
// 64-bit arithmetic and saturate instead of overflowing, so any file, however
// damaged, is walked without undefined behaviour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>

namespace plm::song {

// A read position in the bytes of a MIDI file: a buffer held in memory, or
// a file read a piece at a time, so that a file of any size (or a device
// that never ends) costs a fixed amount of memory. Reading past the end
// yields nothing.
class SmfInput {
 public:
  explicit SmfInput(std::span<const std::uint8_t> bytes)
      : data_(bytes.data()), size_(bytes.size()) {}
  // Reads `file`, which the caller keeps open while the input is used.
  explicit SmfInput(std::FILE* file);

  bool AtEnd() { return pos_ >= size_ && !Fill(); }
  // The next byte, or -1 at the end.
  int Peek() { return AtEnd() ? -1 : data_[pos_]; }
  // The next byte, consumed, or -1 at the end.
  int Get() { return AtEnd() ? -1 : data_[pos_++]; }
  // Consumes up to `n` bytes into `out` and returns how many; fewer when
  // the input ends.
  std::size_t Read(std::uint8_t* out, std::size_t n);
  // Consumes up to `n` bytes and returns how many; fewer when the input ends.
  std::uint64_t Skip(std::uint64_t n);
  // True and the `n` (at most 8) bytes as a big-endian number in `value`
  // when that many remain; false, at the end, when they do not.
  bool ReadBigEndian(int n, std::uint64_t& value);
  // True when reading the file failed (as reading a folder does).
  bool failed() const { return failed_; }
  // Bytes consumed so far.
  std::uint64_t position() const { return base_ + pos_; }

 private:
  // Takes the next piece of the file; false at its end or on an error.
  bool Fill();

  static constexpr std::size_t kPiece = 64 * 1024;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  std::uint64_t base_ = 0;  // bytes of the pieces before the current one
  std::FILE* file_ = nullptr;
  std::unique_ptr<std::uint8_t[]> piece_;
  bool failed_ = false;
};

// Reads one variable-length quantity: 7 bits per byte, most significant
// first, up to and including the first byte with bit 7 clear or the end of
// the input. Any number of bytes is read; the value saturates at
// UINT64_MAX. At the end of the input the value read so far is returned
// (0 when nothing was left).
std::uint64_t ReadVlq(SmfInput& in);

// The header chunk's fields.
struct SmfHeader {
  std::uint64_t length = 0;  // of the chunk's data; 6 in the files known
  std::uint64_t format = 0;
  std::uint64_t tracks = 0;
  // Ticks per quarter note; with bit 15 set, the SMPTE form.
  std::uint64_t division = 0;
};

// Reads "MThd", the header's length and the 6 bytes of format, number of
// tracks and division; false when the name differs or the input ends
// before them. Bytes of a header longer than 6 are left unread.
bool ReadHeader(SmfInput& in, SmfHeader& header);

// Reads the start of a track chunk: false when the next 4 bytes are not
// "MTrk". The chunk's length is skipped (even when the input ends inside
// it) and not used: events are read up to End of Track or the end of the
// input.
bool ReadTrackStart(SmfInput& in);

// Status bytes and meta event types the readers look at.
inline constexpr int kMeta = 0xFF;
inline constexpr int kSysEx = 0xF0;
inline constexpr int kSysExEscape = 0xF7;
inline constexpr int kMetaText = 0x01;
inline constexpr int kMetaTrackName = 0x03;
inline constexpr int kMetaLyric = 0x05;
inline constexpr int kMetaEndOfTrack = 0x2F;
inline constexpr int kMetaTempo = 0x51;
inline constexpr int kMetaTimeSignature = 0x58;

// One event of a track as the walk meets it.
struct SmfEvent {
  // Ticks since the previous event of the track (saturated at UINT64_MAX).
  std::uint64_t delta = 0;
  // Ticks since the start of the track; saturates at INT64_MAX.
  std::int64_t tick = 0;
  // The status byte, running status applied: 0x80 to 0xEF a channel event,
  // 0xF0 and 0xF7 system exclusive, 0xFF meta, any other a system event.
  int status = 0;
  // Meta events: the type byte, or -1 when the input ended before it.
  int type = -1;
  // Meta and system exclusive events: the data length the file states.
  std::uint64_t length = 0;
  // The data bytes read: a channel event's 1 or 2 (program change and
  // channel pressure have 1), other system events' 2, a meta or system
  // exclusive event's first ones up to the walk's limit; fewer when the
  // input ends.
  std::span<const std::uint8_t> data;
};

using SmfVisit = std::function<void(const SmfEvent&)>;

// Walks the events of one track, after its ReadTrackStart, up to and
// including its End of Track event or the end of the input, and calls
// `visit` (when set) for each. Of a meta or system exclusive event's data
// at most `keep` bytes are read into the event, the rest skipped, so a
// reader that needs only short events walks in fixed memory. Running status
// starts as 0x80 (Note Off) in every track; system and meta events leave it
// alone. Returns the track's length in ticks: the sum of all its delta
// times, a last one without an event included; it saturates at INT64_MAX.
// Every turn consumes at least one byte, so a damaged track ends the walk
// instead of hanging it.
std::int64_t WalkTrack(SmfInput& in, std::size_t keep, const SmfVisit& visit);

// a + b for a tick count a >= 0, saturating at INT64_MAX.
std::int64_t AddTicks(std::int64_t a, std::uint64_t b);

}  // namespace plm::song
