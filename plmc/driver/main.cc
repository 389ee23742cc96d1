// plmc, the EPL script compiler: prints the banner, reads the command line,
// runs one compilation and turns its result into the exit status (0 when
// the script compiled without errors and the PLM file was written, else 1).
#include <clocale>
#include <cstdio>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "common/console.h"
#include "plmc/driver/cmdline.h"
#include "plmc/driver/compile.h"

namespace {

constexpr const char* kBanner =
    "\nPelmor WRD Easy Compiler ver.2.1.2 (beta) [28-Jul-1998]"
    "\nEPL script compiler for Linux\n";
constexpr const char* kUsage =
    "\nusage: plmc <source filename *.EPL> [[<output filename *.PLM>] <smf "
    "filename *.MID>] [/D]\n\n/D : Add debug information\n";

void Print(const console::Console& con, const std::string& text) {
  std::string out = con.FromUtf8(text);
  std::fwrite(out.data(), 1, out.size(), stdout);
}

int Compile(const console::Console& con, const plmc::CommandLine& cl) {
  int err = 0;
  std::unique_ptr<Compiler> compiler;
  try {
    compiler = std::make_unique<Compiler>(cl.infile.c_str(), cl.outfile.c_str(),
                                          cl.smffile.c_str(), cl.debug);
    Print(con, "\nCompiling " + con.ToUtf8(cl.outfile) + "...");
    err = compiler->Execute();
  } catch (const Error& e) {
    Print(con, "\n" + e.msg);
    ++err;
  }
  // The file is completed whichever way the compilation ended (an error in
  // the script's first token ends it early), and a failed write is said.
  if (compiler && !compiler->CloseOutput()) ++err;
  return err;
}

// Running out of memory ends the compilation (its unfinished PLM file is
// not put in place) with one message after everything printed so far.
int CompileInMemory(const console::Console& con, const plmc::CommandLine& cl) {
  try {
    return Compile(con, cl);
  } catch (const std::bad_alloc&) {
    Print(con, "\nメモリが足りません");
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  console::Console con(console::DetectCodeset());
  Print(con, kBanner);
  plmc::CommandLine cl = plmc::ParseCommandLine(
      std::span<const char* const>(const_cast<const char* const*>(argv + 1),
                                    argc > 1 ? argc - 1 : 0));
  int status = 0;
  switch (cl.action) {
    case plmc::CommandLine::Action::Usage:
      Print(con, kUsage);
      break;
    case plmc::CommandLine::Action::TooMany:
      Print(con, "\nパラメータが多すぎます。");
      status = 1;
      break;
    case plmc::CommandLine::Action::NoFile:
      Print(con, "\nファイルを指定して下さい。\n");
      status = 1;
      break;
    case plmc::CommandLine::Action::Compile:
      status = CompileInMemory(con, cl) != 0 ? 1 : 0;
      break;
  }
  std::fflush(stdout);
  return status;
}
