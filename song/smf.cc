// The walk over a MIDI file's events. Every loop consumes at least one byte
// per turn, so a damaged file ends the walk instead of hanging it.
#include "song/smf.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <vector>

namespace plm::song {

namespace {

constexpr std::int64_t kMaxTicks = std::numeric_limits<std::int64_t>::max();

// Consumes 4 bytes and tells whether they are the chunk name `name`.
bool ReadChunkName(SmfInput& in, std::string_view name) {
  std::uint8_t got[4];
  const std::size_t n = in.Read(got, sizeof got);
  return std::equal(got, got + n, name.begin(), name.end());
}

// Reads up to `keep` of the `length` data bytes of a meta or system
// exclusive event into `out` and skips the rest. The buffer grows only by
// the bytes the input really holds.
void ReadData(SmfInput& in, std::uint64_t length, std::size_t keep,
              std::vector<std::uint8_t>& out) {
  constexpr std::size_t kStep = 4096;
  out.clear();
  const std::uint64_t wanted = std::min<std::uint64_t>(length, keep);
  while (out.size() < wanted && !in.AtEnd()) {
    const std::size_t had = out.size();
    const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(wanted - had, kStep));
    out.resize(had + part);
    out.resize(had + in.Read(out.data() + had, part));
  }
  in.Skip(length - out.size());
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

std::uint64_t ReadVlq(SmfInput& in) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (int c = in.Get(); c >= 0; c = in.Get()) {
    value = value > (kMax >> 7) ? kMax : value << 7 | (c & 0x7F);
    if (!(c & 0x80)) break;
  }
  return value;
}

std::int64_t AddTicks(std::int64_t a, std::uint64_t b) {
  const auto room = static_cast<std::uint64_t>(kMaxTicks - a);
  return b > room ? kMaxTicks : a + static_cast<std::int64_t>(b);
}

bool ReadHeader(SmfInput& in, SmfHeader& header) {
  return ReadChunkName(in, "MThd") && in.ReadBigEndian(4, header.length) &&
         in.ReadBigEndian(2, header.format) && in.ReadBigEndian(2, header.tracks) &&
         in.ReadBigEndian(2, header.division);
}

bool ReadTrackStart(SmfInput& in) {
  if (!ReadChunkName(in, "MTrk")) return false;
  in.Skip(4);
  return true;
}

std::int64_t WalkTrack(SmfInput& in, std::size_t keep, const SmfVisit& visit) {
  std::vector<std::uint8_t> data;
  std::uint8_t channel_data[2];
  int running = 0x80;
  std::int64_t count = 0;
  while (!in.AtEnd()) {
    SmfEvent event;
    event.delta = ReadVlq(in);
    count = AddTicks(count, event.delta);
    event.tick = count;

    const int next = in.Peek();
    if (next < 0) break;
    event.status = running;
    if (next & 0x80) {
      event.status = in.Get();
      // System and meta events leave the running status alone.
      if (event.status < 0xF0) running = event.status;
    }

    if (event.status == kMeta) {
      event.type = in.Get();
      event.length = ReadVlq(in);
      ReadData(in, event.length, keep, data);
      event.data = data;
    } else if (event.status == kSysEx || event.status == kSysExEscape) {
      event.length = ReadVlq(in);
      ReadData(in, event.length, keep, data);
      event.data = data;
    } else {
      // Program change and channel pressure have one data byte, every
      // other channel or system event two.
      const int kind = event.status & 0xF0;
      const std::size_t size = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
      event.data = std::span<const std::uint8_t>(channel_data, in.Read(channel_data, size));
    }
    if (visit) visit(event);
    if (event.status == kMeta && event.type == kMetaEndOfTrack) break;
  }
  return count;
}

}  // namespace plm::song
