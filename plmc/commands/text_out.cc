// Text output: a text line (or a lyric) laid out in a text window, chunk
// by chunk, in the text mode `ton`; drawing one text; the private text
// screen.
//
// The text is read once from front to back and cut into chunks, each drawn
// from the cursor on one line:
//   modes 0, 1  a chunk is as much text as fits on the line; the time stays.
//   mode 2      "|" ends a chunk. "|4,8|" after a chunk reveals it in two
//               parts, the first at once, the whole 48 ticks (a quarter
//               note) later, and the text after it 24 ticks after that;
//               up to 8 lengths as GetStep reads them, an empty or
//               unreadable one standing for `delta`. "|4|" alone is a rest.
//   mode 3      one character a chunk, each `delta` ticks after the one
//               before; "|AB|" draws a group at once, "_" pauses one step.
// A double-byte character that does not fit on the line goes to the next.
// A ";" that ends the text leaves the cursor after it; otherwise the text
// ends with a new line, and a new line below the window scrolls it up.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "plm/format/plm_format.h"
#include "plmc/commands/text_cells.h"
#include "plmc/commands/text_scan.h"
#include "plmc/driver/compile.h"

using plmc::PixelPoint;
using plmc::PixelRect;

namespace {

// A chunk is revealed in at most this many parts.
constexpr int kMaxSteps = 8;

// A step length is counted in parts of a whole note of this many ticks.
constexpr int kWholeNote = 192;

// A length read from digits, kept above any note value once it passes
// kWholeNote, so that a long run of digits cannot overflow.
constexpr int kLengthCap = kWholeNote + 1;

// Steps added up by ties are kept below this, far above any time the file
// can hold and far below the end of int.
constexpr int kStepCap = 1 << 30;

// The text of one text output, read once from front to back. A lead byte
// and the byte after it always move together.
class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  // At a ";" that ends the text: a terminator, not text.
  bool AtFinal() const { return pos_ + 1 == text_.size() && text_[pos_] == ';'; }
  bool Left() const { return !AtEnd() && !AtFinal(); }
  bool At(char c) const { return !AtEnd() && text_[pos_] == c; }
  std::string_view Char() const {
    return text_.substr(pos_, plmc::CharLength(text_, pos_));
  }
  void Skip() { pos_ += plmc::CharLength(text_, pos_); }
  // Skips everything up to and including the next "|", or to the end.
  void SkipPastBar() {
    while (!AtEnd()) {
      bool bar = At('|');
      Skip();
      if (bar) return;
    }
  }
  int Step() { return plmc::GetStep(text_, pos_); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// One chunk: the text drawn at once from `start` and the steps it takes.
struct Chunk {
  std::string text;
  int start = 0;
  bool pause = false;  // its steps take time even without text
  int steps[kMaxSteps] = {};
  int count = 0;
};

// The layout of one text output in a window.
class TextLayout {
 public:
  TextLayout(Compiler& c, TextWindow& t, std::string_view text, int at)
      : c_(c), t_(t), r_(text), at_(at) {}
  void Run();

 private:
  bool CanStartChunk() const;
  bool Unplaceable() const;
  void BuildChunk(Chunk& chunk);
  void ReadSteps(Chunk& chunk);
  void ReadStepList(Chunk& chunk);
  void Output(const Chunk& chunk);
  void Draw(const Chunk& chunk, int i);
  void NewLine();

  Compiler& c_;
  TextWindow& t_;
  TextReader r_;
  int at_;  // where a time past the file's greatest tick is reported
};

// Lines of chunks until the text ends. Text that can be placed on no line
// (the cursor's line lies below the window, or the window is too narrow
// for a chunk to start at its left edge) is dropped: the cursor and the
// time stay, and no new line is written.
void TextLayout::Run() {
  for (;;) {
    while (CanStartChunk() && r_.Left()) {
      Chunk chunk;
      BuildChunk(chunk);
      ReadSteps(chunk);
      Output(chunk);
    }
    if (r_.Left() && Unplaceable()) return;
    if (r_.AtFinal()) return;
    NewLine();
    if (r_.AtEnd()) return;
  }
}

// A chunk never starts in the window's last column, nor on a line that
// does not fit above its bottom.
bool TextLayout::CanStartChunk() const {
  return t_.x + t_.width - 1 < t_.right && t_.y + t_.height - 1 <= t_.bottom;
}

// A new line starts at the left edge and, below the window, scrolls back
// onto the same line: from there no chunk can ever start.
bool TextLayout::Unplaceable() const {
  return t_.x <= t_.left || t_.y + t_.height - 1 > t_.bottom;
}

// Characters from the cursor while they fit on the line. In mode 3 "|"
// opens a group, which the next "|" closes and ends, and "_" is a pause
// that ends the chunk; in mode 2 "|" ends the chunk and is left for its
// steps. Outside a group, a chunk of mode 3 is one character.
void TextLayout::BuildChunk(Chunk& chunk) {
  chunk.start = t_.x;
  bool group = false;
  while (t_.x + t_.width - 1 <= t_.right && r_.Left()) {
    if (c_.ton == 3 && r_.At('|')) {
      r_.Skip();
      if (group) return;
      group = true;
      continue;
    }
    if ((c_.ton == 3 && r_.At('_')) || (c_.ton == 2 && r_.At('|'))) {
      if (c_.ton == 3) r_.Skip();
      chunk.pause = true;
      return;
    }
    std::string_view ch = r_.Char();
    if (ch.size() == 2 && t_.x + 2 * t_.width - 1 > t_.right) {
      t_.x += t_.width;  // the character goes to the next line
      return;
    }
    chunk.text += ch;
    t_.x += t_.width * static_cast<int>(ch.size());
    r_.Skip();
    if (c_.ton == 3 && !group) return;
  }
}

// One step of `delta` in mode 3, of 0 ticks otherwise, unless a step list
// follows the chunk in mode 2.
void TextLayout::ReadSteps(Chunk& chunk) {
  if (c_.ton == 2 && r_.At('|')) {
    r_.Skip();
    ReadStepList(chunk);
    return;
  }
  chunk.steps[0] = c_.ton == 3 ? c_.delta : 0;
  chunk.count = 1;
}

// "4,8|": lengths separated by ",", ended by "|". After the eighth a ","
// ends the list too; anything else ends it after skipping up to and
// including the next "|".
void TextLayout::ReadStepList(Chunk& chunk) {
  while (chunk.count < kMaxSteps) {
    int step = r_.Step();
    chunk.steps[chunk.count++] = step < 0 ? c_.delta : step;
    if (r_.At('|')) {
      r_.Skip();
      return;
    }
    if (!r_.At(',')) {
      r_.SkipPastBar();
      return;
    }
    r_.Skip();
  }
}

// Each step draws (a part of) the chunk; timed text shows the drawing at
// the step's start and moves the time on by the step.
void TextLayout::Output(const Chunk& chunk) {
  bool text = !chunk.text.empty();
  bool timed = (text && (c_.ton == 2 || c_.ton == 3)) || chunk.pause;
  for (int i = 0; i < chunk.count; ++i) {
    if (text) Draw(chunk, i);
    if (timed) c_.AdvanceTextTime(chunk.steps[i], at_);
  }
}

// The last step draws the whole chunk. An earlier one draws it into the
// lyric strip and copies the left (i + 1) / count of it to the cursor.
void TextLayout::Draw(const Chunk& chunk, int i) {
  c_.UseText();
  if (i == chunk.count - 1) {
    c_.DrawTextA(t_.page, chunk.start, t_.y, t_.mask, t_.color, t_.bcolor,
                 chunk.text.c_str());
    return;
  }
  int64_t w = static_cast<int64_t>(chunk.text.size()) * t_.width;
  c_.DrawTextA(plm::kLyricScreen, 0, 0, t_.mask, t_.color, t_.bcolor,
               chunk.text.c_str());
  c_.output->Move(plm::kLyricScreen, t_.page, t_.mask,
                  PixelRect(0, 0, (i + 1) * w / chunk.count, t_.height - 1),
                  PixelPoint(chunk.start, t_.y));
  c_.Invalidate(PixelRect(chunk.start, t_.y, chunk.start + w - 1,
                          t_.y + t_.height - 1));
}

// The cursor to the start of the next line. Below the window's bottom the
// window scrolls up a line and its last line is cleared with colour 0.
void TextLayout::NewLine() {
  t_.x = t_.left;
  t_.y += t_.height;
  if (t_.y <= t_.bottom) return;
  t_.y -= t_.height;
  c_.output->Move(t_.page, t_.page, t_.mask,
                  PixelRect(t_.left, t_.top + t_.height, t_.right, t_.bottom),
                  PixelPoint(t_.left, t_.top));
  c_.output->DrawBoxFill(
      t_.page, t_.mask,
      PixelRect(t_.left, t_.bottom - t_.height + 1, t_.right, t_.bottom), 0);
  if (c_.IsDisplayPage(t_.page)) {
    c_.Invalidate(PixelRect(t_.left, t_.top, t_.right, t_.bottom));
  }
}

// Digits at `pos` as a length, capped above a whole note.
int ReadLength(std::string_view text, std::size_t& pos) {
  int n = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    n = std::min(n * 10 + (text[pos] - '0'), kLengthCap);
  }
  return n;
}

}  // namespace

namespace plmc {

int GetStep(std::string_view text, std::size_t& pos) {
  int step = -1;
  int last = 0;  // the value added last
  while (pos < text.size()) {
    char c = text[pos];
    if (c == '.' && last != 0) {
      ++pos;
      last /= 2;
    } else if (c == '^' && last != 0) {
      ++pos;
      int n = ReadLength(text, pos);
      last = kWholeNote / (n == 0 ? 1 : n);
    } else if (c >= '0' && c <= '9' && last == 0) {
      int n = ReadLength(text, pos);
      last = n == 0 ? 0 : kWholeNote / n;
      step = 0;
    } else {
      break;
    }
    step = std::min(step + last, kStepCap);
  }
  return step;
}

}  // namespace plmc

void Compiler::TextLyricsOut(std::string_view text, TextWindow& t, int at) {
  TextLayout(*this, t, text, at).Run();
}

void Compiler::UseText() {
  if (tw.page >= 0) return;
  tw.page = plm::kTextScreen;
  const plm::PBinaryOut::VScreenDescription screen(plm::kTextScreen, {640, 480}, 0);
  output->AllocateScreen(&screen, 1);
}

// Without a pattern the text is drawn in its colours; with one, the
// pattern strip is laid where the text goes and the text cut out of it.
// The cells drawn are marked for repaint whatever the page.
void Compiler::DrawTextA(int page, int x, int y, int draw_mask, int color, int bcolor,
                         const char* text) {
  int64_t w = 8 * static_cast<int64_t>(std::strlen(text));
  const plm::PPoint at = PixelPoint(x, y);
  if (pat < 0) {
    output->DrawString(page, draw_mask, plm::kDrawGlyph | plm::kDrawBackground, color, bcolor, at,
                       text);
  } else {
    output->Move(plm::kPatternScreen, page, 255, PixelRect(0, 0, w - 1, 15), at);
    output->DrawString(page, 255, plm::kDrawBackground, 0, 0, at, text);
  }
  Invalidate(PixelRect(x, y, x + w - 1, y + 15));
}

void Compiler::AdvanceTextTime(int ticks, int at) {
  PaintVram();
  time = CheckedTime(static_cast<int64_t>(time) + ticks, at);
  oldtime = time;
  output->SetTime(static_cast<unsigned long>(time));
}
