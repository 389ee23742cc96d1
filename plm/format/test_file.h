// PLM files built byte by byte for the tests of the readers: the prologue,
// then records framed as the format frames them.
#pragma once

#include <cstdint>
#include <vector>

#include "plm/format/plm_format.h"
#include "plm/format/vlq.h"

namespace plm::testing {

class PlmFile {
 public:
  PlmFile() : bytes_(kMagic.begin(), kMagic.end()) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(kFormatVersion >> (8 * i)));
  }

  PlmFile& Header(HeaderCode code, const std::vector<uint8_t>& payload) {
    return Record(static_cast<uint8_t>(code), payload);
  }
  PlmFile& Data(uint32_t delta, DataCode code, const std::vector<uint8_t>& payload) {
    return Data(delta, static_cast<uint8_t>(code), payload);
  }
  PlmFile& Data(uint32_t delta, uint8_t code, const std::vector<uint8_t>& payload) {
    Vlq(delta);
    return Record(code, payload);
  }
  // A header record of any code (Data writes the delta, then this).
  PlmFile& Record(uint8_t code, const std::vector<uint8_t>& payload) {
    Vlq(static_cast<uint32_t>(payload.size() + 1));
    bytes_.push_back(code);
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    return *this;
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void Vlq(uint32_t value) {
    uint8_t vlq[kMaxVlqBytes];
    bytes_.insert(bytes_.end(), vlq, vlq + EncodeVlq(value, vlq));
  }

  std::vector<uint8_t> bytes_;
};

}  // namespace plm::testing
