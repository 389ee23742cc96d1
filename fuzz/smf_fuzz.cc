// Fuzz entry point: reading a Standard MIDI File held in memory, then
// turning measures into ticks with what was read.
#include <cstdint>
#include <span>

#include "song/timing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plm::SmfTiming timing;
  timing.ReadSMFBytes(std::span<const std::uint8_t>(data, size));
  for (int measure : {-1, 0, 1, 2, 3, 17, 1000, 1 << 20, 0x7FFFFFFF}) {
    timing.GetTick(measure);
  }
  return 0;
}
