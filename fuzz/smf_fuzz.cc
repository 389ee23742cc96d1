// Fuzz entry point: reading a Standard MIDI File held in memory, as the
// compiler reads its timing and as the song library reads the whole song,
// then turning measures into ticks and ticks into time and places with
// what was read.
#include <cstdint>
#include <optional>
#include <span>

#include "song/song.h"
#include "song/timing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  plm::SmfTiming timing;
  timing.ReadSMFBytes(bytes);
  for (int measure : {-1, 0, 1, 2, 3, 17, 1000, 1 << 20, 0x7FFFFFFF}) {
    timing.GetTick(measure);
  }
  const std::optional<plm::song::Song> song = plm::song::Song::Read(bytes);
  if (!song) return 0;
  for (std::int64_t tick : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, std::int64_t{1000},
                            song->length(), std::int64_t{1} << 40, INT64_MAX}) {
    song->tempo_map().Seconds(tick);
    song->tempo_map().Seconds(tick, 48);
    song->tempo_map().TickAt(song->tempo_map().Microseconds(tick));
    const plm::song::MeasurePosition p = song->measure_map().PositionOf(tick);
    song->measure_map().TickOf(p);
    song->measure_map().TickOf(song->measure_map().PositionOf(tick, 48), 48);
  }
  return 0;
}
