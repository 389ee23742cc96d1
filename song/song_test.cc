/*
 * Checks Song::Read and WalkTrack on files built with the smfbuild helpers. It then checks the
 * conductor track's tempo and measure maps against worked ticks, microseconds and positions, and
 * the measure map against SmfTiming reading the same bytes. TempoSong and MeterSong build the
 * fixed songs that the map tests read.
 */
#include "song/song.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "song/smf.h"
#include "song/timing.h"
#include "tests/smf_builder.h"

namespace plm::song {

// gtest finds this in the namespace of MeasurePosition and prints a failed position as
// measure:beat:tick.
void PrintTo(const MeasurePosition& p, std::ostream* os) {
  *os << p.measure << ":" << p.beat << ":" << p.tick;
}

namespace {

using smfbuild::Bytes;
using smfbuild::SmfFile;
using smfbuild::Track;

// A refused file records a failure and yields an empty song without tracks, so the remaining
// checks still run instead of dereferencing an empty optional.
Song MustRead(const Bytes& bytes) {
  std::optional<Song> song = Song::Read(bytes);
  EXPECT_TRUE(song.has_value());
  return song ? *std::move(song) : *Song::Read(SmfFile(0, 480).Build());
}

struct Expected {
  std::int64_t tick;
  EventKind kind;
  int channel;
  int number;
  int value;
  int type = -1;
  std::string data = {};
};

void ExpectEvents(const std::vector<Event>& events, const std::vector<Expected>& expected) {
  // Stops on a count mismatch before indexing past either vector; each failure names its event's
  // index.
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    const Expected& x = expected[i];
    EXPECT_EQ(e.tick, x.tick) << i;
    EXPECT_EQ(e.kind, x.kind) << i;
    EXPECT_EQ(e.channel, x.channel) << i;
    EXPECT_EQ(e.number, x.number) << i;
    EXPECT_EQ(e.value, x.value) << i;
    EXPECT_EQ(e.type, x.type) << i;
    EXPECT_EQ(e.text(), x.data) << i;
  }
}

TEST(SongTest, DecodesEveryKindOfEvent) {
  // A lyric in Shift-JIS with a NUL byte: the bytes come back as they are.
  const std::string lyric("\x82\xa0\x00\x82\xa2", 5);
  Track track;
  // Ticks sum the deltas: 480, then 490 to 530 by tens, three pitch bends at 530, then 540, 550,
  // 550, 555, 560 and 565. The End of Track delta of 100 makes the track 665 long.
  track.Text(0, kMetaTrackName, "piano")
      .NoteOn(0, 1, 60, 100)
      .NoteOff(480, 1, 60, 64)
      .Event(10, 0xA2, {61, 30})  // key pressure
      .ControlChange(10, 3, 7, 99)
      .ProgramChange(10, 4, 42)
      .ChannelPressure(10, 5, 77)
      .Event(10, 0xE6, {0x00, 0x40})  // pitch bend: centre
      .Event(0, 0xE6, {0x7F, 0x7F})   // highest
      .Event(0, 0xE6, {0x00, 0x00})   // lowest
      .SysEx(10, {0x43, 0x10, 0xF7})
      .Text(10, kMetaText, "hello")
      .Text(0, kMetaLyric, lyric)
      .Tempo(5, 600000)
      .TimeSignature(5, 6, 3)
      .Event(5, 0xF3, {0x01, 0x02})  // another system status
      .EndOfTrack(100);
  const Song song = MustRead(SmfFile(0, 480).Add(track).Build());
  ASSERT_EQ(song.tracks().size(), 1u);
  EXPECT_EQ(song.tracks()[0].name, "piano");
  EXPECT_EQ(song.tracks()[0].length, 665);
  EXPECT_EQ(song.length(), 665);
  ExpectEvents(song.tracks()[0].events,
               {
                   {0, EventKind::kMeta, 0, 0, 0, kMetaTrackName, "piano"},
                   {0, EventKind::kNoteOn, 1, 60, 100},
                   {480, EventKind::kNoteOff, 1, 60, 64},
                   {490, EventKind::kKeyPressure, 2, 61, 30},
                   {500, EventKind::kController, 3, 7, 99},
                   {510, EventKind::kProgram, 4, 42, 0},
                   {520, EventKind::kChannelPressure, 5, 77, 0},
                   {530, EventKind::kPitchBend, 6, 0, 0},
                   {530, EventKind::kPitchBend, 6, 0, 8191},
                   {530, EventKind::kPitchBend, 6, 0, -8192},
                   {540, EventKind::kSysEx, 0, 0, 0, -1, "\x43\x10\xF7"},
                   {550, EventKind::kMeta, 0, 0, 0, kMetaText, "hello"},
                   {550, EventKind::kMeta, 0, 0, 0, kMetaLyric, lyric},
                   {555, EventKind::kMeta, 0, 0, 0, kMetaTempo, "\x09\x27\xC0"},
                   {560, EventKind::kMeta, 0, 0, 0, kMetaTimeSignature, "\x06\x03\x18\x08"},
                   {565, EventKind::kSystem, 0, 0, 0, -1, "\x01\x02"},
               });
  EXPECT_TRUE(song.tracks()[0].events[1].StartsNote());
  EXPECT_TRUE(song.tracks()[0].events[2].EndsNote());
}

TEST(SongTest, RunningStatus) {
  Track first;
  // The text's data holds End of Track's bytes, but the walk skips them by the stated length of 3,
  // so the track goes on. The running program change reads one data byte; reading two would eat
  // End of Track's delta.
  first.NoteOn(0, 2, 60, 100)
      .Data(10, {62, 90})  // running Note On
      .Text(10, kMetaText, std::string_view("\xFF\x2F\x00", 3))  // looks like an end
      .Data(0, {62, 0})  // status survives the meta event: a Note On ending a note
      .SysEx(10, {0x7F})
      .Data(0, {64, 80})  // and the system exclusive event
      .ProgramChange(10, 3, 5)
      .Data(10, {6})  // running program change: 1 byte
      .EndOfTrack();
  Track second;
  // No status yet: a Note Off with two data bytes.
  second.Data(5, {60, 0}).EndOfTrack();
  // The first track ends under running status 0xC3, yet the second starts over at 0x80, so its
  // first event is a Note Off on channel 0.
  const Song song = MustRead(SmfFile(1, 96).Add(first).Add(second).Build());
  ASSERT_EQ(song.tracks().size(), 2u);
  ExpectEvents(song.tracks()[0].events,
               {
                   {0, EventKind::kNoteOn, 2, 60, 100},
                   {10, EventKind::kNoteOn, 2, 62, 90},
                   {20, EventKind::kMeta, 0, 0, 0, kMetaText, std::string("\xFF\x2F\x00", 3)},
                   {20, EventKind::kNoteOn, 2, 62, 0},
                   {30, EventKind::kSysEx, 0, 0, 0, -1, "\x7F"},
                   {30, EventKind::kNoteOn, 2, 64, 80},
                   {40, EventKind::kProgram, 3, 5, 0},
                   {50, EventKind::kProgram, 3, 6, 0},
               });
  EXPECT_TRUE(song.tracks()[0].events[3].EndsNote());
  ExpectEvents(song.tracks()[1].events, {{5, EventKind::kNoteOff, 0, 60, 0}});
}

TEST(SongTest, DamagedEventsKeepWhatIsThere) {
  // A lyric whose stated length runs past the end of the file, in a track
  // without End of Track.
  Track track;
  // 0x81 0x00 states 1 × 128 + 0 = 128 data bytes, but only "la" remains; the walk keeps those two
  // and ends at the end of the input. The lyric sits at 300 + 7 = 307, which is also the song's
  // length.
  track.Note(0, 0, 60, 100, 300).Delta(7).Raw({0xFF, kMetaLyric, 0x81, 0x00, 'l', 'a'});
  const Song song = MustRead(SmfFile(0, 480).Add(track).Build());
  const std::vector<Event>& events = song.tracks()[0].events;
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(events[2].IsMeta(kMetaLyric));
  EXPECT_EQ(events[2].tick, 307);
  EXPECT_EQ(events[2].text(), "la");
  EXPECT_EQ(song.length(), 307);
}

TEST(SongTest, WhatIsNoSong) {
  // Refused in turn: empty input, a header cut after one division byte, a "RIFF" chunk, division
  // 0, and 0xE728, whose bit 15 marks the SMPTE form.
  const std::vector<Bytes> files = {
      {},
      {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1},  // no division
      {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0},
      SmfFile(0, 0).Build(),       // division 0
      SmfFile(0, 0xE728).Build(),  // SMPTE: -25 frames of 40 ticks
  };
  for (const Bytes& file : files) EXPECT_FALSE(Song::Read(file).has_value()) << file.size();
}

TEST(SongTest, ChunksAroundTheTracks) {
  Track conductor;
  conductor.TimeSignature(0, 3, 2).EndOfTrack(1440);
  Track melody;
  melody.Note(0, 0, 60, 100, 2000).EndOfTrack();
  // A longer header is skipped to its end.
  const Song longer =
      MustRead(SmfFile(1, 480).SetHeaderExtra({0, 0, 0}).Add(conductor).Add(melody).Build());
  // Both tracks are still found past the 3 extra header bytes. The length 2000 is the melody's,
  // longer than the conductor's 1440.
  EXPECT_EQ(longer.format(), 1);
  EXPECT_EQ(longer.division(), 480);
  EXPECT_EQ(longer.tracks().size(), 2u);
  EXPECT_EQ(longer.length(), 2000);
  // Reading stops at a chunk that is not a track, and at the count.
  const Song stopped = MustRead(
      SmfFile(1, 480).Add(conductor).AddRaw({'X', 'T', 'r', 'k', 0, 0, 0, 0}).Add(melody).Build());
  // The "XTrk" chunk ends the loop, so the melody after it is never read and only the conductor's
  // 1440 counts.
  EXPECT_EQ(stopped.tracks().size(), 1u);
  EXPECT_EQ(stopped.length(), 1440);
  EXPECT_EQ(MustRead(SmfFile(1, 480).Add(conductor).Add(melody).SetTrackCount(1).Build())
                .tracks()
                .size(),
            1u);
  EXPECT_TRUE(MustRead(SmfFile(0, 480).Build()).tracks().empty());
}

TEST(SongTest, WalkKeepsAsManyBytesAsAsked) {
  Track track;
  track.Text(3, kMetaLyric, "abcdef").SysEx(4, {1, 2, 3, 4, 5}).Note(5, 0, 60, 1, 6);
  const Bytes& bytes = track.events();
  struct Seen {
    std::int64_t tick;
    int status;
    std::uint64_t length;
    std::size_t kept;
  };
  std::vector<Seen> seen;
  SmfInput in(bytes);
  // The bytes are the track's events alone, so the walk runs with no MTrk chunk in front of them.
  const std::int64_t length = WalkTrack(in, 2, [&seen](const SmfEvent& e) {
    seen.push_back({e.tick, e.status, e.length, e.data.size()});
  });
  // Lyric at 3, system exclusive at 3 + 4 = 7, note on at 12, note off at 18. Without End of Track
  // the walk ends at the end of the input and returns 18.
  EXPECT_EQ(length, 18);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].length, 6u);
  EXPECT_EQ(seen[0].kept, 2u);
  EXPECT_EQ(seen[1].status, kSysEx);
  EXPECT_EQ(seen[1].length, 5u);
  EXPECT_EQ(seen[1].kept, 2u);
  EXPECT_EQ(seen[2].tick, 12);
  EXPECT_EQ(seen[3].tick, 18);
  EXPECT_TRUE(in.AtEnd());
}

// Division 480: 4/4 at 120 quarter notes a minute, a faster tempo at tick
// 1920 and a slower one at 2880; the tempo of track 1 does not count.
Song TempoSong() {
  Track conductor;
  // Changes land at ticks 0, 1920, 2880 and 2880 again, with End of Track at 3360. Track 1's tempo
  // of 100 never reaches the map, which only track 0 feeds.
  conductor.Tempo(0, 500000).Tempo(1920, 250000).Tempo(960, 700000).Tempo(0, 1000000);
  conductor.EndOfTrack(480);
  Track other;
  other.Tempo(10, 100).EndOfTrack();
  return MustRead(SmfFile(1, 480).Add(conductor).Add(other).Build());
}

TEST(TempoMapTest, SecondsAcrossTempoChanges) {
  const Song song = TempoSong();
  const TempoMap& map = song.tempo_map();
  // The last of two changes at one tick rules.
  EXPECT_EQ(map.changes(), (std::vector<TempoMap::Change>{{0, 500000}, {1920, 250000}, {2880, 1000000}}));
  struct Case {
    std::int64_t tick;
    std::int64_t microseconds;
    double seconds;
  };
  // At 500000 microseconds per 480 ticks, tick 1 starts at 1041.67 and is given as 1041. Tick 2400
  // is 1920 plus 480 ticks at 250000; tick 48000 is 2880 plus 94 quarters of 1000000.
  const Case cases[] = {
      {0, 0, 0.0},
      {1, 1041, 500000 / 480e6},
      {480, 500000, 0.5},
      {1920, 2000000, 2.0},
      {2400, 2250000, 2.25},
      {2880, 2500000, 2.5},
      {3360, 3500000, 3.5},
      {48000, 96500000, 96.5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map.Microseconds(c.tick), c.microseconds) << c.tick;
    EXPECT_DOUBLE_EQ(map.Seconds(c.tick), c.seconds) << c.tick;
    // At 48 ticks a quarter: 10 of the song's ticks each.
    if (c.tick % 10 == 0) {
      EXPECT_DOUBLE_EQ(map.Seconds(c.tick / 10, 48), c.seconds) << c.tick;
    }
  }
  // Before tick 0 the first tempo goes on backwards.
  EXPECT_DOUBLE_EQ(map.Seconds(-480), -0.5);
  EXPECT_DOUBLE_EQ(map.Seconds(-48, 48), -0.5);
  // Between ticks: 5 ticks at 48 a quarter are 50 of the song's.
  EXPECT_DOUBLE_EQ(map.Seconds(197, 48), 2.0 + 50 * 250000 / 480e6);
}

TEST(TempoMapTest, TickAtTime) {
  const Song song = TempoSong();
  const TempoMap& map = song.tempo_map();
  struct Case {
    std::int64_t microseconds;
    std::int64_t tick;
  };
  // 1041 still falls in tick 0 and 1042 in tick 1. 2499999 is one microsecond before the change at
  // 2880, and a negative time gives tick 0.
  const Case cases[] = {
      {0, 0},         {1041, 0},         {1042, 1},       {2000000, 1920},
      {2499999, 2879}, {2500000, 2880}, {3500000, 3360}, {-5, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(map.TickAt(c.microseconds), c.tick) << c.microseconds;
  // Every tick that begins on a whole microsecond comes back.
  for (std::int64_t tick = 0; tick < 6000; tick += 24) {
    // 24 ticks last 25000, 12500 or 50000 whole microseconds under the three tempos, and the
    // changes lie on multiples of 24, so each such tick maps back.
    EXPECT_EQ(map.TickAt(map.Microseconds(tick)), tick) << tick;
  }
}

TEST(TempoMapTest, ThousandsOfChangesStayExact) {
  // Division 3 and 1 or 2 seconds a quarter note: every tick lasts a third
  // of a second or two, which no binary fraction holds; summed in floating
  // point the error would grow with every change.
  Track conductor;
  // Tempo i sits at tick i, 1000000 for even i and 2000000 for odd. So 1500 ticks of a third of a
  // second and 1500 of two thirds make 500 + 1000 = 1500 seconds by tick 3000.
  for (int i = 0; i < 3000; ++i) conductor.Tempo(i == 0 ? 0 : 1, i % 2 ? 2000000 : 1000000);
  conductor.EndOfTrack(1);
  const Song song = MustRead(SmfFile(0, 3).Add(conductor).Build());
  const TempoMap& map = song.tempo_map();
  EXPECT_EQ(map.changes().size(), 3000u);
  EXPECT_EQ(map.Microseconds(3000), 1500000000);
  // Compared with EXPECT_EQ rather than a tolerance, so error summed over 3000 changes would fail
  // it.
  EXPECT_EQ(map.Seconds(3000), 1500.0);
  EXPECT_DOUBLE_EQ(map.Seconds(3001), 1500.0 + 2.0 / 3);
  EXPECT_EQ(map.TickAt(1500000000), 3000);
}

TEST(TempoMapTest, WithoutTempoEventsAQuarterIsHalfASecond) {
  Track track;
  track.Note(0, 0, 60, 100, 96).EndOfTrack();
  const Song song = MustRead(SmfFile(0, 96).Add(track).Build());
  // The map holds one default change, 500000 at tick 0. So 96 ticks at division 96 are half a
  // second, and one second is 192 ticks.
  EXPECT_EQ(song.tempo_map().changes(), (std::vector<TempoMap::Change>{{0, 500000}}));
  EXPECT_EQ(song.tempo_map().Seconds(96), 0.5);
  EXPECT_EQ(song.tempo_map().TickAt(1000000), 192);
}

// 4/4 for two measures, 3/4 for two, then 6/8, at `division` ticks a
// quarter note.
Song MeterSong(std::uint16_t division) {
  const std::uint64_t quarter = division;
  Track conductor;
  // At division 96, 3/4 starts at 768, after two 4/4 measures of 384. 6/8 starts at 768 + 576 =
  // 1344, and End of Track falls at 1632.
  conductor.TimeSignature(0, 4, 2)
      .TimeSignature(8 * quarter, 3, 2)
      .TimeSignature(6 * quarter, 6, 3)
      .EndOfTrack(3 * quarter);
  return MustRead(SmfFile(0, division).Add(conductor).Build());
}

TEST(MeasureMapTest, PlacesOfTicks) {
  const Song song = MeterSong(96);
  const MeasureMap& map = song.measure_map();
  // Each entry reads as first measure, start tick and ticks per measure: 4 × 96 = 384, 3 × 96 =
  // 288, and six eighths of 48, also 288.
  EXPECT_EQ(map.signatures(),
            (std::vector<TimeSignature>{{0, 0, 384}, {2, 768, 288}, {4, 1344, 288}}));
  struct Case {
    std::int64_t tick;
    MeasurePosition position;
  };
  // Beats are 96 ticks under 4/4 and 3/4 and 48 under 6/8. So 1631 = 1344 + 5 × 48 + 47, and 10000
  // = 1344 + 30 × 288 + 16.
  const Case cases[] = {
      {0, {0, 0, 0}},     {95, {0, 0, 95}},   {96, {0, 1, 0}},   {383, {0, 3, 95}},
      {384, {1, 0, 0}},   {768, {2, 0, 0}},   {1055, {2, 2, 95}}, {1056, {3, 0, 0}},
      {1344, {4, 0, 0}},  {1392, {4, 1, 0}},  {1631, {4, 5, 47}}, {1632, {5, 0, 0}},
      {10000, {34, 0, 16}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map.PositionOf(c.tick), c.position) << c.tick;
    EXPECT_EQ(map.TickOf(c.position), c.tick) << c.tick;
  }
  const std::int64_t starts[] = {0, 384, 768, 1056, 1344, 1632, 1920};
  for (std::int64_t m = 0; m < 7; ++m) EXPECT_EQ(map.MeasureStart(m), starts[m]) << m;
}

TEST(MeasureMapTest, RoundTripsAtEveryDivision) {
  for (std::uint16_t division : {1, 7, 25, 48, 96, 384, 480, 1000}) {
    const Song song = MeterSong(division);
    const MeasureMap& map = song.measure_map();
    // Divisions 1 and 7 leave the 6/8 eighth at a fraction of a tick, yet positions must still map
    // back exactly with no negative remainder.
    const std::int64_t step = std::max<std::int64_t>(1, division / 24);
    for (std::int64_t tick = 0; tick < 40 * division; tick += step) {
      const MeasurePosition p = map.PositionOf(tick);
      ASSERT_EQ(map.TickOf(p), tick) << division;
      ASSERT_GE(p.tick, 0) << division;
      // Measures agree with the compiler's measure numbers.
      ASSERT_LE(map.MeasureStart(p.measure), tick) << division;
      ASSERT_GT(map.MeasureStart(p.measure + 1), tick) << division;
    }
    for (std::int64_t tick = 0; tick < 40 * 48; ++tick) {
      const MeasurePosition p = map.PositionOf(tick, 48);
      ASSERT_EQ(map.TickOf(p, 48), tick) << division;
      ASSERT_GE(p.tick, 0) << division;
    }
  }
}

TEST(MeasureMapTest, PlacesAtFortyEightTicksAQuarter) {
  const Song song = MeterSong(480);
  const MeasureMap& map = song.measure_map();
  struct Case {
    std::int64_t tick;  // at 48 a quarter
    MeasurePosition position;
  };
  // At 48 a quarter a 4/4 measure is 192 ticks and a 3/4 one 144. So 527 = 384 + 2 × 48 + 47, and
  // 700 = 672 + 24 + 4, with 24-tick eighths under 6/8.
  const Case cases[] = {
      {0, {0, 0, 0}},    {47, {0, 0, 47}},   {192, {1, 0, 0}}, {384, {2, 0, 0}},
      {527, {2, 2, 47}}, {672, {4, 0, 0}},   {700, {4, 1, 4}}, {816, {5, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map.PositionOf(c.tick, 48), c.position) << c.tick;
    EXPECT_EQ(map.TickOf(c.position, 48), c.tick) << c.tick;
  }
}

TEST(MeasureMapTest, AgreesWithTheCompilersTiming) {
  // Signatures inside measures, several in one measure, ignored ones, and
  // signatures outside track 0.
  Track conductor;
  // At 480 a 4/4 measure is 1920 ticks, so the 3/4 at 2880 starts halfway into measure 1, and 2/4
  // and 5/4 share tick 3360.
  conductor.TimeSignature(0, 4, 2)
      .TimeSignature(2880, 3, 2)
      .TimeSignature(480, 2, 2)
      .TimeSignature(0, 5, 2)
      .Meta(100, kMetaTimeSignature, {7})
      .TimeSignature(0, 1, 40)
      .TimeSignature(3000, 7, 3)
      .EndOfTrack(100);
  Track other;
  other.TimeSignature(0, 9, 3).Note(0, 0, 60, 1, 10000).EndOfTrack();
  const Bytes bytes = SmfFile(1, 480).Add(conductor).Add(other).Build();
  const Song song = MustRead(bytes);
  SmfTiming timing;
  ASSERT_TRUE(timing.ReadSMFBytes(bytes));
  // Both readers must find the same signatures and measure starts. The length is the other track's
  // 10000, longer than the conductor's 6560.
  EXPECT_EQ(song.measure_map().signatures(), timing.tm);
  for (int m = 0; m < 20; ++m) EXPECT_EQ(song.measure_map().MeasureStart(m), timing.GetTick(m));
  EXPECT_EQ(song.length(), timing.endtime);
}

TEST(MeasureMapTest, WithoutSignaturesMeasuresAreFourQuarters) {
  MeasureMap map(120);
  // Four quarters of 120 make 480-tick measures, so measure 3 starts at 1440 and tick 1500 lies 60
  // ticks into it.
  EXPECT_EQ(map.MeasureStart(3), 1440);
  EXPECT_EQ(map.PositionOf(1500), (MeasurePosition{3, 0, 60}));
  // A measure whose start would overflow gives INT64_MAX.
  EXPECT_EQ(map.MeasureStart(std::numeric_limits<std::int64_t>::max()),
            std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace plm::song
