/*
 * Tests the EPL tokenizer by writing each script to "main.epl" in the scratch directory and
 * scanning it through SourceFiles. Tokens turns a whole scan into one string of words, and Locates
 * turns it into locate/start pairs, so each table case compares an entire scan in a single check.
 * The other tests call GetToken, PeekToken and ErrorMessage directly to check token fields,
 * peeking, and the line and offset an error carries. Each test runs in ScratchDirTest, so scripts
 * are opened by plain name in the working directory.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "plmc/source/source.h"
#include "plmc/source/test_files.h"

namespace {

class TokenizerTest : public ScratchDirTest {
 protected:
  // The tokens of `script`, one word each: the kind, then =value for a
  // number or 'text' for any other token with text; a lexical error as
  // !message@offset. Scanning goes on after an error, as the compiler does.
  static std::string Tokens(std::string_view script) {
    Write("main.epl", script);
    SourceFiles files("main.epl");
    std::string out;
    // The guard stops the loop after 100 words, so a scan that never returns nullptr fails the
    // comparison instead of hanging the test.
    for (int guard = 0; guard < 100; ++guard) {
      std::string word;
      // An error is caught and the loop goes on, because LexicalError moves the position past the
      // offending byte before it throws, so the next GetToken resumes after it; "a#b" therefore
      // gives a word, an error, then another word.
      try {
        const Token* t = files.GetToken();
        if (t == nullptr) break;
        word = TokenName(t->type);
        if (t->type == TokenType::Number)
          word += "=" + std::to_string(t->number);
        else if (t->type == TokenType::IdentifyName ||
                 t->type == TokenType::String ||
                 t->type == TokenType::TextStart)
          word += "'" + std::string(t->str) + "'";
      } catch (const Error& e) {
        word = "!" + e.msg + "@" + std::to_string(OffsetOf(files, e));
      }
      out += (out.empty() ? "" : " ") + word;
    }
    return out;
  }

  static long OffsetOf(const SourceFiles& files, const Error& e) {
    // `line` points at the first byte of the error's line and `point` is the column within it, so
    // their sum is the offset in the whole text; for the error in LexicalErrorCarriesItsLine that
    // is 8 + 5 = 13.
    return e.line == nullptr ? -1 : (e.line - files.Text().data()) + e.point;
  }

  // The `locate` and `start` of every token of `script`, "locate/start"
  // separated by blanks.
  static std::string Locates(std::string_view script) {
    Write("main.epl", script);
    SourceFiles files("main.epl");
    std::string out;
    while (const Token* t = files.GetToken()) {
      out += (out.empty() ? "" : " ") + std::to_string(t->locate) + "/" +
             std::to_string(t->start);
    }
    return out;
  }
};

// One script and the expected output of Tokens for it.
struct Case {
  std::string_view script;
  std::string_view tokens;
};

// In "1.5" the "." starts no row of the operator table, so it yields an error at 1 and scanning
// resumes at the "5"; in "\x8A" "a" the lead byte takes the "a" with it when it is skipped.
constexpr Case kCases[] = {
    // Operators: the longest spelling in table order wins.
    {"a==b", "IdentifyName'a' Equal IdentifyName'b'"},
    {"a=b", "IdentifyName'a' Eval IdentifyName'b'"},
    {"<>", "Lt Gt"},
    {"<=>=!=! ===", "LtEq GtEq NotEqual Not Equal Eval"},
    {"!==", "NotEqual Eval"},
    {"&&", "And And"},
    {"+-*/%|,:;(){}",
     "Plus Minus Multiply Division Mod Or Comma Colon Semicolon Open Close "
     "OpenBlock CloseBlock"},
    // Identifiers run over 0x30-0x7F except the delimiters.
    {"Foo[1]", "IdentifyName'Foo[1]'"},
    {"x?y", "IdentifyName'x?y'"},
    {"@SetPalette(", "IdentifyName'@SetPalette' Open"},
    {"_a\\b^c~d`e\x7F", "IdentifyName'_a\\b^c~d`e\x7F'"},
    {"a:b;c<d{e}f|g", "IdentifyName'a' Colon IdentifyName'b' Semicolon "
                      "IdentifyName'c' Lt IdentifyName'd' OpenBlock "
                      "IdentifyName'e' CloseBlock IdentifyName'f' Or "
                      "IdentifyName'g'"},
    {"a\"b\" c$d", "IdentifyName'a' String'b' IdentifyName'c' TextStart'd'"},
    {"ab\x8A\xBF", "IdentifyName'ab' !文法エラー@2"},
    // Numbers.
    {"12AB", "Number=12"},
    {"12G", "Number=12 IdentifyName'G'"},
    {"017", "Number=15"},
    {"08", "Number=0"},
    {"0", "Number=0"},
    {"0x1F", "Number=31"},
    {"0X1f", "Number=31"},
    {"0xG", "Number=0 IdentifyName'G'"},
    {"7e", "Number=7"},
    {"0a", "Number=0"},
    {"999999999", "Number=999999999"},
    {"1234567890", "Number=1234567890"},
    {"2147483647", "Number=2147483647"},
    {"2147483648", "Number=2147483647"},
    {"99999999999999999999999", "Number=2147483647"},
    {"0xFFFFFFFF", "Number=2147483647"},
    {"-5", "Minus Number=5"},
    {"1.5", "Number=1 !文法エラー@1 Number=5"},
    // Comments and blanks.
    {"/*", "Division Multiply"},
    {"a // b \"c\n\tb", "IdentifyName'a' IdentifyName'b'"},
    {"", ""},
    {" \t\n// only a comment\n\n", ""},
    // String literals.
    {"\"a//b\"", "String'a//b'"},
    {"\"\\n\"", "String'n'"},
    {"\"\"", "String''"},
    {"\"a\\\"b\"", "String'a\"b'"},
    {"\"a\\\\b\"", "String'a\\b'"},
    {"\"\x8A\xBF\\\"\"", "String'\x8A\xBF\"'"},
    {"\"\x95\x5C\"", "String'\x95\x5C'"},
    {"\"\xA0\x80\r\" $\xA0\x80\r", "String'\xA0\x80\r' TextStart'\xA0\x80\r'"},
    {"\"abc\nX", "!引用符が閉じていません@4 IdentifyName'X'"},
    {"\"ab\\\nX", "!引用符が閉じていません@4 IdentifyName'X'"},
    {"\"abc", "!引用符が閉じていません@4"},
    {"\"ab\\", "!引用符が閉じていません@4"},
    {"\"\x8A\nX", "!引用符が閉じていません@2 IdentifyName'X'"},
    // Text lines: the rest of the line, blanks, "//" and quotes included.
    {"$ hi // \"x\"\nA", "TextStart' hi // \"x\"' IdentifyName'A'"},
    {"$\nA", "TextStart'' IdentifyName'A'"},
    {"$", "TextStart''"},
    {"$\x8A\nA\nB", "TextStart'\x8A\nA' IdentifyName'B'"},
    {"$\x8A", "TextStart'\x8A'"},
    // A byte that starts no token: one error each, then scanning goes on.
    {"a\rb", "IdentifyName'a' !文法エラー@1 IdentifyName'b'"},
    {"\f\v", "!文法エラー@0 !文法エラー@1"},
    {"\x01\x1F;", "!文法エラー@0 !文法エラー@1 Semicolon"},
    {"a#b", "IdentifyName'a' !文法エラー@1 IdentifyName'b'"},
    {"'x'", "!文法エラー@0 IdentifyName'x' !文法エラー@2"},
    {"\x80x", "!文法エラー@0 IdentifyName'x'"},
    {"\xA0x", "!文法エラー@0 IdentifyName'x'"},
    {"\x8A\xBF\x8A\xBF;", "!文法エラー@0 !文法エラー@2 Semicolon"},
    {"\x8A" "a", "!文法エラー@0"},
    {"\x81\nA", "!文法エラー@0 IdentifyName'A'"},
    {"\x81", "!文法エラー@0"},
};

// Each failure names its script, since every case runs in this one test.
TEST_F(TokenizerTest, LexicalRules) {
  for (const Case& c : kCases)
    EXPECT_EQ(Tokens(c.script), c.tokens) << "script: " << c.script;
}

// One script and the expected output of Locates for it.
struct LocateCase {
  std::string_view script;
  std::string_view locates;
};

// A token's `locate` is where its scan began, just past the previous token;
// its `start` is its first byte, past blanks, line breaks and comments.
constexpr LocateCase kLocates[] = {
    {"a b", "0/0 1/2"},
    {"  a\n\n  b", "0/2 3/7"},
    {"a; // note\n  b", "0/0 1/1 2/13"},
    {"$x\n  b", "0/0 3/5"},
    {"\"s\" 1", "0/0 3/4"},
    {"(\n\t,)", "0/0 1/3 4/4"},
};

TEST_F(TokenizerTest, LocateIsWhereTheScanBeganStartIsTheFirstByte) {
  for (const LocateCase& c : kLocates)
    EXPECT_EQ(Locates(c.script), c.locates) << "script: " << c.script;
}

TEST_F(TokenizerTest, ErrorAtTokenAfterBlanksNamesThePreviousLine) {
  Write("main.epl", "Foo(1);\n\n    Bar\n");
  SourceFiles files("main.epl");
  for (int i = 0; i < 5; ++i) files.GetToken();
  const Token* bar = files.GetToken();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->str, "Bar");
  try {
    files.ErrorMessage("x", Error::error, bar->locate);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.lineno, 1);
    EXPECT_EQ(e.point, 7);
  }
}

// A number keeps an empty `str`, because ScanNumber sets only its value; priority, next and prev
// are reset on every scan.
TEST_F(TokenizerTest, TokenFieldsFromTheScanner) {
  Write("main.epl", "a == 7 \"s\"");
  SourceFiles files("main.epl");
  struct Want {
    TokenType type;
    const char* str;
    int number;
  };
  const Want wants[] = {{TokenType::IdentifyName, "a", 0},
                        {TokenType::Equal, "==", 0},
                        {TokenType::Number, "", 7},
                        {TokenType::String, "s", 0}};
  for (const Want& w : wants) {
    const Token* t = files.GetToken();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, w.type);
    EXPECT_EQ(t->str, w.str);
    EXPECT_EQ(t->number, w.number);
    EXPECT_EQ(t->priority, 0);
    EXPECT_EQ(t->next, nullptr);
    EXPECT_EQ(t->prev, nullptr);
  }
  // Calls past the end keep returning nullptr and leave the position at the end of the ten-byte
  // text.
  EXPECT_EQ(files.GetToken(), nullptr);
  EXPECT_EQ(files.GetToken(), nullptr);
  EXPECT_EQ(files.GetLocate(), 10);
}

// Peeking when no token is held scans one, which moves the position past "a" to 1. Later peeks
// return that same token without scanning. GetToken then scans the following token.
TEST_F(TokenizerTest, PeekKeepsTheCurrentToken) {
  Write("main.epl", "a b");
  SourceFiles files("main.epl");
  const Token* first = files.PeekToken();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->str, "a");
  EXPECT_EQ(files.GetLocate(), 1);
  EXPECT_EQ(files.PeekToken()->str, "a");
  EXPECT_EQ(files.GetLocate(), 1);
  EXPECT_EQ(files.GetToken()->str, "b");
  EXPECT_EQ(files.PeekToken()->str, "b");
  EXPECT_EQ(files.GetToken(), nullptr);
  EXPECT_EQ(files.PeekToken(), nullptr);
}

// ScanToken clears hasnext before it scans, and the throw comes before it is set again, so no
// token is held after the error. The peek then scans from offset 3, just past the quote, where
// LexicalError left the position.
TEST_F(TokenizerTest, ErrorLeavesNoCurrentToken) {
  Write("main.epl", "a ' b");
  SourceFiles files("main.epl");
  ASSERT_EQ(files.GetToken()->str, "a");
  EXPECT_THROW(files.GetToken(), Error);
  // Peeking now scans afresh, past the offending byte.
  const Token* t = files.PeekToken();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->str, "b");
  EXPECT_EQ(t->locate, 3);
}

TEST_F(TokenizerTest, LexicalErrorCarriesItsLine) {
  Write("main.epl", "Foo(1);\nBar(2'\n");
  SourceFiles files("main.epl");
  for (int i = 0; i < 8; ++i) files.GetToken();
  try {
    files.GetToken();
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.msg, "文法エラー");
    EXPECT_EQ(e.type, Error::error);
    EXPECT_STREQ(e.fname, "main.epl");
    EXPECT_EQ(e.lineno, 2);
    EXPECT_EQ(e.point, 5);
    EXPECT_EQ(e.line, files.Text().data() + 8);
  }
}

// Checks the first and last kinds of the enum and two between them, covering both ends of
// kTokenNames.
TEST(TokenNameTest, NamesEveryKind) {
  EXPECT_STREQ(TokenName(TokenType::Null), "Null");
  EXPECT_STREQ(TokenName(TokenType::IdentifyName), "IdentifyName");
  EXPECT_STREQ(TokenName(TokenType::TextStart), "TextStart");
  EXPECT_STREQ(TokenName(TokenType::CloseBlock), "CloseBlock");
}

}  // namespace
