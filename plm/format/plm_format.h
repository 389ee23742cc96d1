// The fixed numbers of the PLM event file. The values of the enums ARE the
// file format: never renumber a code, never reuse a retired one.
//
// Layout: the 10-byte text "Pelmor WRD", two zero bytes, the format version
// as a little-endian 32-bit number, then the header block and the data
// block. Each block is a sequence of records closed by an end record.
//   header record: L (VLQ) | code | payload (L - 1 bytes)
//   data record:   delta (VLQ) | L (VLQ) | code | payload (L - 1 bytes)
// L counts the code byte. Deltas count ticks since the previous record of
// the same run; the first record of a run counts from 0.
//
// Every record kind is one row of kRecordKinds below: its block, code, name
// and the size of its payload. The writer builds its records and the
// reader decodes them by these rows; a test holds both to the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace plm {

// The file's first bytes: the text kMagicText and two zero bytes.
inline constexpr std::string_view kMagicText{"Pelmor WRD"};
inline constexpr std::string_view kMagic{"Pelmor WRD\0\0", 12};
static_assert(kMagic.substr(0, kMagicText.size()) == kMagicText);
inline constexpr uint32_t kFormatVersion = 1;
inline constexpr size_t kPrologueSize = 16;

// The two blocks; a code means a different record in each.
enum class Block : uint8_t { Header, Data };

// Codes of both blocks.
enum class BlockCode : uint8_t {
  End = 0x00,
  Start = 0x01,  // data block only
};

// Codes of the header block.
enum class HeaderCode : uint8_t {
  End = 0x00,
  TimeBase = 0x21,
  CompilerName = 0x71,
  SourceFilename = 0x72,
};

// Codes of the data block (WRD commands).
enum class DataCode : uint8_t {
  End = 0x00,
  Start = 0x01,
  AllocatePalette = 0x21,
  FreePalette = 0x22,
  AllocateScreen = 0x25,
  FreeScreen = 0x26,
  AllocateScreenWithLoad = 0x27,
  StorePalette = 0x31,
  StoreVRAM = 0x35,        // screen and one point
  StoreVRAMArea = 0x36,    // screen and three points
  SetPalette = 0x41,
  MergePalette = 0x42,
  CopyPalette = 0x43,
  CopyMaskPalette = 0x44,
  DrawString = 0x51,
  DrawBoxFill = 0x52,
  DrawLine = 0x55,
  Move = 0x61,             // also MoveTransparent (sixth payload byte 1)
  MoveMask = 0x62,
  Debug = 0x71,
  Unique = 0x7F,
};

// Field sizes. Words and points are little-endian; a point is x, y and a
// rectangle x1, y1, x2, y2, each a word.
inline constexpr uint32_t kWordBytes = 2;
inline constexpr uint32_t kPointBytes = 2 * kWordBytes;
inline constexpr uint32_t kRectBytes = 4 * kWordBytes;
// One screen description of AllocateScreen: word number, word width, word
// height, byte transparent.
inline constexpr uint32_t kScreenDescriptionBytes = 3 * kWordBytes + 1;
// One palette entry of SetPalette: bytes number, red, green, blue.
inline constexpr uint32_t kPaletteEntryBytes = 4;
// The mask of CopyMaskPalette: one bit for each of the 256 colours.
inline constexpr uint32_t kPaletteMaskBytes = 256 / 8;
// The fields Move and MoveMask share: words src, dest, bytes mask, trp,
// rectangle srcr, point destp.
inline constexpr uint32_t kMoveHeadBytes = 2 * kWordBytes + 2 + kRectBytes + kPointBytes;

// The rows of a MoveMask pattern `width` x `height` pixels: one bit a
// pixel, each row filled up to a whole byte.
constexpr size_t MaskRowBytes(unsigned width) { return size_t{(width + 7u) / 8u}; }
constexpr size_t MaskBytes(unsigned width, unsigned height) {
  return MaskRowBytes(width) * height;
}

// Bit `index` of a bit string: bits run from the most significant bit of
// each byte, so that bit 0 is a pattern row's first pixel, or entry 0 of a
// CopyMaskPalette mask.
constexpr bool MaskBit(const uint8_t* bits, size_t index) {
  return (bits[index / 8] >> (7 - index % 8)) & 1;
}

// What follows the fixed fields of a payload.
enum class Tail : uint8_t {
  None,   // nothing: the payload is the fields alone
  Items,  // items of `item` bytes, as many as the record holds
  Text,   // text or bytes up to the end of the record
  Mask,   // MaskBytes(width, height) pattern bytes, sized by the last two fields
};

struct RecordKind {
  Block block;
  uint8_t code;
  const char* name;  // as plmdump lists it
  uint32_t fields;   // bytes of the fixed fields: the least payload
  Tail tail;
  uint32_t item;     // bytes of one item (Tail::Items), else 0
};

constexpr RecordKind HeaderKind(HeaderCode code, const char* name, uint32_t fields,
                                Tail tail = Tail::None) {
  return {Block::Header, static_cast<uint8_t>(code), name, fields, tail, 0};
}

constexpr RecordKind DataKind(DataCode code, const char* name, uint32_t fields,
                              Tail tail = Tail::None, uint32_t item = 0) {
  return {Block::Data, static_cast<uint8_t>(code), name, fields, tail, item};
}

// Every record kind of the format.
inline constexpr RecordKind kRecordKinds[] = {
    HeaderKind(HeaderCode::End, "End", 0),
    HeaderKind(HeaderCode::TimeBase, "TimeBase", kWordBytes),
    HeaderKind(HeaderCode::CompilerName, "CompilerName", 0, Tail::Text),
    HeaderKind(HeaderCode::SourceFilename, "SourceFilename", kWordBytes, Tail::Text),

    DataKind(DataCode::End, "End", 0),
    DataKind(DataCode::Start, "Start", 0),
    DataKind(DataCode::AllocatePalette, "AllocatePalette", 0, Tail::Items, kWordBytes),
    DataKind(DataCode::FreePalette, "FreePalette", 0, Tail::Items, kWordBytes),
    DataKind(DataCode::AllocateScreen, "AllocateScreen", 0, Tail::Items,
             kScreenDescriptionBytes),
    DataKind(DataCode::FreeScreen, "FreeScreen", 0, Tail::Items, kWordBytes),
    DataKind(DataCode::AllocateScreenWithLoad, "AllocateScreenWithLoad", 2 * kWordBytes,
             Tail::Text),
    DataKind(DataCode::StorePalette, "StorePalette", kWordBytes),
    DataKind(DataCode::StoreVRAM, "StoreVRAM", kWordBytes + kPointBytes),
    DataKind(DataCode::StoreVRAMArea, "StoreVRAM", kWordBytes + 3 * kPointBytes),
    DataKind(DataCode::SetPalette, "SetPalette", kWordBytes, Tail::Items, kPaletteEntryBytes),
    DataKind(DataCode::MergePalette, "MergePalette", 3 * kWordBytes + 8),
    DataKind(DataCode::CopyPalette, "CopyPalette", 2 * kWordBytes),
    DataKind(DataCode::CopyMaskPalette, "CopyMaskPalette", 2 * kWordBytes + kPaletteMaskBytes),
    DataKind(DataCode::DrawString, "DrawString", kWordBytes + 4 + kPointBytes, Tail::Text),
    DataKind(DataCode::DrawBoxFill, "DrawBoxFill", kWordBytes + 1 + kRectBytes + 1),
    DataKind(DataCode::DrawLine, "DrawLine", kWordBytes + 1 + kRectBytes + 1),
    DataKind(DataCode::Move, "Move", kMoveHeadBytes),
    DataKind(DataCode::MoveMask, "MoveMask", kMoveHeadBytes + 2, Tail::Mask),
    DataKind(DataCode::Debug, "Debug", 2 * kWordBytes),
    DataKind(DataCode::Unique, "Unique", 0, Tail::Text),
};

// The index in kRecordKinds of the row of `code` in `block`, or -1 for a
// code the format does not define. (An index rather than a pointer, so
// that it is a constant expression in every build.)
constexpr int RecordKindIndex(Block block, uint8_t code) {
  for (size_t i = 0; i < std::size(kRecordKinds); ++i)
    if (kRecordKinds[i].block == block && kRecordKinds[i].code == code) return int(i);
  return -1;
}

// The row of `code` in `block`, or null for a code the format does not
// define.
inline const RecordKind* FindRecordKind(Block block, uint8_t code) {
  const int i = RecordKindIndex(block, code);
  return i < 0 ? nullptr : &kRecordKinds[i];
}

// The payload size of a data record of fixed fields, for the writer to
// build it in place; a code with a variable part does not compile (the
// writer asks for it only where a constant is required; constexpr rather
// than consteval, which clang 14 refuses inside the writer's templates).
constexpr uint32_t FixedPayload(DataCode code) {
  const int i = RecordKindIndex(Block::Data, static_cast<uint8_t>(code));
  if (i < 0 || kRecordKinds[i].tail != Tail::None) throw "the record has no fixed size";
  return kRecordKinds[i].fields;
}

// The bytes of the fixed fields of a data record with a variable part.
consteval uint32_t LeastPayload(DataCode code) {
  const int i = RecordKindIndex(Block::Data, static_cast<uint8_t>(code));
  if (i < 0) throw "no such record";
  return kRecordKinds[i].fields;
}

// The system's own screens and palettes. Script pages and palettes are 0
// to 32767; the top of the 16-bit range belongs to the system, so a script
// can never name these.
//
// The display screen (640 x 480): the picture the player presents; every
// repaint builds it from the displayed pages.
inline constexpr uint16_t kDisplayScreen = 65535;
// The pattern strip (640 x 16) that text with a pattern is copied from.
inline constexpr uint16_t kPatternScreen = 65534;
// The private text screen (640 x 480), laid over the displayed pages
// while text uses it.
inline constexpr uint16_t kTextScreen = 65533;
// A picture loaded for one drawing command and freed at its end.
inline constexpr uint16_t kPictureScreen = 65532;
// The lyric strip (640 x 16), where a text chunk is drawn before it is
// revealed in parts.
inline constexpr uint16_t kLyricScreen = 65531;

// The fade palette: each step of a fade is blended into it and shown.
inline constexpr uint16_t kFadePalette = 65534;
// The palette number of a picture loaded without a palette of its own: the
// picture's colours are not loaded into any palette.
inline constexpr uint16_t kNoPalette = 65535;

// The mode bits of a DrawString record: which pixels of each character
// cell are drawn. Pixels of a cleared bit are left as they are.
inline constexpr uint8_t kDrawGlyph = 1;       // the glyph's pixels, in `color`
inline constexpr uint8_t kDrawBackground = 2;  // the cell's other pixels, in `bgcolor`

}  // namespace plm
