// Helpers shared by the writer's tests: byte vectors and a minimal splitter
// of a well-formed PLM file into its records.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "plm/format/plm_format.h"
#include "plmc/writer/poutbuffer.h"
#include "plmc/writer/pwrdout.h"
#include "plm/format/vlq.h"

namespace plm::testing {

using Bytes = std::vector<uint8_t>;

// The calls of the writer's worked example, up to the data block's end:
// a time base, a palette allocated at 0 and stored at 96, a start record at
// 0, then a free at 200 in the next run. The caller closes the data block.
inline void WriteWorkedExample(PBinaryOut& w) {
  w.TimeBase(48);
  w.End();
  w.AllocatePalette(0);
  w.SetTime(96);
  w.StorePalette(0);
  w.SetTime(0);
  w.Start();
  w.SetTime(200);
  w.FreePalette(0);
}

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

struct Record {
  uint32_t delta = 0;  // 0 in the header block
  int code = 0;
  Bytes payload;
  bool operator==(const Record&) const = default;
};

struct Blocks {
  std::vector<Record> header;
  std::vector<Record> data;
};

// Splits a file the writer produced; throws std::runtime_error on anything
// unexpected, which fails the test that called it.
inline Blocks SplitFile(const Bytes& file) {
  auto need = [](bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
  };
  need(file.size() >= kPrologueSize, "short prologue");
  need(std::string(file.begin(), file.begin() + 12) == kMagic, "magic");
  size_t pos = kPrologueSize;
  Blocks blocks;
  for (std::vector<Record>* block : {&blocks.header, &blocks.data}) {
    for (;;) {
      Record r;
      if (block == &blocks.data)
        need(DecodeVlq(file, pos, r.delta) == VlqStatus::Ok, "delta");
      uint32_t length = 0;
      need(DecodeVlq(file, pos, length) == VlqStatus::Ok && length >= 1, "length");
      need(file.size() - pos >= length, "record");
      r.code = file[pos];
      r.payload.assign(file.begin() + pos + 1, file.begin() + pos + length);
      pos += length;
      block->push_back(r);
      if (r.code == 0) break;
    }
  }
  need(pos == file.size(), "bytes after the data block");
  return blocks;
}

}  // namespace plm::testing
