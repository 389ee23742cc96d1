// The statement parser of EPL and the argument helpers of the handlers.
//
// A script is a straight sequence of statements:
//   command call   name ( arguments ) ;   arguments are numbers, strings
//                                           or empty places between commas
//   step           &                       time += delta
//   text line      $ text to the line end
// Every fault raises an Error and abandons the statement; `next` is then
// left on the token where compiling resumes.
//
// Where a diagnostic points:
//   - about a token that is there (a syntax error naming it, an unknown
//     command, a bad argument): the token's first byte; an empty argument
//     stands at the comma that ends it;
//   - about a token that is missing ("(", ",", ")" or ";" expected): just
//     past the token before it, where the scan for the missing one began;
//   - about the statement as a whole (a missing argument, a check its
//     handler makes after reading, the bound on the data): the statement's
//     place, its closing parenthesis, or the "$" of a text line, the "&"
//     of a step.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "common/console.h"
#include "plmc/commands/comp_sf.h"
#include "plmc/driver/compile.h"
#include "plmc/parse/find_command.h"

namespace {

constexpr const char* kNeedHeader =
    "ソースファイルの先頭には 関数 PelmorWRD() が必要です";
constexpr const char* kSyntaxError = "文法エラー ";
constexpr const char* kNoParameter = "パラメータがありません。";

constexpr bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The command names, in table order.
constexpr auto kCommandNames = [] {
  std::array<std::string_view, sysfunctable.size()> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = sysfunctable[i].name;
  return names;
}();
static_assert([] {
  for (std::string_view name : kCommandNames) {
    for (char c : name) {
      if (!IsAsciiLetter(c)) return false;
    }
  }
  return true;
}(), "command names are letters only, as CompareNoCase needs");

// Orders names by their length, then byte by byte without regard to
// ASCII case, whatever the locale: with bit 5 of every byte set. Setting
// bit 5 makes a letter lower case, and a byte with bit 5 set equals a
// lower-case letter only if it is that letter in either case; so a name of
// identifier bytes compares equal to a command name (letters only) exactly
// when it is that name in any case. Most names are told apart by their
// lengths alone.
constexpr int CompareNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int d = (a[i] | 0x20) - (b[i] | 0x20);
    if (d != 0) return d;
  }
  return 0;
}

// The rows in the order of their names, for a binary search.
constexpr auto kRowsByName = [] {
  std::array<uint8_t, kCommandNames.size()> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i);
  std::sort(rows.begin(), rows.end(), [](uint8_t a, uint8_t b) {
    return CompareNoCase(kCommandNames[a], kCommandNames[b]) < 0;
  });
  return rows;
}();
static_assert(kCommandNames.size() <= 256, "rows are kept in bytes");
static_assert([] {
  for (std::size_t i = 1; i < kRowsByName.size(); ++i) {
    if (CompareNoCase(kCommandNames[kRowsByName[i - 1]], kCommandNames[kRowsByName[i]]) == 0) {
      return false;
    }
  }
  return true;
}(), "no two command names differ in case only");

// A bound as C's %f prints it, in any locale: six decimals.
std::string Fixed(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  return std::string(buf, r.ptr);
}

std::string RangeMessage(double rl, double rh) {
  std::string msg = "値がオーバーしています 値域 = ";
  if (rl >= 0) msg += Fixed(rl);
  msg += "～";
  if (rh >= 0) msg += Fixed(rh);
  return msg;
}


// Releases the statement's argument list and the text of its strings
// however the statement ends.
class ArgumentListScope {
 public:
  ArgumentListScope(std::vector<Token>& list, std::string& text)
      : list_(list), text_(text) {
    list_.clear();
    text_.clear();
  }
  ~ArgumentListScope() {
    list_.clear();
    text_.clear();
  }
  ArgumentListScope(const ArgumentListScope&) = delete;
  ArgumentListScope& operator=(const ArgumentListScope&) = delete;

 private:
  std::vector<Token>& list_;
  std::string& text_;
};

}  // namespace

int plmc::FindCommand(std::string_view name) {
  const auto at = std::lower_bound(
      kRowsByName.begin(), kRowsByName.end(), name, [](uint8_t row, std::string_view key) {
        return CompareNoCase(kCommandNames[row], key) < 0;
      });
  if (at == kRowsByName.end() || CompareNoCase(kCommandNames[*at], name) != 0) return -1;
  return *at;
}

void Compiler::Raise(const std::string& msg, int locate) const {
  infile->ErrorMessage(msg, Error::error, locate >= 0 ? locate : place);
}

// Where a diagnostic about a missing token points: where the scan for it
// began, or past the end of the script the read position, which then is
// the end of the text.
int Compiler::MissingAt() const {
  return next != nullptr ? next->locate : infile->GetLocate();
}

void Compiler::TakeToken() {
  tokenlost = true;
  next = infile->GetToken();
  tokenlost = false;
}

int Compiler::Parse() {
  if (next == nullptr) return 0;
  place = next->start;
  if (!pwrddone && next->type != TokenType::IdentifyName) {
    infile->ErrorMessage(kNeedHeader, Error::fatal, place);
  }
  switch (next->type) {
    case TokenType::And:
      ParseStep();
      break;
    case TokenType::TextStart:
      ParseTextLine();
      break;
    case TokenType::IdentifyName:
      ParseCall();
      break;
    default:
      ParseStray();
      break;
  }
  return 1;
}

// &
// The time moves on before the next token is taken, so that a lexical
// error in that token does not lose the step. A step that would take the
// time past the greatest tick of the PLM file is refused; the time stays
// where it was.
void Compiler::ParseStep() {
  int64_t stepped = static_cast<int64_t>(time) + delta;
  bool fits = stepped <= plm::PBinaryOut::kMaxTick;
  if (fits) time = static_cast<int>(stepped);
  TakeToken();
  if (!fits) RaiseTimeLimit(place);
}

// $ text
// The text is laid out before the next token is taken, so that a lexical
// error in that token does not lose it; a failure of the text output (a
// time past the greatest tick) is raised once the token is taken, so that
// compiling resumes after the text line.
void Compiler::ParseTextLine() {
  std::exception_ptr failure;
  try {
    TextLyricsOut(next->str, tw, place);
  } catch (const Error&) {
    failure = std::current_exception();
  }
  TakeToken();
  if (failure) std::rethrow_exception(failure);
}

// Any other token cannot start a statement.
void Compiler::ParseStray() {
  int at = next->start;
  std::string text(next->str);
  TakeToken();
  Raise(kSyntaxError + console::SjisToUtf8(text), at);
}

// name ( arguments ) ;
// The name is a view into the script text, which outlives the statement.
void Compiler::ParseCall() {
  std::string_view name = next->str;
  const int nameat = next->start;
  ArgumentListScope scope(arglist, argtext);
  TakeToken();
  if (next == nullptr || next->type != TokenType::Open) {
    Raise("'(' が見つかりません", MissingAt());
  }
  TakeToken();
  ReadArguments();
  if (next == nullptr || next->type != TokenType::Semicolon) {
    Raise("文末のセミコロンが有りません。", MissingAt());
  }
  TakeToken();
  Token* top = LinkArguments();

  // Any name may be written with a leading "@"; no command's name has one.
  std::string_view key = name;
  if (!key.empty() && key.front() == '@') key.remove_prefix(1);
  int row = plmc::FindCommand(key);
  // Row 0 is the header command: before it, no other name is accepted.
  if (!pwrddone && row != 0) infile->ErrorMessage(kNeedHeader, Error::fatal, nameat);
  if (row < 0) Raise("関数 '" + console::SjisToUtf8(name) + "'が見つかりません", nameat);
  (this->*sysfunctable[row].func)(top);
}

// The arguments after "(" up to and including ")": numbers and strings
// separated by commas; a comma right after "(" or another comma stands for
// an empty argument, located at that comma. The ")" becomes the
// statement's place.
void Compiler::ReadArguments() {
  for (;;) {
    if (next == nullptr) Raise(kSyntaxError, MissingAt());
    switch (next->type) {
      case TokenType::Close:
        place = next->start;
        TakeToken();
        return;
      case TokenType::Number:
      case TokenType::String: {
        // A string's contents are kept, each followed by a NUL, in
        // `argtext`; LinkArguments points the argument at them.
        if (next->type == TokenType::String) argtext.append(next->str).push_back('\0');
        arglist.push_back(*next);
        TakeToken();
        if (next != nullptr && next->type == TokenType::Comma) {
          TakeToken();
          continue;
        }
        if (next != nullptr && next->type == TokenType::Close) {
          place = next->start;
          TakeToken();
          return;
        }
        Raise(", or ) がありません。", MissingAt());
      }
      case TokenType::Comma: {
        Token& arg = arglist.emplace_back();
        arg.type = TokenType::Null;
        arg.locate = next->locate;
        arg.start = next->start;
        TakeToken();
        continue;
      }
      default: {
        int at = next->start;
        std::string text(next->str);
        TakeToken();
        Raise(kSyntaxError + console::SjisToUtf8(text), at);
      }
    }
  }
}

// Links the collected arguments through Token::next and Token::prev and
// points the strings at their contents in `argtext`, in the order they were
// kept; the head, or null when the parentheses were empty.
Token* Compiler::LinkArguments() {
  const std::size_t n = arglist.size();
  if (n == 0) return nullptr;
  Token* args = arglist.data();
  args[0].prev = nullptr;
  for (std::size_t i = 1; i < n; ++i) {
    args[i - 1].next = &args[i];
    args[i].prev = &args[i - 1];
  }
  args[n - 1].next = nullptr;
  // Every string keeps at least its NUL in `argtext`.
  if (!argtext.empty()) {
    std::size_t text = 0;
    for (std::size_t i = 0; i < n; ++i) {
      Token& arg = args[i];
      if (arg.type != TokenType::String) continue;
      arg.str = std::string_view(argtext.data() + text, arg.str.size());
      text += arg.str.size() + 1;
    }
  }
  return args;
}

int Compiler::GetNum(const Token* token, double def, double rl, double rh) {
  if (token == nullptr) Raise(kNoParameter, -1);
  if (token->type == TokenType::Number) {
    double v = token->number;
    if ((rl >= 0 && v < rl) || (rh >= 0 && v > rh)) {
      Raise(RangeMessage(rl, rh), token->start);
    }
    return token->number;
  }
  if (token->type == TokenType::Null && def >= 0) return static_cast<int>(def);
  Raise(kNoParameter, token->start);
}

const char* Compiler::GetStr(const Token* token) {
  if (token == nullptr) Raise(kNoParameter, -1);
  if (token->type != TokenType::String) Raise(kNoParameter, token->start);
  return token->str.data();  // a NUL follows a string's contents
}

void Compiler::CheckEnd(const Token* token) {
  if (token != nullptr) Raise("パラメータが多すぎます。", token->start);
}
