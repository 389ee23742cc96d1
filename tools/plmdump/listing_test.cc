/*
 * Builds PLM files in memory with the PBinaryOut writer, or from raw bytes behind a hand-made
 * prologue, and checks ListPlm's text line by line against the format described in listing.h.
 * Written captures what a writer emits, and Listing and AfterPrologue turn a sound file into its
 * text and its expected text. The table-driven tests run one record kind or one damaged file per
 * entry. Sound files must list without error, and damaged ones must fail with a one-line message
 * while keeping what was listed before the damage.
 */
#include "tools/plmdump/listing.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "plm/format/plm_format.h"
#include "plmc/writer/pwrdout.h"
#include "plmc/writer/test_util.h"

namespace plm::dump {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs `emit` on a writer over a string stream and returns the bytes written. In these tests only
// the header's End is written by hand, yet every listing ends with the data block's End, and an
// empty `emit` still lists both End records, so the writer used this way supplies the end records
// that are missing.
Bytes Written(const std::function<void(PBinaryOut&)>& emit) {
  std::ostringstream out;
  {
    // The writer lives in its own block so that it is destroyed before the string is taken, and
    // anything it writes on the way out is already in `out`.
    PBinaryOut w(out);
    emit(w);
  }
  std::string s = out.str();
  return Bytes(s.begin(), s.end());
}

// Lists a file that must be sound. A failure is reported with ListPlm's message, and the text
// listed so far is still returned so the comparison can show where the listing stopped.
std::string Listing(const Bytes& file) {
  std::ostringstream out;
  std::string error;
  EXPECT_TRUE(ListPlm(file, out, error)) << error;
  return out.str();
}

// The first two lines of every listing of a version-1 file, before any header record.
const char kPrologueLines[] = "magic \"Pelmor WRD\" version 1\n-- header block\n";

// The listing of a file: the prologue's lines, then `rest`.
std::string AfterPrologue(std::string_view rest) {
  std::string listing = kPrologueLines;
  listing.append(rest);
  return listing;
}

// With a song's measures each data record's place follows its tick,
// counted from the start record; records before it have none.
TEST(ListingTest, PlacesInTheSongBesideTheTicks) {
  Bytes file = Written([](PBinaryOut& w) {
    w.TimeBase(48);
    w.End();
    w.AllocatePalette(0);
    w.SetTime(24);
    w.Start();
    w.SetTime(200);
    w.StorePalette(0);
    w.SetTime(400);
    w.FreePalette(0);
  });
  // Two measures of 4/4, then 3/4, at 96 ticks a quarter note.
  song::MeasureMap measures(96);
  const uint8_t four[] = {4, 2};
  const uint8_t three[] = {3, 2};
  measures.AddSignature(0, four);
  measures.Advance(768);
  // 768 is two 4/4 measures at 96 ticks a quarter (2 × 4 × 96), so 3/4 begins at the third
  // measure.
  measures.AddSignature(768, three);
  std::ostringstream out;
  std::string error;
  ASSERT_TRUE(ListPlm(file, out, error, &measures)) << error;
  // Song time 0 is the Start at tick 24, so AllocatePalette at tick 0 has no place and shows "-".
  // StorePalette at 224 is 200 file ticks in, which at 48 a quarter is 4 beats and 8 ticks: 2:1:8.
  // FreePalette at 424 is 400 ticks in, 8 beats and 16 ticks; the 8 beats fill both 4/4 measures,
  // giving 3:1:16. The tick into the beat stays at the file's time base of 48, not the song's 96.
  EXPECT_EQ(out.str(), AfterPrologue("TimeBase tb=48\n"
                                     "End\n"
                                     "-- data block\n"
                                     "0 - +0 AllocatePalette pal=0\n"
                                     "24 1:1:0 +24 Start ========================================\n"
                                     "224 2:1:8 +200 StorePalette pal=0\n"
                                     "424 3:1:16 +200 FreePalette pal=0\n"
                                     "424 3:1:16 +0 End\n"));
}

TEST(ListingTest, WorkedExample) {
  Bytes file = Written([](PBinaryOut& w) {
    plm::testing::WriteWorkedExample(w);
    w.End();
  });
  // Without a measure map there is no place column. Each tick is the running sum of the deltas: 96
  // after +96, then 296 after +200.
  EXPECT_EQ(Listing(file),
            "magic \"Pelmor WRD\" version 1\n"
            "-- header block\n"
            "TimeBase tb=48\n"
            "End\n"
            "-- data block\n"
            "0 +0 AllocatePalette pal=0\n"
            "0 +0 Start ========================================\n"
            "96 +96 StorePalette pal=0\n"
            "296 +200 FreePalette pal=0\n"
            "296 +0 End\n");
}

TEST(ListingTest, EmptyFile) {
  // Even with no records written, the listing has both End records and a data-block tick of 0.
  EXPECT_EQ(Listing(Written([](PBinaryOut&) {})),
            AfterPrologue("End\n-- data block\n0 +0 End\n"));
}

TEST(ListingTest, HeaderRecordsAndTextEscapes) {
  Bytes file = Written([](PBinaryOut& w) {
    w.CompilerName("plmc \"1\" \\ \x82\xA0");
    w.TimeBase(480);
    w.SourceFilename(0, "show.epl");
    w.SourceFilename(1, "");
  });
  // The quotes and the backslash each get a backslash, and the two bytes above 0x7E become \xHH
  // escapes. An empty name lists as two quotes.
  EXPECT_EQ(Listing(file), AfterPrologue("CompilerName str=\"plmc \\\"1\\\" \\\\ \\x82\\xA0\"\n"
                                         "TimeBase tb=480\n"
                                         "SourceFilename n=0 str=\"show.epl\"\n"
                                         "SourceFilename n=1 str=\"\"\n"
                                         "End\n-- data block\n0 +0 End\n"));
}

// One data record shape: the call that writes it and the text it must list as.
struct Case {
  std::function<void(PBinaryOut&)> emit;
  std::string line;  // the record's listing after "0 +0 "
};

// Two screens, so that the list form number:WxH/transparent is listed; a single screen lists as
// separate fields instead.
const PBinaryOut::VScreenDescription kScreens[2] = {{65535, {640, 480}, 0}, {3, {16, 8}, 1}};
// Palette entries list as index:RRGGBB in hex, so {0, 0xFF, 0x80, 0x00} becomes 0:FF8000.
const PBinaryOut::Palette kColors[2] = {{0, 0xFF, 0x80, 0x00}, {15, 1, 2, 3}};
// -2 lists as 65534, since 16-bit fields print unsigned.
const int kNumbers[2] = {3, -2};
// Thirty-two distinct bytes, so each listing shows how many of them a record takes: all 32 for
// CopyMaskPalette, and only the first six for MoveMask with a 10x3 mask.
const char kMask[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                        17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// The entries with a count of 0 show that an empty list still lists in brackets. The last entries
// write raw payloads with DirectCommand: an unknown code lists its bytes, and a known record with
// a byte past its fields lists that byte as extra.
const Case kRecords[] = {
    {[](PBinaryOut& w) { w.AllocatePalette(-2); }, "AllocatePalette pal=65534"},
    {[](PBinaryOut& w) { w.AllocatePalette(kNumbers, 2); }, "AllocatePalette pal=[3 65534]"},
    {[](PBinaryOut& w) { w.AllocatePalette(kNumbers, 0); }, "AllocatePalette pal=[]"},
    {[](PBinaryOut& w) { w.FreePalette(kNumbers, 2); }, "FreePalette pal=[3 65534]"},
    {[](PBinaryOut& w) { w.AllocateScreen(kScreens[0]); },
     "AllocateScreen scr=65535 size=640x480 transparent=0"},
    {[](PBinaryOut& w) { w.AllocateScreen(kScreens, 2); },
     "AllocateScreen screens=[65535:640x480/0 3:16x8/1]"},
    {[](PBinaryOut& w) { w.FreeScreen(0); }, "FreeScreen scr=0"},
    {[](PBinaryOut& w) { w.FreeScreen(kNumbers, 2); }, "FreeScreen scr=[3 65534]"},
    {[](PBinaryOut& w) { w.AllocateScreenWithLoad(2, 1, "a.png"); },
     "AllocateScreenWithLoad scr=2 pal=1 file=\"a.png\""},
    {[](PBinaryOut& w) { w.StorePalette(7); }, "StorePalette pal=7"},
    {[](PBinaryOut& w) { w.StoreVRAM(1, {2, 3}); }, "StoreVRAM scr=1 p=(2,3)"},
    {[](PBinaryOut& w) { w.StoreVRAM(-1, {1, 2}, {1, 2}, {640, 480}); },
     "StoreVRAM scr=65535 p=(1,2) p2=(1,2) p3=(640,480)"},
    {[](PBinaryOut& w) { w.SetPalette(1, kColors, 2); },
     "SetPalette palnum=1 colors=[0:FF8000 15:010203]"},
    {[](PBinaryOut& w) { w.SetPalette(1, kColors, 0); }, "SetPalette palnum=1 colors=[]"},
    {[](PBinaryOut& w) { w.MergePalette(1, 2, 65534, 0, 8, 0, 0, 8, 0, 30, 70); },
     "MergePalette pal1=1 pal2=2 palout=65534 pal1s=0 pal1m=8 pal1out=0 pal2s=0 pal2m=8 "
     "pal2out=0 per1=30 per2=70"},
    {[](PBinaryOut& w) { w.CopyPalette(1, 2); }, "CopyPalette src=1 dest=2"},
    {[](PBinaryOut& w) { w.CopyMaskPalette(1, 2, kMask); },
     "CopyMaskPalette src=1 dest=2 mask=[01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 "
     "12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20]"},
    {[](PBinaryOut& w) { w.DrawString(1, 255, 2, 3, 4, {5, 6}, "hi there"); },
     "DrawString scr=1 mask=255 mode=2 color=3 bgcolor=4 p=(5,6) str=\"hi there\""},
    {[](PBinaryOut& w) { w.DrawBoxFill(0, 255, {0, 0, 99, 99}, 2); },
     "DrawBoxFill scr=0 mask=255 rect=(0,0)-(99,99) color=2"},
    {[](PBinaryOut& w) { w.DrawLine(3, 15, {1, 2, 300, 4}, 254); },
     "DrawLine scr=3 mask=15 line=(1,2)-(300,4) color=254"},
    {[](PBinaryOut& w) { w.Move(1, -1, 255, {0, 0, 639, 479}, {8, 16}); },
     "Move src=1 dest=65535 mask=255 trp=0 srcr=(0,0)-(639,479) destp=(8,16)"},
    {[](PBinaryOut& w) { w.MoveTransparent(1, -1, 255, {0, 0, 639, 479}, {8, 16}); },
     "Move src=1 dest=65535 mask=255 trp=1 srcr=(0,0)-(639,479) destp=(8,16)"},
    {[](PBinaryOut& w) { w.MoveMask(1, 2, 255, 1, {0, 0, 9, 2}, {4, 4}, {10, 3}, kMask); },
     "MoveMask src=1 dest=2 mask=255 trp=1 srcr=(0,0)-(9,2) destp=(4,4) masksz=10x3 "
     "bits=[01 02 03 04 05 06]"},
    {[](PBinaryOut& w) { w.Debug(2, 300); }, "Debug file=2 line=300"},
    {[](PBinaryOut& w) { w.Unique("\x00\x7F\x80", 3); }, "Unique bytes=[00 7F 80]"},
    {[](PBinaryOut& w) { w.DirectCommand(0x160, "abc", 3); },
     "Unknown code=0x60 bytes=[61 62 63]"},
    {[](PBinaryOut& w) { w.DirectCommand(int(DataCode::StorePalette), "\x05\x00\x09", 3); },
     "StorePalette pal=5 extra=[09]"},
    {[](PBinaryOut& w) { w.DirectCommand(int(DataCode::AllocatePalette), "\x05\x00\x09", 3); },
     "AllocatePalette pal=5 extra=[09]"},
};

TEST(ListingTest, EveryDataRecordKind) {
  for (const Case& c : kRecords) {
    Bytes file = Written([&](PBinaryOut& w) {
      // End first closes an empty header block, so the record under test is the first line of the
      // data block.
      w.End();
      c.emit(w);
    });
    std::string listing = Listing(file);
    // 14 is the length of the data-block marker line with its newline, so `data` starts at the
    // first data record.
    std::string data = listing.substr(listing.find("-- data block\n") + 14);
    std::string first = data.substr(0, data.find('\n'));
    EXPECT_EQ(first, "0 +0 " + c.line);
  }
}

TEST(ListingTest, HeaderCodesAreReadAsHeaderRecords) {
  // One code is the compiler name in the header block and Debug in the
  // data block; the code of DrawBoxFill means nothing in the header block.
  static_assert(int(HeaderCode::CompilerName) == int(DataCode::Debug));
  Bytes file = Written([](PBinaryOut& w) {
    w.DirectCommand(int(HeaderCode::CompilerName), "ab", 2);
    w.DirectCommand(int(DataCode::DrawBoxFill), "\x01", 1);
    w.End();
    w.DirectCommand(int(DataCode::Debug), "\x01\x00\x02\x00", 4);
  });
  // DrawBoxFill's code in the header block lists as unknown with its one byte. After End, the same
  // code as CompilerName reads as Debug with two 16-bit fields.
  EXPECT_EQ(Listing(file), AfterPrologue("CompilerName str=\"ab\"\n"
                                         "Unknown code=0x52 bytes=[01]\n"
                                         "End\n-- data block\n"
                                         "0 +0 Debug file=1 line=2\n"
                                         "0 +0 End\n"));
}

TEST(ListingTest, TicksAddUpAcrossRuns) {
  Bytes file = Written([](PBinaryOut& w) {
    w.End();
    // Two deltas of kMaxTick each: the tick column reaches 536870910, twice what one delta can
    // carry, so the sum does not wrap at a delta's range.
    w.SetTime(PBinaryOut::kMaxTick);
    w.Start();
    w.SetTime(PBinaryOut::kMaxTick);
    w.StorePalette(1);
  });
  EXPECT_EQ(Listing(file),
            AfterPrologue("End\n-- data block\n"
                          "268435455 +268435455 Start ========================================\n"
                          "536870910 +268435455 StorePalette pal=1\n"
                          "536870910 +0 End\n"));
}

// The 16-byte prologue of a version-1 file as raw bytes. Offsets in the messages below count from
// the start of the file, so the first record after the prologue is at offset 16.
const Bytes kPrologue = {'P', 'e', 'l', 'm', 'o', 'r', ' ', 'W', 'R', 'D', 0, 0, 1, 0, 0, 0};

// Appends raw record bytes after the prologue, for files that the writer would not produce.
Bytes WithPrologue(const Bytes& rest) {
  Bytes all = kPrologue;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

struct BadCase {
  const char* name;
  Bytes file;
  std::string message;
};

// Each case gives what is wrong, the bytes and the exact message. A file too short even for the
// magic reports wrong magic, while one that holds the magic but not the rest of the prologue
// reports a truncated prologue.
const BadCase kBadInput[] = {
    {"empty file", {}, "not a PLM file (wrong magic)"},
    {"wrong magic", {'P', 'e', 'l', 'm', 'o', 'r', ' ', 'W', 'R', 'X', 0, 0, 1, 0, 0, 0},
     "not a PLM file (wrong magic)"},
    {"no zero bytes", {'P', 'e', 'l', 'm', 'o', 'r', ' ', 'W', 'R', 'D', 1, 0, 1, 0, 0, 0},
     "not a PLM file (wrong magic)"},
    {"short prologue", {'P', 'e', 'l', 'm', 'o', 'r', ' ', 'W', 'R', 'D', 0, 0, 1},
     "truncated prologue"},
    {"version 2", {'P', 'e', 'l', 'm', 'o', 'r', ' ', 'W', 'R', 'D', 0, 0, 2, 0, 0, 0},
     "unsupported format version 2"},
    {"no header block", WithPrologue({}), "missing end record of the header block"},
    {"no data block", WithPrologue({0x01, 0x00}), "missing end record of the data block"},
    {"data block without end", WithPrologue({0x01, 0x00, 0x00, 0x03, 0x31, 0x00, 0x00}),
     "missing end record of the data block"},
    {"truncated header record", WithPrologue({0x03, 0x21, 0x30}),
     "truncated record at offset 16"},
    {"truncated length", WithPrologue({0x01, 0x00, 0x00, 0x81}),
     "truncated record at offset 18"},
    {"truncated delta", WithPrologue({0x01, 0x00, 0x85}), "truncated record at offset 18"},
    {"truncated payload", WithPrologue({0x01, 0x00, 0x00, 0x05, 0x31, 0x00}),
     "truncated record at offset 18"},
    {"five-byte delta", WithPrologue({0x01, 0x00, 0x80, 0x80, 0x80, 0x80, 0x00, 0x01, 0x00}),
     "variable-length quantity of more than 4 bytes at offset 18"},
    {"five-byte length", WithPrologue({0x81, 0x80, 0x80, 0x80, 0x00}),
     "variable-length quantity of more than 4 bytes at offset 16"},
    {"length 0", WithPrologue({0x01, 0x00, 0x00, 0x00}), "record length 0 at offset 18"},
    {"short time base", WithPrologue({0x02, 0x21, 0x30}),
     "record 0x21 at offset 16 is shorter than its fields (1 payload bytes)"},
    {"short box", WithPrologue({0x01, 0x00, 0x00, 0x04, 0x52, 0x00, 0x00, 0xFF}),
     "record 0x52 at offset 18 is shorter than its fields (3 payload bytes)"},
    {"short mask bits",
     WithPrologue({0x01, 0x00, 0x00, 0x15, 0x62, 1, 0, 2, 0, 0xFF, 0, 0, 0, 0, 0, 7, 0, 7, 0,
                   0, 0, 0, 0, 8, 8}),
     "record 0x62 at offset 18 is shorter than its fields (20 payload bytes)"},
    {"bytes after the data block", WithPrologue({0x01, 0x00, 0x00, 0x01, 0x00, 0x00}),
     "1 bytes after the end of the data block at offset 21"},
};

TEST(ListingTest, BadInputGivesOneMessage) {
  for (const BadCase& c : kBadInput) {
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(ListPlm(c.file, out, error)) << c.name;
    EXPECT_EQ(error, c.message) << c.name;
    // Every message must be one line, since plmdump prints it after its own prefix as a single
    // stderr line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
  }
}

TEST(ListingTest, EndRecordWithPayloadShowsItsBytes) {
  // An End record's payload lists as extra bytes, like the bytes of any record beyond its fields.
  EXPECT_EQ(Listing(WithPrologue({0x02, 0x00, 0x07, 0x00, 0x01, 0x00})),
            AfterPrologue("End extra=[07]\n-- data block\n0 +0 End\n"));
}

TEST(ListingTest, RecordsBeforeTheDamageAreListed) {
  std::ostringstream out;
  std::string error;
  // The TimeBase record is whole and is listed; the record after it is cut short. So the text
  // stops after that one line, and the message gives the offset of the broken record.
  EXPECT_FALSE(ListPlm(WithPrologue({0x03, 0x21, 0x30, 0x00, 0x01}), out, error));
  EXPECT_EQ(out.str(), AfterPrologue("TimeBase tb=48\n"));
  EXPECT_EQ(error, "truncated record at offset 20");
}

}  // namespace
}  // namespace plm::dump
