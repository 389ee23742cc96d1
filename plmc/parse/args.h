// The argument cursor of the command handlers, and the named ranges of
// their numbers.
//
// A handler asks for its arguments in script order, one call each:
//
//   Args a(*this, top);
//   int page = a.Num(kPage);         // required
//   int index = a.Num(kColorIndex, 0); // its place must be given; empty is 0
//   int width = a.Opt(kCoord, 640);  // may be left off the end, or empty
//   const char* name = a.Str();      // a string
//   a.End();                         // a surplus argument is an error
//
// Each call goes through GetNum, GetStr or CheckEnd, so every bad argument
// is reported in the same words at the same place: a missing one at the
// statement's closing parenthesis, any other at its own token's first
// byte. A handler that stores
// values or writes records as it reads keeps doing so; the cursor does
// nothing ahead of the calls.
#pragma once

#include "plmc/driver/compile.h"

namespace plmc {

// Accepted values of a number argument, both ends included; a negative end
// means no bound on that side (script numbers are never negative).
struct Range {
  double lo;
  double hi;
};

inline constexpr Range kPage{0, 32767};       // a script page
inline constexpr Range kPalette{0, 32767};    // a script palette
inline constexpr Range kCoord{0, 65535};      // a pixel coordinate
inline constexpr Range kColorIndex{0, 255};   // a palette index, a mask
inline constexpr Range kColor{0, 0xFFFFFF};   // a colour 0xRRGGBB
inline constexpr Range kPercent{0, 100};      // a blend weight
inline constexpr Range kPositive{1, -1};      // 1 or more
inline constexpr Range kNonNegative{0, -1};   // 0 or more

class Args {
 public:
  Args(Compiler& c, const Token* top) : c_(c), cur_(top) {}

  // A required number.
  int Num(Range r) { return Take(-1, r); }
  // A number whose place must be given; an empty argument stands for
  // `empty` (no range test applies to it).
  int Num(Range r, int empty) { return Take(empty, r); }
  // A number that may also be left off the end of the list; left off or
  // empty it is `def`.
  int Opt(Range r, int def) { return cur_ == nullptr ? def : Take(def, r); }
  // A required string; valid until the handler returns.
  const char* Str() {
    const char* s = c_.GetStr(cur_);
    cur_ = cur_->next;
    return s;
  }
  // Whether an argument is left to read.
  bool More() const { return cur_ != nullptr; }
  // Where the next argument stands: its token's first byte, or -1, the
  // statement's place, when none is left.
  int Where() const { return cur_ != nullptr ? cur_->start : -1; }
  // After the last parameter: raises "too many parameters" at a surplus
  // argument.
  void End() { c_.CheckEnd(cur_); }

 private:
  int Take(int def, Range r) {
    // A number within its range, as nearly every argument is, is taken
    // here; GetNum handles the rest and reports what is wrong.
    if (cur_ != nullptr && cur_->type == TokenType::Number) {
      const double v = cur_->number;
      if ((r.lo < 0 || v >= r.lo) && (r.hi < 0 || v <= r.hi)) {
        const int n = cur_->number;
        cur_ = cur_->next;
        return n;
      }
    }
    int v = c_.GetNum(cur_, def, r.lo, r.hi);
    cur_ = cur_->next;  // GetNum raised if there was no argument
    return v;
  }

  Compiler& c_;
  const Token* cur_;
};

}  // namespace plmc
