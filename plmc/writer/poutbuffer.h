// POutBuffer: one command record while it is assembled, its one-byte
// command code and the payload bytes that follow the code in the file. It
// knows nothing of time, framing or output.
#pragma once

#include <cstdint>
#include <memory>

#include "plm/format/geometry.h"

namespace plm {

class POutBuffer {
 public:
  // `command` = low 8 bits of `cmd`. Allocates nothing.
  explicit POutBuffer(int cmd);
  POutBuffer(const POutBuffer&) = delete;
  POutBuffer& operator=(const POutBuffer&) = delete;

  // Makes room for `sz` more bytes. Growth rule: when datasize + sz reaches
  // the capacity, the capacity grows by that need rounded up to a multiple
  // of 256, so it at least doubles. Throws std::bad_alloc when memory is
  // exhausted or the payload would pass 2^31 - 1 bytes; the content is kept.
  void Alloc(int sz) {
    if (sz > 0 && int64_t{datasize} + sz >= bufflen) Grow(sz);
  }

  // Appenders; values are cut to their field width, little-endian. The
  // bytes are stored through a local pointer after the size is counted:
  // a byte store may alias any member, which would otherwise be read
  // again after each byte.
  void OutByte(unsigned char n) {
    Alloc(1);
    char* at = buffer.get() + datasize;
    datasize += 1;
    at[0] = static_cast<char>(n);
  }
  void OutWord(unsigned short n) {
    Alloc(2);
    char* at = buffer.get() + datasize;
    datasize += 2;
    at[0] = static_cast<char>(n & 0xFF);
    at[1] = static_cast<char>(n >> 8);
  }
  void OutDword(unsigned long n);
  // Appends `val` as a variable-length quantity; a value above kMaxVlq
  // cannot be encoded and is refused (false, nothing appended).
  bool OutVal(unsigned long val);
  void OutArray(const char* data, int len);  // len <= 0 appends nothing
  void OutString(const char* str);           // without the terminator
  // Appends `sz` bytes and returns where they start, for the caller to
  // fill at once (a record of fixed fields).
  char* Extend(int sz) {
    Alloc(sz);
    char* at = buffer.get() + datasize;
    datasize += sz;
    return at;
  }
  void OutPoint(const PPoint& p) {
    OutWord(p.x);
    OutWord(p.y);
  }
  void OutRect(const PRect& r) {
    OutPoint({r.x1, r.y1});
    OutPoint({r.x2, r.y2});
  }

  // Empties the buffer for a new record of code `cmd`, keeping its capacity.
  void Reset(int cmd);

  int GetLength() const { return datasize; }
  int GetCommand() const { return command; }
  int GetCapacity() const { return bufflen; }
  // Start of the payload; null while nothing has been appended.
  operator const char*() const { return buffer.get(); }

 private:
  void Grow(int sz);

  std::unique_ptr<char[]> buffer;
  int32_t bufflen = 0;
  int32_t datasize = 0;
  uint8_t command;
};

}  // namespace plm
