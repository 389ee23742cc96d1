// Fuzz entry point: the whole compilation of a script held in memory
// (tokenizer, parser, every handler, reports, writer).
//
// The input is the script and its include files, separated by lines
// "#--": the first part is "a.epl", the following ones "1.epl", "2.epl",
// ... and may be included by those names. An odd-sized input compiles with
// the debug switch. A part that starts with the UTF-8 byte order mark is
// read as UTF-8. There is no MIDI file.
//
// Every input is compiled twice: with command calls of plain arguments
// read in one pass, and with every call read token by token. The two must
// print the same reports and write the same PLM file; the target aborts
// when they differ.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "plmc/driver/compile.h"

namespace {

// The compilation with its console output kept in memory.
class QuietCompiler : public Compiler {
 public:
  using Compiler::Compiler;
  void DisplayMessage(const char* s) override { messages += s + std::string("\n"); }
  void DisplayMessage(const std::string& s) override { DisplayMessage(s.c_str()); }
  std::string messages;
};

SourceFiles::FileMap SplitFiles(std::string_view text) {
  constexpr std::string_view kSeparator = "\n#--\n";
  SourceFiles::FileMap files;
  for (int i = 0;; ++i) {
    std::size_t end = text.find(kSeparator);
    std::string name = i == 0 ? "a.epl" : std::to_string(i) + ".epl";
    files.emplace(std::move(name), std::string(text.substr(0, end)));
    if (end == std::string_view::npos) return files;
    text.remove_prefix(end + kSeparator.size());
  }
}

// Compiles `files` into `out` and gives back the reports and the bytes of
// the PLM file.
std::string Compile(const SourceFiles::FileMap& files, const std::string& out, bool debug,
                    bool scanning) {
  std::string result;
  std::remove(out.c_str());
  try {
    auto source = std::make_unique<SourceFiles>("a.epl", files);
    source->SetCallScanning(scanning);
    QuietCompiler compiler(std::move(source), out.c_str(), "", debug);
    try {
      result += "errors " + std::to_string(compiler.Execute()) + "\n";
    } catch (const Error& e) {
      // A lexical error in the first token ends the compilation.
      result += "escaped " + e.msg + "\n";
    }
    compiler.CloseOutput();
    result += compiler.messages;
  } catch (const Error& e) {
    // The files could not be read (a missing include, too many files).
    result += "not compiled " + e.msg + "\n";
  }
  std::ifstream f(out, std::ios::binary);
  result += "-- PLM\n";
  result.append(std::istreambuf_iterator<char>(f), {});
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The construction's own lines ("Read SMF ...") go nowhere.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  static const std::string out = "/tmp/compile_fuzz." + std::to_string(getpid()) + ".plm";
  const SourceFiles::FileMap files =
      SplitFiles({reinterpret_cast<const char*>(data), size});
  const bool debug = size % 2 == 1;
  const std::string scanned = Compile(files, out, debug, true);
  const std::string tokens = Compile(files, out, debug, false);
  std::remove(out.c_str());
  if (scanned != tokens) {
    std::fprintf(stderr, "calls read in one pass and token by token compile differently\n");
    std::abort();
  }
  return 0;
}
