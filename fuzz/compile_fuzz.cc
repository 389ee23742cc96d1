// Fuzz entry point: the whole compilation of a script held in memory
// (tokenizer, parser, every handler, reports, writer).
//
// The input is the script and its include files, separated by lines
// "#--": the first part is "a.epl", the following ones "1.epl", "2.epl",
// ... and may be included by those names. An odd-sized input compiles with
// the debug switch. A part that starts with the UTF-8 byte order mark is
// read as UTF-8. The PLM file goes to /dev/null; there is no MIDI file.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "plmc/driver/compile.h"

namespace {

// The compilation with its console output dropped; the reports are still
// formatted.
class QuietCompiler : public Compiler {
 public:
  using Compiler::Compiler;
  void DisplayMessage(const char*) override {}
  void DisplayMessage(const std::string&) override {}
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The construction's own lines ("Read SMF ...") go nowhere.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  const SourceFiles::FileMap files =
      SplitFiles({reinterpret_cast<const char*>(data), size});
  try {
    QuietCompiler compiler(std::make_unique<SourceFiles>("a.epl", files), "/dev/null", "",
                           size % 2 == 1);
    try {
      compiler.Execute();
    } catch (const Error&) {
      // A lexical error in the first token ends the compilation.
    }
    compiler.CloseOutput();
  } catch (const Error&) {
    // The files could not be read (a missing include, too many files).
  }
  return 0;
}
