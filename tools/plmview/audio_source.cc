#include "tools/plmview/audio_source.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plm::view {

size_t ToneRenderer::Render(float* out, size_t frames) {
  const size_t n = size_t(std::clamp<int64_t>(total_frames_ - position_, 0, int64_t(frames)));
  const double step = 2 * std::numbers::pi * frequency_ / sample_rate_;
  for (size_t i = 0; i < n; ++i) {
    // The phase from the frame's number, so that no error accumulates.
    const double phase = std::fmod(double(position_ + int64_t(i)) * step, 2 * std::numbers::pi);
    out[2 * i] = out[2 * i + 1] = amplitude_ * float(std::sin(phase));
  }
  position_ += int64_t(n);
  return n;
}

}  // namespace plm::view
