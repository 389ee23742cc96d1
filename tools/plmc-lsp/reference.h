// The language reference (docs/commands.md, built into the program) and the
// command table, as the editor shows them: a command's section of the
// reference on hover, and the commands with their parameter lists for
// completion.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace plmlsp {

// One command's section of the reference: "### Name(params) — also Alias"
// and what follows up to the next heading.
struct CommandSection {
  std::string name;                  // as in the heading
  std::vector<std::string> params;   // "x1", "tick?", "pal..."
  std::vector<std::string> aliases;
  std::string markdown;              // the section, heading included
};

// A command of the table for completion.
struct CommandEntry {
  std::string name;     // as in the table
  std::string detail;   // "Fade(from, to, tick, step?)", and which may be left off
  std::string snippet;  // "Fade(${1:from}, ${2:to}, ${3:tick});"
  const CommandSection* section = nullptr;  // its section, if the reference has one
};

// The sections of a reference text, by their command names.
std::vector<CommandSection> ParseReference(std::string_view markdown);

// The parameter list of a heading or a table summary, "x1, y1, step?".
std::vector<std::string> SplitParams(std::string_view list);

// The snippet of a call: the parameters that must be given, as
// placeholders, each repeated one ("pal...") left out.
std::string CallSnippet(std::string_view name, const std::vector<std::string>& params);

class Reference {
 public:
  // The reference built into the program, and the compiler's table.
  Reference();
  // Another reference text, for tests.
  explicit Reference(std::string_view markdown);
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  // The section of the command or alias `name` (any case, with or without
  // "@"); null for a name that is no command.
  const CommandSection* Find(std::string_view name) const;
  // Every command of the table, aliases included, in table order.
  const std::vector<CommandEntry>& Commands() const { return commands_; }

 private:
  std::vector<CommandSection> sections_;
  std::map<std::string, std::size_t, std::less<>> index_;  // lower-case name -> section
  std::vector<CommandEntry> commands_;
};

// The text of docs/commands.md, built into the program.
std::string_view BuiltInReference();

}  // namespace plmlsp
