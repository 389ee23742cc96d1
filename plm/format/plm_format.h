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
#pragma once

#include <cstdint>
#include <string_view>

namespace plm {

inline constexpr std::string_view kMagic{"Pelmor WRD\0\0", 12};
inline constexpr uint32_t kFormatVersion = 1;
inline constexpr size_t kPrologueSize = 16;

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

}  // namespace plm
