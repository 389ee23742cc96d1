/*
 * Renders an AudioSource on a worker thread into a ring of interleaved stereo floats, which Read
 * empties on the caller's thread. Both sides share head_, count_, ended_, stop_ and error_ under
 * one mutex and wake each other through one condition variable. The worker waits while the ring is
 * full and Read waits while it is empty, so rendering stays at most the ring's size ahead.
 */
#include "tools/plmview/audio_feed.h"

#include <algorithm>

namespace plm::view {
namespace {

constexpr size_t kBlock = 4096;  // frames rendered at a time

}  // namespace

// The ring always holds at least one block: a capacity below kBlock still gives 4096 frames, two
// floats each.
AudioFeed::AudioFeed(AudioSource& source, size_t capacity)
    : source_(source),
      sample_rate_(source.sample_rate()),
      total_frames_(source.total_frames()),
      ring_(std::max(capacity, kBlock) * 2),
      thread_([this] { Run(); }) {}

AudioFeed::~AudioFeed() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void AudioFeed::Run() {
  const size_t frames = ring_.size() / 2;
  std::vector<float> block(kBlock * 2);
  try {
    for (;;) {
      const size_t n = source_.Render(block.data(), kBlock);
      std::unique_lock lock(mutex_);
      // Zero frames rendered ends the feed, so Read hands out what is left and then returns fewer
      // frames than asked.
      if (n == 0 || stop_) {
        ended_ = true;
        break;
      }
      for (size_t done = 0; done < n;) {
        changed_.wait(lock, [&] { return stop_ || count_ < frames; });
        if (stop_) return;
        // Into the free stretch after the waiting frames, up to the ring's end.
        const size_t tail = (head_ + count_) % frames;
        const size_t step = std::min({n - done, frames - count_, frames - tail});
        std::copy_n(&block[done * 2], step * 2, &ring_[tail * 2]);
        count_ += step;
        done += step;
        changed_.notify_all();
      }
    }
  } catch (...) {
    std::lock_guard lock(mutex_);
    error_ = std::current_exception();
    ended_ = true;
  }
  changed_.notify_all();
}

size_t AudioFeed::Read(float* out, size_t frames) {
  const size_t size = ring_.size() / 2;
  size_t done = 0;
  std::unique_lock lock(mutex_);
  while (done < frames) {
    changed_.wait(lock, [&] { return count_ > 0 || ended_; });
    if (count_ == 0) {
      // What was rendered before a failure is read first.
      if (error_ && done == 0) std::rethrow_exception(error_);
      break;
    }
    const size_t step = std::min({frames - done, count_, size - head_});
    std::copy_n(&ring_[head_ * 2], step * 2, out + done * 2);
    head_ = (head_ + step) % size;
    count_ -= step;
    done += step;
    changed_.notify_all();
  }
  return done;
}

}  // namespace plm::view
