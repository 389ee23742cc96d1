// The argument helpers of the handlers and the counting of diagnostics, on
// a compilation of a one-line script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plmc/driver/compile.h"

namespace {

// A compilation whose messages are collected instead of printed.
class RecordingCompiler : public Compiler {
 public:
  using Compiler::Account;
  using Compiler::Compiler;
  using Compiler::DisplayMessage;
  void DisplayMessage(const char* s) override { messages.push_back(s); }
  std::vector<std::string> messages;
};

class ArgumentTest : public testing::Test {
 protected:
  ArgumentTest() {
    std::string templ =
        (std::filesystem::temp_directory_path() / "plmcarg.XXXXXX").string();
    dir_ = mkdtemp(templ.data());
    std::ofstream(dir_ / "a.epl") << "Foo(1, 2);\n";
    compiler_ = std::make_unique<RecordingCompiler>(
        (dir_ / "a.epl").c_str(), (dir_ / "a.plm").c_str(),
        (dir_ / "a.mid").c_str(), false);
  }
  ~ArgumentTest() override {
    compiler_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Argument tokens whose first byte is at `start`, their scan having
  // begun at the blank before it: diagnostics about them point at `start`.
  static Token Number(int v, int start = 4) {
    Token t;
    t.type = TokenType::Number;
    t.number = v;
    t.locate = start - 1;
    t.start = start;
    return t;
  }
  static Token Empty(int start = 4) {
    Token t;
    t.locate = start - 1;
    t.start = start;
    return t;
  }
  static Token String(const char* s, int start = 4) {
    Token t;
    t.type = TokenType::String;
    t.str = s;
    t.locate = start - 1;
    t.start = start;
    return t;
  }

  // The message of the diagnostic `f` raises, with its column; "" when
  // none is raised.
  template <typename F>
  std::string ErrorOf(F f, int* point = nullptr) {
    try {
      f();
    } catch (const Error& e) {
      if (point != nullptr) *point = e.point;
      return e.msg;
    }
    return "";
  }

  std::filesystem::path dir_;
  std::unique_ptr<RecordingCompiler> compiler_;
};

TEST_F(ArgumentTest, GetNumRangesAndDefaults) {
  struct Case {
    Token token;
    double def, rl, rh;
    int value;            // when no message
    std::string message;
  };
  const Case cases[] = {
      {Number(7), -1, 0, 65535, 7, ""},
      {Number(0), -1, 0, 0, 0, ""},
      {Number(65536), -1, 0, 65535, 0,
       "値がオーバーしています 値域 = 0.000000～65535.000000"},
      {Number(0), -1, 1, -1, 0, "値がオーバーしています 値域 = 1.000000～"},
      {Number(300), -1, -1, 255, 0, "値がオーバーしています 値域 = ～255.000000"},
      {Number(2147483647), -1, -1, -1, 2147483647, ""},
      // An empty argument takes the default without a range check.
      {Empty(), 640, 0, 639, 640, ""},
      {Empty(), 0, 1, 2, 0, ""},
      {Empty(), -1, 0, 10, 0, "パラメータがありません。"},
      {String("5"), 5, 0, 10, 0, "パラメータがありません。"},
  };
  for (const Case& c : cases) {
    int point = -1;
    int value = 0;
    std::string msg = ErrorOf(
        [&] { value = compiler_->GetNum(&c.token, c.def, c.rl, c.rh); }, &point);
    EXPECT_EQ(msg, c.message) << c.token.number;
    if (c.message.empty()) {
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_EQ(point, 4) << "located at the argument";
    }
  }
}

// Outside a statement there is no closing parenthesis to point at.
TEST_F(ArgumentTest, MissingArgumentOutsideAStatementIsAtTheReadPosition) {
  int point = -1;
  EXPECT_EQ(ErrorOf([&] { compiler_->GetNum(nullptr, 0, 0, 10); }, &point),
            "パラメータがありません。");
  EXPECT_EQ(point, 0);  // nothing has been read yet
  EXPECT_EQ(ErrorOf([&] { compiler_->GetStr(nullptr); }), "パラメータがありません。");
}

TEST_F(ArgumentTest, GetStrAndCheckEnd) {
  Token s = String("pic.bmp");
  EXPECT_STREQ(compiler_->GetStr(&s), "pic.bmp");
  Token n = Number(1);
  Token e = Empty();
  EXPECT_EQ(ErrorOf([&] { compiler_->GetStr(&n); }), "パラメータがありません。");
  EXPECT_EQ(ErrorOf([&] { compiler_->GetStr(&e); }), "パラメータがありません。");
  EXPECT_EQ(ErrorOf([&] { compiler_->CheckEnd(nullptr); }), "");
  int point = -1;
  Token surplus = Number(3, 8);
  EXPECT_EQ(ErrorOf([&] { compiler_->CheckEnd(&surplus); }, &point),
            "パラメータが多すぎます。");
  EXPECT_EQ(point, 8);
}

TEST_F(ArgumentTest, WarningsAreReportedButNotCounted) {
  Error w;
  w.msg = "演奏終了時間が計算できません。MIDIファイルを指定して下さい。";
  w.type = Error::warnning;
  compiler_->messages.clear();
  EXPECT_TRUE(compiler_->Account(w));
  EXPECT_EQ(compiler_->errors, 0);
  ASSERT_EQ(compiler_->messages.size(), 1u);
  EXPECT_EQ(compiler_->messages[0], "Warnning: " + w.msg);
}

TEST_F(ArgumentTest, ErrorLimitIsPassedAtTheTwentyFirst) {
  Error e;
  e.msg = "m";
  for (int i = 1; i <= 20; ++i) EXPECT_TRUE(compiler_->Account(e)) << i;
  compiler_->messages.clear();
  EXPECT_FALSE(compiler_->Account(e));
  EXPECT_EQ(compiler_->errors, 21);
  EXPECT_EQ(compiler_->messages,
            (std::vector<std::string>{"Error: m", "エラーが多すぎるのでコンパイルを中断します。"}));
  e.type = Error::fatal;
  compiler_->messages.clear();
  EXPECT_FALSE(compiler_->Account(e));
  EXPECT_EQ(compiler_->messages,
            (std::vector<std::string>{"Fatal error: m", "致命的エラーによりコンパイルを中断します。"}));
}

}  // namespace
