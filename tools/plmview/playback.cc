/*
 * Reads a PLM file into a Show and plays it through a Player, tick by tick. Header records only
 * set the timebase, and data records are kept in file order. Play groups the records that share a
 * tick and calls every observer once before and once after each group, so an observer sees one
 * state per tick. Moments and PastTheEnd turn the requested drawing moments into a sorted list and
 * a note for each moment after the show's last tick.
 */
#include "tools/plmview/playback.h"

#include <algorithm>
#include <variant>

namespace plm::view {

bool LoadShow(std::vector<uint8_t> bytes, bool with_song, Show& show, std::string& error) {
  show.bytes = std::move(bytes);
  file::StringReporter reporter(error);
  file::Reader reader(show.bytes, reporter);
  if (!reader.Prologue()) return false;
  file::Record r;
  bool started = false;
  while (reader.Next(r)) {
    if (r.block == file::Block::Header) {
      if (const auto* tb = std::get_if<file::TimeBase>(&r.fields)) show.timebase = tb->tb;
      continue;
    }
    const bool start = std::holds_alternative<file::Start>(r.fields);
    // Until a start record is seen, the first data record sets the origin and each later start
    // record moves it there, after which it stays fixed. With ticks 10, 20 (start), 30, 70 the
    // origin ends at 20, so the song ticks run -10, 0, 10, 50.
    if (with_song && !started && (show.records.empty() || start)) {
      show.origin = int64_t(r.tick);
      started = start;
    }
    show.records.push_back(r);
  }
  if (reader.damaged()) return false;
  show.last = int64_t(show.records.back().tick) - show.origin;
  return true;
}

void Play(const Show& show, Player& player, std::span<Observer* const> observers,
          ProgressSink* progress) {
  size_t i = 0;
  while (i < show.records.size()) {
    const uint64_t tick = show.records[i].tick;
    const int64_t song = int64_t(tick) - show.origin;
    for (Observer* o : observers) o->Before(player, song);
    // Records of one tick run back to back, so the end record at 70 shares its group with the
    // record at 70, and After is called once for both.
    for (; i < show.records.size() && show.records[i].tick == tick; ++i)
      player.Apply(show.records[i]);
    for (Observer* o : observers) o->After(player, song);
    if (progress) progress->Update(song);
  }
  for (Observer* o : observers) o->Finish(player);
}

std::vector<int64_t> Moments(std::vector<int64_t> at, int64_t every, int64_t last) {
  // The multiples include `last` itself: every = 100 and last = 250 add 0, 100 and 200.
  if (every > 0)
    for (int64_t t = 0; t <= last; t += every) at.push_back(t);
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  return at;
}

std::vector<std::string> PastTheEnd(std::span<const int64_t> moments, int64_t last) {
  std::vector<std::string> notes;
  for (int64_t t : moments)
    if (t > last)
      notes.push_back("tick " + std::to_string(t) + " lies past the end of the show (tick " +
                      std::to_string(last) + "): the last state is drawn");
  return notes;
}

}  // namespace plm::view
