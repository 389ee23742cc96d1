// Reading the timing of a Standard MIDI File. The file is walked with an
// SmfInput a piece at a time; every loop consumes at least one byte per
// turn, so a damaged file ends the walk instead of hanging it.
#include "plmc/driver/midi.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <string_view>

#include "common/unique_file.h"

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
  std::uint8_t got[4];
  const std::size_t n = in.Read(got, sizeof got);
  return std::equal(got, got + n, name.begin(), name.end());
}

}  // namespace

SmfInput::SmfInput(std::FILE* file) : file_(file), piece_(new std::uint8_t[kPiece]) {
  data_ = piece_.get();
}

bool SmfInput::Fill() {
  if (file_ == nullptr || failed_) return false;
  const std::size_t got = std::fread(piece_.get(), 1, kPiece, file_);
  if (got == 0 && std::ferror(file_)) failed_ = true;
  base_ += size_;
  pos_ = 0;
  size_ = got;
  return got > 0;
}

std::size_t SmfInput::Read(std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n && !AtEnd()) {
    const std::size_t part = std::min(n - done, size_ - pos_);
    std::copy(data_ + pos_, data_ + pos_ + part, out + done);
    pos_ += part;
    done += part;
  }
  return done;
}

std::uint64_t SmfInput::Skip(std::uint64_t n) {
  std::uint64_t done = 0;
  while (done < n && !AtEnd()) {
    const std::size_t part =
        static_cast<std::size_t>(std::min<std::uint64_t>(n - done, size_ - pos_));
    pos_ += part;
    done += part;
  }
  return done;
}

bool SmfInput::ReadBigEndian(int n, std::uint64_t& value) {
  if (n < 0 || n > 8) return false;
  std::uint8_t got[8];
  if (Read(got, static_cast<std::size_t>(n)) != static_cast<std::size_t>(n)) return false;
  value = 0;
  for (int i = 0; i < n; ++i) value = value << 8 | got[i];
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
    // The chunk's length is skipped, even when the file ends inside it:
    // events are read up to the End of Track event or the end of the file.
    if (!ReadChunkName(in, "MTrk")) return false;
    in.Skip(4);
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
      const std::uint64_t datasize = GetV(in);
      // A Time Signature needs its first two data bytes only.
      std::uint8_t data[2];
      const std::size_t got = in.Read(data, static_cast<std::size_t>(
                                                std::min<std::uint64_t>(datasize, 2)));
      in.Skip(datasize - got);
      if (type == 0x2F) break;  // End of Track
      if (type == 0x58 && first) {
        const std::int64_t size = MeasureSize(data, got);
        if (size > 0) {
          length = size;
          tm.push_back({measure, count, size});
        }
      }
    } else if (status == 0xF0 || status == 0xF7) {
      in.Skip(GetV(in));
    } else if ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) {
      in.Skip(1);  // program change, channel pressure
    } else {
      in.Skip(2);
    }
  }
  tms = tm.size();
  return count;
}

std::int64_t SmfTiming::MeasureSize(const std::uint8_t* data, std::size_t size) const {
  if (size < 2) return 0;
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
