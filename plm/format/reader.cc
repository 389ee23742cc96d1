/*
 * Reads a PLM event file held in memory, one record at a time. Prologue checks the magic and the
 * little-endian version and must succeed before Next yields records. Next reads each record's VLQ
 * delta (data block only) and length, then its code. It finds the decoder whose kind row in
 * kRecordKinds has that block and code. A Cursor walks the payload for the decoder and throws
 * Damage when the fields run short. Damage is caught in Prologue or Next, reported once, and ends
 * reading. The header End switches to the data block, and the data End makes the following call
 * check for trailing bytes.
 */
#include "plm/format/reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <type_traits>

#include "common/unique_file.h"
#include "plm/format/plm_format.h"
#include "plm/format/vlq.h"

namespace plm::file {
namespace {

// Damage found while reading: thrown where it is found, handed to the
// Reporter by Reader::Next.
struct Damage {
  std::string message;
};

// Two uppercase hex digits of the low byte. The buffer holds the two digits and the NUL.
std::string Hex(unsigned byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte & 0xFF);
  return text;
}

// Takes the fields of one record's payload in order.
class Cursor {
 public:
  // code and offset are used only in the damage message. The offset is the record's start, before
  // its VLQs.
  Cursor(std::span<const uint8_t> payload, int code, size_t offset)
      : payload_(payload), code_(code), offset_(offset) {}

  size_t Remaining() const { return payload_.size() - pos_; }

  // The message gives the whole payload's size, not the number of bytes wanted.
  std::span<const uint8_t> Take(size_t n) {
    if (Remaining() < n)
      throw Damage{"record 0x" + Hex(code_) + " at offset " + std::to_string(offset_) +
                   " is shorter than its fields (" + std::to_string(payload_.size()) +
                   " payload bytes)"};
    std::span<const uint8_t> part = payload_.subspan(pos_, n);
    pos_ += n;
    return part;
  }
  std::span<const uint8_t> Rest() { return Take(Remaining()); }
  uint8_t Byte() { return Take(1)[0]; }
  uint16_t Word() {
    std::span<const uint8_t> b = Take(kWordBytes);
    // Little-endian: bytes 0x34 0x12 give 0x1234.
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  PPoint Point() {
    // Reading x into a variable of its own makes it the first word taken.
    uint16_t x = Word();
    return {x, Word()};
  }
  PRect Rect() {
    PPoint a = Point();
    PPoint b = Point();
    // The first point is x1, y1 and the second is x2, y2: 8 bytes in all.
    return {a.x, a.y, b.x, b.y};
  }
  // Words up to the end of the payload; an odd byte is left over.
  std::vector<uint16_t> Words() {
    std::vector<uint16_t> list;
    while (Remaining() >= kWordBytes) list.push_back(Word());
    return list;
  }

 private:
  std::span<const uint8_t> payload_;
  int code_;
  size_t offset_;
  size_t pos_ = 0;
};

using Decoder = Fields (*)(Cursor&);

// How the reader decodes one kind of record of the format (kRecordKinds).
struct Decoding {
  int kind;  // index in kRecordKinds
  Decoder decode;
};

// Header and Data look up the row index at compile time. A code missing from the table gives -1,
// which the static_assert below rejects.
constexpr Decoding Header(HeaderCode code, Decoder decode) {
  return {RecordKindIndex(Block::Header, static_cast<uint8_t>(code)), decode};
}

constexpr Decoding Data(DataCode code, Decoder decode) {
  return {RecordKindIndex(Block::Data, static_cast<uint8_t>(code)), decode};
}

Fields Screens(Cursor& c) {
  AllocateScreen r;
  // Only whole 7-byte descriptions are read: 16 payload bytes give 2 screens and leave 2 bytes as
  // the record's extra.
  while (c.Remaining() >= kScreenDescriptionBytes) {
    ScreenDescription d;
    d.number = c.Word();
    d.width = c.Word();
    d.height = c.Word();
    d.transparent = c.Byte();
    r.screens.push_back(d);
  }
  return r;
}

Fields PaletteEntries(Cursor& c) {
  // The palette number comes first, then whole 4-byte entries with their bytes kept in file order.
  // A remainder under 4 bytes is left as extra.
  SetPalette r{c.Word(), {}};
  while (c.Remaining() >= kPaletteEntryBytes) {
    std::span<const uint8_t> e = c.Take(kPaletteEntryBytes);
    r.colors.push_back({e[0], e[1], e[2], e[3]});
  }
  return r;
}

Fields Merge(Cursor& c) {
  MergePalette r;
  r.pal1 = c.Word();
  r.pal2 = c.Word();
  r.palout = c.Word();
  // The eight bytes are taken in the order the file stores them.
  for (uint8_t* b : {&r.pal1s, &r.pal1m, &r.pal1out, &r.pal2s, &r.pal2m, &r.pal2out, &r.per1,
                     &r.per2})
    *b = c.Byte();
  return r;
}

Fields StringRecord(Cursor& c) {
  DrawString r;
  r.scr = c.Word();
  for (uint8_t* b : {&r.mask, &r.mode, &r.color, &r.bgcolor}) *b = c.Byte();
  r.p = c.Point();
  // The text is the rest of the payload, so a DrawString never leaves extra bytes.
  r.str = c.Rest();
  return r;
}

template <typename Shape>
Fields Drawing(Cursor& c) {
  Shape r;
  r.scr = c.Word();
  r.mask = c.Byte();
  PRect rect = c.Rect();
  r.color = c.Byte();
  // Box and line share one layout: screen word, mask byte, rectangle, colour byte. Only the member
  // that receives the rectangle differs.
  if constexpr (std::is_same_v<Shape, DrawLine>)
    r.line = rect;
  else
    r.rect = rect;
  return r;
}

Move MoveHead(Cursor& c) {
  Move r;
  r.src = c.Word();
  r.dest = c.Word();
  r.mask = c.Byte();
  r.trp = c.Byte();
  r.srcr = c.Rect();
  r.destp = c.Point();
  return r;
}

Fields MaskedMove(Cursor& c) {
  Move head = MoveHead(c);
  // Copies the shared head and zeroes width, height and bits until they are read below.
  MoveMask r{head.src, head.dest, head.mask, head.trp, head.srcr, head.destp, 0, 0, {}};
  r.width = c.Byte();
  r.height = c.Byte();
  // Width and height size the pattern: 10 x 3 needs 6 bytes. Fewer throws Damage, and more are
  // left as extra.
  r.bits = c.Take(MaskBytes(r.width, r.height));
  return r;
}

Fields StoreArea(Cursor& c) {
  // true marks the three-point area form. The single-point StoreVRAM record above sets false and
  // leaves p2 and p3 empty.
  StoreVRAM r{c.Word(), {}, {}, {}, true};
  r.p = c.Point();
  r.p2 = c.Point();
  r.p3 = c.Point();
  return r;
}

// Each entry is found by its kind index, so the order here need not follow kRecordKinds. The check
// below holds the two to one decoding per kind.
constexpr Decoding kDecodings[] = {
    Header(HeaderCode::End, [](Cursor&) -> Fields { return End{}; }),
    Header(HeaderCode::TimeBase, [](Cursor& c) -> Fields { return TimeBase{c.Word()}; }),
    Header(HeaderCode::CompilerName, [](Cursor& c) -> Fields { return CompilerName{c.Rest()}; }),
    Header(HeaderCode::SourceFilename,
           [](Cursor& c) -> Fields {
             unsigned n = c.Word();
             return SourceFilename{n, c.Rest()};
           }),

    Data(DataCode::End, [](Cursor&) -> Fields { return End{}; }),
    Data(DataCode::Start, [](Cursor&) -> Fields { return Start{}; }),
    Data(DataCode::AllocatePalette,
         [](Cursor& c) -> Fields { return AllocatePalette{c.Words()}; }),
    Data(DataCode::FreePalette, [](Cursor& c) -> Fields { return FreePalette{c.Words()}; }),
    Data(DataCode::AllocateScreen, Screens),
    Data(DataCode::FreeScreen, [](Cursor& c) -> Fields { return FreeScreen{c.Words()}; }),
    Data(DataCode::AllocateScreenWithLoad,
         [](Cursor& c) -> Fields {
           uint16_t scr = c.Word();
           uint16_t pal = c.Word();
           return AllocateScreenWithLoad{scr, pal, c.Rest()};
         }),
    Data(DataCode::StorePalette, [](Cursor& c) -> Fields { return StorePalette{c.Word()}; }),
    Data(DataCode::StoreVRAM,
         [](Cursor& c) -> Fields {
           uint16_t scr = c.Word();
           return StoreVRAM{scr, c.Point(), {}, {}, false};
         }),
    Data(DataCode::StoreVRAMArea, StoreArea),
    Data(DataCode::SetPalette, PaletteEntries),
    Data(DataCode::MergePalette, Merge),
    Data(DataCode::CopyPalette,
         [](Cursor& c) -> Fields {
           uint16_t src = c.Word();
           return CopyPalette{src, c.Word()};
         }),
    Data(DataCode::CopyMaskPalette,
         [](Cursor& c) -> Fields {
           uint16_t src = c.Word();
           uint16_t dest = c.Word();
           return CopyMaskPalette{src, dest, c.Take(kPaletteMaskBytes)};
         }),
    Data(DataCode::DrawString, StringRecord),
    Data(DataCode::DrawBoxFill, Drawing<DrawBoxFill>),
    Data(DataCode::DrawLine, Drawing<DrawLine>),
    Data(DataCode::Move, [](Cursor& c) -> Fields { return MoveHead(c); }),
    Data(DataCode::MoveMask, MaskedMove),
    Data(DataCode::Debug,
         [](Cursor& c) -> Fields {
           unsigned file = c.Word();
           return Debug{file, c.Word()};
         }),
    Data(DataCode::Unique, [](Cursor& c) -> Fields { return Unique{c.Rest()}; }),
};

// The decodings and the format's kinds, one for one: every decoding names
// a kind of the format, and every kind has exactly one decoding.
constexpr bool DecodingsMatchKinds() {
  // A decoding whose code the table lacks has kind -1.
  for (const Decoding& d : kDecodings)
    if (d.kind < 0) return false;
  for (int k = 0; k < int(std::size(kRecordKinds)); ++k) {
    int found = 0;
    for (const Decoding& d : kDecodings) found += d.kind == k;
    if (found != 1) return false;
  }
  return true;
}
static_assert(DecodingsMatchKinds(), "a record kind without its decoding, or the reverse");

// A code without a row gives kind -1, which matches no decoding, so the result is null.
const Decoding* FindDecoding(Block block, uint8_t code) {
  const int kind = RecordKindIndex(block, code);
  for (const Decoding& d : kDecodings)
    if (kind >= 0 && d.kind == kind) return &d;
  return nullptr;
}

// True when the bytes read so far can still be the start of a PLM file.
bool CanBePlm(const std::vector<uint8_t>& bytes) {
  // Compares only the bytes present, so an empty vector can still be a PLM file.
  size_t n = std::min(bytes.size(), kMagic.size());
  return std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n),
                    kMagic.begin());
}

}  // namespace

bool Reader::Prologue() {
  try {
    // A file shorter than the magic is reported as wrong magic. A file of 12 to 15 bytes with the
    // right magic is reported as a truncated prologue.
    if (file_.size() < kMagic.size() ||
        std::string_view(reinterpret_cast<const char*>(file_.data()), kMagic.size()) != kMagic)
      throw Damage{"not a PLM file (wrong magic)"};
    if (file_.size() < kPrologueSize) throw Damage{"truncated prologue"};
    uint32_t version = 0;
    // Bytes 12 to 15, least significant first: 01 00 00 00 gives 1.
    for (int i = 3; i >= 0; --i) version = version << 8 | file_[kMagic.size() + i];
    if (version != kFormatVersion)
      throw Damage{"unsupported format version " + std::to_string(version)};
    // The first header record starts at offset 16.
    pos_ = kPrologueSize;
    return true;
  } catch (const Damage& d) {
    // done_ makes every later Next return false, so damage is reported only once.
    damaged_ = true;
    done_ = true;
    reporter_.Damage(d.message);
    return false;
  }
}

bool Reader::Next(Record& r) {
  if (done_) return false;
  try {
    return ReadRecord(r);
  } catch (const Damage& d) {
    damaged_ = true;
    done_ = true;
    reporter_.Damage(d.message);
    return false;
  }
}

bool Reader::ReadRecord(Record& r) {
  // The call after the data End ends reading. Any bytes left over are damage, not records.
  if (data_ended_) {
    done_ = true;
    if (pos_ != file_.size())
      throw Damage{std::to_string(file_.size() - pos_) +
                   " bytes after the end of the data block at offset " + std::to_string(pos_)};
    return false;
  }
  if (pos_ == file_.size())
    throw Damage{std::string("missing end record of the ") +
                 (block_ == Block::Header ? "header" : "data") + " block"};
  size_t start = pos_;
  // Header records carry no delta. Each Quantity call consumes its VLQ, so the length follows the
  // delta and the code follows the length.
  uint32_t delta = block_ == Block::Data ? Quantity(start) : 0;
  uint32_t length = Quantity(start);
  // The length counts the code byte, so 0 would leave no code.
  if (length == 0) throw Damage{"record length 0 at offset " + std::to_string(start)};
  // The code and payload, length bytes from the code onward, must lie inside the file. A length of
  // 3 is the code and 2 payload bytes.
  if (file_.size() - pos_ < length)
    throw Damage{"truncated record at offset " + std::to_string(start)};
  r.block = block_;
  r.offset = start;
  r.delta = delta;
  r.code = file_[pos_];
  std::span<const uint8_t> payload = file_.subspan(pos_ + 1, length - 1);
  pos_ += length;
  // The tick is the running sum of every delta read so far. It stays 0 through the header.
  tick_ += delta;
  r.tick = tick_;
  Cursor c(payload, r.code, start);
  // A code without a decoding is not damage. Its whole payload is kept as Unknown bytes.
  if (const Decoding* d = FindDecoding(block_, r.code)) {
    r.name = kRecordKinds[d->kind].name;
    r.fields = d->decode(c);
  } else {
    r.name = "Unknown";
    r.fields = Unknown{c.Rest()};
  }
  // Whatever the decoder left. Unknown and tailed kinds take everything, so only their odd
  // remainders appear here.
  r.extra = c.Rest();
  // Code 0 ends either block.
  if (r.code == static_cast<uint8_t>(BlockCode::End)) {
    if (block_ == Block::Header)
      block_ = Block::Data;
    else
      data_ended_ = true;
  }
  return true;
}

// record is the record's start offset, used only in the truncation message. The too-long message
// gives pos_ instead.
uint32_t Reader::Quantity(size_t record) {
  uint32_t value = 0;
  switch (DecodeVlq(file_, pos_, value)) {
    case VlqStatus::Ok:
      return value;
    case VlqStatus::Truncated:
      throw Damage{"truncated record at offset " + std::to_string(record)};
    case VlqStatus::TooLong:
      break;
  }
  throw Damage{"variable-length quantity of more than 4 bytes at offset " +
               std::to_string(pos_)};
}

bool ReadFileBytes(const char* name, std::vector<uint8_t>& bytes, std::string& error) {
  files::UniqueFile f(std::fopen(name, "rb"));
  if (!f) {
    // errno still holds fopen's reason.
    error = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  uint8_t chunk[1 << 16];
  size_t n;
  // Reading stops once the bytes stop matching the magic, so a large non-PLM file stops after its
  // first 64 KiB chunk and Prologue reports it as wrong magic.
  while (CanBePlm(bytes) && (n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  // ferror separates a read failure from an ordinary end of file.
  if (std::ferror(f.get())) {
    error = std::string("cannot read: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace plm::file
