// Song timing for the compiler: the time base, the time signatures of
// track 0 and the length of the longest track of a Standard MIDI File.
// Scripts place commands by measure number; GetTick turns a measure number
// into MIDI ticks with these. The file is walked with the song library's
// event walk, keeping only the time signatures and the track lengths, so
// memory stays bounded whatever the file holds.
//
// Every count is kept in 64-bit arithmetic and saturates instead of
// overflowing, so any file, however damaged, reads without undefined
// behaviour: it either succeeds or fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "song/measures.h"
#include "song/smf.h"

namespace plm {

using song::SmfInput;
using song::TimeSignature;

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

  // Reads one variable-length quantity (song::ReadVlq).
  static std::uint64_t GetV(SmfInput& in) { return song::ReadVlq(in); }

 private:
  void Reset();
  // Reads the header and the tracks from `in`, as ReadSMFBytes says.
  bool Read(SmfInput& in);
};

}  // namespace plm
