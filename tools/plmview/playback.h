// Playing a show: its data records in file order, each at its tick (the
// deltas added up over the whole data block), with observers called
// around every tick that holds records. Observers see song ticks: file
// ticks counted from the show's origin.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plm/format/reader.h"
#include "tools/plmview/player.h"

namespace plm::view {

struct Show {
  std::vector<uint8_t> bytes;         // of the file: texts of the records point into them
  std::vector<file::Record> records;  // the data block, end record included
  unsigned timebase = 48;             // of the header's TimeBase record
  // The file tick of the song's time 0: the first start record's (the
  // first record's when there is none) when the show is played with a
  // song, else 0.
  int64_t origin = 0;
  int64_t last = 0;  // the greatest song tick

  // A copy would leave its records pointing into the original's bytes.
  Show() = default;
  Show(const Show&) = delete;
  Show& operator=(const Show&) = delete;
  Show(Show&&) = default;
  Show& operator=(Show&&) = default;
};

// Reads the records of a PLM file, whose bytes the show keeps. False with
// a one-line message in `error` on damage, which the reader reports.
bool LoadShow(std::vector<uint8_t> bytes, bool with_song, Show& show, std::string& error);

class Observer {
 public:
  virtual ~Observer() = default;
  // Before the records of song tick `tick` are carried out.
  virtual void Before(const Player&, int64_t /*tick*/) {}
  // After all records of song tick `tick`.
  virtual void After(const Player&, int64_t /*tick*/) {}
  // After the last record.
  virtual void Finish(const Player&) {}
};

// Told how far playback has come, in song ticks.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void Update(int64_t tick) = 0;
};

void Play(const Show& show, Player& player, std::span<Observer* const> observers,
          ProgressSink* progress = nullptr);

// The moments --at and --every name, in song ticks, sorted, each once:
// `at` as given, and with `every` > 0 the multiples of it from 0 to the
// show's last tick.
std::vector<int64_t> Moments(std::vector<int64_t> at, int64_t every, int64_t last);

// A note for each moment past the show's last tick `last`: it is drawn as
// the last state of the show, "tick 1000 lies past the end of the show
// (tick 960): the last state is drawn".
std::vector<std::string> PastTheEnd(std::span<const int64_t> moments, int64_t last);

}  // namespace plm::view
