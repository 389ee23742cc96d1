/*
 * Checks the place text format. It then checks that places and show ticks map to each other for
 * one sequence of meters at several file divisions, and that places beyond a measure's beats or a
 * beat's ticks fail with the expected message. Meters builds the song from which each test reads
 * its map.
 */
#include "song/place.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "song/song.h"
#include "tests/smf_builder.h"

namespace plm::song {
namespace {

using smfbuild::SmfFile;
using smfbuild::Track;

// Two measures of 4/4, two of 3/4, then 6/8, at `division` ticks a quarter.
MeasureMap Meters(std::uint16_t division) {
  const std::uint64_t quarter = division;
  Track conductor;
  // Deltas count in quarters: 8 quarters end two 4/4 measures before the 3/4, and 6 quarters end
  // two 3/4 measures before the 6/8.
  conductor.TimeSignature(0, 4, 2)
      .TimeSignature(8 * quarter, 3, 2)
      .TimeSignature(6 * quarter, 6, 3)
      .EndOfTrack(3 * quarter);
  return Song::Read(SmfFile(0, division).Add(conductor).Build())->measure_map();
}

TEST(PlaceTest, ReadsAndWritesMeasureBeatTick) {
  struct Case {
    const char* text;
    std::optional<MeasurePosition> position;
  };
  const Case cases[] = {
      {"5:2", MeasurePosition{4, 1, 0}},
      {"5:2:24", MeasurePosition{4, 1, 24}},
      {"1:1:0", MeasurePosition{0, 0, 0}},
      {"1000000000:1", MeasurePosition{999999999, 0, 0}},
      {"0:1", std::nullopt},
      {"1:0", std::nullopt},
      {"5", std::nullopt},
      {"5:", std::nullopt},
      {":2", std::nullopt},
      {"5:2:", std::nullopt},
      {"5:2:24:1", std::nullopt},
      {"-5:2", std::nullopt},
      {"5:+2", std::nullopt},
      {"5:2x", std::nullopt},
      {"1000000001:1", std::nullopt},
      {"99999999999999999999:1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePlace(c.text), c.position) << c.text;
  EXPECT_EQ(FormatPlace({4, 1, 24}), "5:2:24");
  EXPECT_EQ(FormatPlace({0, 0, 0}), "1:1:0");
}

TEST(PlaceTest, TicksOfPlacesAgreeWithMeasureStarts) {
  // The same places must give the same show ticks at every file division, because PlaceTick and
  // PositionOf both convert to 48 ticks a quarter.
  for (std::uint16_t division : {48, 96, 480}) {
    const MeasureMap map = Meters(division);
    struct Case {
      const char* place;
      std::int64_t tick;  // at 48 a quarter
    };
    // 4/4 measures of 192 ticks, 3/4 of 144 from measure 3, 6/8 of 144
    // from measure 5 with beats of 24.
    const Case cases[] = {
        {"1:1:0", 0},   {"1:4:47", 191}, {"2:1:0", 192}, {"3:1:0", 384},  {"3:3:47", 527},
        {"4:1:0", 528}, {"5:1:0", 672},  {"5:2:0", 696}, {"5:6:23", 815}, {"6:1:0", 816},
    };
    for (const Case& c : cases) {
      std::string error;
      // Each place goes to its tick and back. For "5:6:23", measure 5 starts at 2 x 192 + 2 x 144
      // = 672, then 5 beats of 24 and 23 ticks give 815.
      EXPECT_EQ(PlaceTick(map, *ParsePlace(c.place), 48, error), c.tick) << c.place << error;
      EXPECT_EQ(FormatPlace(map.PositionOf(c.tick, 48)), c.place) << division;
    }
  }
}

TEST(PlaceTest, PlacesOutsideTheirMeasureSayWhy) {
  const MeasureMap map = Meters(480);
  struct Case {
    const char* place;
    const char* error;
  };
  const Case cases[] = {
      {"1:5", "measure 1 has 4 beats"},
      {"3:4", "measure 3 has 3 beats"},
      {"5:7", "measure 5 has 6 beats"},
      {"1:1:48", "beat 1 of measure 1 is 48 ticks long"},
      {"5:6:24", "beat 6 of measure 5 is 24 ticks long"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(PlaceTick(map, *ParsePlace(c.place), 48, error), std::nullopt) << c.place;
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(BeatsIn(map, 0), 4);
  EXPECT_EQ(BeatsIn(map, 2), 3);
  // Measures past the track's end keep the last signature, so measure 41 still has the 6 beats of
  // 6/8.
  EXPECT_EQ(BeatsIn(map, 40), 6);
}

}  // namespace
}  // namespace plm::song
