/*
 * Plays a synthesised song through an SDL audio device and estimates the sample being heard. The
 * audio callback renders each buffer and records how far it has written and when; Heard, Seek,
 * Pause and Resume read or reset that state under the device lock, so they never race with the
 * callback. The device is opened paused, and paused_ starts true to match.
 */
#include "tools/plmplay/sound.h"

#include <algorithm>
#include <cstring>

namespace plm::play {

Sound::Sound(std::unique_ptr<synth::SongRenderer> renderer, int buffer)
    : renderer_(std::move(renderer)),
      rate_(renderer_->sample_rate()),
      buffer_(buffer),
      total_(renderer_->total_frames()) {}

std::unique_ptr<Sound> Sound::Open(std::unique_ptr<synth::SongRenderer> renderer, int buffer,
                                   std::string& error) {
  // The audio subsystem is initialised per Sound and quit again on every failure after this and in
  // the destructor, keeping the calls paired.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // The constructor is private, so the object is made with new rather than make_unique.
  std::unique_ptr<Sound> sound(new Sound(std::move(renderer), buffer));
  SDL_AudioSpec want{};
  want.freq = sound->rate_;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = Uint16(buffer);
  want.callback = &Sound::Callback;
  // The callback gets this raw pointer; the destructor closes the device before the Sound goes
  // away.
  want.userdata = sound.get();
  SDL_AudioSpec have{};
  sound->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (sound->device_ == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return sound;
}

Sound::~Sound() {
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// On the audio thread: the next buffer of the song, silence past its end.
void Sound::Callback(void* self, Uint8* stream, int bytes) {
  Sound& s = *static_cast<Sound*>(self);
  const auto now = Clock::now();
  // Each frame is two float samples, left and right.
  const size_t frames = size_t(bytes) / (2 * sizeof(float));
  float* out = reinterpret_cast<float*>(stream);
  const size_t rendered = s.renderer_->Render(out, frames);
  // Frames the renderer did not fill, past the song's end, are zeroed so silence plays.
  std::memset(out + 2 * rendered, 0, (frames - rendered) * 2 * sizeof(float));
  s.written_ += int64_t(frames);
  // The whole new buffer counts as not yet heard at the moment of this callback.
  s.lag_ = int64_t(frames);
  s.callback_ = now;
  if (!s.first_) s.first_ = now;
}

int64_t Sound::HeardLocked(Clock::time_point now) const {
  if (!callback_ || paused_) return written_ - lag_;
  // With a 1024-frame buffer at 48000 Hz, 10 ms after a callback gives 480, so the sample heard is
  // written_ - 1024 + 480.
  const int64_t since =
      std::chrono::duration_cast<std::chrono::microseconds>(now - *callback_).count() * rate_ /
      1000000;
  return written_ - lag_ + std::clamp<int64_t>(since, 0, lag_);
}

int64_t Sound::Heard(Clock::time_point now) {
  SDL_LockAudioDevice(device_);
  const int64_t heard = HeardLocked(now);
  SDL_UnlockAudioDevice(device_);
  return heard;
}

void Sound::Seek(int64_t sample) {
  SDL_LockAudioDevice(device_);
  // The renderer never seeks past the song's end, though `written_` takes the sample asked for.
  renderer_->Seek(std::min(sample, total_));
  written_ = sample;
  lag_ = 0;
  // With no callback time, Heard reports `sample` until the first buffer from the new place is
  // rendered.
  callback_.reset();
  SDL_UnlockAudioDevice(device_);
}

void Sound::Pause(Clock::time_point now) {
  SDL_LockAudioDevice(device_);
  // What is left of the buffer is heard after the pause.
  const int64_t heard = HeardLocked(now);
  lag_ = written_ - heard;
  paused_ = true;
  SDL_UnlockAudioDevice(device_);
  // The device is paused outside the lock, as SDL's pause call takes that lock itself.
  SDL_PauseAudioDevice(device_, 1);
}

void Sound::Resume(Clock::time_point now) {
  SDL_LockAudioDevice(device_);
  paused_ = false;
  // Restarting from now keeps the paused time out of the estimate; the remaining `lag_` is then
  // heard from here.
  if (callback_) callback_ = now;
  SDL_UnlockAudioDevice(device_);
  SDL_PauseAudioDevice(device_, 0);
}

std::optional<Sound::Clock::time_point> Sound::first_callback() {
  SDL_LockAudioDevice(device_);
  const auto first = first_;
  SDL_UnlockAudioDevice(device_);
  return first;
}

}  // namespace plm::play
