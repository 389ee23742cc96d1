// The video of a show (--video): its frames at a steady rate in song time,
// with the song's sound, encoded as the show plays.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tools/plmview/audio_source.h"
#include "tools/plmview/frame.h"
#include "tools/plmview/playback.h"
#include "tools/plmview/song.h"

namespace plm::view {

// The frame, at `fps` frames a second, that song time `seconds` falls in:
// floor(seconds x fps), a time a rounding error short of a frame's start
// counted in that frame; 0 for times before the song.
int64_t FrameAt(double seconds, double fps);

// Frames in a video whose show's last record lies at `last` seconds and
// whose sound lasts `sound` seconds (0 without): the last state of the
// show is held for a second, and the frames last as long as the sound.
int64_t VideoLength(double last, double sound, double fps);

// Where a video's frames go, in order.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // The next frame shows `frame`.
  virtual void Picture(const Frame& frame) = 0;
  // The next frame shows what the one before showed.
  virtual void Again() = 0;
};

// The frames of a video of the show, `total` of them at `fps` frames a
// second from the song's time 0: a change of the display at song time t
// shows from frame FrameAt(t, fps) on. A frame is drawn only when the
// display may have changed, and passed on as new only when it did.
class VideoFrames : public Observer {
 public:
  VideoFrames(const SongClock& clock, double fps, double scale, int64_t total, FrameSink& sink)
      : clock_(clock), fps_(fps), scale_(scale), total_(total), sink_(sink) {}
  void Before(const Player& p, int64_t tick) override;
  void Finish(const Player& p) override;
  int64_t total() const { return total_; }
  // Frames that showed a new picture.
  int64_t pictures() const { return pictures_; }

 private:
  void Until(const Player& p, int64_t frame);

  const SongClock& clock_;
  double fps_;
  double scale_;
  int64_t total_;
  FrameSink& sink_;
  int64_t next_ = 0;
  uint64_t version_ = 0;
  std::optional<Frame> last_;
  int64_t pictures_ = 0;
};

// Told how far a video has come: frames encoded and seconds of sound.
class VideoProgress {
 public:
  virtual ~VideoProgress() = default;
  virtual void Video(int64_t frames, int64_t total, double sound, double sound_total) = 0;
};

// Writes the video of the show to `name` (.mp4, .mkv or .webm) as it
// plays, at `fps` frames a second with the display scaled by `scale`
// (nearest pixel), with the sound of `sound` when it is not null. The
// sound is rendered on a thread of its own while the show plays.
class VideoOutput : public Observer {
 public:
  // Throws VideoError, before anything is written, for a name of no known
  // type or an encoder the library lacks.
  VideoOutput(const std::string& name, const SongClock& clock, int64_t last_tick, double fps,
              double scale, std::unique_ptr<AudioSource> sound, VideoProgress* progress);
  ~VideoOutput() override;
  void Before(const Player& p, int64_t tick) override;
  // Completes the video and puts it in place. Throws VideoError.
  void Finish(const Player& p) override;

  const std::string& name() const;
  int64_t frames() const;
  int64_t pictures() const;

 private:
  class Writer;
  std::unique_ptr<Writer> writer_;
  std::unique_ptr<VideoFrames> frames_;
};

}  // namespace plm::view
