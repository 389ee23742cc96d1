// Reading the timing of a Standard MIDI File. The file is read into memory
// whole and walked with an SmfInput; every loop consumes at least one byte
// per turn, so a damaged file ends the walk instead of hanging it.
#include "plmc/driver/midi.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <string_view>

namespace plm {

namespace {

constexpr std::int64_t kMaxTicks = std::numeric_limits<std::int64_t>::max();

// a + b for a tick count a >= 0, saturating at kMaxTicks.
std::int64_t AddTicks(std::int64_t a, std::uint64_t b) {
  const auto room = static_cast<std::uint64_t>(kMaxTicks - a);
  return b > room ? kMaxTicks : a + static_cast<std::int64_t>(b);
}

// Consumes 4 bytes and tells whether they are the chunk name `name`.
bool ReadChunkName(SmfInput& in, std::string_view name) {
  const std::span<const std::uint8_t> got = in.Take(4);
  return std::equal(got.begin(), got.end(), name.begin(), name.end());
}

// Reads the file `fname` into `bytes`; false when it cannot be opened or
// read (a folder, for one).
bool ReadWholeFile(const char* fname, std::vector<std::uint8_t>& bytes) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  const std::unique_ptr<std::FILE, Closer> file(std::fopen(fname, "rb"));
  if (!file) return false;
  std::uint8_t buffer[16384];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return !std::ferror(file.get());
}

}  // namespace

std::span<const std::uint8_t> SmfInput::Take(std::uint64_t n) {
  const std::size_t count = static_cast<std::size_t>(
      std::min<std::uint64_t>(n, bytes_.size() - pos_));
  const std::span<const std::uint8_t> taken = bytes_.subspan(pos_, count);
  pos_ += count;
  return taken;
}

bool SmfInput::ReadBigEndian(int n, std::uint64_t& value) {
  if (n < 0 || n > 8) return false;
  const std::span<const std::uint8_t> got = Take(n);
  if (got.size() != static_cast<std::size_t>(n)) return false;
  value = 0;
  for (std::uint8_t b : got) value = value << 8 | b;
  return true;
}

std::uint64_t SmfTiming::GetV(SmfInput& in) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (int c = in.Get(); c >= 0; c = in.Get()) {
    value = value > (kMax >> 7) ? kMax : value << 7 | (c & 0x7F);
    if (!(c & 0x80)) break;
  }
  return value;
}

void SmfTiming::Reset() {
  tm.clear();
  tms = 0;
  smftimebase = kDefaultTimeBase;
  endtime = 0;
}

bool SmfTiming::ReadSMF(const char* fname) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(fname, bytes)) {
    Reset();
    return false;
  }
  return ReadSMFBytes(bytes);
}

bool SmfTiming::ReadSMFBytes(std::span<const std::uint8_t> bytes) {
  Reset();
  SmfInput in(bytes);
  // Header chunk: name, length (not used: the tracks are expected right
  // after the 6 bytes below), format, number of tracks, division.
  std::uint64_t length = 0, format = 0, ntracks = 0, division = 0;
  if (!ReadChunkName(in, "MThd") || !in.ReadBigEndian(4, length) ||
      !in.ReadBigEndian(2, format) || !in.ReadBigEndian(2, ntracks) ||
      !in.ReadBigEndian(2, division)) {
    return false;
  }
  // A division of 0 would make every measure 0 ticks long.
  if (division == 0) return false;
  smftimebase = static_cast<int>(division);

  for (std::uint64_t track = 0; track < ntracks; ++track) {
    // The chunk's length is skipped: events are read up to the End of Track
    // event or the end of the file.
    if (!ReadChunkName(in, "MTrk") || !in.ReadBigEndian(4, length)) {
      return false;
    }
    endtime = std::max(endtime, ReadTrack(in, track == 0));
  }
  return endtime != 0;
}

std::int64_t SmfTiming::ReadTrack(SmfInput& in, bool first) {
  int running = 0x80;
  std::int64_t count = 0;
  // Track 0 only: measures completed, ticks into the current measure, and
  // the current measure length (always > 0).
  std::int64_t measure = 0, position = 0;
  std::int64_t length = 4 * std::int64_t{smftimebase};

  while (!in.AtEnd()) {
    const std::uint64_t delta = GetV(in);
    count = AddTicks(count, delta);
    if (first) {
      position = AddTicks(position, delta);
      if (position >= length) {
        const auto completed = static_cast<std::uint64_t>(position / length);
        measure = AddTicks(measure, completed);
        position %= length;
      }
    }

    const int next = in.Peek();
    if (next < 0) break;
    int status = running;
    if (next & 0x80) {
      status = in.Get();
      // System and meta events leave the running status alone.
      if (status < 0xF0) running = status;
    }

    if (status == 0xFF) {
      const int type = in.Get();
      const std::span<const std::uint8_t> data = in.Take(GetV(in));
      if (type == 0x2F) break;  // End of Track
      if (type == 0x58 && first) {
        const std::int64_t size = MeasureSize(data);
        if (size > 0) {
          length = size;
          tm.push_back({measure, count, size});
        }
      }
    } else if (status == 0xF0 || status == 0xF7) {
      in.Take(GetV(in));
    } else if ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) {
      in.Take(1);  // program change, channel pressure
    } else {
      in.Take(2);
    }
  }
  tms = tm.size();
  return count;
}

std::int64_t SmfTiming::MeasureSize(std::span<const std::uint8_t> data) const {
  if (data.size() < 2) return 0;
  // Numerator (0 counts as 4) and the power of two of the denominator. The
  // product is below 2^26; a power of 26 or more makes the length 0.
  const std::int64_t numerator = data[0] == 0 ? 4 : data[0];
  const int power = data[1];
  if (power >= 32) return 0;
  return numerator * smftimebase * 4 / (std::int64_t{1} << power);
}

std::int64_t SmfTiming::GetTick(int meas) const {
  std::int64_t t = 0;
  std::int64_t length = 4 * std::int64_t{smftimebase};
  std::int64_t j = 0;  // the current measure
  std::size_t i = 0;   // the next entry of tm
  while (j < meas) {
    if (i < tm.size() && tm[i].measure == j) {
      length = tm[i].measuresize;
      ++i;
    }
    if (i == tm.size()) {
      t += (meas - j) * length;
      break;
    }
    const std::int64_t m = std::min<std::int64_t>(tm[i].measure, meas);
    t += (m - j) * length;
    j = tm[i].measure;
  }
  return t;
}

}  // namespace plm
