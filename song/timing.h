// Song timing from a Standard MIDI File: the time base, the time signatures
// of track 0 and the length of the longest track. Scripts place commands by
// measure number; GetTick turns a measure number into MIDI ticks with these.
//
// Numbers in MIDI files are big-endian and unsigned. Every count is kept in
// 64-bit arithmetic and saturates instead of overflowing, so any file, however
// damaged, reads without undefined behaviour: it either succeeds or fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

namespace plm {

// A time signature event of track 0.
struct TimeSignature {
  // Whole measures that lie before the event, counted from 0 at the start of
  // the song with the measure lengths in force before it.
  std::int64_t measure = 0;
  // The event's absolute time in MIDI ticks.
  std::int64_t tick = 0;
  // Length of one measure from this event on, in MIDI ticks; always > 0.
  std::int64_t measuresize = 0;

  friend bool operator==(const TimeSignature&, const TimeSignature&) = default;
};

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

// The timing of one song. A compilation owns one, reads the file once with
// ReadSMF and then only asks GetTick and the members.
class SmfTiming {
 public:
  // Measure length before the first time signature: 4 quarter notes.
  static constexpr int kDefaultTimeBase = 192;

  // The time signatures of track 0, in file order; all of them are kept.
  std::vector<TimeSignature> tm;
  // Number of entries of `tm` (always tm.size()).
  std::size_t tms = 0;
  // MIDI ticks per quarter note, from the header's division: 1 to 65535
  // (the SMPTE form is not recognised and reads as a large tick count);
  // kDefaultTimeBase when no header was read.
  int smftimebase = kDefaultTimeBase;
  // Length of the longest track in MIDI ticks; 0 before a file is read.
  // Saturates at INT64_MAX.
  std::int64_t endtime = 0;

  // Reads the MIDI file `fname`, a piece at a time, and fills the members
  // from it (see ReadSMFBytes). False, with the initial values, when the
  // file cannot be opened or read.
  bool ReadSMF(const char* fname);

  // Fills the members from the bytes of a MIDI file, starting from the
  // initial values. True when a song length was found (`endtime` is not 0).
  // False when the header is not "MThd" or is cut short, when the division
  // is 0 (the members are then left at their initial values), when a track
  // chunk that the header counts does not start with "MTrk" (what was read
  // before stays), or when no track has any length.
  bool ReadSMFBytes(std::span<const std::uint8_t> bytes);

  // The MIDI tick at which measure number `meas` begins, counting measures
  // from 0; 0 for `meas` of 0 or less. Measure lengths are below 2^26, so the
  // result stays below 2^57 and never overflows.
  std::int64_t GetTick(int meas) const;

  // Reads one variable-length quantity: 7 bits per byte, most significant
  // first, up to and including the first byte with bit 7 clear or the end of
  // the input. Any number of bytes is read; the value saturates at
  // UINT64_MAX. At the end of the input the value read so far is returned
  // (0 when nothing was left).
  static std::uint64_t GetV(SmfInput& in);

 private:
  void Reset();
  // Reads the events of one track up to its End of Track or the end of the
  // input and returns the track's length in ticks. In track 0 the time
  // signatures are collected and the measures counted.
  std::int64_t ReadTrack(SmfInput& in, bool first);
  // Reads the header and the tracks from `in`, as ReadSMFBytes says.
  bool Read(SmfInput& in);
  // The measure length a Time Signature event sets, from its first data
  // bytes (`data` holds the first `size` of them, at most 2), or 0 when it
  // sets none (too few bytes, or a length below 1 tick).
  std::int64_t MeasureSize(const std::uint8_t* data, std::size_t size) const;
};

}  // namespace plm
