// Fuzz entry point: plmdump's reading and listing of a PLM file.
#include <cstdint>
#include <sstream>
#include <span>
#include <string>

#include "tools/plmdump/listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ostringstream out;
  std::string error;
  plm::dump::ListPlm(std::span<const std::uint8_t>(data, size), out, error);
  return 0;
}
