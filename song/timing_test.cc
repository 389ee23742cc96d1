#include "song/timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/smf_builder.h"

namespace plm {

void PrintTo(const TimeSignature& s, std::ostream* os) {
  *os << "{" << s.measure << ", " << s.tick << ", " << s.measuresize << "}";
}

namespace {

using smfbuild::Bytes;
using smfbuild::SmfFile;
using smfbuild::Track;

constexpr std::int64_t kMaxTicks = std::numeric_limits<std::int64_t>::max();

void ExpectInitial(const SmfTiming& t) {
  EXPECT_EQ(t.smftimebase, 192);
  EXPECT_TRUE(t.tm.empty());
  EXPECT_EQ(t.tms, 0u);
  EXPECT_EQ(t.endtime, 0);
}

// A format 1 song at division 480 with one conductor track holding
// `conductor` and a piano track of one note `length` ticks long.
Bytes SongWith(const Track& conductor, std::uint64_t length = 480) {
  Track piano;
  piano.Note(0, 0, 60, 100, length).EndOfTrack();
  return SmfFile(1, 480).Add(conductor).Add(piano).Build();
}

TEST(SmfTimingTest, StartsWithTheDefaults) { ExpectInitial(SmfTiming()); }

TEST(SmfTimingTest, ReadsSignaturesAndCountsMeasures) {
  Track conductor;
  conductor.TimeSignature(0, 4, 2).TimeSignature(7680, 3, 2).EndOfTrack(2880);
  SmfTiming t;
  ASSERT_TRUE(t.ReadSMFBytes(SongWith(conductor)));
  EXPECT_EQ(t.smftimebase, 480);
  EXPECT_EQ(t.tm, (std::vector<TimeSignature>{{0, 0, 1920}, {4, 7680, 1440}}));
  EXPECT_EQ(t.tms, 2u);
  EXPECT_EQ(t.endtime, 10560);
  EXPECT_EQ(t.GetTick(2), 3840);
  EXPECT_EQ(t.GetTick(4), 7680);
  EXPECT_EQ(t.GetTick(5), 9120);
  EXPECT_EQ(t.GetTick(6), 10560);
  EXPECT_EQ(t.GetTick(0), 0);
  EXPECT_EQ(t.GetTick(-5), 0);
}

TEST(SmfTimingTest, DivisionBytesAreUnsigned) {
  struct Case {
    std::uint16_t division;
    int smftimebase;
  };
  // The SMPTE form (top bit set) is not recognised: it is a tick count too.
  const Case cases[] = {
      {0x01E0, 480}, {0x00C0, 192},   {0x0001, 1},
      {0x00FF, 255}, {0xE728, 59176}, {0xFFFF, 65535},
  };
  for (const Case& c : cases) {
    Track track;
    track.NoteOn(0, 0, 60, 100).NoteOff(10, 0, 60).EndOfTrack();
    SmfTiming t;
    EXPECT_TRUE(t.ReadSMFBytes(SmfFile(0, c.division).Add(track).Build()));
    EXPECT_EQ(t.smftimebase, c.smftimebase) << c.division;
    EXPECT_EQ(t.GetTick(1), 4 * std::int64_t{c.smftimebase}) << c.division;
  }
}

TEST(SmfTimingTest, MeasureLengthOfEachSignature) {
  struct Case {
    std::vector<std::uint8_t> data;  // Time Signature data bytes
    std::int64_t measuresize;        // 0: the event is ignored
  };
  const Case cases[] = {
      {{6, 3, 24, 8}, 1440},  // 6/8
      {{3, 2, 24, 8}, 1440},  // 3/4
      {{4, 2, 24, 8}, 1920},  // 4/4
      {{2, 1, 24, 8}, 1920},  // 2/2
      {{0, 2, 24, 8}, 1920},  // numerator 0 counts as 4
      {{1, 0}, 1920},         // 1/1, two data bytes are enough
      {{7, 4}, 840},          // 7/16
      {{5, 6}, 150},          // 5/64
      {{1, 7}, 15},           // 1/128
      {{255, 0}, 489600},     // the largest numerator
      {{1, 11}, 0},           // 4 * 480 / 2048 is below 1 tick
      {{4, 63}, 0},           // a power of 2 past 64 bits
      {{4, 255}, 0},
      {{4}, 0},  // too few data bytes
      {{}, 0},
  };
  for (const Case& c : cases) {
    Track conductor;
    conductor.Meta(0, 0x58, c.data).EndOfTrack(1920);
    SmfTiming t;
    EXPECT_TRUE(t.ReadSMFBytes(SongWith(conductor)));
    if (c.measuresize == 0) {
      EXPECT_TRUE(t.tm.empty()) << int(c.data.size());
      EXPECT_EQ(t.GetTick(3), 3 * 1920);
    } else {
      EXPECT_EQ(t.tm, (std::vector<TimeSignature>{{0, 0, c.measuresize}}))
          << int(c.data[0]) << "/2^" << int(c.data[1]);
      EXPECT_EQ(t.GetTick(3), 3 * c.measuresize);
    }
  }
}

TEST(SmfTimingTest, IgnoredSignatureKeepsTheMeasureLength) {
  Track conductor;
  conductor
      .TimeSignature(0, 3, 2)     // 1440
      .Meta(1440, 0x58, {5})      // too short: ignored
      .TimeSignature(0, 1, 40)    // length 0: ignored
      .TimeSignature(1440, 2, 2)  // at measure 2
      .EndOfTrack();
  SmfTiming t;
  ASSERT_TRUE(t.ReadSMFBytes(SongWith(conductor)));
  EXPECT_EQ(t.tm, (std::vector<TimeSignature>{{0, 0, 1440}, {2, 2880, 960}}));
}

TEST(SmfTimingTest, SignaturesOutsideTrackZeroAreIgnored) {
  Track conductor;
  conductor.Tempo(0, 500000).EndOfTrack(100);
  Track melody;
  melody.TimeSignature(0, 3, 2)
      .Note(0, 0, 64, 90, 960)
      .TimeSignature(0, 6, 3)
      .EndOfTrack();
  SmfTiming t;
  ASSERT_TRUE(
      t.ReadSMFBytes(SmfFile(1, 480).Add(conductor).Add(melody).Build()));
  EXPECT_TRUE(t.tm.empty());
  EXPECT_EQ(t.tms, 0u);
  EXPECT_EQ(t.endtime, 960);
  EXPECT_EQ(t.GetTick(3), 3 * 1920);  // 4/4
}

TEST(SmfTimingTest, SignatureInsideAMeasureCountsFromItsStart) {
  Track conductor;
  conductor
      .TimeSignature(0, 4, 2)     // 1920 from tick 0
      .TimeSignature(2880, 3, 2)  // half way into measure 1
      .TimeSignature(480, 2, 2)   // 960 + 480 = 1440: measure 2 begins
      .EndOfTrack();
  SmfTiming t;
  ASSERT_TRUE(t.ReadSMFBytes(SongWith(conductor)));
  EXPECT_EQ(t.tm, (std::vector<TimeSignature>{
                      {0, 0, 1920}, {1, 2880, 1440}, {2, 3360, 960}}));
  // Measure 1 takes the 3/4 length from its start.
  EXPECT_EQ(t.GetTick(2), 1920 + 1440);
  EXPECT_EQ(t.GetTick(4), 1920 + 1440 + 2 * 960);
}

TEST(SmfTimingTest, GetTickWalksOnlyTheMeasuresAsked) {
  Track conductor;
  conductor.TimeSignature(0, 3, 2).TimeSignature(8 * 1440, 2, 2).EndOfTrack();
  SmfTiming t;
  ASSERT_TRUE(t.ReadSMFBytes(SongWith(conductor)));
  ASSERT_EQ(t.tm, (std::vector<TimeSignature>{{0, 0, 1440}, {8, 11520, 960}}));
  EXPECT_EQ(t.GetTick(1), 1440);
  EXPECT_EQ(t.GetTick(7), 7 * 1440);
  EXPECT_EQ(t.GetTick(8), 8 * 1440);
  EXPECT_EQ(t.GetTick(9), 8 * 1440 + 960);
  EXPECT_EQ(t.GetTick(12), 8 * 1440 + 4 * 960);
}

TEST(SmfTimingTest, LastSignatureOfAMeasureSetsItsLength) {
  Track conductor;
  conductor.TimeSignature(0, 3, 2)
      .TimeSignature(0, 6, 3)
      .TimeSignature(0, 2, 2)
      .TimeSignature(1920, 3, 2)
      .TimeSignature(0, 5, 2)
      .EndOfTrack();
  SmfTiming t;
  ASSERT_TRUE(t.ReadSMFBytes(SongWith(conductor)));
  ASSERT_EQ(t.tms, 5u);
  // Measures 0 and 1 are 2/4 (960): the signatures at tick 1920 lie at
  // measure 2, and the last of them (5/4) rules from there.
  EXPECT_EQ(t.tm[3], (TimeSignature{2, 1920, 1440}));
  EXPECT_EQ(t.GetTick(2), 1920);
  EXPECT_EQ(t.GetTick(3), 1920 + 2400);
  // A signature beyond the measure asked for does not count.
  EXPECT_EQ(t.GetTick(1), 960);
}

TEST(SmfTimingTest, GetTickWithoutSignaturesCountsFourQuarters) {
  SmfTiming t;
  EXPECT_EQ(t.GetTick(1), 768);
  EXPECT_EQ(t.GetTick(10), 7680);
  // The largest measure number cannot overflow.
  t.smftimebase = 65535;
  EXPECT_EQ(t.GetTick(std::numeric_limits<int>::max()),
            std::int64_t{std::numeric_limits<int>::max()} * 4 * 65535);
}

TEST(SmfTimingTest, EndTimeIsTheLongestTrack) {
  Track conductor;
  conductor.TimeSignature(0, 4, 2).EndOfTrack(1000);
  Track longest;
  longest.Note(500, 1, 60, 100, 4000).EndOfTrack(20);
  Track shorter;
  shorter.Note(0, 2, 60, 100, 100).EndOfTrack();
  SmfTiming t;
  ASSERT_TRUE(t.ReadSMFBytes(
      SmfFile(1, 480).Add(conductor).Add(longest).Add(shorter).Build()));
  EXPECT_EQ(t.endtime, 4520);
}

TEST(SmfTimingTest, RunningStatusAndSkippedEvents) {
  // Every event kind with its length, running status across meta and sysex
  // events; any misreading would shift the signature at the end.
  const Bytes sysex_data = {0x43, 0x10, 0xFF, 0x2F, 0x00, 0x90, 0xF7};
  Track conductor;
  conductor.NoteOn(0, 0, 60, 100)
      .Data(100, {60, 0})  // running Note On
      .Text(
          10, 0x01,
          std::string_view("\xFF\x2F\x00", 3))  // a text that looks like an end
      .Data(10, {62, 100})  // status survives the meta event
      .SysEx(10, sysex_data)
      .SysEx(10, {0x7F, 0x01}, 0xF7)
      .Data(10, {62, 0})  // and the sysex events
      .ProgramChange(10, 0, 5)
      .Data(10, {6})  // running program change: 1 byte
      .ChannelPressure(10, 0, 70)
      .Data(10, {71})
      .ControlChange(10, 0, 7, 100)
      .Data(10, {10, 64})
      .Event(10, 0xE0, {0x00, 0x40})  // pitch bend: 2 bytes
      .Event(10, 0xF3, {0x01, 0x02})  // other system status: 2 bytes
      .Data(10, {0x03, 0x04})         // running status is still 0xE0
      .TimeSignature(1680, 3, 2)
      .EndOfTrack(100);
  SmfTiming t;
  ASSERT_TRUE(t.ReadSMFBytes(SmfFile(0, 480).Add(conductor).Build()));
  EXPECT_EQ(t.tm, (std::vector<TimeSignature>{{1, 1920, 1440}}));
  EXPECT_EQ(t.endtime, 2020);
}

TEST(SmfTimingTest, RunningStatusStartsAsNoteOffInEachTrack) {
  Track first;
  first.ProgramChange(0, 0, 1).EndOfTrack(10);
  Track second;
  // No status yet: read as a Note Off with two data bytes, not as a
  // program change continued from track 0.
  second.Data(5, {60, 0}).Data(7, {61, 0}).EndOfTrack(8);
  SmfTiming t;
  ASSERT_TRUE(t.ReadSMFBytes(SmfFile(1, 96).Add(first).Add(second).Build()));
  EXPECT_EQ(t.endtime, 20);
}

TEST(SmfTimingTest, TrackWithoutEndOfTrackIsReadToTheEnd) {
  Track conductor;
  conductor.TimeSignature(0, 4, 2).EndOfTrack();
  Track open;
  open.Note(0, 0, 60, 100, 3000).Note(100, 0, 61, 100, 200);
  SmfTiming t;
  EXPECT_TRUE(t.ReadSMFBytes(SmfFile(1, 480).Add(conductor).Add(open).Build()));
  EXPECT_EQ(t.endtime, 3300);
}

TEST(SmfTimingTest, TrackLengthFieldIsNotUsed) {
  Track conductor;
  conductor.TimeSignature(0, 3, 2).EndOfTrack(700).SetDeclaredLength(2);
  Track second;
  second.Note(0, 0, 60, 100, 900).EndOfTrack().SetDeclaredLength(0xFFFFFFFF);
  SmfTiming t;
  EXPECT_TRUE(
      t.ReadSMFBytes(SmfFile(1, 480).Add(conductor).Add(second).Build()));
  EXPECT_EQ(t.tms, 1u);
  EXPECT_EQ(t.endtime, 900);
}

TEST(SmfTimingTest, NotAnSmfLeavesTheDefaults) {
  const std::vector<Bytes> files = {
      {},
      {'M', 'T', 'h'},
      {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0},
      {'M', 'T', 'r', 'k', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0},
      {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1},  // no division
  };
  for (const Bytes& file : files) {
    SmfTiming t;
    EXPECT_FALSE(t.ReadSMFBytes(file)) << file.size();
    ExpectInitial(t);
  }
}

TEST(SmfTimingTest, ZeroTracksSetsTheTimeBaseOnly) {
  SmfTiming t;
  EXPECT_FALSE(t.ReadSMFBytes(SmfFile(0, 480).Build()));
  EXPECT_EQ(t.smftimebase, 480);
  EXPECT_EQ(t.endtime, 0);
}

TEST(SmfTimingTest, LongerHeaderIsNotSkipped) {
  Track track;
  track.TimeSignature(0, 3, 2).Note(0, 0, 60, 100, 480).EndOfTrack();
  SmfTiming t;
  EXPECT_FALSE(t.ReadSMFBytes(
      SmfFile(0, 480).SetHeaderExtra({0, 0}).Add(track).Build()));
  EXPECT_EQ(t.smftimebase, 480);
  EXPECT_TRUE(t.tm.empty());
  EXPECT_EQ(t.endtime, 0);
}

TEST(SmfTimingTest, DamagedSecondTrackKeepsWhatWasRead) {
  Track conductor;
  conductor.TimeSignature(0, 3, 2).EndOfTrack(2880);
  SmfTiming t;
  EXPECT_FALSE(t.ReadSMFBytes(SmfFile(1, 480)
                                  .Add(conductor)
                                  .AddRaw({'M', 'T', 'r', 'x', 0, 0, 0, 0})
                                  .SetTrackCount(2)
                                  .Build()));
  EXPECT_EQ(t.smftimebase, 480);
  EXPECT_EQ(t.tm, (std::vector<TimeSignature>{{0, 0, 1440}}));
  EXPECT_EQ(t.endtime, 2880);
}

TEST(SmfTimingTest, LastTrackCutInsideItsLengthKeepsTheSong) {
  // The length field is skipped even when the file ends in it: the track
  // has no events, and the song is the one of track 0.
  Track conductor;
  conductor.TimeSignature(0, 3, 2).EndOfTrack(2880);
  SmfTiming t;
  EXPECT_TRUE(t.ReadSMFBytes(
      SmfFile(1, 480).Add(conductor).AddRaw({'M', 'T', 'r', 'k', 0, 0}).SetTrackCount(2).Build()));
  EXPECT_EQ(t.tm, (std::vector<TimeSignature>{{0, 0, 1440}}));
  EXPECT_EQ(t.endtime, 2880);
}

TEST(SmfTimingTest, ZeroDivisionFails) {
  Track conductor;
  conductor.TimeSignature(0, 3, 2).EndOfTrack(2880);
  SmfTiming t;
  EXPECT_FALSE(t.ReadSMFBytes(SmfFile(0, 0).Add(conductor).Build()));
  ExpectInitial(t);
}

TEST(SmfTimingTest, ReadingAgainStartsFromTheDefaults) {
  Track conductor;
  conductor.TimeSignature(0, 3, 2).EndOfTrack(2880);
  SmfTiming t;
  ASSERT_TRUE(t.ReadSMFBytes(SongWith(conductor)));
  EXPECT_FALSE(t.ReadSMFBytes(Bytes{'x'}));
  ExpectInitial(t);
}

TEST(SmfTimingTest, ReadsAFile) {
  const std::string path = ::testing::TempDir() + "/midi_test_song.mid";
  Track conductor;
  conductor.TimeSignature(0, 4, 2).TimeSignature(7680, 3, 2).EndOfTrack(2880);
  ASSERT_TRUE(SmfFile::WriteFile(path, SongWith(conductor)));
  SmfTiming t;
  EXPECT_TRUE(t.ReadSMF(path.c_str()));
  EXPECT_EQ(t.tms, 2u);
  EXPECT_EQ(t.endtime, 10560);
  std::remove(path.c_str());

  EXPECT_FALSE(t.ReadSMF(path.c_str()));
  ExpectInitial(t);
  EXPECT_FALSE(t.ReadSMF(::testing::TempDir().c_str()));  // a folder
  ExpectInitial(t);
}

TEST(SmfTimingTest, FileIsReadAPieceAtATime) {
  // A file of several pieces whose events straddle their borders reads as
  // the same bytes in memory do.
  Track conductor;
  conductor.TimeSignature(0, 4, 2);
  for (int i = 0; i < 3000; ++i) {
    conductor.SysEx(0, std::vector<std::uint8_t>(57 + i % 13, 0x11))
        .TimeSignature(480, 3 + i % 4, 2);
  }
  conductor.EndOfTrack(100);
  const Bytes song = SongWith(conductor);
  ASSERT_GT(song.size(), 3u * 64 * 1024);
  SmfTiming bytes;
  ASSERT_TRUE(bytes.ReadSMFBytes(song));
  const std::string path = ::testing::TempDir() + "/midi_test_long.mid";
  ASSERT_TRUE(SmfFile::WriteFile(path, song));
  SmfTiming file;
  EXPECT_TRUE(file.ReadSMF(path.c_str()));
  std::remove(path.c_str());
  EXPECT_EQ(file.tm, bytes.tm);
  EXPECT_EQ(file.tms, 3001u);
  EXPECT_EQ(file.endtime, bytes.endtime);

  // A device that never ends is no MIDI file: refused after 4 bytes.
  EXPECT_FALSE(file.ReadSMF("/dev/zero"));
  ExpectInitial(file);
}

TEST(GetVTest, ReadsVariableLengthQuantities) {
  struct Case {
    Bytes bytes;
    std::uint64_t value;
    std::size_t consumed;
  };
  const Case cases[] = {
      {{0x00}, 0, 1},
      {{0x40}, 0x40, 1},
      {{0x7F, 0x7F}, 0x7F, 1},  // stops after the first byte below 0x80
      {{0x81, 0x00}, 0x80, 2},
      {{0xC0, 0x00}, 0x2000, 2},
      {{0xFF, 0x7F}, 0x3FFF, 2},
      {{0x81, 0x80, 0x00}, 0x4000, 3},
      {{0x81, 0x80, 0x80, 0x00}, 0x200000, 4},
      {{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF, 4},
      {{0x81, 0x80, 0x80, 0x80, 0x00},
       0x10000000,
       5},                                           // longer than SMF allows
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x05}, 5, 6},  // leading zero groups
      {{0x81, 0x82}, 0x82, 2},                       // cut short
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    SmfInput in(c.bytes);
    EXPECT_EQ(SmfTiming::GetV(in), c.value) << c.bytes.size();
    EXPECT_EQ(in.position(), c.consumed) << c.bytes.size();
  }
}

TEST(GetVTest, RoundTripsTheBuilderQuantities) {
  for (std::uint64_t v :
       {0ull, 127ull, 128ull, 16383ull, 16384ull, 0x0FFFFFFFull, 0xFFFFFFFFull,
        0x7FFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull}) {
    Bytes bytes;
    smfbuild::AppendVlq(bytes, v);
    SmfInput in(bytes);
    EXPECT_EQ(SmfTiming::GetV(in), v);
    EXPECT_TRUE(in.AtEnd());
  }
}

TEST(GetVTest, HugeQuantitySaturates) {
  Bytes bytes(1000, 0xFF);
  bytes.push_back(0x7F);
  bytes.push_back(0x12);
  SmfInput in(bytes);
  EXPECT_EQ(SmfTiming::GetV(in), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(in.position(), 1001u);
  // 2^63 - 1 and 2^63 fit exactly.
  Bytes edge;
  smfbuild::AppendVlq(edge, 1ull << 63);
  SmfInput edge_in(edge);
  EXPECT_EQ(SmfTiming::GetV(edge_in), 1ull << 63);
}

// A song with everything the reader handles: three tracks, signatures,
// running status, sysex, meta events with data.
Bytes FullSong() {
  Track conductor;
  conductor.Text(0, 0x03, "conductor")
      .TimeSignature(0, 4, 2)
      .Tempo(0, 500000)
      .TimeSignature(3840, 6, 3)
      .SysEx(100, {1, 2, 3, 0xF7})
      .TimeSignature(2780, 3, 4)
      .EndOfTrack(200);
  Track melody;
  melody.ProgramChange(0, 1, 10)
      .Note(0, 1, 60, 100, 480)
      .Data(0, {62, 100})
      .Data(300, {62, 0})
      .ControlChange(5, 1, 7, 99)
      .Note(20000, 1, 64, 80, 200)
      .EndOfTrack();
  Track open;  // no End of Track
  open.Note(16, 2, 40, 100, 9000).Data(1, {41, 1});
  return SmfFile(1, 480).Add(conductor).Add(melody).Add(open).Build();
}

TEST(SmfMalformedTest, EveryTruncationReadsAPrefix) {
  const Bytes song = FullSong();
  SmfTiming full;
  ASSERT_TRUE(full.ReadSMFBytes(song));
  ASSERT_EQ(full.tms, 3u);
  ASSERT_EQ(full.endtime, 20985);
  for (std::size_t size = 0; size <= song.size(); ++size) {
    SmfTiming t;
    const bool ok =
        t.ReadSMFBytes(std::span<const std::uint8_t>(song).first(size));
    // Nothing is made up: the signatures read are the first ones of the
    // whole file, and no length is longer than the true one.
    ASSERT_LE(t.tm.size(), full.tm.size()) << size;
    for (std::size_t i = 0; i < t.tm.size(); ++i) {
      EXPECT_EQ(t.tm[i], full.tm[i]) << size;
    }
    EXPECT_EQ(t.tms, t.tm.size());
    EXPECT_LE(t.endtime, full.endtime) << size;
    EXPECT_TRUE(t.smftimebase == 192 || t.smftimebase == 480) << size;
    if (ok) {
      EXPECT_GT(t.endtime, 0) << size;
    }
  }
}

TEST(SmfMalformedTest, HugeQuantitiesSaturate) {
  Bytes huge(40, 0xFF);
  huge.push_back(0x7F);

  // A huge delta, then more deltas, then a signature: counts saturate.
  Track conductor;
  conductor.TimeSignature(0, 4, 2)
      .Raw(huge)
      .Raw({0xFF, 0x01, 0x00})
      .Delta(~0ull)
      .Raw({0x90, 60, 0})
      .TimeSignature(5, 3, 2)
      .EndOfTrack(5);
  SmfTiming t;
  EXPECT_TRUE(t.ReadSMFBytes(SmfFile(0, 480).Add(conductor).Build()));
  EXPECT_EQ(t.endtime, kMaxTicks);
  ASSERT_EQ(t.tms, 2u);
  EXPECT_EQ(t.tm[1].tick, kMaxTicks);
  EXPECT_GT(t.tm[1].measure, 0);
  EXPECT_EQ(t.GetTick(100), 100 * 1920);

  // A huge meta or sysex length skips to the end of the file.
  for (std::uint8_t status : {0xFF, 0xF0, 0xF7}) {
    Track track;
    track.Note(0, 0, 60, 100, 300).Delta(0).Raw({status});
    if (status == 0xFF) track.Raw({0x01});
    track.Raw(huge).TimeSignature(0, 3, 2).EndOfTrack(1000);
    SmfTiming u;
    EXPECT_TRUE(u.ReadSMFBytes(SmfFile(0, 480).Add(track).Build()));
    EXPECT_TRUE(u.tm.empty());
    EXPECT_EQ(u.endtime, 300);
  }
}

TEST(SmfMalformedTest, ManyTracksDeclaredFewPresent) {
  Track conductor;
  conductor.TimeSignature(0, 3, 2).EndOfTrack(1440);
  Track melody;
  melody.Note(0, 0, 60, 100, 5000).EndOfTrack();
  SmfTiming t;
  EXPECT_FALSE(t.ReadSMFBytes(
      SmfFile(1, 480).Add(conductor).Add(melody).SetTrackCount(65535).Build()));
  EXPECT_EQ(t.smftimebase, 480);
  EXPECT_EQ(t.tms, 1u);
  EXPECT_EQ(t.endtime, 5000);
}

TEST(SmfMalformedTest, ManyTracksPresent) {
  SmfFile file(1, 96);
  for (int i = 0; i < 65535; ++i) {
    Track track;
    track.EndOfTrack(i % 1000);
    file.Add(track);
  }
  SmfTiming t;
  EXPECT_TRUE(t.ReadSMFBytes(file.Build()));
  EXPECT_EQ(t.endtime, 999);
}

TEST(SmfMalformedTest, TenThousandSignaturesAreAllKept) {
  Track conductor;
  for (int i = 0; i < 10000; ++i) {
    // Alternating 3/4 and 4/4, each lasting one measure of its own length.
    const std::uint64_t previous = i == 0 ? 0 : (i % 2 == 1 ? 1440 : 1920);
    conductor.TimeSignature(previous, i % 2 == 0 ? 3 : 4, 2);
  }
  conductor.EndOfTrack(1920);
  SmfTiming t;
  ASSERT_TRUE(t.ReadSMFBytes(SongWith(conductor)));
  ASSERT_EQ(t.tms, 10000u);
  EXPECT_EQ(t.tm[9999],
            (TimeSignature{9999, 4999 * (1440 + 1920) + 1440, 1920}));
  EXPECT_EQ(t.GetTick(10000), 5000 * (1440 + 1920));
  EXPECT_EQ(t.GetTick(10002), 5000 * (1440 + 1920) + 2 * 1920);
  EXPECT_EQ(t.endtime, 5000 * (1440 + 1920));
}

TEST(SmfMalformedTest, StrayBytesEndNothingBadly) {
  // Data bytes past the end of the track, status bytes with missing data,
  // a file ending right after a delta or a meta type.
  const std::vector<Bytes> tails = {
      {0x00},
      {0x00, 0xFF},
      {0x00, 0xFF, 0x58},
      {0x00, 0xFF, 0x58, 0x04, 0x03},
      {0x00, 0xF0},
      {0x00, 0x90, 0x3C},
      {0x00, 0xC0},
      {0x85},
      {0x00, 0x80, 0x80, 0x80, 0x80, 0xFF, 0xFF},
  };
  for (const Bytes& tail : tails) {
    Track track;
    track.Note(0, 0, 60, 100, 77).Raw(tail);
    SmfTiming t;
    EXPECT_TRUE(t.ReadSMFBytes(SmfFile(0, 480).Add(track).Build()));
    EXPECT_GE(t.endtime, 77);
    EXPECT_TRUE(t.tm.empty());
  }
}

}  // namespace
}  // namespace plm
