// The compiler's reading of a Standard MIDI File: the file is walked a piece
// at a time; track 0 feeds a measure map, whose signatures become `tm`, and
// every track's length counts for `endtime`.
#include "song/timing.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/unique_file.h"

namespace plm {

namespace {

// The bytes of a meta event the timing looks at: a Time Signature's
// numerator and denominator.
constexpr std::size_t kKeptBytes = 2;

}  // namespace

void SmfTiming::Reset() {
  tm.clear();
  tms = 0;
  smftimebase = kDefaultTimeBase;
  endtime = 0;
}

bool SmfTiming::ReadSMF(const char* fname) {
  Reset();
  const files::UniqueFile file(std::fopen(fname, "rb"));
  if (!file) return false;
  SmfInput in(file.get());
  const bool ok = Read(in);
  if (in.failed()) {
    Reset();
    return false;
  }
  return ok;
}

bool SmfTiming::ReadSMFBytes(std::span<const std::uint8_t> bytes) {
  SmfInput in(bytes);
  return Read(in);
}

bool SmfTiming::Read(SmfInput& in) {
  Reset();
  // The header's length is not used: the tracks are expected right after
  // its 6 bytes.
  song::SmfHeader header;
  if (!song::ReadHeader(in, header)) return false;
  // A division of 0 would make every measure 0 ticks long.
  if (header.division == 0) return false;
  smftimebase = static_cast<int>(header.division);

  for (std::uint64_t track = 0; track < header.tracks; ++track) {
    if (!song::ReadTrackStart(in)) return false;
    if (track != 0) {
      endtime = std::max(endtime, song::WalkTrack(in, kKeptBytes, nullptr));
      continue;
    }
    // Time signatures are taken from track 0 only, the conductor track.
    song::MeasureMap measures(smftimebase);
    const std::int64_t length =
        song::WalkTrack(in, kKeptBytes, [&measures](const song::SmfEvent& e) {
          measures.Advance(e.delta);
          if (e.status == song::kMeta && e.type == song::kMetaTimeSignature) {
            measures.AddSignature(e.tick, e.data);
          }
        });
    tm = measures.signatures();
    tms = tm.size();
    endtime = std::max(endtime, length);
  }
  return endtime != 0;
}

std::int64_t SmfTiming::GetTick(int meas) const {
  return song::MeasureMap::MeasureStart(tm, smftimebase, meas);
}

}  // namespace plm
