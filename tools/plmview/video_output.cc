/*
 * Turns a show's playback into video frames and sound. VideoFrames watches the player and advances
 * through frame numbers as song ticks arrive; it draws the display only when its version has
 * moved, and sends a repeat when the drawing matches the last picture. Writer is its sink: it
 * opens the VideoEncoder at the first picture, so the video takes that frame's size, and after
 * each frame pulls sound from an AudioFeed up to that frame's end. VideoOutput fixes the frame
 * count from the last tick and the sound's length before anything plays. Its Finish encodes the
 * remaining frames first and only then finishes the encoder.
 */
#include "tools/plmview/video_output.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/plmview/audio_feed.h"
#include "tools/plmview/video_encoder.h"

namespace plm::view {
namespace {

// Song times are sums of tempo segments: a change meant for a frame's very
// start may come out a rounding error short of it.
constexpr double kSlack = 1e-9;

}  // namespace

// Example: 1.0/30 s at 30 fps may multiply to just under 1; the slack lifts it to frame 1.
// Negative times clamp to frame 0.
int64_t FrameAt(double seconds, double fps) {
  return std::max<int64_t>(0, int64_t(std::floor(seconds * fps + kSlack)));
}

int64_t VideoLength(double last, double sound, double fps) {
  // Example: last 10 s at 30 fps gives (10 + 1) x 30 = 330 frames; sound of 16.01 s gives
  // ceil(480.3) = 481, so 481 wins. There is always at least one frame, even at 0.1 fps.
  const double shown = std::ceil((std::max(last, 0.0) + 1.0) * fps - kSlack);
  const double heard = std::ceil(sound * fps - kSlack);
  return std::max<int64_t>(1, int64_t(std::max(shown, heard)));
}

void VideoFrames::Before(const Player& p, int64_t tick) {
  // Clamped to total_, so ticks past the video's length add no frames.
  Until(p, std::min(total_, FrameAt(clock_.Seconds(tick), fps_)));
}

void VideoFrames::Finish(const Player& p) { Until(p, total_); }

// The frames before `frame`, all showing the display as it stands.
void VideoFrames::Until(const Player& p, int64_t frame) {
  for (; next_ < frame; ++next_) {
    // The display is unchanged since the last drawing: repeat without drawing.
    if (last_ && p.display_version() == version_) {
      sink_.Again();
      continue;
    }
    version_ = p.display_version();
    Frame now = TakeFrame(p, scale_);
    // Drawn, but identical to the last picture (a change back): still a repeat, not counted in
    // pictures_.
    if (last_ && *last_ == now) {
      sink_.Again();
      continue;
    }
    sink_.Picture(now);
    ++pictures_;
    last_ = std::move(now);
  }
}

// Takes the frames to the encoder, opened at the first (whose size is the
// video's), and after each the sound up to its end.
class VideoOutput::Writer : public FrameSink {
 public:
  Writer(const std::string& name, double fps, int64_t total, std::unique_ptr<AudioSource> sound,
         VideoProgress* progress)
      : name_(name),
        format_(FormatOf(name)),
        fps_(fps),
        total_(total),
        sound_(std::move(sound)),
        progress_(progress) {
    RequireEncoders(format_, sound_ != nullptr, name_);
    if (sound_) feed_ = std::make_unique<AudioFeed>(*sound_);
  }

  void Picture(const Frame& frame) override {
    // The first frame always reaches Picture because last_ starts empty, so Again never sees a
    // null encoder_.
    if (!encoder_) {
      VideoShape shape{frame.width, frame.height, fps_, feed_ ? feed_->sample_rate() : 0};
      encoder_ = std::make_unique<VideoEncoder>(name_, format_, shape);
    }
    encoder_->AddPicture(frame);
    Done();
  }
  void Again() override {
    encoder_->RepeatPicture();
    Done();
  }
  void Finish() {
    encoder_->Finish();
    if (progress_) progress_->Video(total_, total_, heard(), heard());
  }
  const std::string& name() const { return name_; }
  int64_t frames() const { return encoder_ ? encoder_->frames() : 0; }

 private:
  double heard() const { return feed_ ? double(read_) / feed_->sample_rate() : 0; }

  // A frame is encoded: the sound up to its end follows.
  void Done() {
    const int64_t frames = encoder_->frames();
    if (feed_ && !sound_ended_) {
      // Example: 3 frames at 48000 Hz and 30 fps reach sample frame 4800, capped at the feed's
      // total.
      const int64_t until = std::min(
          feed_->total_frames(), int64_t(std::llround(double(frames) * feed_->sample_rate() / fps_)));
      while (read_ < until) {
        const size_t n = feed_->Read(block_.data(), size_t(std::min<int64_t>(until - read_, kBlock)));
        // Read returning 0 ends the sound; later frames stop asking for it.
        if (n == 0) {
          sound_ended_ = true;
          break;
        }
        encoder_->AddSound(block_.data(), n);
        read_ += int64_t(n);
      }
    }
    if (progress_)
      progress_->Video(frames, total_, heard(),
                       feed_ ? double(feed_->total_frames()) / feed_->sample_rate() : 0);
  }

  static constexpr int64_t kBlock = 4096;
  std::string name_;
  const VideoFormat& format_;
  double fps_;
  int64_t total_;
  std::unique_ptr<AudioSource> sound_;
  std::unique_ptr<AudioFeed> feed_;  // after the source it renders: stopped before it goes
  VideoProgress* progress_;
  std::unique_ptr<VideoEncoder> encoder_;
  // kBlock stereo frames, two floats each.
  std::vector<float> block_ = std::vector<float>(size_t(kBlock) * 2);
  int64_t read_ = 0;
  bool sound_ended_ = false;
};

VideoOutput::VideoOutput(const std::string& name, const SongClock& clock, int64_t last_tick,
                         double fps, double scale, std::unique_ptr<AudioSource> sound,
                         VideoProgress* progress) {
  const double heard = sound ? double(sound->total_frames()) / sound->sample_rate() : 0;
  // Fixed before playing, so VideoFrames stops at it and progress can report against it.
  const int64_t total = VideoLength(clock.Seconds(last_tick), heard, fps);
  writer_ = std::make_unique<Writer>(name, fps, total, std::move(sound), progress);
  frames_ = std::make_unique<VideoFrames>(clock, fps, scale, total, *writer_);
}

VideoOutput::~VideoOutput() = default;

void VideoOutput::Before(const Player& p, int64_t tick) { frames_->Before(p, tick); }

void VideoOutput::Finish(const Player& p) {
  // The remaining frames and their sound go first; only then can the encoder complete the sound to
  // the frames' length.
  frames_->Finish(p);
  writer_->Finish();
}

const std::string& VideoOutput::name() const { return writer_->name(); }
int64_t VideoOutput::frames() const { return writer_->frames(); }
int64_t VideoOutput::pictures() const { return frames_->pictures(); }

}  // namespace plm::view
