// A TextMate grammar run over text the way VS Code runs one, with the
// regular expressions of Oniguruma (VS Code's own engine): enough of the
// format to test the grammar of EPL. A rule is a `match` (with `captures`),
// or a `begin`/`end` pair (with `beginCaptures`, `endCaptures`, `captures`,
// `contentName` and nested `patterns`), or an `include` of a rule of the
// `repository` ("#name") or of the whole grammar ("$self"), or a list of
// `patterns` alone. A capture may name a scope and tokenise its text with
// `patterns` of its own.
//
// Text is read a line at a time, each with its line break, as VS Code reads
// it; begin/end rules carry over from one line to the next. At each place,
// the rule whose match starts first wins, the earlier rule on a tie, and
// the end of the innermost begin/end rule before its patterns.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace textmate {

// The scopes of one character (byte) of a line, outermost first, without
// the grammar's own scope.
using Scopes = std::vector<std::string>;

struct Rule;

class Grammar {
 public:
  // Reads a grammar from its JSON text (UTF-8 patterns); throws
  // std::runtime_error naming what is wrong, a pattern Oniguruma refuses
  // included.
  explicit Grammar(std::string_view json);
  ~Grammar();
  Grammar(const Grammar&) = delete;
  Grammar& operator=(const Grammar&) = delete;

  const std::string& scope_name() const { return scope_name_; }

  // The scopes of every byte of `text` (UTF-8, lines ended by "\n"), one
  // list per byte. Throws std::runtime_error when the grammar goes round
  // in a loop without moving on.
  std::vector<Scopes> Tokenize(std::string_view text) const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
  std::string scope_name_;
};

}  // namespace textmate
