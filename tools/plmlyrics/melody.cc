/*
 * Turns one track's note events into the onsets Align lays syllables on. Note-ons and note-offs
 * are paired first in, first out per channel and key, so overlapping notes of one key end in the
 * order they began, and a note never ended lasts to track.length. Notes are then stable-sorted by
 * start, and those sharing a tick merge into one onset that ends with the longest.
 */
#include "tools/plmlyrics/melody.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

namespace plm::lyrics {

std::vector<Onset> MelodyOnsets(const song::Track& track, int channel) {
  std::vector<Onset> notes;
  std::map<std::pair<int, int>, std::deque<std::size_t>> sounding;  // (channel, key) -> notes
  for (const song::Event& e : track.events) {
    if (channel >= 0 && e.channel != channel) continue;
    if (e.StartsNote()) {
      sounding[{e.channel, e.number}].push_back(notes.size());
      notes.push_back({e.tick, track.length});
    } else if (e.EndsNote()) {
      auto it = sounding.find({e.channel, e.number});
      // A note-off with no open note of its channel and key is ignored.
      if (it == sounding.end() || it->second.empty()) continue;
      notes[it->second.front()].end = e.tick;
      it->second.pop_front();
    }
  }
  std::stable_sort(notes.begin(), notes.end(),
                   [](const Onset& a, const Onset& b) { return a.tick < b.tick; });
  std::vector<Onset> onsets;
  for (const Onset& n : notes) {
    if (!onsets.empty() && onsets.back().tick == n.tick) {
      onsets.back().end = std::max(onsets.back().end, n.end);
    } else {
      onsets.push_back(n);
    }
  }
  return onsets;
}

}  // namespace plm::lyrics
