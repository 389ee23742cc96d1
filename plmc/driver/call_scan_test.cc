// A command call is read in one pass when its arguments are plain
// (numbers, strings, empty places and blanks) and token by token otherwise.
// Both ways must give the same compilation: every script here is compiled
// both ways, plain and with /D, and the messages and PLM bytes compared.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "plmc/driver/compile.h"

namespace {

namespace fs = std::filesystem;

class RecordingCompiler : public Compiler {
 public:
  using Compiler::Compiler;
  using Compiler::DisplayMessage;
  void DisplayMessage(const char* s) override { messages += s + std::string("\n"); }
  std::string messages;
};

struct Result {
  std::string messages;
  std::string plm;
};

class CallScanTest : public testing::Test {
 protected:
  CallScanTest() {
    std::string templ = (fs::temp_directory_path() / "plmcscan.XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = templ;
  }
  ~CallScanTest() override { fs::remove_all(dir_); }

  // Compiles `script` as a.epl from memory, with or without reading calls
  // in one pass.
  Result Compile(const std::string& script, bool debug, bool scanning) {
    SourceFiles::FileMap files{{"a.epl", script}};
    Result r;
    const fs::path out = dir_ / "a.plm";
    fs::remove(out);
    try {
      auto source = std::make_unique<SourceFiles>("a.epl", files);
      source->SetCallScanning(scanning);
      RecordingCompiler compiler(std::move(source), out.c_str(), "", debug);
      try {
        r.messages += "errors " + std::to_string(compiler.Execute()) + "\n";
      } catch (const Error& e) {
        r.messages += "escaped " + e.msg + "\n";
      }
      compiler.CloseOutput();
      r.messages += compiler.messages;
    } catch (const Error& e) {
      r.messages += "not compiled " + e.msg + "\n";
    }
    std::ifstream f(out, std::ios::binary);
    r.plm.assign(std::istreambuf_iterator<char>(f), {});
    return r;
  }

  // Expects both ways to give the same result, plain and with /D.
  void ExpectSame(const std::string& script) {
    for (bool debug : {false, true}) {
      SCOPED_TRACE(debug ? "/D" : "plain");
      Result scanned = Compile(script, debug, true);
      Result tokens = Compile(script, debug, false);
      EXPECT_EQ(scanned.messages, tokens.messages);
      EXPECT_TRUE(scanned.plm == tokens.plm) << "the PLM files differ";
      EXPECT_FALSE(tokens.plm.empty());
    }
  }

  fs::path dir_;
};

// The ways a call can be written, well formed or not: where its arguments
// and diagnostics are located, what ends the one-pass reading.
TEST_F(CallScanTest, EveryWayOfWritingACallCompilesTheSame) {
  const std::string header = "PelmorWRD(2);\n";
  const std::vector<std::string> bodies = {
      // Blanks, tabs and line breaks anywhere between the tokens.
      "Wait(12);\nWait ( 12 ) ;\nWait(\n\t12\n)\n;\n",
      "SetTime( 3 , 96 );Time(2,\t48);Delta(6);&\n&\n",
      // Empty places: first, between, last; a comma before ")".
      "BoxFill(,0,99,99,2);\nBoxFill(0,,99,99,2);\nBoxFill(0,0,99,99,);\n"
      "BoxFill(0, 0, 99, 99, 2,);\nMask(,);\nMask();\n",
      // Numbers of every base, saturating, and hexadecimal letters after a
      // decimal number (one token, read as far as its base allows).
      "Wait(0x18);Wait(030);Wait(09);Wait(0x);Wait(12ab);Wait(99999999999);\n",
      // Range errors point where the argument's scan began, blanks
      // included; so do other faults of an argument after blanks.
      "Mask( 256);\nMask(\n300 );\nBoxFill(0, 0, 99, 99,  70000);\n",
      "Wait(\n  ,);\nDrawText(1,2,3,  ,);\n",
      "Wait( \"12\");\nMask(1, \"x\");\nDrawText(1, 2, 3,\n\t\"a\", 4);\n",
      // Missing and surplus arguments.
      "Wait();\nMask(1, 2);\nBox(1, 2);\nSetTime(1, 2, 3);\n",
      // Strings: escapes, Shift-JIS whose second byte is a backslash or a
      // quotation mark, an empty string, a semicolon inside.
      "DrawText(8, 8, 2, \"a\\\"b\\\\c\");\nDrawText(8, 8, 2, \"\x95\x5c\x83\x41\");\n"
      "DrawText(8, 8, 2, \"\");\nDrawLyrics(1, 2, 3, \"la;|8|li\");\n",
      "DrawText(8, 8, 2, 5);\nWait(\"12\");\n",
      // Not plain: read token by token.
      "Wait(12 // a comment\n);\nWait(/* */12);\nWait(-1);\nWait(1 2);\nWait(x);\n",
      "Wait(12) // after\n;\nWait(12)\n$text\nWait(12)&\n",
      "Wait(12;\nWait 12);\nWait(12,\n",
      "DrawText(8, 8, 2, \"unclosed);\nWait(1);\n",
      "DrawText(8, 8, 2, \"a\\\n\");\n",
      // Unknown commands, "@" names, a stray name.
      "Foo(1, \"x\");\n@Wait(3);\nfoo;\nWAIT(3);\n",
      // The script ends inside a call.
      "Wait(", "Wait(1", "Wait(1,", "Wait(1)", "Wait(1) ", "DrawText(1, 2, 3, \"",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    ExpectSame(header + body);
  }
  // Before the header: the header's own call, and a call in its place.
  ExpectSame("Wait(1);\nPelmorWRD(2);\n");
  ExpectSame("PelmorWRD( 2 ,);\nWait(1);\n");
}

// Every golden script, which between them call every command.
TEST_F(CallScanTest, GoldenScriptsCompileTheSame) {
  int scripts = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(PLM_GOLDEN_DIR)) {
    if (e.path().extension() != ".epl") continue;
    SCOPED_TRACE(e.path().filename().string());
    std::ifstream f(e.path(), std::ios::binary);
    ExpectSame(std::string(std::istreambuf_iterator<char>(f), {}));
    ++scripts;
  }
  EXPECT_GT(scripts, 30);
}

}  // namespace
