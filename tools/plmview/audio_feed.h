// An audio source rendered on a thread of its own, a bounded distance
// ahead of its reader, so that the song is synthesised while the video is
// encoded.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/plmview/audio_source.h"

namespace plm::view {

class AudioFeed {
 public:
  // Starts rendering `source`, which the feed alone uses from now on, at
  // most `capacity` stereo frames ahead of Read.
  explicit AudioFeed(AudioSource& source, size_t capacity = size_t{1} << 17);
  // Stops the thread, wherever it is.
  ~AudioFeed();
  AudioFeed(const AudioFeed&) = delete;
  AudioFeed& operator=(const AudioFeed&) = delete;

  int sample_rate() const { return sample_rate_; }
  int64_t total_frames() const { return total_frames_; }

  // Copies the next stereo frames, up to `frames`, into `out` (interleaved
  // left and right), waiting for them; fewer only at the end of the
  // source. Rethrows what the source threw, once what it rendered before
  // is read.
  size_t Read(float* out, size_t frames);

 private:
  void Run();

  AudioSource& source_;
  const int sample_rate_;
  const int64_t total_frames_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<float> ring_;  // two floats a frame
  size_t head_ = 0;          // the first frame not read, an index into the ring in frames
  size_t count_ = 0;         // frames waiting in the ring
  bool ended_ = false;       // the source has no more
  bool stop_ = false;        // the reader is gone
  std::exception_ptr error_;
  std::thread thread_;  // last: it starts with everything above in place
};

}  // namespace plm::view
