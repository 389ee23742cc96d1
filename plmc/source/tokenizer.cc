// The tokenizer of EPL: one forward pass over the text of SourceFiles, one
// token on demand. The text is Shift-JIS and ends at its NUL byte.
//
// The current token is one object reused from scan to scan. Its text is a
// view into the script text, except for a string, whose contents (escapes
// taken out) are kept in one buffer reused from string to string: scanning
// copies nothing and allocates nothing once that buffer has grown to the
// longest string.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "common/shift_jis.h"
#include "plmc/source/source.h"

namespace {

constexpr const char* kTokenNames[] = {
    "Null",     "Number",    "String",   "IdentifyName", "Text",
    "Plus",     "Minus",     "Eval",     "Equal",        "Lt",
    "Gt",       "LtEq",      "GtEq",     "NotEqual",     "Multiply",
    "Division", "Mod",       "And",      "Not",          "Or",
    "Comma",    "Semicolon", "Colon",    "TextStart",    "Open",
    "Close",    "OpenBlock", "CloseBlock",
};
static_assert(std::size(kTokenNames) ==
              static_cast<size_t>(TokenType::CloseBlock) + 1);

// Operators and punctuation. The first row whose text matches wins, so the
// two-byte operators come before their one-byte prefixes. The priority is
// kept for the language's operators; nothing reads it. "$" never reaches
// this table: a text line is taken before it.
struct LexRow {
  TokenType type;
  std::string_view str;
  int priority;
};
constexpr LexRow lextable[] = {
    {TokenType::Plus, "+", 3},       {TokenType::Minus, "-", 3},
    {TokenType::Equal, "==", 5},     {TokenType::Eval, "=", 8},
    {TokenType::LtEq, "<=", 4},      {TokenType::GtEq, ">=", 4},
    {TokenType::Lt, "<", 4},         {TokenType::Gt, ">", 4},
    {TokenType::NotEqual, "!=", 5},  {TokenType::Multiply, "*", 2},
    {TokenType::Division, "/", 2},   {TokenType::Mod, "%", 2},
    {TokenType::And, "&", 6},        {TokenType::Not, "!", 1},
    {TokenType::TextStart, "$", 1},  {TokenType::Or, "|", 7},
    {TokenType::Comma, ",", 0},      {TokenType::Colon, ":", 0},
    {TokenType::Semicolon, ";", 0},  {TokenType::Open, "(", 0},
    {TokenType::Close, ")", 0},      {TokenType::OpenBlock, "{", 0},
    {TokenType::CloseBlock, "}", 0},
};

// What a byte starts, for the dispatch of the tokenizer: one table look-up
// decides the path of every byte.
enum ByteClass : uint8_t {
  kOther,       // an operator of two bytes, its prefix, or a bad byte
  kEnd,         // the NUL after the text
  kSkip,        // blank or line break
  kIdentifier,  // A-Z a-z _ @
  kDigit,
  kSlash,       // division, or a comment with the byte after it
  kDollar,      // a text line
  kQuote,       // a string
  kSingle,      // a byte that is a whole token on its own
};

// The bytes that end an identifier.
constexpr std::string_view del = "+-=<>!*/%&|,:;(){}";

// For each byte, the first row of `lextable` that starts with it, or
// kNoRow; rows before it cannot match, so the scan starts there.
constexpr uint8_t kNoRow = 0xFF;
constexpr std::array<uint8_t, 256> kFirstLexRow = [] {
  std::array<uint8_t, 256> table{};
  table.fill(kNoRow);
  for (size_t i = std::size(lextable); i-- > 0;) {
    table[static_cast<unsigned char>(lextable[i].str[0])] = static_cast<uint8_t>(i);
  }
  return table;
}();

// For each byte that is a whole token on its own (its only row is one byte
// long: the punctuation of every statement), that row's kind; Null
// otherwise.
constexpr std::array<TokenType, 256> kSingleByteType = [] {
  std::array<TokenType, 256> table{};
  table.fill(TokenType::Null);
  for (size_t i = 0; i < std::size(lextable); ++i) {
    auto c = static_cast<unsigned char>(lextable[i].str[0]);
    bool alone = true;
    for (const LexRow& row : lextable) {
      if (row.str[0] == lextable[i].str[0] && row.str.size() > 1) alone = false;
    }
    if (alone && table[c] == TokenType::Null) table[c] = lextable[i].type;
  }
  return table;
}();

constexpr std::array<ByteClass, 256> kByteClass = [] {
  std::array<ByteClass, 256> table{};
  table.fill(kOther);
  for (int c = 0; c < 256; ++c) {
    if (kSingleByteType[c] != TokenType::Null) table[c] = kSingle;
  }
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = kIdentifier;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = kIdentifier;
  table['_'] = table['@'] = kIdentifier;
  for (int c = '0'; c <= '9'; ++c) table[c] = kDigit;
  table[' '] = table['\t'] = table['\n'] = kSkip;
  table['\0'] = kEnd;
  table['/'] = kSlash;
  table['$'] = kDollar;
  table['"'] = kQuote;
  return table;
}();

// An identifier goes on over the bytes 0x30 to 0x7F that are not in `del`.
constexpr std::array<bool, 256> kIdentifierTail = [] {
  std::array<bool, 256> table{};
  for (int c = 0x30; c <= 0x7F; ++c) table[c] = true;
  for (char c : del) table[static_cast<unsigned char>(c)] = false;
  return table;
}();

// The value of a hexadecimal digit, kNotHex for any other byte.
constexpr uint8_t kNotHex = 0xFF;
constexpr std::array<uint8_t, 256> kHexValue = [] {
  std::array<uint8_t, 256> table{};
  table.fill(kNotHex);
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<uint8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<uint8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<uint8_t>(c - 'A' + 10);
  return table;
}();

constexpr char kSyntaxError[] = "文法エラー";
constexpr char kUnclosedString[] = "引用符が閉じていません";

using sjis::IsLeadByte;

// A number takes every following hexadecimal digit. Its value is read from
// those bytes as far as they are digits of its base: "0x" means base 16, a
// leading "0" base 8, else base 10. Values above 2147483647 saturate. One
// pass takes the digits and reads the value; `q` is left past them.
int ReadNumber(const char* s, size_t& q) {
  // Nearly every number of a script is a lone "0" or a few decimal digits
  // without a leading "0": nine of them cannot reach the saturation, so
  // they are read without its tests, when no hexadecimal digit follows.
  if (s[q] == '0') {
    const auto after = static_cast<unsigned char>(s[q + 1]);
    if (kHexValue[after] == kNotHex && after != 'x' && after != 'X') {
      ++q;
      return 0;
    }
  } else {
    const size_t start = q;
    uint32_t value = 0;
    for (unsigned d; q - start < 9 && (d = static_cast<unsigned char>(s[q]) - '0') <= 9; ++q) {
      value = value * 10 + d;
    }
    if (kHexValue[static_cast<unsigned char>(s[q])] == kNotHex) {
      return static_cast<int>(value);
    }
    q = start;
  }
  unsigned base = 10;
  if (s[q] == '0' && (s[q + 1] == 'x' || s[q + 1] == 'X')) {
    base = 16;
    q += 2;
  } else if (s[q] == '0') {
    base = 8;
  }
  constexpr int64_t kMax = INT32_MAX;
  int64_t value = 0;
  bool reading = true;  // the digits so far are of the base, unsaturated
  for (;; ++q) {
    unsigned d = kHexValue[static_cast<unsigned char>(s[q])];
    if (d == kNotHex) break;
    if (!reading) continue;
    if (d >= base) {
      reading = false;
      continue;
    }
    value = value * base + d;
    if (value >= kMax) {
      value = kMax;
      reading = false;
    }
  }
  return static_cast<int>(value);
}

// The contents of a string literal on one line, `q` at its opening quote,
// appended to `out`. A backslash takes the byte after it literally; the
// second byte of a two-byte character is never taken for a backslash or a
// quotation mark. Leaves `q` past the closing quote and returns true; at a
// line break or the end of the text before the closing quote, leaves `q`
// there and returns false.
bool ReadString(const char* s, size_t& q, std::string& out) {
  ++q;
  for (;;) {
    auto c = static_cast<unsigned char>(s[q]);
    if (c == '"') break;
    if (c == '\\') {
      ++q;
      if (s[q] == '\0' || s[q] == '\n') return false;
    } else if (c == '\0' || c == '\n') {
      return false;
    } else if (IsLeadByte(c) && s[q + 1] != '\0' && s[q + 1] != '\n') {
      out.push_back(s[q++]);
    }
    out.push_back(s[q++]);
  }
  ++q;
  return true;
}

}  // namespace

const char* TokenName(TokenType type) {
  auto i = static_cast<size_t>(type);
  return i < std::size(kTokenNames) ? kTokenNames[i] : "?";
}

// Skips blanks, comments and line breaks, then scans one token. The token's
// `locate` is where this scan began, before anything was skipped; its
// `start` is its first byte.
Token* SourceFiles::ScanToken() {
  hasnext = false;
  const char* s = buffer.c_str();
  size_t q = p;
  next.priority = 0;
  next.number = 0;
  next.str = {};
  next.locate = static_cast<int>(q);
  next.next = nullptr;
  next.prev = nullptr;
  size_t first;
  for (;;) {
    first = q;
    auto c = static_cast<unsigned char>(s[q]);
    switch (kByteClass[c]) {
      case kEnd:
        p = q;
        return nullptr;
      case kSkip:
        ++q;
        continue;
      case kIdentifier:
        q = ScanIdentifier(q);
        break;
      case kDigit:
        q = ScanNumber(q);
        break;
      case kSingle:
        next.type = kSingleByteType[c];
        next.str = std::string_view(s + q, 1);
        ++q;
        break;
      case kSlash:
        if (s[q + 1] == '/') {
          // The stored text holds no NUL before its end.
          const void* lf = std::memchr(s + q, '\n', buffer.size() - q);
          q = lf != nullptr ? static_cast<const char*>(lf) - s : buffer.size();
          continue;
        }
        q = ScanOperator(q);
        break;
      case kDollar:
        q = ScanTextLine(q);
        break;
      case kQuote:
        q = ScanString(q);
        break;
      case kOther:
        q = ScanOperator(q);
        break;
    }
    break;
  }
  next.start = static_cast<int>(first);
  p = q;
  hasnext = true;
  return &next;
}

size_t SourceFiles::ScanIdentifier(size_t q) {
  const char* s = buffer.c_str();
  size_t start = q++;
  while (kIdentifierTail[static_cast<unsigned char>(s[q])]) ++q;
  next.type = TokenType::IdentifyName;
  next.str = std::string_view(s + start, q - start);
  return q;
}

size_t SourceFiles::ScanNumber(size_t q) {
  next.type = TokenType::Number;
  next.number = ReadNumber(buffer.c_str(), q);
  return q;
}

size_t SourceFiles::ScanString(size_t q) {
  stringtext.clear();
  if (!ReadString(buffer.c_str(), q, stringtext)) LexicalError(kUnclosedString, q, q);
  next.type = TokenType::String;
  next.str = stringtext;
  return q;
}

// "$" and the rest of its line, without the "$"; the line break is consumed.
// A lead byte takes the byte after it, an LF included, except at the end.
size_t SourceFiles::ScanTextLine(size_t q) {
  const char* s = buffer.c_str();
  size_t start = ++q;
  while (s[q] != '\0' && s[q] != '\n') {
    bool lead = IsLeadByte(static_cast<unsigned char>(s[q]));
    ++q;
    if (lead && s[q] != '\0') ++q;
  }
  next.type = TokenType::TextStart;
  next.str = std::string_view(s + start, q - start);
  return s[q] == '\n' ? q + 1 : q;
}

size_t SourceFiles::ScanOperator(size_t q) {
  const char* s = buffer.c_str();
  uint8_t first = kFirstLexRow[static_cast<unsigned char>(s[q])];
  if (first == kNoRow) first = std::size(lextable);
  for (const LexRow& row : std::span(lextable).subspan(first)) {
    // The text ends with a NUL, which no row holds, so s[q + 1] is readable
    // whenever s[q] matched.
    if (row.str[0] != s[q]) continue;
    if (row.str.size() == 2 && row.str[1] != s[q + 1]) continue;
    next.type = row.type;
    next.str = std::string_view(s + q, row.str.size());
    return q + row.str.size();
  }
  // Move past the offending character so that scanning goes on after it.
  size_t resume = q + 1;
  if (IsLeadByte(static_cast<unsigned char>(s[q])) && s[resume] != '\0' &&
      s[resume] != '\n')
    ++resume;
  LexicalError(kSyntaxError, q, resume);
}

void SourceFiles::LexicalError(const char* msg, size_t at, size_t resume) {
  p = resume;
  ErrorMessage(msg, Error::error, static_cast<int>(at));
}
