// Reading PLM event files (layout and record kinds in plm_format.h): the
// records of both blocks, one at a time, each decoded into a typed form.
// plmdump lists them, plmview plays them.
//
// Damage is reported through one sink: the first problem found (wrong
// magic, truncated record, variable-length quantity of more than 4 bytes,
// record shorter than its fields, missing end record, bytes after the data
// block) is handed to the Reporter as one line, and reading stops there.
// Everything read before the damage has been handed out already.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "plm/format/geometry.h"
#include "plm/format/plm_format.h"

namespace plm::file {

using plm::Block;

// The typed records. Field names are those of the writer's operations.
// Texts and byte strings point into the file's bytes.
using Text = std::span<const uint8_t>;

struct End {};
struct Start {};
struct TimeBase { unsigned tb; };
struct CompilerName { Text str; };
struct SourceFilename { unsigned n; Text str; };
// The list forms: as many words or descriptions as the record holds.
struct AllocatePalette { std::vector<uint16_t> pal; };
struct FreePalette { std::vector<uint16_t> pal; };
struct ScreenDescription {
  uint16_t number;
  uint16_t width;
  uint16_t height;
  uint8_t transparent;
};
struct AllocateScreen { std::vector<ScreenDescription> screens; };
struct FreeScreen { std::vector<uint16_t> scr; };
struct AllocateScreenWithLoad { uint16_t scr; uint16_t pal; Text file; };
struct StorePalette { uint16_t pal; };
// DataCode::StoreVRAM (one point) and StoreVRAMArea (three points, `area`
// true).
struct StoreVRAM { uint16_t scr; PPoint p, p2, p3; bool area; };
struct PaletteEntry { uint8_t number, red, green, blue; };
struct SetPalette { uint16_t palnum; std::vector<PaletteEntry> colors; };
struct MergePalette {
  uint16_t pal1, pal2, palout;
  uint8_t pal1s, pal1m, pal1out, pal2s, pal2m, pal2out, per1, per2;
};
struct CopyPalette { uint16_t src, dest; };
struct CopyMaskPalette { uint16_t src, dest; Text mask; };
struct DrawString {
  uint16_t scr;
  uint8_t mask, mode, color, bgcolor;
  PPoint p;
  Text str;
};
struct DrawBoxFill { uint16_t scr; uint8_t mask; PRect rect; uint8_t color; };
struct DrawLine { uint16_t scr; uint8_t mask; PRect line; uint8_t color; };
// DataCode::Move: `trp` 0 is Move, 1 MoveTransparent.
struct Move { uint16_t src, dest; uint8_t mask, trp; PRect srcr; PPoint destp; };
struct MoveMask {
  uint16_t src, dest;
  uint8_t mask, trp;
  PRect srcr;
  PPoint destp;
  uint8_t width, height;  // of the pattern
  Text bits;              // (width + 7) / 8 bytes a row, `height` rows
};
struct Debug { unsigned file, line; };
struct Unique { Text bytes; };
struct Unknown { Text bytes; };

using Fields = std::variant<End, Start, TimeBase, CompilerName, SourceFilename, AllocatePalette,
                            FreePalette, AllocateScreen, FreeScreen, AllocateScreenWithLoad,
                            StorePalette, StoreVRAM, SetPalette, MergePalette, CopyPalette,
                            CopyMaskPalette, DrawString, DrawBoxFill, DrawLine, Move, MoveMask,
                            Debug, Unique, Unknown>;

struct Record {
  Block block = Block::Header;
  size_t offset = 0;   // of the record's first byte in the file
  uint32_t delta = 0;  // 0 in the header block
  uint64_t tick = 0;   // the deltas added up from the start of the data block
  uint8_t code = 0;
  const char* name = "";  // the kind's name in kRecordKinds, or "Unknown"
  Fields fields;
  Text extra;          // payload bytes beyond the fields
};

// Where damage goes.
class Reporter {
 public:
  virtual ~Reporter() = default;
  // `message` is one line without a line break.
  virtual void Damage(const std::string& message) = 0;
};

// A Reporter that keeps the message in a string the caller owns.
class StringReporter : public Reporter {
 public:
  explicit StringReporter(std::string& message) : message_(message) {}
  void Damage(const std::string& message) override { message_ = message; }

 private:
  std::string& message_;
};

// Reads the records of `file`, which must outlive the reader.
class Reader {
 public:
  Reader(std::span<const uint8_t> file, Reporter& reporter)
      : file_(file), reporter_(reporter) {}

  // Checks the prologue; false (damage reported) when it is no PLM file of
  // version 1.
  bool Prologue();
  // The next record, in file order; false at the end of the file (after
  // the data block's end record) or at damage, which is then reported.
  bool Next(Record& r);
  bool damaged() const { return damaged_; }

 private:
  bool ReadRecord(Record& r);
  uint32_t Quantity(size_t record);

  std::span<const uint8_t> file_;
  Reporter& reporter_;
  size_t pos_ = 0;
  Block block_ = Block::Header;
  uint64_t tick_ = 0;
  bool data_ended_ = false;  // the data block's end record was handed out
  bool done_ = false;
  bool damaged_ = false;
};

// Reads a whole file into `bytes`. On failure returns false with the reason
// ("cannot open: ...", "cannot read: ..."). Reading stops early when the
// start is no PLM file, so that a device that never ends (/dev/zero) is
// refused instead of filling the memory; the reader then reports the
// wrong magic.
bool ReadFileBytes(const char* name, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace plm::file
