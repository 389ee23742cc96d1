#include "song/note_values.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace plm::song {
namespace {

// Plain notes: 6 ticks (a 32nd) doubled per step up to the whole note.
constexpr std::array<const char*, 6> kPlain = {"32", "16", "8", "4", "2", "1"};
constexpr std::int64_t kPlainUnit = 6;
// Triplets: 8 ticks (a 16th triplet) doubled up to the half-note triplet.
constexpr std::array<const char*, 4> kTriplet = {"24", "12", "6", "3"};
constexpr std::int64_t kTripletUnit = 8;
// The lengths below both units that a single number names: 192 / n.
constexpr std::array<const char*, 5> kShortest = {"", "192", "96", "64", "48"};

// Names `units` (> 0) of `unit` ticks each with the notes of `names` (the
// note of unit ticks first, each next one twice as long), longest first:
// a note directly followed by the note of half its length becomes a dotted
// note, up to `max_dots` dots; the longest note is repeated for what lies
// beyond it ("1^1^4").
std::string NameRun(std::int64_t units, const auto& names, int max_dots) {
  const int top = int(names.size()) - 1;
  const std::int64_t top_units = std::int64_t{1} << top;
  std::string name;
  for (std::int64_t i = units / top_units; i > 0; --i) {
    if (!name.empty()) name += '^';
    name += names[std::size_t(top)];
  }
  // Bits of the rest, longest first; `dots` counts the dots of the last
  // note written and is -1 when the note just above it was not played.
  int dots = units >= top_units ? 0 : -1;
  for (int bit = top - 1; bit >= 0; --bit) {
    if (!(units >> bit & 1)) {
      dots = -1;
      continue;
    }
    if (dots >= 0 && dots < max_dots) {
      name += '.';
      ++dots;
      continue;
    }
    if (!name.empty()) name += '^';
    name += names[std::size_t(bit)];
    dots = 0;
  }
  return name;
}

std::string NamePlain(std::int64_t ticks) { return NameRun(ticks / kPlainUnit, kPlain, 2); }

// How a name reads: fewer notes first, then fewer dots.
std::pair<std::size_t, std::size_t> Weight(const std::string& name) {
  return {std::count(name.begin(), name.end(), '^'), std::count(name.begin(), name.end(), '.')};
}

// The exact name of `ticks` (> 0), if it has one.
std::optional<std::string> ExactName(std::int64_t ticks) {
  if (ticks < std::int64_t(kShortest.size())) return kShortest[std::size_t(ticks)];
  if (ticks % kPlainUnit == 0) return NamePlain(ticks);
  if (ticks % kTripletUnit != 0) return std::nullopt;
  // A plain note tied to one triplet (`4^6`), the longest plain note
  // first, or triplets alone, tied without dots, below two half-note
  // triplets.
  std::optional<std::string> best;
  auto consider = [&best](std::string name) {
    if (!best || Weight(name) < Weight(*best)) best = std::move(name);
  };
  for (int bit = 0; bit < int(kTriplet.size()); ++bit) {
    const std::int64_t triplet = kTripletUnit << bit;
    const std::int64_t plain = ticks - triplet;
    if (plain > 0 && plain % kPlainUnit == 0)
      consider(NamePlain(plain) + "^" + kTriplet[std::size_t(bit)]);
  }
  const std::int64_t units = ticks / kTripletUnit;
  if (units < std::int64_t{2} << (kTriplet.size() - 1)) consider(NameRun(units, kTriplet, 0));
  return best;
}

// The multiple of `grid` nearest to `ticks`, at least one grid.
std::int64_t Nearest(std::int64_t ticks, std::int64_t grid) {
  return std::max(grid, (ticks + grid / 2) / grid * grid);
}

}  // namespace

NoteValue NameNoteValue(std::int64_t ticks) {
  if (ticks <= 0 || ticks > kLongestNoteValue) return {};
  if (std::optional<std::string> name = ExactName(ticks)) return {*name, ticks, true};
  // The nearest 16th note or triplet eighth; below them a 32nd or a 16th
  // triplet. On a tie the earlier of the list wins.
  std::int64_t best = 0;
  for (std::int64_t candidate : {Nearest(ticks, 12), Nearest(ticks, 16), kPlainUnit, kTripletUnit}) {
    if (best == 0 || std::llabs(candidate - ticks) < std::llabs(best - ticks)) best = candidate;
  }
  return {*ExactName(best), best, false};
}

std::int64_t StepTicks(const std::string& text) {
  // A number: its digits, held below a bound beyond which 192 / n is 0.
  std::size_t i = 0;
  auto number = [&text, &i] {
    std::int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      n = std::min<std::int64_t>(n * 10 + (text[i] - '0'), 1000);
    return n;
  };
  if (text.empty() || text[0] < '0' || text[0] > '9') return -1;
  const std::int64_t first = number();
  std::int64_t last = first == 0 ? 0 : kWholeNoteTicks / first;
  std::int64_t step = last;
  while (i < text.size() && last != 0) {
    if (text[i] == '.') {
      ++i;
      last /= 2;
    } else if (text[i] == '^') {
      ++i;
      const std::int64_t n = number();
      last = kWholeNoteTicks / (n == 0 ? 1 : n);
    } else {
      break;
    }
    step += last;
  }
  return i == text.size() ? step : -1;
}

}  // namespace plm::song
