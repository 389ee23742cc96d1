/*
 * Tests Grammar on a small inline grammar covering match rules, captures with patterns of their
 * own, begin/end rules nested through "$self" over two lines, refused grammars and the guard
 * against looping in place. Each case looks up scopes by the first occurrence of a piece of text.
 */
#include "editors/test/textmate.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using textmate::Grammar;
using textmate::Scopes;

// The scopes of the first byte of the first `needle` in `text`.
Scopes At(const std::vector<Scopes>& scopes, std::string_view text, std::string_view needle) {
  // A needle that is not in the text throws instead of indexing at npos.
  size_t at = text.find(needle);
  if (at == std::string_view::npos) throw std::logic_error("no such text in the case");
  return scopes[at];
}

// "block" comes first and "pair" before "words", so "{" opens a block and "<...>" is taken whole
// rather than as words. Group 2 of "pair" marks digits inside the brackets.
constexpr std::string_view kGrammar = R"json({
  "scopeName": "source.t",
  "patterns": [{"include": "#block"}, {"include": "#pair"}, {"include": "#words"}],
  "repository": {
    "words": {"patterns": [{"match": "[a-z]+", "name": "word"},
                           {"match": "[0-9]+", "name": "number"}]},
    "pair": {"match": "(<)([^>]*)(>)",
             "captures": {"1": {"name": "open"}, "3": {"name": "close"},
                          "2": {"name": "inside", "patterns": [{"match": "[0-9]", "name": "digit"}]}}},
    "block": {"begin": "\\{", "end": "\\}", "name": "block", "contentName": "body",
              "beginCaptures": {"0": {"name": "brace"}}, "endCaptures": {"0": {"name": "brace"}},
              "patterns": [{"include": "$self"}]}
  }
})json";

TEST(TextMateTest, MatchRulesGiveTheirScopesAndTheFirstMatchWins) {
  Grammar grammar(kGrammar);
  EXPECT_EQ(grammar.scope_name(), "source.t");
  std::string_view text = "abc 12 ?\n";
  auto scopes = grammar.Tokenize(text);
  EXPECT_EQ(At(scopes, text, "abc"), Scopes{"word"});
  EXPECT_EQ(At(scopes, text, "12"), Scopes{"number"});
  // The first " " is byte 3. Neither spaces nor "?" match any rule, so they keep the root's empty
  // scopes.
  EXPECT_EQ(At(scopes, text, " "), Scopes{});
  EXPECT_EQ(At(scopes, text, "?"), Scopes{});
}

TEST(TextMateTest, CapturesNameTheirTextAndTokeniseItWithTheirPatterns) {
  Grammar grammar(kGrammar);
  std::string_view text = "<a1>\n";
  auto scopes = grammar.Tokenize(text);
  EXPECT_EQ(At(scopes, text, "<"), (Scopes{"open"}));
  EXPECT_EQ(At(scopes, text, "a"), (Scopes{"inside"}));
  // "1" gets "inside" from the capture and "digit" from the nested Scan over "a1".
  EXPECT_EQ(At(scopes, text, "1"), (Scopes{"inside", "digit"}));
  EXPECT_EQ(At(scopes, text, ">"), (Scopes{"close"}));
}

TEST(TextMateTest, BeginEndRulesNestThroughSelfAndCarryOverLines) {
  Grammar grammar(kGrammar);
  std::string_view text = "{ab {cd\n9}} x\n";
  auto scopes = grammar.Tokenize(text);
  EXPECT_EQ(At(scopes, text, "{"), (Scopes{"block", "brace"}));
  EXPECT_EQ(At(scopes, text, "ab"), (Scopes{"block", "body", "word"}));
  // The inner "{" pushes a second block frame, which stays open across the line break.
  EXPECT_EQ(At(scopes, text, "cd"), (Scopes{"block", "body", "block", "body", "word"}));
  EXPECT_EQ(At(scopes, text, "9"), (Scopes{"block", "body", "block", "body", "number"}));
  // The first "}" of "}}" closes the inner block, so it carries the outer block's body.
  EXPECT_EQ(At(scopes, text, "}}"), (Scopes{"block", "body", "block", "brace"}));
  EXPECT_EQ(At(scopes, text, "} x"), (Scopes{"block", "brace"}));
  EXPECT_EQ(At(scopes, text, "x"), Scopes{"word"});
}

TEST(TextMateTest, BadGrammarsAreRefused) {
  // An unbalanced parenthesis, an include of an unknown rule, and a begin without an end.
  EXPECT_THROW(Grammar(R"({"patterns": [{"match": "(", "name": "x"}]})"), std::runtime_error);
  EXPECT_THROW(Grammar(R"({"patterns": [{"include": "#nothing"}]})"), std::runtime_error);
  EXPECT_THROW(Grammar(R"({"patterns": [{"begin": "a"}]})"), std::runtime_error);
}

TEST(TextMateTest, AGrammarThatDoesNotMoveOnIsReported) {
  // "x*" matches empty at byte 0 of "y", which trips the check on match rules.
  Grammar grammar(R"({"patterns": [{"match": "x*", "name": "x"}]})");
  EXPECT_THROW(grammar.Tokenize("y\n"), std::runtime_error);
}

}  // namespace
