/*
 * Reads a TextMate grammar from JSON into Rule records and assigns a list of scope names to every
 * byte of a text, searching with Oniguruma. The constructor first parses every rule into a deque,
 * then resolves each `include` to a target rule. Tokenize cuts the text into lines and runs Scan
 * on each line, sharing one stack of Frames so that begin/end rules stay open from one line to the
 * next. Scan repeatedly takes the earliest match among the innermost frame's end and the rules it
 * can reach, and fills in scopes. It then pushes or pops frames, and its captures may run a nested
 * Scan over their own text.
 */
#include "editors/test/textmate.h"

#include <oniguruma.h>

#include <deque>
#include <map>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace textmate {
namespace {

using Json = nlohmann::json;

// Deleter that lets unique_ptr release a compiled pattern with onig_free.
struct RegexFree {
  void operator()(OnigRegexType* regex) const { onig_free(regex); }
};
using Regex = std::unique_ptr<OnigRegexType, RegexFree>;

// The argument 1 makes onig_region_free release the region struct along with its offset arrays.
struct RegionFree {
  void operator()(OnigRegion* region) const { onig_region_free(region, 1); }
};
using Region = std::unique_ptr<OnigRegion, RegionFree>;

// Compiles a pattern as VS Code does: UTF-8, Oniguruma's own (Ruby) syntax,
// numbered groups captured beside named ones.
Regex Compile(const std::string& pattern) {
  OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
  onig_initialize(encodings, 1);  // once; later calls do nothing
  OnigRegex regex = nullptr;
  OnigErrorInfo info{};
  const auto* p = reinterpret_cast<const UChar*>(pattern.data());
  int status = onig_new(&regex, p, p + pattern.size(), ONIG_OPTION_CAPTURE_GROUP,
                        ONIG_ENCODING_UTF8, ONIG_SYNTAX_DEFAULT, &info);
  // On failure, Oniguruma's message for the code is thrown together with the pattern, so the
  // constructor names the pattern it refused.
  if (status != ONIG_NORMAL) {
    UChar message[ONIG_MAX_ERROR_MESSAGE_LEN];
    onig_error_code_to_str(message, status, &info);
    throw std::runtime_error("pattern /" + pattern +
                             "/: " + reinterpret_cast<const char*>(message));
  }
  // The returned unique_ptr now owns the pattern and frees it through RegexFree.
  return Regex(regex);
}

Region NewRegion() { return Region(onig_region_new()); }

}  // namespace

// A group of a match: `name` is added to the group's bytes, and `patterns` tokenise the group's
// text on their own.
struct Capture {
  std::string name;
  std::vector<const Rule*> patterns;
};

// A Rule's kind follows from which fields are set: `match`, `begin` with `end`, `include`, or only
// `patterns`. Every Rule lives in Impl's deque, and the pointers here point into it.
struct Rule {
  std::string name;
  std::string content_name;
  Regex match;
  Regex begin;
  Regex end;
  std::map<int, Capture> captures;
  // Parse fills these from "captures" when "beginCaptures" or "endCaptures" is absent.
  std::map<int, Capture> begin_captures;
  std::map<int, Capture> end_captures;
  std::vector<const Rule*> patterns;
  std::string include;
  const Rule* target = nullptr;  // what `include` names
};

namespace {

// A begin/end rule in force: its rule and the scopes of its text.
struct Frame {
  const Rule* rule;
  Scopes outer;    // the scopes around it, with its name: its begin and end
  Scopes content;  // with its contentName too: the text between
};

// Takes `scopes` by value and appends `name` only if it is non-empty, so a rule without a name
// adds no level.
Scopes With(Scopes scopes, const std::string& name) {
  if (!name.empty()) scopes.push_back(name);
  return scopes;
}

}  // namespace

class Grammar::Impl {
 public:
  // An include may name a rule that is parsed later, so targets are resolved only after every rule
  // exists. The root is wrapped in a rule that has only `patterns`, so Collect opens it as a list.
  explicit Impl(const Json& grammar) {
    if (grammar.contains("repository")) {
      for (const auto& [key, value] : grammar["repository"].items()) {
        repository_[key] = Parse(value);
      }
    }
    root_ = Parse(Json{{"patterns", grammar.at("patterns")}});
    for (Rule& rule : rules_) {
      if (rule.include.empty()) continue;
      if (rule.include == "$self" || rule.include == "$base") {
        rule.target = root_;
      } else if (rule.include[0] == '#' && repository_.count(rule.include.substr(1))) {
        rule.target = repository_[rule.include.substr(1)];
      } else {
        throw std::runtime_error("include of an unknown rule: " + rule.include);
      }
    }
  }

  // `out` must hold one entry per byte of `text`. Scan gets `&out[start]` so that it can index by
  // offsets inside the line. For example, "ab\ncd" runs as [0,3) "ab\n" and [3,5) "cd", the last
  // line without a break.
  void Tokenize(std::string_view text, std::vector<Scopes>& out) const {
    std::vector<Frame> stack{{root_, {}, {}}};
    size_t start = 0;
    while (start < text.size()) {
      size_t lf = text.find('\n', start);
      size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
      Scan(text.substr(start, end - start), 0, stack, &out[start]);
      start = end;
    }
  }

 private:
  // emplace_back on a deque leaves earlier elements in place, so the pointer returned here stays
  // valid while recursive calls add more rules.
  Rule* Parse(const Json& json) {
    Rule& rule = rules_.emplace_back();
    rule.name = json.value("name", "");
    rule.content_name = json.value("contentName", "");
    if (json.contains("match")) rule.match = Compile(json["match"]);
    if (json.contains("begin")) {
      rule.begin = Compile(json["begin"]);
      if (!json.contains("end")) throw std::runtime_error("a begin rule without end");
      rule.end = Compile(json["end"]);
    }
    if (json.contains("include")) rule.include = json["include"];
    if (json.contains("patterns")) {
      for (const Json& child : json["patterns"]) rule.patterns.push_back(Parse(child));
    }
    ParseCaptures(json, "captures", rule.captures);
    ParseCaptures(json, "beginCaptures", rule.begin_captures);
    ParseCaptures(json, "endCaptures", rule.end_captures);
    // When "captures" stands in for begin or end captures, its child patterns are parsed again
    // here into separate Rule records.
    if (rule.begin_captures.empty()) ParseCaptures(json, "captures", rule.begin_captures);
    if (rule.end_captures.empty()) ParseCaptures(json, "captures", rule.end_captures);
    return &rule;
  }

  // JSON keys are group numbers written as strings: "2" becomes group 2.
  void ParseCaptures(const Json& json, const char* key, std::map<int, Capture>& out) {
    if (!json.contains(key)) return;
    for (const auto& [number, value] : json[key].items()) {
      Capture& capture = out[std::stoi(number)];
      capture.name = value.value("name", "");
      if (value.contains("patterns")) {
        for (const Json& child : value["patterns"]) capture.patterns.push_back(Parse(child));
      }
    }
  }

  // The rules that can match inside a rule: includes followed, lists of
  // patterns opened, in order.
  void Collect(const std::vector<const Rule*>& patterns, std::vector<const Rule*>& out,
               std::set<const Rule*>& opened) const {
    for (const Rule* rule : patterns) {
      while (rule->target != nullptr) rule = rule->target;
      // Rules with `match` or `begin` become candidates in order. A list-only rule, such as the
      // root reached through "$self", is expanded at most once per call because of `opened`, which
      // stops the recursion.
      if (rule->match || rule->begin) {
        out.push_back(rule);
      } else if (opened.insert(rule).second) {
        Collect(rule->patterns, out, opened);
      }
    }
  }

  // Scans `line` from `pos` to its end under the rules of `stack`, writing
  // the scopes of each byte into `out` (the scopes of the line's first).
  void Scan(std::string_view line, size_t pos, std::vector<Frame>& stack, Scopes* out) const {
    const auto* str = reinterpret_cast<const UChar*>(line.data());
    const UChar* str_end = str + line.size();
    // `best` holds the groups of the winning match so far; swapping it with `found` keeps them
    // without copying.
    Region best = NewRegion();
    Region found = NewRegion();
    int standing = 0;  // matches in a row that did not move on
    for (;;) {
      const Frame& top = stack.back();
      // Rebuilt on every pass because the frame on top may have changed.
      std::vector<const Rule*> candidates;
      std::set<const Rule*> opened;
      Collect(top.rule->patterns, candidates, opened);

      long best_at = -1;
      const Rule* winner = nullptr;  // nullptr with best_at >= 0: the end
      // The end pattern is searched first and a candidate must start strictly earlier to replace
      // it, so the end wins ties. The same strict test keeps the earlier candidate on a tie.
      if (top.rule->end) {
        best_at = onig_search(top.rule->end.get(), str, str_end, str + pos, str_end, best.get(),
                              ONIG_OPTION_NONE);
      }
      for (const Rule* rule : candidates) {
        OnigRegexType* regex = rule->match ? rule->match.get() : rule->begin.get();
        // The subject starts at the line's first byte and only the search starts at `pos`, so the
        // offsets in the regions are relative to the line.
        long at = onig_search(regex, str, str_end, str + pos, str_end, found.get(),
                              ONIG_OPTION_NONE);
        if (at >= 0 && (best_at < 0 || at < best_at)) {
          best_at = at;
          winner = rule;
          std::swap(best, found);
        }
      }
      // Nothing matches: the rest of the line takes the frame's content scopes, and the stack
      // stays as it is for the next line.
      if (best_at < 0) {
        Fill(out, pos, line.size(), top.content);
        return;
      }
      const auto at = static_cast<size_t>(best_at);
      const auto past = static_cast<size_t>(best->end[0]);
      Fill(out, pos, at, top.content);
      // The end's bytes take `outer`, the scopes without contentName, and then the frame is
      // removed.
      if (winner == nullptr) {
        Fill(out, at, past, top.outer);
        ApplyCaptures(line, *best, top.rule->end_captures, out);
        stack.pop_back();
        if (stack.empty()) throw std::runtime_error("the grammar's root ended");
      } else if (winner->match) {
        Scopes scopes = With(top.content, winner->name);
        Fill(out, at, past, scopes);
        ApplyCaptures(line, *best, winner->captures, out);
        // This is checked after filling; for example, "x*" on "y" matches empty at 0 and throws.
        if (past == pos) throw std::runtime_error("a match rule matched nothing");
      } else {
        Scopes outer = With(top.content, winner->name);
        Fill(out, at, past, outer);
        ApplyCaptures(line, *best, winner->begin_captures, out);
        Scopes content = With(outer, winner->content_name);
        // The new frame governs the rest of this line and any later lines until its end matches.
        stack.push_back({winner, std::move(outer), std::move(content)});
      }
      // Empty begin or end matches are tolerated up to 100 in a row at one place.
      standing = past == pos ? standing + 1 : 0;
      if (standing > 100) throw std::runtime_error("the grammar goes round without moving on");
      pos = past;
    }
  }

  // Replaces the scopes of [from, to), so capture names added afterwards sit on top of them.
  static void Fill(Scopes* out, size_t from, size_t to, const Scopes& scopes) {
    for (size_t i = from; i < to; ++i) out[i] = scopes;
  }

  // Adds the scope of each capture to its bytes, and tokenises the text of
  // a capture that has patterns with them (its text ends the line for them,
  // as in VS Code).
  void ApplyCaptures(std::string_view line, const OnigRegion& region,
                     const std::map<int, Capture>& captures, Scopes* out) const {
    // std::map visits groups in ascending number. Groups the pattern lacks, or that did not take
    // part in the match (beg < 0), are skipped.
    for (const auto& [number, capture] : captures) {
      if (number >= region.num_regs || region.beg[number] < 0) continue;
      const auto from = static_cast<size_t>(region.beg[number]);
      const auto to = static_cast<size_t>(region.end[number]);
      if (!capture.name.empty()) {
        for (size_t i = from; i < to; ++i) out[i].push_back(capture.name);
      }
      if (!capture.patterns.empty() && from < to) {
        // The holder has patterns but no end, so the nested Scan never pops; truncating the line
        // at `to` stops it at the capture's end. Its frame takes the scopes of the capture's first
        // byte, for example {"inside"}.
        Rule holder;
        holder.patterns = capture.patterns;
        std::vector<Frame> stack{{&holder, out[from], out[from]}};
        Scan(line.substr(0, to), from, stack, out);
      }
    }
  }

  // A deque rather than a vector, so that Rule addresses survive later emplace_back calls.
  std::deque<Rule> rules_;
  std::map<std::string, Rule*> repository_;
  Rule* root_ = nullptr;
};

Grammar::Grammar(std::string_view json) {
  Json grammar = Json::parse(json);
  // The scope name defaults to empty when the JSON has none.
  scope_name_ = grammar.value("scopeName", "");
  impl_ = std::make_unique<Impl>(grammar);
}

Grammar::~Grammar() = default;

std::vector<Scopes> Grammar::Tokenize(std::string_view text) const {
  // Each byte gets an empty list, which Impl::Tokenize overwrites line by line.
  std::vector<Scopes> out(text.size());
  impl_->Tokenize(text, out);
  return out;
}

}  // namespace textmate
