// Where a video's sound comes from: stereo samples rendered on demand, in
// order, the way the song's synthesiser renders them (its members have
// these very signatures, so RendererAudio wraps it as it is).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace plm::view {

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Frames a second: 44100 or 48000.
  virtual int sample_rate() const = 0;
  // Stereo frames in all.
  virtual int64_t total_frames() const = 0;
  // Writes up to `frames` stereo frames, interleaved left and right float
  // samples, into `out`; returns how many were written, 0 once all are.
  virtual size_t Render(float* out, size_t frames) = 0;
};

// Any renderer with those three members as an AudioSource; it owns the
// renderer.
template <typename Renderer>
class RendererAudio : public AudioSource {
 public:
  explicit RendererAudio(std::unique_ptr<Renderer> renderer) : renderer_(std::move(renderer)) {}
  int sample_rate() const override { return renderer_->sample_rate(); }
  int64_t total_frames() const override { return renderer_->total_frames(); }
  size_t Render(float* out, size_t frames) override { return renderer_->Render(out, frames); }

 private:
  std::unique_ptr<Renderer> renderer_;
};

// A steady sine tone on both channels: the sound of the tests and of the
// video benchmark's stand-in synthesiser.
class ToneRenderer {
 public:
  ToneRenderer(int sample_rate, int64_t total_frames, double frequency, float amplitude)
      : sample_rate_(sample_rate),
        total_frames_(total_frames),
        frequency_(frequency),
        amplitude_(amplitude) {}
  int sample_rate() const { return sample_rate_; }
  int64_t total_frames() const { return total_frames_; }
  int64_t position() const { return position_; }
  size_t Render(float* out, size_t frames);

 private:
  int sample_rate_;
  int64_t total_frames_;
  double frequency_;
  float amplitude_;
  int64_t position_ = 0;
};

}  // namespace plm::view
