// Fuzz entry point: bmp2png's decoding of a BMP held in memory, and the
// PNG written from it.
#include <cstdint>
#include <sstream>
#include <string>

#include "converters/sources.h"
#include "fuzz/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    converters::fuzz::WriteSmallPng(converters::PictureFromBmp(in));
  } catch (const picture::PictureError&) {
    // An orderly refusal.
  }
  return 0;
}
