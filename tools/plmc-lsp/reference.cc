/*
 * Turns a markdown reference text into one section per command heading and joins those sections
 * with the compiler's system function table to build completion entries. ParseReference reads line
 * by line and tracks code fences. Each "### Name(params)" heading starts a section, and any other
 * heading outside a fence ends it. The Reference constructor indexes each section under its
 * lower-cased name and aliases. It then resolves every table row to a section: first by the row's
 * own name, then through another row with the same handler. Failing both, it takes the parameters
 * after the last ": " of the row's summary.
 */
#include "tools/plmc-lsp/reference.h"

#include "plmc/commands/comp_sf.h"

namespace plmlsp {
namespace {

constexpr std::string_view kAlso = "\xE2\x80\x94 also ";  // "— also "

// Only ASCII letters are folded; every other byte, UTF-8 included, passes unchanged, so lookups
// ignore case only for A to Z.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A trailing '\r' is stripped as well, so headings of a file with CRLF line ends still parse.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A command heading "### Name(params)" with its aliases after "— also ".
bool ParseHeading(std::string_view line, CommandSection& section) {
  // Only third-level headings count: "## A(x)" and "#### A(x)" return false, and in ParseReference
  // that false also closes the section being collected.
  if (!line.starts_with("### ")) return false;
  line = Trim(line.substr(4));
  const std::size_t open = line.find('(');
  // The ')' is searched from the '(' onward, so a ')' standing before it does not count; a heading
  // with no '(' or with nothing before it, such as "### Not a command", is rejected.
  const std::size_t close = line.find(')', open == std::string_view::npos ? 0 : open);
  if (open == std::string_view::npos || close == std::string_view::npos || open == 0) {
    return false;
  }
  const std::string_view name = line.substr(0, open);
  // The name must be ASCII letters, digits or '_' only, so "Two words(x)" is not a command
  // heading.
  for (char c : name) {
    if (!IsNameChar(c)) return false;
  }
  section.name = std::string(name);
  section.params = SplitParams(line.substr(open + 1, close - open - 1));
  // Aliases are read only after the closing parenthesis, split on commas and trimmed, with empty
  // pieces dropped: "— also B, C" gives {"B", "C"}.
  const std::size_t also = line.find(kAlso, close);
  if (also != std::string_view::npos) {
    std::string_view rest = line.substr(also + kAlso.size());
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      std::string_view alias = Trim(rest.substr(0, comma));
      if (!alias.empty()) section.aliases.emplace_back(alias);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return true;
}

// Lists every parameter as written, then names the '?'-marked ones again without their '?': {from,
// to, tick, step?} gives "Fade(from, to, tick, step?)  (may be left off: step)". A repeated
// "pal..." is not listed as one that may be left off.
std::string Detail(std::string_view name, const std::vector<std::string>& params) {
  std::string detail = std::string(name) + "(";
  std::string optional;
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i > 0) detail += ", ";
    detail += params[i];
    if (params[i].ends_with('?')) {
      optional += optional.empty() ? "" : ", ";
      optional += params[i].substr(0, params[i].size() - 1);
    }
  }
  detail += ")";
  if (!optional.empty()) detail += "  (may be left off: " + optional + ")";
  return detail;
}

}  // namespace

// Empty and blank pieces are dropped, so "a, , b," gives {"a", "b"} and an empty list gives no
// parameters.
std::vector<std::string> SplitParams(std::string_view list) {
  std::vector<std::string> params;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view p = Trim(list.substr(0, comma));
    if (!p.empty()) params.emplace_back(p);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return params;
}

// Optional ("?") and repeated ("...") parameters are skipped, and the rest are numbered from 1
// with no gaps. For example, {from, to, tick, step?} gives "Fade(${1:from}, ${2:to}, ${3:tick});",
// and no parameters at all give "Start();".
std::string CallSnippet(std::string_view name, const std::vector<std::string>& params) {
  std::string snippet = std::string(name) + "(";
  int n = 0;
  for (const std::string& p : params) {
    if (p.ends_with('?') || p.ends_with("...")) continue;
    if (n > 0) snippet += ", ";
    snippet += "${" + std::to_string(++n) + ":";
    for (char c : p) {
      // The characters a snippet's placeholder text must escape.
      if (c == '$' || c == '}' || c == '\\') snippet += '\\';
      snippet += c;
    }
    snippet += "}";
  }
  snippet += ");";
  return snippet;
}

std::vector<CommandSection> ParseReference(std::string_view markdown) {
  std::vector<CommandSection> sections;
  bool open = false;  // a section is being collected
  bool fence = false; // inside a fenced code block, where "#" starts no heading
  while (!markdown.empty()) {
    const std::size_t lf = markdown.find('\n');
    const std::string_view line = markdown.substr(0, lf);
    markdown.remove_prefix(lf == std::string_view::npos ? markdown.size() : lf + 1);
    // The fence toggles before the heading check, so the fence line itself joins an open section
    // and a "#" line inside the fence stays body text.
    if (line.starts_with("```")) fence = !fence;
    // Every heading outside a fence ends the current section; open then says whether this heading
    // starts a new one, so after "## Next" lines are dropped until the next command heading.
    if (!fence && line.starts_with('#')) {
      CommandSection section;
      open = ParseHeading(line, section);
      if (open) sections.push_back(std::move(section));
    }
    // open was just set by the heading, so the heading line becomes the first line of its own
    // section.
    if (open) {
      sections.back().markdown.append(line);
      sections.back().markdown.push_back('\n');
    }
  }
  // Trailing blank lines are cut down to a single final newline: a section ending "body\n\n" keeps
  // "body\n".
  for (CommandSection& s : sections) {
    while (s.markdown.ends_with("\n\n")) s.markdown.pop_back();
  }
  return sections;
}

Reference::Reference() : Reference(BuiltInReference()) {}

// sections_ is filled once here and never resized afterward, so the section pointers handed out by
// Find and stored in commands_ stay valid for the Reference's lifetime.
Reference::Reference(std::string_view markdown) : sections_(ParseReference(markdown)) {
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    // emplace keeps the first entry for a key, so when two sections or aliases share a lower-case
    // name the earlier section wins.
    index_.emplace(Lower(sections_[i].name), i);
    for (const std::string& alias : sections_[i].aliases) index_.emplace(Lower(alias), i);
  }
  // An alias row of the table shares its handler with the command's row.
  for (const SystemFunctionTable& row : sysfunctable) {
    const CommandSection* section = Find(row.name);
    if (section == nullptr) {
      // An alias row with no heading of its own takes the section of the first row, in table
      // order, that has the same handler and a section.
      for (const SystemFunctionTable& other : sysfunctable) {
        if (other.func == row.func && (section = Find(other.name)) != nullptr) break;
      }
    }
    CommandEntry entry;
    entry.name = row.name;
    entry.section = section;
    std::vector<std::string> params;
    if (section != nullptr) {
      params = section->params;
    } else {
      // The table's summary: "what it does: params".
      const std::string_view summary = row.summary;
      // The last ": " is used, so a description that itself contains ": " is skipped. A summary
      // with no ": " leaves no parameters, giving "Name()" and "Name();".
      const std::size_t colon = summary.rfind(": ");
      if (colon != std::string_view::npos) params = SplitParams(summary.substr(colon + 2));
    }
    entry.detail = Detail(row.name, params);
    entry.snippet = CallSnippet(row.name, params);
    commands_.push_back(std::move(entry));
  }
}

// One leading '@' is stripped. No empty name or alias ever enters the index, so "" and "@" both
// find nothing.
const CommandSection* Reference::Find(std::string_view name) const {
  if (name.starts_with('@')) name.remove_prefix(1);
  auto it = index_.find(Lower(name));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

}  // namespace plmlsp
