// Test helper: the bytes of a PLM file whose header block holds the time
// base and whose data block holds the records `emit` writes.
#pragma once

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "plmc/writer/pwrdout.h"

namespace plm::view {

inline std::vector<uint8_t> Written(const std::function<void(PBinaryOut&)>& emit) {
  std::ostringstream out;
  {
    PBinaryOut w(out);
    w.TimeBase(48);
    w.End();
    emit(w);
  }
  std::string s = out.str();
  return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace plm::view
