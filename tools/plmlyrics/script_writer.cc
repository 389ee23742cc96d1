#include "tools/plmlyrics/script_writer.h"

#include <map>
#include <optional>

#include "tools/plmlyrics/alignment.h"
#include "tools/plmlyrics/step_list.h"

namespace plm::lyrics {
namespace {

constexpr std::int64_t kShowTimeBase = 48;

// A syllable as text-line text: "|" would cut it, so it shows as a blank.
std::string TextOf(const std::string& text, ScriptEncoding encoding) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharLength(text, i, encoding);
    if (n == 1 && text[i] == '|') {
      out += ' ';
    } else {
      out.append(text, i, n);
    }
    i += n;
  }
  return out;
}

// Writes text lines: pieces are added one by one and the line is ended
// with ";" (the cursor stays) or a new line.
class TextLineWriter {
 public:
  explicit TextLineWriter(std::string& out) : out_(out) {}

  void Piece(const std::string& text) { body_ += text; }
  void Step(const std::string& lengths) { body_ += "|" + lengths + "|"; }
  // Ends the text line; `new_line` moves the cursor to the next row.
  void End(bool new_line) {
    if (body_.empty() && !new_line) return;
    // A ";" that ends a text line keeps the cursor and is no text: a text
    // that ends in one, on a line that moves on, gets another and then a
    // text line of its own that only moves the cursor to the next row.
    const bool semicolon = !body_.empty() && body_.back() == ';';
    out_ += "$" + body_;
    if (!new_line) {
      out_ += ";\n";
    } else if (semicolon) {
      out_ += ";\n$\n";
    } else {
      out_ += "\n";
    }
    body_.clear();
  }

 private:
  std::string& out_;
  std::string body_;
};

// The step-list entries of the lengths met so far: a song repeats them.
using LengthCache = std::map<std::int64_t, std::optional<std::string>>;

const std::optional<std::string>& CachedStepLength(std::int64_t ticks, LengthCache& cache) {
  auto it = cache.find(ticks);
  if (it == cache.end()) it = cache.emplace(ticks, StepLength(ticks)).first;
  return it->second;
}

void WriteLine(const LyricLine& line, const song::Song& song, ScriptEncoding encoding,
               LengthCache& cache, std::string& out) {
  const std::int64_t division = song.division();
  const song::MeasureMap& measures = song.measure_map();
  const std::int64_t first = line.syllables.front().tick;
  const std::int64_t measure = measures.PositionOf(first).measure;
  const std::int64_t start = ShowTick(measures.MeasureStart(measure), division);
  out += "\n// " + PlaceName(measures, first) + "\n";
  out += "SetTime(" + std::to_string(measure + 1) + ", " +
         std::to_string(ShowTick(first, division) - start) + ");\n";
  if (line.new_screen) out += "TextClear();\nTextHome();\n";
  TextLineWriter text(out);
  for (std::size_t i = 0; i < line.syllables.size(); ++i) {
    text.Piece(TextOf(line.syllables[i].text, encoding));
    if (i + 1 == line.syllables.size()) break;
    const std::int64_t step =
        ShowTick(line.syllables[i + 1].tick, division) - ShowTick(line.syllables[i].tick, division);
    if (const std::optional<std::string>& lengths = CachedStepLength(step, cache)) {
      text.Step(*lengths);
    } else {
      text.End(false);
      if (step > 0) out += "Wait(" + std::to_string(step) + ");\n";
    }
  }
  text.End(true);
}

}  // namespace

std::int64_t ShowTick(std::int64_t tick, std::int64_t division) {
  return static_cast<std::int64_t>(static_cast<__int128>(tick) * kShowTimeBase / division);
}

std::string WriteScript(const Lyrics& lyrics, const song::Song& song, const ScriptHead& head) {
  std::string out;
  if (head.encoding == ScriptEncoding::kUtf8) out += "\xEF\xBB\xBF";
  for (const std::string& line : head.about) out += "// " + line + "\n";
  for (const std::string& line : lyrics.comments) out += "// " + line + "\n";
  out +=
      "\nPelmorWRD(2);\n"
      "Start();\n"
      "// Text mode 2: each syllable is shown at once, and the next follows\n"
      "// when the note lengths after it are over.\n"
      "TextMode(2);\n";
  LengthCache cache;
  for (const LyricLine& line : lyrics.lines) {
    if (!line.syllables.empty()) WriteLine(line, song, head.encoding, cache, out);
  }
  return out;
}

}  // namespace plm::lyrics
