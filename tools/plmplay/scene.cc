#include "tools/plmplay/scene.h"

#include <algorithm>
#include <limits>

namespace plm::play {

Scene::Scene(const view::Show& show, view::Pictures& pictures, const view::Font* font,
             view::Log& log, Snapshots snapshots)
    : show_(show),
      budget_(snapshots.budget),
      most_(std::max<size_t>(snapshots.most, 2)),
      player_(std::make_unique<view::Player>(pictures, font, log)),
      tick_(std::numeric_limits<int64_t>::min()) {
  snapshots_.push_back({0, std::make_unique<view::Player>(*player_)});
}

int64_t Scene::TickOf(size_t record) const {
  return int64_t(show_.records[record].tick) - show_.origin;
}

std::optional<int64_t> Scene::NextTick() const {
  if (next_ >= show_.records.size()) return std::nullopt;
  return TickOf(next_);
}

void Scene::AdvanceTo(int64_t tick) {
  if (tick <= tick_) return;
  auto last = std::chrono::steady_clock::now();
  while (next_ < show_.records.size() && TickOf(next_) <= tick) {
    // A whole tick's records at once: snapshots lie between ticks.
    const int64_t at = TickOf(next_);
    for (; next_ < show_.records.size() && TickOf(next_) == at; ++next_)
      player_->Apply(show_.records[next_]);
    const auto now = std::chrono::steady_clock::now();
    spent_ += std::chrono::duration_cast<std::chrono::microseconds>(now - last);
    last = now;
    // Only past the last snapshot: replaying after a seek back keeps none twice.
    if (spent_ >= budget_ && snapshots_.back().next < next_) {
      snapshots_.push_back({next_, std::make_unique<view::Player>(*player_)});
      spent_ = std::chrono::microseconds(0);
      if (snapshots_.size() > most_) Thin();
    }
  }
  tick_ = tick;
}

void Scene::Thin() {
  size_t kept = 1;  // the empty state stays first
  for (size_t i = 2; i < snapshots_.size(); i += 2) snapshots_[kept++] = std::move(snapshots_[i]);
  snapshots_.resize(kept);
  budget_ *= 2;
}

void Scene::Restore(const Snapshot& s) {
  player_ = std::make_unique<view::Player>(*s.player);
  next_ = s.next;
  spent_ = std::chrono::microseconds(0);
}

void Scene::SeekTo(int64_t tick) {
  // The records up to `tick`, and the last snapshot within them: it is
  // taken when the display must go back, or when it lies ahead of the
  // display.
  const size_t end = size_t(
      std::upper_bound(show_.records.begin(), show_.records.end(), tick,
                       [this](int64_t t, const file::Record& r) {
                         return t < int64_t(r.tick) - show_.origin;
                       }) -
      show_.records.begin());
  const Snapshot& s = *std::prev(std::upper_bound(
      snapshots_.begin(), snapshots_.end(), end,
      [](size_t n, const Snapshot& x) { return n < x.next; }));
  if (tick < tick_ || s.next > next_) Restore(s);
  const size_t from = next_;
  tick_ = std::numeric_limits<int64_t>::min();
  AdvanceTo(tick);
  replayed_ = next_ - from;
}

}  // namespace plm::play
