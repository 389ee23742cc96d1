// The writer held to the format's table of record kinds (kRecordKinds):
// every record an operation writes has a kind of the table, a payload of
// the size the table gives, and reads back through the format's reader
// under the table's name with no byte left over; and every kind of the
// table is written by some operation. A code or a size changed on one side
// only fails here.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "plm/format/plm_format.h"
#include "plm/format/reader.h"
#include "plmc/writer/pwrdout.h"
#include "plmc/writer/test_util.h"

namespace plm {
namespace {

using testing::Bytes;
using testing::SplitFile;
using testing::ToBytes;

// Fixed arguments shared by the operations below: two screen descriptions and three palette
// entries and numbers let each list form carry more than one item, and kBits is the 32-byte mask
// handed to CopyMaskPalette and MoveMask.
const PBinaryOut::VScreenDescription kScreens[2] = {{1, {640, 480}, 0}, {2, {16, 8}, 1}};
const PBinaryOut::Palette kEntries[3] = {{0, 1, 2, 3}, {1, 4, 5, 6}, {2, 7, 8, 9}};
const int kNumbers[3] = {3, 4, 5};
const char kBits[32] = {};

// One named call on the writer; the test gives `emit` a fresh PBinaryOut over its own stream and
// closes the writer afterwards.
struct Operation {
  const char* name;
  std::function<void(PBinaryOut&)> emit;  // writes into the header block, then the data block
};

// Every operation of the writer, list forms and variable parts at more
// than one length.
const Operation kOperations[] = {
    {"TimeBase", [](PBinaryOut& w) { w.TimeBase(48); }},
    {"CompilerName", [](PBinaryOut& w) { w.CompilerName("plmc 1"); }},
    {"CompilerName empty", [](PBinaryOut& w) { w.CompilerName(""); }},
    {"SourceFilename", [](PBinaryOut& w) { w.SourceFilename(1, "a.epl"); }},
    {"Start", [](PBinaryOut& w) { w.End(), w.Start(); }},
    {"AllocatePalette", [](PBinaryOut& w) { w.End(), w.AllocatePalette(7); }},
    {"AllocatePalette list", [](PBinaryOut& w) { w.End(), w.AllocatePalette(kNumbers, 3); }},
    {"FreePalette", [](PBinaryOut& w) { w.End(), w.FreePalette(7); }},
    {"FreePalette list", [](PBinaryOut& w) { w.End(), w.FreePalette(kNumbers, 3); }},
    {"AllocateScreen", [](PBinaryOut& w) { w.End(), w.AllocateScreen(kScreens[0]); }},
    {"AllocateScreen list", [](PBinaryOut& w) { w.End(), w.AllocateScreen(kScreens, 2); }},
    {"FreeScreen", [](PBinaryOut& w) { w.End(), w.FreeScreen(7); }},
    {"FreeScreen list", [](PBinaryOut& w) { w.End(), w.FreeScreen(kNumbers, 3); }},
    {"AllocateScreenWithLoad",
     [](PBinaryOut& w) { w.End(), w.AllocateScreenWithLoad(1, 2, "a.png"); }},
    {"StorePalette", [](PBinaryOut& w) { w.End(), w.StorePalette(1); }},
    {"StoreVRAM point", [](PBinaryOut& w) { w.End(), w.StoreVRAM(1, {2, 3}); }},
    {"StoreVRAM area", [](PBinaryOut& w) { w.End(), w.StoreVRAM(1, {2, 3}, {2, 3}, {4, 5}); }},
    {"SetPalette", [](PBinaryOut& w) { w.End(), w.SetPalette(1, kEntries, 3); }},
    {"SetPalette none", [](PBinaryOut& w) { w.End(), w.SetPalette(1, kEntries, 0); }},
    {"MergePalette",
     [](PBinaryOut& w) { w.End(), w.MergePalette(1, 2, 3, 0, 8, 0, 0, 8, 0, 30, 70); }},
    {"CopyPalette", [](PBinaryOut& w) { w.End(), w.CopyPalette(1, 2); }},
    {"CopyMaskPalette", [](PBinaryOut& w) { w.End(), w.CopyMaskPalette(1, 2, kBits); }},
    {"DrawString", [](PBinaryOut& w) { w.End(), w.DrawString(1, 255, 3, 1, 0, {2, 3}, "ab"); }},
    {"DrawString empty", [](PBinaryOut& w) { w.End(), w.DrawString(1, 255, 3, 1, 0, {}, ""); }},
    {"DrawBoxFill", [](PBinaryOut& w) { w.End(), w.DrawBoxFill(1, 255, {0, 0, 9, 9}, 2); }},
    {"DrawLine", [](PBinaryOut& w) { w.End(), w.DrawLine(1, 255, {0, 0, 9, 9}, 2); }},
    {"Move", [](PBinaryOut& w) { w.End(), w.Move(1, 2, 255, {0, 0, 9, 9}, {4, 4}); }},
    {"MoveTransparent",
     [](PBinaryOut& w) { w.End(), w.MoveTransparent(1, 2, 255, {0, 0, 9, 9}, {4, 4}); }},
    {"MoveMask 8x8",
     [](PBinaryOut& w) { w.End(), w.MoveMask(1, 2, 255, 0, {0, 0, 9, 9}, {}, {8, 8}, kBits); }},
    {"MoveMask 10x3",
     [](PBinaryOut& w) { w.End(), w.MoveMask(1, 2, 255, 1, {0, 0, 9, 9}, {}, {10, 3}, kBits); }},
    {"Debug", [](PBinaryOut& w) { w.End(), w.Debug(1, 2); }},
    {"Unique", [](PBinaryOut& w) { w.End(), w.Unique("abc", 3); }},
};

// Whether `size` bytes of payload are what the table allows `kind`, whose
// payload is `payload`.
bool SizeFits(const RecordKind& kind, const Bytes& payload) {
  const size_t size = payload.size();
  // A payload shorter than the fixed fields never fits, and this guard also keeps the subtraction
  // in the Items case from wrapping below zero.
  if (size < kind.fields) return false;
  switch (kind.tail) {
    case Tail::None:
      return size == kind.fields;
    // With, say, 2 bytes of fields and 4-byte items, a 10-byte payload fits (8 bytes, two items)
    // and a 9-byte one does not.
    case Tail::Items:
      return (size - kind.fields) % kind.item == 0;
    case Tail::Text:
      return true;
    case Tail::Mask:
      // The last two bytes of the fixed fields go to MaskBytes, and what follows the fields must
      // be exactly that many bytes.
      return size == kind.fields + MaskBytes(payload[kind.fields - 2], payload[kind.fields - 1]);
  }
  // Reached only for a tail outside the four cases; such a kind fits no payload.
  return false;
}

// Each operation's bytes are walked twice, by SplitFile into header and data records and by the
// format's Reader, and the two walks must agree record for record.
TEST(FormatAgreementTest, EveryRecordWrittenHasTheKindAndSizeOfTheTable) {
  // Table rows met across all operations, kept for the coverage check at the end.
  std::set<const RecordKind*> written;
  for (const Operation& op : kOperations) {
    std::ostringstream out;
    {
      PBinaryOut w(out);
      op.emit(w);
      // On failure the writer's own error text is printed next to the operation's name.
      ASSERT_TRUE(w.Close()) << op.name << ": " << w.error();
    }
    const Bytes bytes = ToBytes(out.str());
    const testing::Blocks blocks = SplitFile(bytes);
    // Header records first, then data records: the order in which the reader must return them for
    // the pairing by index to hold.
    std::vector<std::pair<Block, const testing::Record*>> split;
    for (const testing::Record& r : blocks.header) split.push_back({Block::Header, &r});
    for (const testing::Record& r : blocks.data) split.push_back({Block::Data, &r});

    // Everything the reporter is told lands in `damage`, which must still be empty once the file
    // is read.
    std::string damage;
    file::StringReporter reporter(damage);
    file::Reader reader(bytes, reporter);
    ASSERT_TRUE(reader.Prologue()) << op.name;
    size_t i = 0;
    for (file::Record r; reader.Next(r); ++i) {
      // Fails when the reader returns more records than SplitFile found, rather than indexing past
      // `split`.
      ASSERT_LT(i, split.size()) << op.name;
      const auto& [block, record] = split[i];
      // The block is part of the lookup, so the same code can name different rows in the header
      // and the data block.
      const RecordKind* kind = FindRecordKind(block, uint8_t(record->code));
      ASSERT_NE(kind, nullptr) << op.name << ": code " << record->code << " is in no table row";
      written.insert(kind);
      EXPECT_TRUE(SizeFits(*kind, record->payload))
          << op.name << ": " << record->payload.size() << " payload bytes";
      EXPECT_EQ(r.block, block) << op.name;
      EXPECT_EQ(r.code, record->code) << op.name;
      EXPECT_EQ(std::string(r.name), kind->name) << op.name;
      // Unknown fields would mean the reader did not decode this record as its kind.
      EXPECT_FALSE(std::holds_alternative<file::Unknown>(r.fields)) << op.name;
      EXPECT_TRUE(r.extra.empty()) << op.name << ": bytes beyond the fields";
    }
    // The reader may not stop early either: both walks must end on the same count.
    EXPECT_EQ(i, split.size()) << op.name;
    EXPECT_EQ(damage, "") << op.name;
  }
  // The set is keyed by address, so a row counts as written only when FindRecordKind returned that
  // very element of kRecordKinds.
  for (const RecordKind& k : kRecordKinds)
    EXPECT_TRUE(written.count(&k)) << k.name << " (code " << int(k.code)
                                   << ") is written by no operation";
}

}  // namespace
}  // namespace plm
