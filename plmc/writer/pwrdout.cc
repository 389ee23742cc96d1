// The writer's machinery: prologue, packets, runs, blocks and output. The
// record operations of the data block are in records.cc.
#include "plmc/writer/pwrdout.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "plmc/writer/packet_order.h"
#include "plm/format/plm_format.h"

namespace plm {
namespace {

// Bytes gathered before they are handed to the file in one write.
constexpr size_t kPendingLimit = 1 << 16;

std::string Hex2(int code) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[(code >> 4) & 15] + kDigits[code & 15];
}

}  // namespace

PBinaryOut::PBinaryOut(const char* path)
    : filename(path), pending(new uint8_t[kPendingLimit]) {
  file.reset(std::fopen(path, "wb"));
  if (!file) {
    Fail("cannot create " + filename + ": " + std::strerror(errno));
    outputfailed = true;
  }
  Header();
}

PBinaryOut::PBinaryOut(std::ostream& o)
    : filename("the output stream"), stream(&o), pending(new uint8_t[kPendingLimit]) {
  Header();
}

PBinaryOut::~PBinaryOut() { Close(); }

void PBinaryOut::Header() {
  Write(kMagic.data(), kMagic.size());
  uint8_t version[4] = {kFormatVersion & 0xFF, (kFormatVersion >> 8) & 0xFF,
                        (kFormatVersion >> 16) & 0xFF, kFormatVersion >> 24};
  Write(version, sizeof version);
  phase = Phase::HeaderBlock;
}

bool PBinaryOut::Close() {
  if (closed) return ok();
  if (phase == Phase::HeaderBlock) End();
  if (phase == Phase::DataBlock) End();
  FlushOutput();
  if (file) {
    bool closefailed = std::fclose(file.release()) != 0;
    if (closefailed && !outputfailed) {
      Fail("cannot write " + filename + ": " + std::strerror(errno));
      outputfailed = true;
    }
  }
  closed = true;
  return ok();
}

bool PBinaryOut::SetTime(unsigned long t) {
  if (t > kMaxTick) {
    Fail("time " + std::to_string(t) + " is past the greatest tick " +
         std::to_string(kMaxTick));
    return false;
  }
  time = static_cast<uint32_t>(t);
  return true;
}

bool PBinaryOut::AddTime(unsigned long t) {
  if (t > kMaxTick - time) {
    Fail("time " + std::to_string(time) + " + " + std::to_string(t) +
         " is past the greatest tick " + std::to_string(kMaxTick));
    return false;
  }
  time += static_cast<uint32_t>(t);
  return true;
}

bool PBinaryOut::End() {
  if (phase == Phase::Done) return ok();
  Sorting();
  if (!packet.empty()) time = packet.back().tick;
  scratch.Reset(static_cast<int>(BlockCode::End));
  OutPacket(scratch);
  OutPackets();
  FreePackets();
  if (phase == Phase::HeaderBlock) {
    phase = Phase::DataBlock;
  } else {
    phase = Phase::Done;
    FlushOutput();
  }
  return ok();
}

void PBinaryOut::Start() {
  scratch.Reset(static_cast<int>(BlockCode::Start));
  OutPacket(scratch);
  if (phase == Phase::Done) return;
  Sorting();
  OutPackets();
  FreePackets();
  time = 0;
}

void PBinaryOut::TimeBase(int tb) {
  POutBuffer& b = Begin(static_cast<int>(HeaderCode::TimeBase));
  b.OutWord(static_cast<unsigned short>(tb));
  OutPacket(b);
}

void PBinaryOut::CompilerName(const char* str) {
  POutBuffer& b = Begin(static_cast<int>(HeaderCode::CompilerName));
  b.OutString(str);
  OutPacket(b);
}

void PBinaryOut::SourceFilename(int n, const char* str) {
  POutBuffer& b = Begin(static_cast<int>(HeaderCode::SourceFilename));
  b.OutWord(static_cast<unsigned short>(n));
  b.OutString(str);
  OutPacket(b);
}

POutBuffer& PBinaryOut::Begin(int cmd) {
  scratch.Reset(cmd);
  return scratch;
}

// A record is stored framed as the file wants it after the delta: L as a
// variable-length quantity, the code, the payload. A packet costs 16 bytes
// beside it.
void PBinaryOut::OutPacket(const POutBuffer& b) {
  if (phase == Phase::Done) {
    Fail("record " + Hex2(b.GetCommand()) + " after the end of the data block");
    return;
  }
  uint32_t payload = static_cast<uint32_t>(b.GetLength());
  if (payload >= kMaxVlq) {
    Fail("record " + Hex2(b.GetCommand()) + " of " + std::to_string(payload) +
         " bytes is too long");
    return;
  }
  assert(pcount < UINT32_MAX);
  uint8_t length[kMaxVlqBytes] = {static_cast<uint8_t>(payload + 1)};
  size_t n = payload + 1 < 0x80 ? 1 : EncodeVlq(payload + 1, length);
  if (phase == Phase::DataBlock && b.GetCommand() != static_cast<int>(BlockCode::End)) {
    if (!DataFits(kMaxVlqBytes + n + 1 + payload)) {
      datafull = true;
      return;
    }
    databytes += kMaxVlqBytes + n + 1 + payload;
  }
  uint8_t* room = records.Append(n + 1 + payload);
  std::memcpy(room, length, n);
  room[n] = static_cast<uint8_t>(b.GetCommand());
  const char* bytes = b;
  // Most records are a few bytes: copied without a library call.
  if (payload <= 8) {
    for (uint32_t i = 0; i < payload; ++i) room[n + 1 + i] = static_cast<uint8_t>(bytes[i]);
  } else {
    std::memcpy(room + n + 1, bytes, payload);
  }
  packet.push_back(Packet{room, time, pcount++});
}

// A fixed record outside the data block, or past the bound on the data.
// A refused record (after the data block, past the bound) gets a scratch
// room that nothing reads, the failure kept as OutPacket keeps it.
char* PBinaryOut::FixedOther(int cmd, uint32_t payload) {
  assert(payload <= kMaxFixedPayload && pcount < UINT32_MAX);
  if (phase == Phase::Done) {
    Fail("record " + Hex2(cmd) + " after the end of the data block");
    return dropped;
  }
  if (phase == Phase::DataBlock) {
    datafull = true;  // Fixed found that the record does not fit
    return dropped;
  }
  return FixedRecord(cmd, payload);
}

void PBinaryOut::Sorting() { SortPackets(packet); }

// A short record (the most) is framed straight into the pending bytes
// with its delta, copied as a block of fixed size that the record store
// keeps readable (the bytes past the record are overwritten by the next or
// never written out); a long one, or one that does not fit what is left of
// the pending bytes, goes through Write.
void PBinaryOut::OutPackets() {
  constexpr size_t kShortRecord = RecordStore::kReadAhead;
  const bool deltas = phase == Phase::DataBlock;
  // The pending bytes are filled through locals, which the byte stores
  // cannot alias; they are handed back around each Write.
  uint8_t* const out = pending.get();
  size_t used = pendingsize;
  uint32_t t = 0;
  for (size_t i = 0; i < packet.size(); ++i) {
    const Packet& p = packet[i];
    uint8_t delta[kMaxVlqBytes] = {};
    size_t deltasize = 0;
    if (deltas) {
      uint32_t d = p.tick - t;
      assert(p.tick >= t && d <= kMaxVlq);
      delta[0] = static_cast<uint8_t>(d);
      deltasize = d < 0x80 ? 1 : EncodeVlq(d, delta);
      t = p.tick;
    }
    size_t pos = 0;
    uint32_t length = 0;
    if (p.bytes[0] < 0x80) {
      // A length of one byte: the common short record.
      pos = 1;
      length = p.bytes[0];
    } else {
      [[maybe_unused]] VlqStatus status =
          DecodeVlq(std::span<const uint8_t>(p.bytes, kMaxVlqBytes), pos, length);
      assert(status == VlqStatus::Ok);
    }
    size_t size = pos + length;
    if (size <= kShortRecord && kMaxVlqBytes + kShortRecord <= kPendingLimit - used &&
        !outputfailed) {
      uint8_t* to = out + used;
      used += deltasize + size;
      std::memcpy(to, delta, kMaxVlqBytes);  // the bytes past the delta are overwritten
      std::memcpy(to + deltasize, p.bytes, kShortRecord);
      continue;
    }
    pendingsize = used;
    Write(delta, deltasize);
    Write(p.bytes, size);
    used = pendingsize;
  }
  pendingsize = used;
  FlushPending();
}

// Runs follow one another: the first chunks stay for the next run, which
// then reuses memory the last one has touched instead of new pages.
void PBinaryOut::FreePackets() {
  packet.Reuse();
  records.Reuse();
  pcount = 0;
}

void PBinaryOut::Fail(std::string message) {
  if (errormessage.empty()) errormessage = std::move(message);
}

// Every byte of the file passes here: gathered into one buffer that is
// handed to the file or stream when full.
void PBinaryOut::Write(const void* data, size_t len) {
  if (outputfailed) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Deltas and short records: copied without a library call.
  if (len <= 16 && len <= kPendingLimit - pendingsize) {
    uint8_t* to = pending.get() + pendingsize;
    for (size_t i = 0; i < len; ++i) to[i] = bytes[i];
    pendingsize += len;
    return;
  }
  while (len > kPendingLimit - pendingsize) {
    size_t part = kPendingLimit - pendingsize;
    std::memcpy(pending.get() + pendingsize, bytes, part);
    pendingsize += part;
    bytes += part;
    len -= part;
    FlushPending();
    if (outputfailed) return;
  }
  std::memcpy(pending.get() + pendingsize, bytes, len);
  pendingsize += len;
}

void PBinaryOut::FlushPending() {
  size_t size = pendingsize;
  pendingsize = 0;
  if (outputfailed || size == 0) return;
  bool failed = false;
  if (file) {
    errno = 0;
    failed = std::fwrite(pending.get(), 1, size, file.get()) != size;
  } else if (stream) {
    failed = !stream->write(reinterpret_cast<const char*>(pending.get()),
                            static_cast<std::streamsize>(size));
  }
  if (failed) OutputFailed();
}

void PBinaryOut::FlushOutput() {
  FlushPending();
  if (outputfailed) return;
  bool failed = false;
  if (file) {
    errno = 0;
    failed = std::fflush(file.get()) != 0;
  } else if (stream) {
    failed = !stream->flush();
  }
  if (failed) OutputFailed();
}

void PBinaryOut::OutputFailed() {
  std::string reason = (file && errno != 0) ? std::string(": ") + std::strerror(errno) : "";
  Fail("cannot write " + filename + reason);
  outputfailed = true;
}

}  // namespace plm
