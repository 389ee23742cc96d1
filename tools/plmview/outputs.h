// What plmview writes, each an Observer of the playback: PNG frames at
// given moments, a contact sheet, an animated GIF.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/plmview/frame.h"
#include "tools/plmview/gif_writer.h"
#include "tools/plmview/playback.h"
#include "tools/plmview/song.h"

namespace plm::view {

// Calls Take for each moment (song tick) with the display as it stands
// then: after every record of that tick and none later.
class MomentObserver : public Observer {
 public:
  explicit MomentObserver(std::vector<int64_t> moments) : moments_(std::move(moments)) {}
  void Before(const Player& p, int64_t tick) override;
  void Finish(const Player& p) override;

 protected:
  virtual void Take(const Player& p, int64_t moment) = 0;

 private:
  std::vector<int64_t> moments_;
  size_t next_ = 0;
};

// One PNG a moment, named `prefix` + the song tick (six digits at least) +
// ".png".
class FramesOutput : public MomentObserver {
 public:
  FramesOutput(std::vector<int64_t> moments, std::string prefix, double scale)
      : MomentObserver(std::move(moments)), prefix_(std::move(prefix)), scale_(scale) {}
  const std::vector<std::string>& written() const { return written_; }
  static std::string Name(const std::string& prefix, int64_t tick);

 protected:
  void Take(const Player& p, int64_t moment) override;

 private:
  std::string prefix_;
  double scale_;
  std::vector<std::string> written_;
};

struct SheetStyle {
  int columns = 5;
  double scale = 0.25;  // of a thumbnail
};

// Thumbnails labelled with their tick (and measure:beat with a song): one
// a moment when moments are given, else one for each change of what the
// viewer sees.
class SheetOutput : public Observer {
 public:
  SheetOutput(const SongClock& clock, SheetStyle style, std::vector<int64_t> moments);
  void Before(const Player& p, int64_t tick) override;
  void After(const Player& p, int64_t tick) override;
  void Finish(const Player& p) override;
  // The sheet; throws picture::PictureError.
  void Write(const std::string& name) const;
  size_t count() const { return thumbs_.size(); }

 private:
  void Add(const Frame& frame, int64_t tick);

  const SongClock& clock_;
  SheetStyle style_;
  std::vector<int64_t> moments_;
  size_t next_ = 0;
  uint64_t version_ = UINT64_MAX;
  std::optional<Frame> last_;
  struct Thumb {
    RgbImage image;
    std::string label;
  };
  std::vector<Thumb> thumbs_;
};

// The whole show in real time at `fps` frames a second.
class GifOutput : public Observer {
 public:
  GifOutput(const std::string& name, const SongClock& clock, int64_t first, double fps,
            double scale);
  void Before(const Player& p, int64_t tick) override;
  void Finish(const Player& p) override;
  size_t frames() const { return frames_; }
  const std::string* name() const { return &name_; }

 private:
  void Until(const Player& p, double seconds);
  void Flush(double end);

  std::string name_;
  const SongClock& clock_;
  double start_;
  double fps_;
  double scale_;
  std::unique_ptr<GifWriter> writer_;
  int64_t k_ = 0;  // the next frame
  int64_t last_tick_ = 0;
  uint64_t version_ = UINT64_MAX;
  std::optional<Frame> pending_;
  double pending_since_ = 0;
  size_t frames_ = 0;
};

// Draws `text` (digits, ':', '-' and spaces) in the labels' own 5 x 7
// pixel font at `scale`, top-left corner at (x, y).
void DrawLabel(RgbImage& image, int x, int y, const std::string& text, int scale, Rgb color);

}  // namespace plm::view
