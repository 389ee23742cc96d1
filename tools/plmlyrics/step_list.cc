#include "tools/plmlyrics/step_list.h"

#include <array>
#include <compare>
#include <span>
#include <vector>

namespace plm::lyrics {
namespace {

// One term of a tie: a length with no, one or two dots.
struct Term {
  const char* text;
  int ticks;
  bool triplet;
};

// Every plain length from the whole note to the 64th, and the triplets from
// the half-note triplet (3) to the 32nd triplet (48), with the dots whose
// halves stay whole ticks; longest first.
constexpr std::array kTerms = {
    Term{"1..", 336, false}, Term{"1.", 288, false}, Term{"1", 192, false},
    Term{"2..", 168, false}, Term{"2.", 144, false}, Term{"2", 96, false},
    Term{"3.", 96, true},    Term{"4..", 84, false}, Term{"4.", 72, false},
    Term{"3", 64, true},     Term{"4", 48, false},   Term{"6.", 48, true},
    Term{"8..", 42, false},  Term{"8.", 36, false},  Term{"6", 32, true},
    Term{"8", 24, false},    Term{"12.", 24, true},  Term{"16..", 21, false},
    Term{"16.", 18, false},  Term{"12", 16, true},   Term{"16", 12, false},
    Term{"32.", 9, false},   Term{"24", 8, true},    Term{"32", 6, false},
    Term{"48", 4, true},     Term{"64", 3, false},
};

constexpr int kMostTerms = 4;

// A composition's cost: a length or a dot counts one each, so "4." (2)
// beats "4^8" on fewer terms and "1^1" (2) beats "1..^4" (4); on equal
// cost fewer terms win, then fewer triplets, then the first met (the
// longest lengths first).
struct Cost {
  int marks = 0;  // lengths and dots
  int terms = 0;
  int triplets = 0;
  friend auto operator<=>(const Cost&, const Cost&) = default;
};

struct Best {
  std::vector<int> terms;  // indices into kTerms
  Cost cost;
  bool found = false;
};

int Dots(const Term& t) {
  int dots = 0;
  for (const char* p = t.text; *p != '\0'; ++p) dots += *p == '.';
  return dots;
}

// Depth-first over non-increasing term indices (longest first), so that
// each sum is met once, in the order the text writes it.
void Search(int remaining, int from, std::vector<int>& chosen, Cost cost, Best& best) {
  if (remaining == 0) {
    if (!best.found || cost < best.cost) best = {chosen, cost, true};
    return;
  }
  if (static_cast<int>(chosen.size()) == kMostTerms) return;
  if (best.found && cost.marks + 1 > best.cost.marks) return;
  for (int i = from; i < static_cast<int>(kTerms.size()); ++i) {
    const Term& t = kTerms[i];
    if (t.ticks > remaining) continue;
    chosen.push_back(i);
    Search(remaining - t.ticks, i, chosen,
           {cost.marks + 1 + Dots(t), cost.terms + 1, cost.triplets + (t.triplet ? 1 : 0)}, best);
    chosen.pop_back();
  }
}

}  // namespace

std::optional<std::string> StepLength(std::int64_t ticks) {
  if (ticks <= 0 || ticks > kLongestStep) return std::nullopt;
  Best best;
  std::vector<int> chosen;
  Search(static_cast<int>(ticks), 0, chosen, Cost{}, best);
  if (!best.found) return std::nullopt;
  std::string text;
  for (int i : best.terms) {
    if (!text.empty()) text += '^';
    text += kTerms[i].text;
  }
  return text;
}

}  // namespace plm::lyrics
