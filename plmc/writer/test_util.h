// Helpers shared by the writer's tests.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "plmc/writer/poutbuffer.h"

namespace plm::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes PayloadOf(const POutBuffer& b) {
  const char* p = b;
  return p ? Bytes(p, p + b.GetLength()) : Bytes();
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace plm::testing
