/*
 * Turns playback into files through Observer callbacks. Before gets each record tick, and any
 * moment below it is taken from the display as it stands; Finish takes the moments left.
 * FramesOutput writes one PNG a moment. SheetOutput collects shrunk thumbnails and lays them out
 * in a labelled grid. GifOutput samples the display at a fixed rate on the song clock and merges
 * runs of equal frames into one GIF frame with a longer delay.
 */
#include "tools/plmview/outputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plm::view {
namespace {

// The labels' font: 7 rows of 5 pixels a character, bit 4 the leftmost.
struct LabelGlyph {
  char c;
  uint8_t rows[7];
};
constexpr LabelGlyph kLabelFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
};

constexpr int kMargin = 8;
constexpr int kLabelScale = 2;
// The label's 14 rows at kLabelScale 2, plus 6: a label starts 4 pixels below its cell's thumbnail
// area.
constexpr int kLabelHeight = 7 * kLabelScale + 6;
constexpr Rgb kBackground = {32, 32, 32};
constexpr Rgb kLabelColor = {224, 224, 224};

}  // namespace

// Each font pixel becomes a scale × scale block, and each character advances 6 × scale. At scale 2
// a glyph covers 10 × 14 pixels, and glyphs sit 12 apart. A character not in the font, such as a
// space, draws nothing but still advances.
void DrawLabel(RgbImage& image, int x, int y, const std::string& text, int scale, Rgb color) {
  for (char c : text) {
    for (const LabelGlyph& g : kLabelFont) {
      if (g.c != c) continue;
      for (int row = 0; row < 7 * scale; ++row)
        for (int col = 0; col < 5 * scale; ++col) {
          const int px = x + col, py = y + row;
          if (!((g.rows[row / scale] >> (4 - col / scale)) & 1) || px < 0 || py < 0 ||
              px >= image.width || py >= image.height)
            continue;
          std::copy(color.begin(), color.end(),
                    &image.rgb[(size_t(py) * size_t(image.width) + size_t(px)) * 3]);
        }
    }
    x += 6 * scale;
  }
}

// Moments below `tick` are taken now, before that tick's records, and a moment equal to it waits
// for a later call. The walk stops at the first moment not below `tick`, so the list must be
// ascending.
void MomentObserver::Before(const Player& p, int64_t tick) {
  for (; next_ < moments_.size() && moments_[next_] < tick; ++next_) Take(p, moments_[next_]);
}

void MomentObserver::Finish(const Player& p) {
  for (; next_ < moments_.size(); ++next_) Take(p, moments_[next_]);
}

std::string FramesOutput::Name(const std::string& prefix, int64_t tick) {
  char digits[32];
  // %06lld pads to six digits and keeps any more. Tick 96 gives prefix + "000096.png", and tick
  // 1234567 gives prefix + "1234567.png".
  std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(tick));
  return prefix + digits + ".png";
}

void FramesOutput::Take(const Player& p, int64_t moment) {
  std::string name = Name(prefix_, moment);
  WriteFramePng(name, TakeFrame(p, scale_));
  written_.push_back(name);
}

SheetOutput::SheetOutput(const SongClock& clock, SheetStyle style, std::vector<int64_t> moments)
    : clock_(clock), style_(style), moments_(std::move(moments)) {}

void SheetOutput::Before(const Player& p, int64_t tick) {
  for (; next_ < moments_.size() && moments_[next_] < tick; ++next_)
    Add(TakeFrame(p, 1.0), moments_[next_]);
}

void SheetOutput::After(const Player& p, int64_t tick) {
  // This path is used only without moments. A new display_version takes a frame, but a frame equal
  // to the last thumbnail adds nothing. Because version_ starts at UINT64_MAX, the first call
  // takes one.
  if (!moments_.empty() || p.display_version() == version_) return;
  version_ = p.display_version();
  Frame frame = TakeFrame(p, 1.0);
  if (last_ && *last_ == frame) return;
  Add(frame, tick);
  last_ = std::move(frame);
}

void SheetOutput::Finish(const Player& p) {
  for (; next_ < moments_.size(); ++next_) Add(TakeFrame(p, 1.0), moments_[next_]);
}

void SheetOutput::Add(const Frame& frame, int64_t tick) {
  const int w = std::max(1, int(std::lround(frame.width * style_.scale)));
  const int h = std::max(1, int(std::lround(frame.height * style_.scale)));
  thumbs_.push_back({Shrink(frame, w, h), clock_.Label(tick)});
}

void SheetOutput::Write(const std::string& name) const {
  // Every cell has the largest thumbnail's size, and the column count is capped by the number of
  // thumbnails. For example, 12 thumbnails in 5 columns take 3 rows, while 3 thumbnails take 3
  // columns. With no thumbnails, one empty cell is written.
  int tw = 1, th = 1;
  for (const Thumb& t : thumbs_) {
    tw = std::max(tw, t.image.width);
    th = std::max(th, t.image.height);
  }
  const int columns = std::max(1, std::min<int>(style_.columns, int(thumbs_.size())));
  const int rows = std::max<int>(1, (int(thumbs_.size()) + columns - 1) / columns);
  RgbImage sheet{columns * (tw + kMargin) + kMargin, rows * (th + kLabelHeight + kMargin) + kMargin,
                 {}};
  sheet.rgb.resize(size_t(sheet.width) * size_t(sheet.height) * 3);
  for (size_t i = 0; i < sheet.rgb.size(); ++i) sheet.rgb[i] = kBackground[i % 3];
  for (size_t i = 0; i < thumbs_.size(); ++i) {
    const Thumb& t = thumbs_[i];
    const int x = kMargin + int(i % size_t(columns)) * (tw + kMargin);
    const int y = kMargin + int(i / size_t(columns)) * (th + kLabelHeight + kMargin);
    for (int row = 0; row < t.image.height; ++row)
      std::copy_n(&t.image.rgb[size_t(row) * size_t(t.image.width) * 3],
                  size_t(t.image.width) * 3,
                  &sheet.rgb[(size_t(y + row) * size_t(sheet.width) + size_t(x)) * 3]);
    DrawLabel(sheet, x, y + th + 4, t.label, kLabelScale, kLabelColor);
  }
  WriteRgbPng(name, std::move(sheet));
}

GifOutput::GifOutput(const std::string& name, const SongClock& clock, int64_t first, double fps,
                     double scale)
    : name_(name), clock_(clock), start_(clock.Seconds(first)), fps_(fps), scale_(scale) {}

void GifOutput::Before(const Player& p, int64_t tick) {
  last_tick_ = tick;
  Until(p, clock_.Seconds(tick));
}

// Frames for the times before `seconds`, with the display as it stands.
void GifOutput::Until(const Player& p, double seconds) {
  for (;; ++k_) {
    // Frame k is due at start_ + k / fps. When a frame's display_version or pixels match the
    // pending frame, it lengthens that frame instead of adding one.
    const double t = start_ + double(k_) / fps_;
    if (t >= seconds) return;
    if (pending_ && p.display_version() == version_) continue;
    version_ = p.display_version();
    Frame frame = TakeFrame(p, scale_);
    if (pending_ && *pending_ == frame) continue;
    Flush(t);
    pending_ = std::move(frame);
    pending_since_ = t;
  }
}

void GifOutput::Flush(double end) {
  if (!pending_) return;
  if (!writer_) writer_ = std::make_unique<GifWriter>(name_, pending_->width, pending_->height);
  // Both ends are rounded to hundredths before subtracting, so the errors do not add up: from
  // 0.333 s to 0.666 s the delay is 67 - 33 = 34.
  const int delay = int(std::lround(end * 100) - std::lround(pending_since_ * 100));
  writer_->Add(*pending_, delay);
  ++frames_;
  pending_.reset();
}

// The last state of the show is held for a second.
void GifOutput::Finish(const Player& p) {
  const double end = std::max(clock_.Seconds(last_tick_), start_ + double(k_) / fps_);
  Frame frame = TakeFrame(p, scale_);
  if (!pending_ || !(*pending_ == frame)) {
    Flush(end);
    pending_ = std::move(frame);
    pending_since_ = end;
  }
  Flush(end + 1.0);
  // The last Flush always has a pending frame, so writer_ exists here.
  writer_->Close();
}

}  // namespace plm::view
