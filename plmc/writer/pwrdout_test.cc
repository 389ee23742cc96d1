/*
 * Drives PBinaryOut into string streams, a named temporary file and failing outputs. The results
 * are checked as raw bytes, or as records split by SplitFile into the header block and the data
 * block with their deltas. The tests cover block closing, per-run sorting by (tick, sequence), the
 * tick range, refused records, the data bound and the sticky error state.
 */
#include "plmc/writer/pwrdout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "plmc/writer/test_util.h"

namespace plm {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Record;
using testing::SplitFile;
using testing::ToBytes;

constexpr int Code(HeaderCode code) { return static_cast<int>(code); }
constexpr int Code(DataCode code) { return static_cast<int>(code); }

// These 16 bytes open every file. With the header end (L and code, 2 bytes) and the data end
// (delta, L, code, 3 bytes), an empty writer totals 21.
const Bytes kPrologue = {'P', 'e', 'l', 'm', 'o', 'r', ' ', 'W', 'R', 'D', 0, 0, 1, 0, 0, 0};

// Destruction runs Close. Close ends the header block and then the data block, and only data
// records carry a delta byte.
TEST(PBinaryOutTest, EmptyWriterLeavesTwentyOneBytes) {
  std::ostringstream out;
  { PBinaryOut w(out); }
  // Each data record after the prologue shows its delta first. A delta of 200 needs two bytes
  // (0x81 0x48), which makes 16+4+2+5+3+5+6+3 = 44.
  EXPECT_EQ(ToBytes(out.str()), Concat({kPrologue,
                                        {0x01, 0x00},           // header end
                                        {0x00, 0x01, 0x00}}));  // data end
}

TEST(PBinaryOutTest, WorkedExampleIsFortyFourBytes) {
  std::ostringstream out;
  {
    PBinaryOut w(out);
    testing::WriteWorkedExample(w);
    // This End closes the data block, so the destructor's Close finds the phase done and only
    // flushes.
    EXPECT_TRUE(w.End());
  }
  Bytes expected = Concat({kPrologue,
                           {0x03, 0x21, 0x30, 0x00},        // time base 48
                           {0x01, 0x00},                    // header end
                           {0x00, 0x03, 0x21, 0x00, 0x00},  // +0 allocate palette 0
                           {0x00, 0x01, 0x01},              // +0 start
                           {0x60, 0x03, 0x31, 0x00, 0x00},  // +96 store palette 0
                           {0x81, 0x48, 0x03, 0x22, 0x00, 0x00},  // +200 free palette 0
                           {0x00, 0x01, 0x00}});                  // +0 data end
  EXPECT_EQ(expected.size(), 44u);
  EXPECT_EQ(ToBytes(out.str()), expected);
}

// Writes through `emit` on a fresh writer and returns the file.
Bytes FileOf(const std::function<void(PBinaryOut&)>& emit) {
  std::ostringstream out;
  {
    PBinaryOut w(out);
    emit(w);
  }
  return ToBytes(out.str());
}

TEST(PBinaryOutTest, DestroyedWithHeaderOpenClosesBothBlocks) {
  // Close sees the header block still open and closes both blocks, just as an explicit End would.
  Bytes file = FileOf([](PBinaryOut& w) { w.TimeBase(48); });
  EXPECT_EQ(file, Concat({kPrologue, {0x03, 0x21, 0x30, 0x00}, {0x01, 0x00}, {0x00, 0x01, 0x00}}));
}

TEST(PBinaryOutTest, HeaderRecordsKeepTheirOrder) {
  // Header records have no delta, so SplitFile reports 0 for each. They keep call order because
  // all share tick 0 and sort by sequence. An empty name leaves only the word, so L = 1 + 2 = 3.
  Bytes file = FileOf([](PBinaryOut& w) {
    w.CompilerName("plmc 1");
    w.TimeBase(48);
    w.SourceFilename(0, "a.epl");
    w.SourceFilename(1, "");
  });
  std::vector<Record> header = SplitFile(file).header;
  std::vector<Record> expected = {
      {0, Code(HeaderCode::CompilerName), {'p', 'l', 'm', 'c', ' ', '1'}},
      {0, Code(HeaderCode::TimeBase), {0x30, 0x00}},
      {0, Code(HeaderCode::SourceFilename), {0x00, 0x00, 'a', '.', 'e', 'p', 'l'}},
      {0, Code(HeaderCode::SourceFilename), {0x01, 0x00}},  // empty name: L = 3
      {0, Code(HeaderCode::End), {}},
  };
  EXPECT_EQ(header, expected);
}

TEST(PBinaryOutTest, HeaderTextIsCutAtItsFirstZeroByte) {
  // OutString stops at the first zero byte, so only "ab" goes out. An empty name is a bare record
  // of L = 1 and the code.
  Bytes file = FileOf([](PBinaryOut& w) {
    w.CompilerName("ab\0cd");
    w.CompilerName("");
  });
  // Offset 16 is just past the prologue.
  EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 22),
            (Bytes{0x03, 0x71, 'a', 'b', 0x01, 0x71}));
}

// With no packet held, End keeps the current time, so the lone end record has delta 50.
TEST(PBinaryOutTest, EndRecordAloneCarriesTheCurrentTime) {
  Bytes file = FileOf([](PBinaryOut& w) {
    w.End();
    w.SetTime(50);
    EXPECT_TRUE(w.End());
    EXPECT_EQ(w.GetTime(), 50u);
  });
  EXPECT_EQ(SplitFile(file).data, (std::vector<Record>{{50, 0x00, {}}}));
}

// Packets at 30 and 10 sort to 10 then 30 (delta 20). End then sets the time to the last sorted
// tick, 30, and replaces the 99 that was set.
TEST(PBinaryOutTest, EndRecordCarriesTheGreatestTickHeld) {
  Bytes file = FileOf([](PBinaryOut& w) {
    w.End();
    w.SetTime(30);
    w.StorePalette(1);
    w.SetTime(10);
    w.StorePalette(2);
    w.SetTime(99);
    w.End();
    EXPECT_EQ(w.GetTime(), 30u);
  });
  std::vector<Record> expected = {{10, Code(DataCode::StorePalette), {0x02, 0x00}},
                                  {20, Code(DataCode::StorePalette), {0x01, 0x00}},
                                  {0, Code(DataCode::End), {}}};
  EXPECT_EQ(SplitFile(file).data, expected);
}

TEST(PBinaryOutTest, StartSetsTheTimeBackAndTheNextRunCountsFromZero) {
  // Start writes its run and sets the time to 0, and each run's deltas count from 0 again. The
  // second Start is stamped 5 like the record before it, so its delta is 0.
  Bytes file = FileOf([](PBinaryOut& w) {
    w.End();
    w.SetTime(40);
    w.Start();
    EXPECT_EQ(w.GetTime(), 0u);
    w.SetTime(5);
    w.StorePalette(0);
    w.Start();
    w.StorePalette(1);
  });
  std::vector<Record> expected = {
      {40, Code(DataCode::Start), {}},
      {5, Code(DataCode::StorePalette), {0x00, 0x00}},
      {0, Code(DataCode::Start), {}},  // stamped 5, the time when it was collected
      {0, Code(DataCode::StorePalette), {0x01, 0x00}},
      {0, Code(DataCode::End), {}}};
  EXPECT_EQ(SplitFile(file).data, expected);
}

// Record i is a Debug record carrying i, so the order in the file shows
// the order of collection.
TEST(PBinaryOutTest, EqualTicksKeepCollectionOrderAcrossManyRecords) {
  // With ticks of 3 and 7 interleaved over 5000 records, sorting puts all tick-3 records first,
  // then all tick-7 ones, each group in collection order.
  constexpr int kRecords = 5000;
  Bytes file = FileOf([](PBinaryOut& w) {
    w.End();
    for (int i = 0; i < kRecords; ++i) {
      w.SetTime(i % 3 == 0 ? 7 : 3);
      w.Debug(i, 0);
    }
  });
  std::vector<Record> data = SplitFile(file).data;
  ASSERT_EQ(data.size(), kRecords + 1u);
  std::vector<int> order;
  uint32_t tick = 0;
  for (size_t i = 0; i + 1 < data.size(); ++i) {
    // Adding the deltas rebuilds the absolute tick within the run; a jump of 4 appears where the
    // 7s begin.
    tick += data[i].delta;
    // Debug's first word is its file argument i, read back little-endian; 5000 fits in 16 bits.
    int n = data[i].payload[0] | data[i].payload[1] << 8;
    EXPECT_EQ(tick, n % 3 == 0 ? 7u : 3u) << i;
    order.push_back(n);
  }
  std::vector<int> expected;
  for (int i = 0; i < kRecords; ++i)
    if (i % 3 != 0) expected.push_back(i);
  for (int i = 0; i < kRecords; ++i)
    if (i % 3 == 0) expected.push_back(i);
  EXPECT_EQ(order, expected);
}

TEST(PBinaryOutTest, LongDescendingRunComesOutAscending) {
  // The highest tick is 199999 * 1000 = 199,999,000, below kMaxTick. Once sorted, every delta
  // after the first is 1000.
  constexpr int kRecords = 200000;
  Bytes file = FileOf([](PBinaryOut& w) {
    w.End();
    for (int i = kRecords; i-- > 0;) {
      w.SetTime(static_cast<unsigned long>(i) * 1000);
      w.StorePalette(i);
    }
  });
  std::vector<Record> data = SplitFile(file).data;
  ASSERT_EQ(data.size(), kRecords + 1u);
  EXPECT_EQ(data[0].delta, 0u);
  for (int i = 1; i < kRecords; ++i) {
    ASSERT_EQ(data[i].delta, 1000u) << i;
    // StorePalette keeps the low 16 bits of i, the same two bytes compared here.
    ASSERT_EQ(data[i].payload, (Bytes{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)}));
  }
}

// A first delta equal to kMaxTick is the largest quantity. It sits at offset 18, after the 16-byte
// prologue and the 2-byte header end.
TEST(PBinaryOutTest, GreatestTickIsWrittenAsFourBytes) {
  Bytes file = FileOf([](PBinaryOut& w) {
    w.End();
    EXPECT_TRUE(w.SetTime(PBinaryOut::kMaxTick));
    w.StorePalette(0);
    EXPECT_TRUE(w.ok());
  });
  EXPECT_EQ(Bytes(file.begin() + 18, file.begin() + 22), (Bytes{0xFF, 0xFF, 0xFF, 0x7F}));
}

TEST(PBinaryOutTest, TimesPastTheGreatestTickAreRefused) {
  struct Case {
    const char* name;
    std::function<bool(PBinaryOut&)> call;
    const char* message;
  };
  // -1 cast to unsigned long has a width-dependent value, so its message text is not compared.
  // kMaxTick - 99 added to 100 passes kMaxTick by one.
  const Case kCases[] = {
      {"SetTime 2^28", [](PBinaryOut& w) { return w.SetTime(1ul << 28); },
       "time 268435456 is past the greatest tick 268435455"},
      {"SetTime -1", [](PBinaryOut& w) { return w.SetTime(static_cast<unsigned long>(-1)); },
       nullptr},
      {"AddTime over", [](PBinaryOut& w) { return w.AddTime(PBinaryOut::kMaxTick - 99); },
       "time 100 + 268435356 is past the greatest tick 268435455"},
  };
  for (const Case& c : kCases) {
    std::ostringstream out;
    PBinaryOut w(out);
    w.End();
    // Every case starts from time 100, which the refused call must leave unchanged.
    w.SetTime(100);
    EXPECT_FALSE(c.call(w)) << c.name;
    EXPECT_EQ(w.GetTime(), 100u) << c.name;
    EXPECT_FALSE(w.ok()) << c.name;
    if (c.message) {
      EXPECT_EQ(w.error(), c.message) << c.name;
    }
    // The error state does not stop collection: this record is still written at tick 100, yet
    // Close reports false because the first failure stays.
    w.StorePalette(1);
    EXPECT_FALSE(w.Close()) << c.name;
    // The file is still complete and holds no corrupted quantity.
    EXPECT_EQ(SplitFile(ToBytes(out.str())).data,
              (std::vector<Record>{{100, Code(DataCode::StorePalette), {0x01, 0x00}},
                                   {0, Code(DataCode::End), {}}}))
        << c.name;
  }
}

TEST(PBinaryOutTest, AddTimeMovesTheTimeOn) {
  std::ostringstream out;
  PBinaryOut w(out);
  w.SetTime(10);
  // The check is strict (t > kMaxTick - time), so reaching kMaxTick exactly is accepted.
  EXPECT_TRUE(w.AddTime(PBinaryOut::kMaxTick - 10));
  EXPECT_EQ(w.GetTime(), PBinaryOut::kMaxTick);
  EXPECT_TRUE(w.ok());
}

TEST(PBinaryOutTest, RecordAfterTheDataBlockIsDroppedAndReported) {
  std::ostringstream out;
  PBinaryOut w(out);
  w.End();
  EXPECT_TRUE(w.End());
  size_t size = out.str().size();
  // After the data block the record goes Fixed, then FixedOther, then Fail, and its fields land in
  // the dropped area.
  w.StorePalette(1);
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(w.error(), "record 0x31 after the end of the data block");
  // Fail keeps only the first message, so these later refusals leave the 0x31 text in place.
  w.Move(1, 2, 255, {0, 0, 639, 479}, {0, 0});
  w.Unique("x", 1);
  EXPECT_EQ(w.error(), "record 0x31 after the end of the data block");
  EXPECT_FALSE(w.End());
  EXPECT_FALSE(w.Close());
  // Nothing reaches the stream once the data block has closed.
  EXPECT_EQ(out.str().size(), size);
}

// A record whose length L (payload and code) would not fit a quantity of
// four bytes is dropped whole; the records around it are written.
TEST(PBinaryOutTest, RecordTooLongForItsLengthIsDroppedAndReported) {
  std::ostringstream out;
  PBinaryOut w(out);
  w.End();
  w.StorePalette(1);
  {
    // A payload of kMaxVlq bytes meets the payload >= kMaxVlq check in OutPacket and is refused
    // before anything is stored.
    const std::string huge(PBinaryOut::kMaxTick, 'x');  // L would be 2^28
    w.Unique(huge.data(), static_cast<int>(huge.size()));
  }
  w.StorePalette(2);
  EXPECT_FALSE(w.Close());
  EXPECT_EQ(w.error(), "record 0x7F of 268435455 bytes is too long");
  EXPECT_EQ(SplitFile(ToBytes(out.str())).data,
            (std::vector<Record>{{0, 0x31, {0x01, 0x00}}, {0, 0x31, {0x02, 0x00}},
                                 {0, 0x00, {}}}));
}

// The bound counts data records over all runs, each with its delta at the
// largest: a StorePalette is 4 + 1 + 1 + 2 = 8 bytes. The record that would
// pass it is dropped, and so is every later one; the end record is not,
// and the file is complete and no failure.
TEST(PBinaryOutTest, DataRecordsPastTheBoundAreDropped) {
  std::ostringstream out;
  PBinaryOut w(out);
  // The limit is 29. StorePalette counts 4+1+1+2 = 8, bringing the total to 8; Start counts 6,
  // making 14; the next StorePalette makes 22, leaving 7.
  w.SetDataLimit(8 + 6 + 8 + 7);
  // Records of the header block are never counted against the bound.
  w.CompilerName("a header record does not count");
  w.End();
  w.StorePalette(1);
  w.Start();  // 6 bytes
  w.StorePalette(2);
  EXPECT_TRUE(w.DataFits(7));
  EXPECT_FALSE(w.DataFits(8));
  EXPECT_FALSE(w.DataLimitPassed());
  w.StorePalette(3);  // 8 bytes where 7 are left
  EXPECT_TRUE(w.DataLimitPassed());
  // datafull makes DataFits false from now on, even for the 6 bytes that are left.
  w.Start();          // would fit, but nothing more enters
  // The end record bypasses the bound, and a passed bound is not an error, so Close returns true.
  EXPECT_TRUE(w.Close()) << w.error();
  EXPECT_EQ(SplitFile(ToBytes(out.str())).data,
            (std::vector<Record>{{0, 0x31, {0x01, 0x00}}, {0, 0x01, {}},
                                 {0, 0x31, {0x02, 0x00}}, {0, 0x00, {}}}));
}

TEST(PBinaryOutTest, DataRecordBytesFollowTheLengthQuantity) {
  // The count is the 4-byte largest delta, plus the bytes of L = payload + 1 as a quantity, plus L
  // itself. L of 127 takes one byte, 128 takes two, 0x4000 three and kMaxVlq four.
  EXPECT_EQ(DataRecordBytes(0), 4u + 1 + 1);
  EXPECT_EQ(DataRecordBytes(126), 4u + 1 + 127);
  EXPECT_EQ(DataRecordBytes(127), 4u + 2 + 128);
  EXPECT_EQ(DataRecordBytes(0x3FFF), 4u + 3 + 0x4000);
  EXPECT_EQ(DataRecordBytes(kMaxVlq - 1), 4u + 4 + kMaxVlq);
}

// A record of `bytes` fits exactly a bound of `bytes` and no less.
TEST(PBinaryOutTest, CountedRecordSizesAreWhatTheRecordsTake) {
  // Each constant or DataRecordBytes value must equal what Fixed or OutPacket counts for that
  // record.
  struct Case {
    const char* name;
    uint64_t bytes;
    std::function<void(PBinaryOut&)> emit;
  };
  const Case cases[] = {
      {"Move", PBinaryOut::kMoveBytes,
       [](PBinaryOut& w) { w.Move(1, 2, 255, {0, 0, 639, 479}, {0, 0}); }},
      {"MoveTransparent", PBinaryOut::kMoveBytes,
       [](PBinaryOut& w) { w.MoveTransparent(1, 2, 255, {0, 0, 639, 479}, {0, 0}); }},
      {"MoveMask 8x8", PBinaryOut::kMoveMask8x8Bytes,
       [](PBinaryOut& w) { w.MoveMask(1, 2, 255, 0, {0, 0, 7, 7}, {0, 0}, {8, 8}, "12345678"); }},
      {"MergePalette", PBinaryOut::kMergePaletteBytes,
       [](PBinaryOut& w) { w.MergePalette(1, 2, 3, 0, 8, 0, 0, 8, 0, 50, 50); }},
      {"StorePalette", PBinaryOut::kStorePaletteBytes, [](PBinaryOut& w) { w.StorePalette(1); }},
      {"StoreVRAM area", PBinaryOut::kStoreVRAMAreaBytes,
       [](PBinaryOut& w) { w.StoreVRAM(1, {0, 0}, {0, 0}, {640, 480}); }},
      {"StoreVRAM", DataRecordBytes(FixedPayload(DataCode::StoreVRAM)),
       [](PBinaryOut& w) { w.StoreVRAM(1, {0, 0}); }},
      {"CopyPalette", DataRecordBytes(FixedPayload(DataCode::CopyPalette)),
       [](PBinaryOut& w) { w.CopyPalette(1, 2); }},
      {"DrawBoxFill", DataRecordBytes(FixedPayload(DataCode::DrawBoxFill)),
       [](PBinaryOut& w) { w.DrawBoxFill(0, 255, {0, 0, 9, 9}, 7); }},
      {"DrawLine", DataRecordBytes(FixedPayload(DataCode::DrawLine)),
       [](PBinaryOut& w) { w.DrawLine(0, 255, {0, 0, 9, 9}, 7); }},
      {"Debug", DataRecordBytes(FixedPayload(DataCode::Debug)),
       [](PBinaryOut& w) { w.Debug(0, 12); }},
      {"AllocatePalette", DataRecordBytes(kWordBytes), [](PBinaryOut& w) { w.AllocatePalette(4); }},
  };
  for (const Case& c : cases) {
    // A limit equal to the count admits the record and leaves 0 bytes; one less drops it and sets
    // datafull. Either way DataFits(1) is false afterwards.
    for (uint64_t limit : {c.bytes, c.bytes - 1}) {
      std::ostringstream out;
      PBinaryOut w(out);
      w.SetDataLimit(limit);
      w.End();
      c.emit(w);
      EXPECT_EQ(w.DataLimitPassed(), limit < c.bytes) << c.name << " " << limit;
      EXPECT_EQ(w.DataFits(1), false) << c.name << " " << limit;
    }
  }
}

TEST(PBinaryOutTest, EndAfterTheDataBlockWritesNothing) {
  std::ostringstream out;
  PBinaryOut w(out);
  w.End();
  w.End();
  // The third End finds the phase done and writes nothing; a second Close returns early.
  EXPECT_TRUE(w.End());
  EXPECT_TRUE(w.Close());
  EXPECT_TRUE(w.Close());
  EXPECT_EQ(out.str().size(), 21u);
}

TEST(PBinaryOutTest, UncreatableFileIsReported) {
  // fopen fails, so outputfailed is set and the message carries strerror(errno). Every later Write
  // returns at once.
  PBinaryOut w("/nonexistent-directory/out.plm");
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(w.error(), "cannot create /nonexistent-directory/out.plm: No such file or directory");
  w.End();
  EXPECT_FALSE(w.Close());
}

TEST(PBinaryOutTest, FullDeviceIsReportedAtEnd) {
  PBinaryOut w("/dev/full");
  // The device opens fine, and the prologue stays in the 64 KiB pending buffer, so no write has
  // failed yet.
  EXPECT_TRUE(w.ok());  // the prologue waits in the output buffer
  w.End();
  w.StorePalette(0);
  // Closing the data block flushes the file, and the full device fails there at the latest. errno
  // is available, so the reason is added.
  EXPECT_FALSE(w.End());
  EXPECT_EQ(w.error(), "cannot write /dev/full: No space left on device");
  EXPECT_FALSE(w.Close());
}

TEST(PBinaryOutTest, FullDeviceIsReportedByCloseWhenEndWasNotCalled) {
  PBinaryOut w("/dev/full");
  w.TimeBase(48);
  // Close closes both blocks and flushes, so the failure appears even without End.
  EXPECT_FALSE(w.Close());
  EXPECT_EQ(w.error(), "cannot write /dev/full: No space left on device");
}

TEST(PBinaryOutTest, FailingStreamIsReported) {
  // With no file there is no errno reason, so the message ends at the name.
  std::ostream broken(nullptr);  // no buffer: every write fails
  PBinaryOut w(broken);
  w.End();
  EXPECT_FALSE(w.End());
  EXPECT_EQ(w.error(), "cannot write the output stream");
}

TEST(PBinaryOutTest, NamedFileHoldsTheWholeFile) {
  // The process id keeps concurrent runs from sharing one file.
  std::string name =
      ::testing::TempDir() + "pwrdout_test_" + std::to_string(getpid()) + ".plm";
  {
    PBinaryOut w(name.c_str());
    w.TimeBase(48);
    w.End();
    w.StorePalette(3);
    // Close writes the data end and closes the file before it is read back.
    EXPECT_TRUE(w.Close()) << w.error();
  }
  std::ifstream in(name, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(ToBytes(content), Concat({kPrologue,
                                      {0x03, 0x21, 0x30, 0x00, 0x01, 0x00},
                                      {0x00, 0x03, 0x31, 0x03, 0x00},
                                      {0x00, 0x01, 0x00}}));
  // The temporary file is removed after the check.
  std::remove(name.c_str());
}

}  // namespace
}  // namespace plm
