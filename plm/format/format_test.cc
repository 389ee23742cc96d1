// The table of record kinds, and the reader held to it: every kind the
// table holds decodes, from exactly the payload size the table gives, into
// its own typed form under its own name; every code the table lacks reads
// as Unknown.
#include "plm/format/plm_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "plm/format/reader.h"
#include "plm/format/test_file.h"

namespace plm {
namespace {

using testing::PlmFile;

// Labels a kind in failure messages by its block and name, such as "data Move".
std::string Describe(const RecordKind& k) {
  return std::string(k.block == Block::Header ? "header " : "data ") + k.name;
}

TEST(RecordKindsTest, CodesAreUniqueWithinABlockAndItemsHaveASize) {
  std::set<std::pair<Block, uint8_t>> seen;
  for (const RecordKind& k : kRecordKinds) {
    // insert returns false for a second (block, code) pair, so a code used twice in one block
    // fails, while the same code in both blocks is allowed.
    EXPECT_TRUE(seen.insert({k.block, k.code}).second) << Describe(k);
    EXPECT_NE(std::string(k.name), "") << int(k.code);
    // A kind has a nonzero item size exactly when its tail is Items.
    EXPECT_EQ(k.tail == Tail::Items, k.item > 0) << Describe(k);
    // For a Mask tail, the last two fields are the width and height bytes that LongerPayload
    // writes.
    if (k.tail == Tail::Mask) {
      EXPECT_GE(k.fields, 2u) << Describe(k);  // the two size bytes
    }
  }
  // Both blocks are closed by an end record; runs by a start record.
  EXPECT_NE(FindRecordKind(Block::Header, uint8_t(BlockCode::End)), nullptr);
  EXPECT_NE(FindRecordKind(Block::Data, uint8_t(BlockCode::End)), nullptr);
  EXPECT_NE(FindRecordKind(Block::Data, uint8_t(BlockCode::Start)), nullptr);
  // Only the data block has a start record.
  EXPECT_EQ(FindRecordKind(Block::Header, uint8_t(BlockCode::Start)), nullptr);
}

// The numbers of the file format, written out once: a code renumbered in
// the enums fails here.
TEST(RecordKindsTest, CodesAreTheFormatsNumbers) {
  const std::pair<Block, std::pair<int, uint8_t>> kCodes[] = {
      {Block::Header, {int(HeaderCode::End), 0x00}},
      {Block::Header, {int(HeaderCode::TimeBase), 0x21}},
      {Block::Header, {int(HeaderCode::CompilerName), 0x71}},
      {Block::Header, {int(HeaderCode::SourceFilename), 0x72}},
      {Block::Data, {int(DataCode::End), 0x00}},
      {Block::Data, {int(DataCode::Start), 0x01}},
      {Block::Data, {int(DataCode::AllocatePalette), 0x21}},
      {Block::Data, {int(DataCode::FreePalette), 0x22}},
      {Block::Data, {int(DataCode::AllocateScreen), 0x25}},
      {Block::Data, {int(DataCode::FreeScreen), 0x26}},
      {Block::Data, {int(DataCode::AllocateScreenWithLoad), 0x27}},
      {Block::Data, {int(DataCode::StorePalette), 0x31}},
      {Block::Data, {int(DataCode::StoreVRAM), 0x35}},
      {Block::Data, {int(DataCode::StoreVRAMArea), 0x36}},
      {Block::Data, {int(DataCode::SetPalette), 0x41}},
      {Block::Data, {int(DataCode::MergePalette), 0x42}},
      {Block::Data, {int(DataCode::CopyPalette), 0x43}},
      {Block::Data, {int(DataCode::CopyMaskPalette), 0x44}},
      {Block::Data, {int(DataCode::DrawString), 0x51}},
      {Block::Data, {int(DataCode::DrawBoxFill), 0x52}},
      {Block::Data, {int(DataCode::DrawLine), 0x55}},
      {Block::Data, {int(DataCode::Move), 0x61}},
      {Block::Data, {int(DataCode::MoveMask), 0x62}},
      {Block::Data, {int(DataCode::Debug), 0x71}},
      {Block::Data, {int(DataCode::Unique), 0x7F}},
  };
  // Each row checks the enum value against the number written here and checks that the table has a
  // row for it. Together with the count check below and unique codes, this means the table holds
  // no other kind.
  for (const auto& [block, codes] : kCodes) {
    EXPECT_EQ(codes.first, codes.second);
    EXPECT_NE(FindRecordKind(block, codes.second), nullptr) << int(codes.second);
  }
  EXPECT_EQ(std::size(kCodes), std::size(kRecordKinds));
}

// Payload sizes of the records of fixed fields, as the format lays them out.
TEST(RecordKindsTest, FixedPayloadsAreTheFormatsSizes) {
  // FixedPayload throws for a code with a variable part, and the throw stops compilation inside
  // static_assert. For example, Move is two words, two bytes, a rectangle of 8 and a point of 4:
  // 18.
  static_assert(FixedPayload(DataCode::StorePalette) == 2);
  static_assert(FixedPayload(DataCode::StoreVRAM) == 6);
  static_assert(FixedPayload(DataCode::StoreVRAMArea) == 14);
  static_assert(FixedPayload(DataCode::MergePalette) == 14);
  static_assert(FixedPayload(DataCode::CopyPalette) == 4);
  static_assert(FixedPayload(DataCode::CopyMaskPalette) == 36);
  static_assert(FixedPayload(DataCode::DrawBoxFill) == 12);
  static_assert(FixedPayload(DataCode::DrawLine) == 12);
  static_assert(FixedPayload(DataCode::Move) == 18);
  static_assert(FixedPayload(DataCode::Debug) == 4);
  // LeastPayload counts only the fixed fields: MoveMask is Move's 18 plus its width and height
  // bytes, 20.
  static_assert(LeastPayload(DataCode::DrawString) == 10);
  static_assert(LeastPayload(DataCode::MoveMask) == 20);
  static_assert(LeastPayload(DataCode::AllocateScreenWithLoad) == 4);
  EXPECT_EQ(kScreenDescriptionBytes, 7u);
  EXPECT_EQ(kPaletteEntryBytes, 4u);
}

TEST(RecordKindsTest, MaskRowsAreWholeBytes) {
  // Each row rounds up to whole bytes: MaskBytes(10, 3) is (10 + 7) / 8 = 2 bytes a row times 3
  // rows = 6. A zero width or height gives 0.
  EXPECT_EQ(MaskBytes(8, 8), 8u);
  EXPECT_EQ(MaskBytes(10, 3), 6u);
  EXPECT_EQ(MaskBytes(16, 16), 32u);
  EXPECT_EQ(MaskBytes(0, 5), 0u);
  EXPECT_EQ(MaskBytes(1, 0), 0u);
  EXPECT_EQ(MaskRowBytes(9), 2u);
}

TEST(RecordKindsTest, MaskBitsRunFromTheHighBitOfEachByte) {
  // 0x80 sets bit 0. 0x01 is the low bit of byte 1, index 8 + 7 = 15. 0x40 is the second bit of
  // byte 2, index 16 + 1 = 17.
  const uint8_t bits[] = {0x80, 0x01, 0x40};
  const std::set<size_t> set = {0, 15, 17};
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(MaskBit(bits, i), set.count(i) == 1) << i;
}

// A file holding one record of kind `k` with `payload`, among the end
// records its block needs.
std::vector<uint8_t> OneRecord(const RecordKind& k, const std::vector<uint8_t>& payload) {
  PlmFile f;
  // A header kind comes first, followed by the header End unless it is that End. A data kind
  // follows the header End.
  const bool end = k.code == uint8_t(BlockCode::End);
  if (k.block == Block::Header) {
    f.Record(k.code, payload);
    if (!end) f.Header(HeaderCode::End, {});
  } else {
    f.Header(HeaderCode::End, {});
    f.Data(0, k.code, payload);
  }
  // Every file gets its data End, so the reader never reports a missing end record. When the kind
  // is the data End, it is that record.
  if (!(k.block == Block::Data && end)) f.Data(0, DataCode::End, {});
  return f.bytes();
}

struct Read {
  std::vector<file::Record> records;
  std::string damage;
};

// Damage text lands in read.damage through the StringReporter. A failed prologue leaves no
// records.
Read ReadAll(const std::vector<uint8_t>& bytes) {
  Read read;
  file::StringReporter reporter(read.damage);
  file::Reader reader(bytes, reporter);
  if (reader.Prologue())
    for (file::Record r; reader.Next(r);) read.records.push_back(r);
  return read;
}

// The record of kind `k` among what was read: the first of its block.
const file::Record* Find(const Read& read, const RecordKind& k) {
  // For a header kind this is the record itself, which is written first. For a data kind, the
  // header End lies in the other block, so the first data record is the one written.
  for (const file::Record& r : read.records)
    if (r.block == k.block) return &r;
  return nullptr;
}

// The payload one item, one text byte or one mask row longer than the
// fields; for a record of fixed fields, one byte the reader leaves over.
std::vector<uint8_t> LongerPayload(const RecordKind& k) {
  // The fixed fields are zero-filled and the tail comes after them.
  std::vector<uint8_t> payload(k.fields, 0);
  switch (k.tail) {
    case Tail::None:
    case Tail::Text:
      // A Text tail takes the 'x' through Rest. A record without a tail leaves it as one extra
      // byte.
      payload.push_back('x');
      break;
    case Tail::Items:
      // One item of k.item bytes: for SetPalette, a 2-byte palette word plus one 4-byte entry, 6
      // payload bytes.
      payload.resize(payload.size() + k.item, 1);
      break;
    case Tail::Mask:
      payload[k.fields - 2] = 8;  // a pattern 8 wide and 1 high: one byte
      payload[k.fields - 1] = 1;
      // The single pattern byte that MaskBytes(8, 1) requires.
      payload.push_back(0xAA);
      break;
  }
  return payload;
}

TEST(RecordKindsTest, TheReaderDecodesEveryKindFromItsFields) {
  for (const RecordKind& k : kRecordKinds) {
    // Zero fields are still whole fields: MoveMask with width and height 0 needs no pattern bytes.
    Read read = ReadAll(OneRecord(k, std::vector<uint8_t>(k.fields, 0)));
    EXPECT_EQ(read.damage, "") << Describe(k);
    const file::Record* r = Find(read, k);
    ASSERT_NE(r, nullptr) << Describe(k);
    EXPECT_EQ(r->code, k.code) << Describe(k);
    EXPECT_EQ(std::string(r->name), k.name) << Describe(k);
    // A kind the table defines must not fall through to Unknown.
    EXPECT_FALSE(std::holds_alternative<file::Unknown>(r->fields)) << Describe(k);
    EXPECT_TRUE(r->extra.empty()) << Describe(k) << ": the reader took fewer bytes than the fields";
  }
}

TEST(RecordKindsTest, TheReaderNeedsEveryByteOfTheFields) {
  for (const RecordKind& k : kRecordKinds) {
    if (k.fields == 0) continue;
    // One byte short of the fields.
    std::vector<uint8_t> bytes = OneRecord(k, std::vector<uint8_t>(k.fields - 1, 0));
    // A header record starts right after the 16-byte prologue. A data record follows the header
    // End, whose length byte 1 and code 0 take 2 bytes, so it starts at 18.
    const size_t offset = k.block == Block::Header ? kPrologueSize : kPrologueSize + 2;
    char code[8];
    // Formats the code as the reader's message does: "0x" and two uppercase hex digits.
    std::snprintf(code, sizeof code, "0x%02X", k.code);
    // The message gives the whole payload size, k.fields - 1, not the size of the field that ran
    // short.
    EXPECT_EQ(ReadAll(bytes).damage, "record " + std::string(code) + " at offset " +
                                         std::to_string(offset) + " is shorter than its fields (" +
                                         std::to_string(k.fields - 1) + " payload bytes)")
        << Describe(k) << ": the reader takes fewer bytes than the fields";
  }
}

TEST(RecordKindsTest, TheReaderTakesTheVariablePartAndNothingOfAFixedRecord) {
  for (const RecordKind& k : kRecordKinds) {
    Read read = ReadAll(OneRecord(k, LongerPayload(k)));
    EXPECT_EQ(read.damage, "") << Describe(k);
    const file::Record* r = Find(read, k);
    ASSERT_NE(r, nullptr) << Describe(k);
    // Only kinds without a tail leave a byte over.
    EXPECT_EQ(r->extra.size(), k.tail == Tail::None ? 1u : 0u) << Describe(k);
  }
}

TEST(RecordKindsTest, CodesWithoutAKindReadAsUnknown) {
  for (Block block : {Block::Header, Block::Data}) {
    // Tests only the codes missing from a block, such as 0x01 in the header block, where only the
    // data block defines Start.
    for (int code = 0; code < 256; ++code) {
      if (FindRecordKind(block, uint8_t(code))) continue;
      // A row built here so that OneRecord and Find can place the code. Its name is the one the
      // reader must give.
      const RecordKind k{block, uint8_t(code), "Unknown", 0, Tail::None, 0};
      Read read = ReadAll(OneRecord(k, {1, 2, 3}));
      EXPECT_EQ(read.damage, "") << code;
      const file::Record* r = Find(read, k);
      ASSERT_NE(r, nullptr) << code;
      EXPECT_EQ(std::string(r->name), "Unknown") << code;
      const auto* unknown = std::get_if<file::Unknown>(&r->fields);
      ASSERT_NE(unknown, nullptr) << code;
      // Unknown takes the whole payload, all 3 bytes.
      EXPECT_EQ(unknown->bytes.size(), 3u) << code;
    }
  }
}

}  // namespace
}  // namespace plm
