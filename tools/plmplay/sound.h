// The song synthesised live: an SDL audio device whose callback renders the
// song, and the sample heard now, which the pictures follow. The device
// holds about one buffer: the sample heard is the samples rendered less
// that buffer, moved on by the time since the callback (never by more than
// the buffer), so it stays tied to the sound over any length of song.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "synth/synth.h"

namespace plm::play {

class Sound {
 public:
  using Clock = std::chrono::steady_clock;

  // Opens the default device for `renderer`'s sample rate and `buffer`
  // samples a callback, paused. Null with the reason in `error` when there
  // is no device.
  static std::unique_ptr<Sound> Open(std::unique_ptr<synth::SongRenderer> renderer, int buffer,
                                     std::string& error);
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  int sample_rate() const { return rate_; }
  int buffer() const { return buffer_; }
  int64_t total_frames() const { return total_; }

  // The sample heard at `now`.
  int64_t Heard(Clock::time_point now);
  // Renders from `sample` on.
  void Seek(int64_t sample);
  void Pause(Clock::time_point now);
  void Resume(Clock::time_point now);
  // When the first buffer was rendered.
  std::optional<Clock::time_point> first_callback();

 private:
  Sound(std::unique_ptr<synth::SongRenderer> renderer, int buffer);
  static void Callback(void* self, Uint8* stream, int bytes);
  int64_t HeardLocked(Clock::time_point now) const;

  std::unique_ptr<synth::SongRenderer> renderer_;
  int rate_;
  int buffer_;
  int64_t total_;
  SDL_AudioDeviceID device_ = 0;
  // Shared with the callback, under the device's lock.
  int64_t written_ = 0;  // the song's sample after the last buffer rendered
  int64_t lag_ = 0;      // samples of it not heard at `callback_`
  std::optional<Clock::time_point> callback_;
  std::optional<Clock::time_point> first_;
  bool paused_ = true;
};

}  // namespace plm::play
