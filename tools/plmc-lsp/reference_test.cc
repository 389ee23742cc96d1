/*
 * Checks the reference parser and Reference against both the built-in text and the compiler's
 * table. The cases cover: every table row having a section, lookups that ignore case and '@' and
 * follow aliases, snippet and detail strings with their escaping, and the way a small handwritten
 * text is split into sections.
 */
#include "tools/plmc-lsp/reference.h"

#include <gtest/gtest.h>

#include <string>

#include "plmc/commands/comp_sf.h"

namespace plmlsp {
namespace {

// Every command of the table, alias or not, has its section in the
// reference built in, and its completion gives its parameters.
TEST(ReferenceTest, EveryCommandHasItsSection) {
  const Reference ref;
  // The constructor adds exactly one entry per table row, so the sizes must match.
  ASSERT_EQ(ref.Commands().size(), sysfunctable.size());
  for (const CommandEntry& c : ref.Commands()) {
    EXPECT_NE(c.section, nullptr) << c.name;
    // For an alias row, whose section may come from its handler's row, this holds only if the
    // alias is also named in that heading.
    EXPECT_EQ(ref.Find(c.name), c.section) << c.name;
    EXPECT_TRUE(c.snippet.starts_with(c.name + "(")) << c.snippet;
    EXPECT_TRUE(c.detail.starts_with(c.name + "(")) << c.detail;
  }
}

TEST(ReferenceTest, NamesAreFoundInAnyCaseWithOrWithoutTheAtSign) {
  const Reference ref;
  const CommandSection* set_time = ref.Find("SetTime");
  ASSERT_NE(set_time, nullptr);
  EXPECT_EQ(set_time->name, "SetTime");
  EXPECT_EQ(set_time->aliases, std::vector<std::string>{"Time"});
  EXPECT_EQ(set_time->params, (std::vector<std::string>{"measure", "tick?"}));
  EXPECT_EQ(ref.Find("@settime"), set_time);
  EXPECT_EQ(ref.Find("TIME"), set_time);
  EXPECT_EQ(ref.Find("@Time"), set_time);
  // Lookups are exact map finds, so a prefix of a command name matches nothing.
  EXPECT_EQ(ref.Find("SetTim"), nullptr);
  EXPECT_EQ(ref.Find("@"), nullptr);
  EXPECT_EQ(ref.Find(""), nullptr);
  // The section: its heading, its table, up to the next heading.
  EXPECT_TRUE(set_time->markdown.starts_with("### SetTime(measure, tick?) \xE2\x80\x94 also Time\n"));
  EXPECT_NE(set_time->markdown.find("| measure | 1 or more | required |"), std::string::npos);
  // The section stops at the next heading, so the next command's heading is not in it.
  EXPECT_EQ(set_time->markdown.find("### SetDelta"), std::string::npos);
}

TEST(ReferenceTest, SnippetsHoldTheParametersThatMustBeGiven) {
  const Reference ref;
  auto entry = [&](const std::string& name) {
    for (const CommandEntry& c : ref.Commands()) {
      if (c.name == name) return c;
    }
    return CommandEntry{};
  };
  // BoxFill's five parameters are all required, so each becomes a numbered placeholder.
  EXPECT_EQ(entry("BoxFill").snippet, "BoxFill(${1:x1}, ${2:y1}, ${3:x2}, ${4:y2}, ${5:color});");
  EXPECT_EQ(entry("Fade").snippet, "Fade(${1:from}, ${2:to}, ${3:tick});");
  EXPECT_EQ(entry("Fade").detail, "Fade(from, to, tick, step?)  (may be left off: step)");
  EXPECT_EQ(entry("FreePage").snippet, "FreePage(${1:page});");
  EXPECT_EQ(entry("Start").snippet, "Start();");
  // An alias takes the parameters of its command.
  EXPECT_EQ(entry("DPage").snippet, "DPage(${1:page});");
  // In the source text "c\\" is c with one backslash, which the snippet doubles; '$' and '}' each
  // gain one backslash.
  EXPECT_EQ(CallSnippet("X", {"a$b}", "c\\"}), "X(${1:a\\$b\\}}, ${2:c\\\\});");
}

TEST(ReferenceTest, SectionsOfAnyReferenceText) {
  // The text checks several cases: a title and "### Not a command" opening no section, a fenced "#
  // not a heading" kept as body, "## Next" closing A so "after" is dropped, and "### D()" as the
  // last line with no parameters.
  const std::vector<CommandSection> s = ParseReference(
      "# Title\n### Not a command\ntext\n### A(x, y?) \xE2\x80\x94 also B, C\n\nbody\n\n"
      "```\n# not a heading\n```\n## Next\nafter\n### D()\n");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].name, "A");
  EXPECT_EQ(s[0].aliases, (std::vector<std::string>{"B", "C"}));
  // The blank lines inside the section are kept; only trailing blank lines are trimmed, and none
  // follow the closing fence here.
  EXPECT_EQ(s[0].markdown,
            "### A(x, y?) \xE2\x80\x94 also B, C\n\nbody\n\n```\n# not a heading\n```\n");
  EXPECT_EQ(s[1].name, "D");
  EXPECT_TRUE(s[1].params.empty());
}

}  // namespace
}  // namespace plmlsp
