// PBinaryOut: the writer of the PLM event file (layout and record kinds in
// plm/format/plm_format.h).
//
// The prologue is written at construction. Every record operation assembles
// one record and collects it as a packet stamped with the current time and
// a sequence number. Packets are written, sorted, when a run or a block is
// closed: `End()` closes the header block and later the data block,
// `Start()` closes a run of the data block with a start record. Sorting is
// by (tick, sequence): records of equal tick keep the order in which they
// were collected, so callers may emit records for later ticks first.
//
// Errors. The writer throws nothing of its own (exhausted memory propagates
// as std::bad_alloc). It keeps the first failure as a sticky error state:
// `ok()` turns false and `error()` holds a one-line message. Failures are:
//   - the output file cannot be created (reported at construction);
//   - a write to the file or stream fails (checked at every run written
//     and when the file is flushed by `End()` and `Close()`); after the
//     first failure nothing more is written;
//   - a time of 2^28 or more (`kMaxTick` + 1): `SetTime`/`AddTime` refuse it,
//     return false and leave the time unchanged, so no tick or delta ever
//     falls outside the range of a variable-length quantity;
//   - a record whose payload is 2^28 - 1 bytes or longer: it is dropped;
//   - a record collected after the data block was closed: it is dropped.
// The data block is bounded (SetDataLimit): a data record that would take
// it past the bound is dropped and DataLimitPassed() turns true; this is
// not an output failure, and the file is completed as usual.
// The owner checks `ok()` after `End()` and after `Close()`; `Close()`
// completes the file (as the destructor would), closes it and returns ok().
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/unique_file.h"
#include "plm/format/geometry.h"
#include "plm/format/plm_format.h"
#include "plm/format/vlq.h"
#include "plmc/writer/chunked_array.h"
#include "plmc/writer/poutbuffer.h"
#include "plmc/writer/record_store.h"

namespace plm {

// What a data record with `payload` bytes of payload counts against the
// writer's bound on the data block: its bytes in the file, with the delta
// at its largest.
constexpr uint64_t DataRecordBytes(uint32_t payload) {
  const uint64_t l = uint64_t{payload} + 1;
  return kMaxVlqBytes + (l < (1u << 7) ? 1 : l < (1u << 14) ? 2 : l < (1u << 21) ? 3 : 4) + l;
}

class PBinaryOut {
 public:
  // Greatest tick the file can hold (the greatest variable-length quantity).
  static constexpr uint32_t kMaxTick = kMaxVlq;

  // One virtual screen (page) to allocate; wire form 7 bytes: word number,
  // word size.x, word size.y, byte transparent.
  struct VScreenDescription {
    uint16_t number;
    PPoint size;
    uint8_t transparent;
    VScreenDescription() : size{0, 0} {}
    VScreenDescription(uint16_t n, PPoint s, uint8_t t)
        : number(n), size(s), transparent(t) {}
  };

  // One palette entry; wire form the same 4 bytes in member order.
  struct Palette {
    uint8_t number;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
  };
  static_assert(sizeof(Palette) == kPaletteEntryBytes, "palette entries are copied as they lie");

  // A collected record: its tick, its sequence number within the run, and
  // its framed bytes (L as a variable-length quantity, code, payload) in
  // the run's record store.
  struct Packet {
    const uint8_t* bytes;
    uint32_t tick;
    uint32_t count;
  };
  using PacketList = ChunkedArray<Packet, 17>;

  // Creates or truncates `filename` and writes the prologue. When the file
  // cannot be created, ok() is false and nothing is ever written.
  explicit PBinaryOut(const char* filename);
  // Writes to a stream the caller owns and keeps alive until the writer is
  // gone; `Close()` flushes it but does not close it.
  explicit PBinaryOut(std::ostream& o);
  // Completes the file like Close(); a failure is then only in the file.
  ~PBinaryOut();
  PBinaryOut(const PBinaryOut&) = delete;
  PBinaryOut& operator=(const PBinaryOut&) = delete;

  // Error state, see the top of this file.
  bool ok() const { return errormessage.empty(); }
  const std::string& error() const { return errormessage; }

  // Closes whatever block is open (the header block, then the data block),
  // flushes and closes the output. Returns ok(). Later calls do nothing
  // but return ok().
  bool Close();

  // The bound on the data block, in bytes over all runs: each record counts
  // its bytes in the file with its delta at the largest (DataRecordBytes).
  // The end record is never refused. No bound at first.
  void SetDataLimit(uint64_t bytes) { datalimit = bytes; }
  uint64_t DataLimit() const { return datalimit; }
  uint64_t DataBytes() const { return databytes; }  // counted so far
  // Whether data records of `bytes` more bytes still fit within the bound
  // (never once it was passed).
  bool DataFits(uint64_t bytes) const {
    return !datafull && databytes <= datalimit && bytes <= datalimit - databytes;
  }
  // A data record was dropped because it passed the bound; every later one
  // is dropped too.
  bool DataLimitPassed() const { return datafull; }

  // What the fixed-size records that commands count before writing them
  // take against the bound.
  static constexpr uint64_t kMoveBytes =  // also MoveTransparent
      DataRecordBytes(FixedPayload(DataCode::Move));
  static constexpr uint64_t kMoveMask8x8Bytes =
      DataRecordBytes(LeastPayload(DataCode::MoveMask) + MaskBytes(8, 8));
  static constexpr uint64_t kMergePaletteBytes =
      DataRecordBytes(FixedPayload(DataCode::MergePalette));
  static constexpr uint64_t kStorePaletteBytes =
      DataRecordBytes(FixedPayload(DataCode::StorePalette));
  static constexpr uint64_t kStoreVRAMAreaBytes =
      DataRecordBytes(FixedPayload(DataCode::StoreVRAMArea));

  // Time. Refused (false, time unchanged, error recorded) when the result
  // would pass kMaxTick.
  bool SetTime(unsigned long t);
  bool AddTime(unsigned long t);
  uint32_t GetTime() const { return time; }

  // Blocks and runs.
  // Closes the open block: sorts and writes the packets held followed by
  // an end record stamped with the greatest tick held (the current time
  // when none is held); the header block is followed by the data block.
  // Closing the data block flushes the output. Returns ok().
  bool End();
  // Writes the run collected so far with a start record stamped with the
  // current time among it, then sets the time back to 0.
  void Start();

  // Header records.
  void TimeBase(int tb);
  void CompilerName(const char* str);
  void SourceFilename(int n, const char* str);

  // Data records (WRD commands), each of the DataCode of its name
  // (MoveTransparent writes a Move record, StoreVRAM with three points a
  // StoreVRAMArea record). Word fields keep the low 16 bits, byte fields
  // the low 8 bits; texts run to the end of the record.
  void AllocatePalette(int pal);
  void AllocatePalette(const int* pal, int pals);
  void FreePalette(int pal);
  void FreePalette(const int* pal, int pals);
  void AllocateScreen(const VScreenDescription& vsd);
  void AllocateScreen(const VScreenDescription* vsd, int vsds);
  void FreeScreen(int pal);
  void FreeScreen(const int* pal, int pals);
  void AllocateScreenWithLoad(int scr, int pal, const char* str);
  void StorePalette(int pal);
  void StoreVRAM(int scr, const PPoint& p);
  void StoreVRAM(int scr, const PPoint& p, const PPoint& p2,
                 const PPoint& p3);
  void SetPalette(int palnum, const Palette* pal, int palettes);
  void MergePalette(int pal1, int pal2, int palout, int pal1s, int pal1m,
                    int pal1out, int pal2s, int pal2m, int pal2out,
                    int per1, int per2);
  void CopyPalette(int src, int dest);
  // `mask` points to kPaletteMaskBytes bytes.
  void CopyMaskPalette(int src, int dest, const char* mask);
  void DrawString(int scr, int mask, int mode, int color, int bgcolor,
                  const PPoint& p, const char* str);
  void DrawBoxFill(int scr, int mask, const PRect& r, int color);
  void DrawLine(int src, int mask, const PRect& r, int color);
  void Move(int src, int dest, int mask, const PRect& srcr,
            const PPoint& destp);
  void MoveTransparent(int src, int dest, int mask, const PRect& srcr,
                       const PPoint& destp);
  // `mk` holds MaskBytes(masksz.x, masksz.y) bytes; the sizes are
  // written as single bytes, so callers keep them below 256.
  void MoveMask(int src, int dest, int mask, int trp, const PRect& srcr,
                const PPoint& destp, const PPoint& masksz,
                const char* mk);
  void Debug(int file, int line);
  void Unique(const char* data, int length);
  // A record of code `p & 0xFF` with `length` bytes of `data`.
  void DirectCommand(int p, const char* data, int length);

  // Collects an assembled record, stamped with the current time.
  void OutPacket(const POutBuffer& b);

  // The largest payload a record of fixed fields is built in place with.
  static constexpr uint32_t kMaxFixedPayload = 32;

 private:
  enum class Phase { HeaderBlock, DataBlock, Done };

  void Header();
  POutBuffer& Begin(int cmd);
  // A record of fixed fields (payload at most kMaxFixedPayload bytes)
  // framed straight into the record store and collected, stamped with the
  // current time: the caller stores its `payload` bytes at the room
  // returned, at once. Inline for the data records that fit the bound; the
  // others take FixedOther.
  char* Fixed(int cmd, uint32_t payload) {
    const uint64_t bytes = kMaxVlqBytes + 2 + payload;
    if (phase != Phase::DataBlock || !DataFits(bytes)) return FixedOther(cmd, payload);
    databytes += bytes;
    return FixedRecord(cmd, payload);
  }
  char* FixedRecord(int cmd, uint32_t payload) {
    uint8_t* room = records.Append(2 + payload);
    room[0] = static_cast<uint8_t>(payload + 1);
    room[1] = static_cast<uint8_t>(cmd);
    packet.push_back(Packet{room, time, pcount++});
    return reinterpret_cast<char*>(room + 2);
  }
  char* FixedOther(int cmd, uint32_t payload);
  // The record of fixed fields of kind `code`, of the format's payload size.
  template <DataCode code>
  char* Fixed() {
    constexpr uint32_t payload = FixedPayload(code);
    static_assert(payload <= kMaxFixedPayload);
    return Fixed(static_cast<int>(code), payload);
  }
  void Sorting();
  void OutPackets();
  void FreePackets();
  void Fail(std::string message);
  void Write(const void* data, size_t len);
  void FlushPending();
  void FlushOutput();
  void OutputFailed();

  Phase phase = Phase::HeaderBlock;
  PacketList packet;           // collected since the last run, in order
  RecordStore records;         // framed bytes of the packets held
  uint32_t pcount = 0;         // sequence number of the next packet
  uint32_t time = 0;
  uint64_t datalimit = UINT64_MAX;
  uint64_t databytes = 0;  // counted against datalimit so far
  bool datafull = false;
  POutBuffer scratch{0};       // the record being assembled
  char dropped[kMaxFixedPayload] = {};  // where a refused fixed record is stored

  std::string filename;
  files::UniqueFile file;                       // owned output, or null
  std::ostream* stream = nullptr;               // borrowed output, or null
  std::unique_ptr<uint8_t[]> pending;           // bytes not yet handed on
  size_t pendingsize = 0;
  bool closed = false;
  bool outputfailed = false;  // nothing more is written once true
  std::string errormessage;
};

}  // namespace plm
