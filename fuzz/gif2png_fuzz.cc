// Fuzz entry point: gif2png's decoding of a GIF held in memory, and the
// PNG written from it.
#include <cstdint>
#include <span>

#include "converters/sources.h"
#include "fuzz/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    converters::fuzz::WriteSmallPng(
        converters::PictureFromGif(std::span<const std::uint8_t>(data, size)));
  } catch (const picture::PictureError&) {
    // An orderly refusal.
  }
  return 0;
}
