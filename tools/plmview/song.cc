#include "tools/plmview/song.h"

#include <algorithm>
#include <cmath>

#include "song/timing.h"

namespace plm::view {
namespace {

constexpr double kDefaultTempo = 0.5;  // seconds a quarter note

struct Event {
  int64_t tick;
  int type;
  uint8_t data[3];
  size_t size;
};

// The meta events of one track up to its End of Track.
std::vector<Event> MetaEvents(SmfInput& in) {
  std::vector<Event> events;
  int running = 0x80;
  int64_t tick = 0;
  while (!in.AtEnd()) {
    tick += static_cast<int64_t>(std::min<uint64_t>(SmfTiming::GetV(in), 1u << 28));
    const int next = in.Peek();
    if (next < 0) break;
    int status = running;
    if (next & 0x80) {
      status = in.Get();
      if (status < 0xF0) running = status;
    }
    if (status == 0xFF) {
      Event e{tick, in.Get(), {}, 0};
      const uint64_t size = SmfTiming::GetV(in);
      e.size = in.Read(e.data, size_t(std::min<uint64_t>(size, 3)));
      in.Skip(size - e.size);
      if (e.type == 0x2F) break;
      events.push_back(e);
    } else if (status == 0xF0 || status == 0xF7) {
      in.Skip(SmfTiming::GetV(in));
    } else {
      in.Skip((status & 0xE0) == 0xC0 ? 1 : 2);
    }
  }
  return events;
}

}  // namespace

bool SongClock::ReadSong(std::span<const uint8_t> midi) {
  SmfInput in(midi);
  uint8_t name[4] = {};
  uint64_t length = 0, format = 0, tracks = 0, division = 0;
  if (in.Read(name, 4) != 4 || std::string(name, name + 4) != "MThd" ||
      !in.ReadBigEndian(4, length) || !in.ReadBigEndian(2, format) ||
      !in.ReadBigEndian(2, tracks) || !in.ReadBigEndian(2, division) || division == 0 ||
      division >= 0x8000)
    return false;
  in.Skip(length > 6 ? length - 6 : 0);
  division_ = int64_t(division);
  const double quarter = 1.0 / double(division_);
  tempos_.assign(1, {0, kDefaultTempo * quarter});
  meters_.assign(1, {0, 0, 4 * division_, division_});
  if (tracks == 0 || in.Read(name, 4) != 4 || std::string(name, name + 4) != "MTrk") return true;
  in.Skip(4);
  for (const Event& e : MetaEvents(in)) {
    if (e.type == 0x51 && e.size == 3) {
      const double seconds = (e.data[0] << 16 | e.data[1] << 8 | e.data[2]) / 1e6;
      if (e.tick == tempos_.back().tick) tempos_.pop_back();
      tempos_.push_back({e.tick, seconds * quarter});
    } else if (e.type == 0x58 && e.size >= 2 && e.data[1] < 16) {
      const Meter& last = meters_.back();
      const int64_t beat = std::max<int64_t>(1, division_ * 4 >> e.data[1]);
      const int64_t measures = last.measure + (e.tick - last.tick) / last.length;
      if (e.tick == last.tick) meters_.pop_back();
      meters_.push_back({e.tick, measures, beat * (e.data[0] ? e.data[0] : 4), beat});
    }
  }
  return true;
}

double SongClock::MidiTicks(int64_t tick) const {
  return double(tick) * double(division_) / double(timebase_);
}

double SongClock::Seconds(int64_t tick) const {
  if (!has_song()) return double(tick) / double(timebase_) * kDefaultTempo;
  const double m = MidiTicks(tick);
  if (m <= 0) return m * tempos_[0].seconds_per_tick;
  double seconds = 0;
  for (size_t i = 0; i < tempos_.size() && m > double(tempos_[i].tick); ++i) {
    const double end = i + 1 < tempos_.size() ? std::min(m, double(tempos_[i + 1].tick)) : m;
    seconds += (end - double(tempos_[i].tick)) * tempos_[i].seconds_per_tick;
  }
  return seconds;
}

std::string SongClock::Label(int64_t tick) const {
  std::string label = std::to_string(tick);
  if (!has_song() || tick < 0) return label;
  const int64_t m = int64_t(std::floor(MidiTicks(tick)));
  auto it = std::upper_bound(meters_.begin(), meters_.end(), m,
                             [](int64_t t, const Meter& meter) { return t < meter.tick; });
  const Meter& meter = *(it - 1);
  const int64_t into = m - meter.tick;
  return label + " " + std::to_string(meter.measure + into / meter.length + 1) + ":" +
         std::to_string(into % meter.length / meter.beat + 1);
}

}  // namespace plm::view
