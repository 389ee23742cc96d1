/*
 * Builds one record in memory: a command byte set at construction or by Reset, then payload bytes
 * appended at `datasize` by the Out methods, each reserving room with Alloc first. Reset starts a
 * new record in the same storage.
 */
#include "plmc/writer/poutbuffer.h"

#include <climits>
#include <cstring>
#include <new>

#include "plm/format/vlq.h"

namespace plm {

POutBuffer::POutBuffer(int cmd) : command(static_cast<uint8_t>(cmd)) {}

void POutBuffer::Grow(int sz) {
  int64_t need = int64_t{datasize} + sz;
  // The step rounds up to 256: with datasize 300 and sz 10, need is 310 and step is 512.
  int64_t step = (need + 255) & ~int64_t{255};
  if (bufflen + step > INT32_MAX) throw std::bad_alloc();
  auto grown = std::make_unique<char[]>(bufflen + step);
  if (datasize > 0) std::memcpy(grown.get(), buffer.get(), datasize);
  buffer = std::move(grown);
  bufflen += static_cast<int32_t>(step);
}

void POutBuffer::OutDword(unsigned long n) {
  Alloc(4);
  // Low byte first: 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i) buffer[datasize++] = static_cast<char>((n >> (8 * i)) & 0xFF);
}

bool POutBuffer::OutVal(unsigned long val) {
  // Nothing is written for a value the encoding cannot hold.
  if (val > kMaxVlq) return false;
  uint8_t bytes[kMaxVlqBytes];
  size_t n = EncodeVlq(static_cast<uint32_t>(val), bytes);
  OutArray(reinterpret_cast<const char*>(bytes), static_cast<int>(n));
  return true;
}

void POutBuffer::OutArray(const char* data, int len) {
  if (len <= 0) return;
  Alloc(len);
  std::memcpy(buffer.get() + datasize, data, len);
  datasize += len;
}

void POutBuffer::OutString(const char* str) {
  size_t len = std::strlen(str);
  if (len > INT32_MAX) throw std::bad_alloc();
  OutArray(str, static_cast<int>(len));
}

void POutBuffer::Reset(int cmd) {
  // The buffer and its length are kept, so the next record reuses the room.
  datasize = 0;
  command = static_cast<uint8_t>(cmd);
}

}  // namespace plm
