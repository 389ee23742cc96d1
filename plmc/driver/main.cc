// plmc, the EPL script compiler: prints the banner, reads the command line,
// runs one compilation and turns its result into the exit status (0 when
// the script compiled without errors and the PLM file was written, else 1).
// --help, -h and --version are answered before anything else; --version
// names the tool chain's version after the banner. What is printed ends
// with a line break. With --watch it compiles again each time one of the
// files the compilation read changes, one status line a compilation, until
// Ctrl-C ends it (exit status 0).
#include <time.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/folder_watch.h"
#include "common/program_text.h"
#include "common/version.h"
#include "plmc/driver/cmdline.h"
#include "plmc/driver/compile.h"
#include "plmc/driver/report.h"

namespace {

constexpr plm::ProgramText kText = {
    .banner = "\nPelmor WRD Easy Compiler ver.2.1.2 (beta) [28-Jul-1998]"
              "\nEPL script compiler for Linux\n",
    .usage = "\nusage: plmc <source filename *.EPL> [[<output filename *.PLM>] <smf "
             "filename *.MID>] [/D] [/U]\n\n/D : Add debug information\n"
             "/U : Read the scripts as UTF-8 (a file that starts with the UTF-8\n"
             "     byte order mark is read as UTF-8 without it)\n"
             "-D, --debug as /D;  -U, --utf8 as /U;  -h, --help;  --version\n"
             "--diagnostics=gnu : one line a diagnostic, FILE:LINE:COLUMN: error: MESSAGE\n"
             "                    (--diagnostics=human, the default: with echo and caret)\n"
             "--watch : compile again whenever the script, an include, a picture or\n"
             "          the song changes, one status line a compilation; Ctrl-C ends\n\n"
             "An argument starting with \"/\" is a switch when no other \"/\" follows;\n"
             "/home/me/show.plm is a file name.\n",
};

// What --version prints after the banner.
constexpr std::string_view kVersionLine = "plmc (PLM show tool chain) " PLM_VERSION "\n";

// Answers --version with the banner and the tool chain's version, and
// --help and -h as every program does.
std::optional<int> AnswerInfoOption(int argc, const char* const* argv) {
  const std::span<const char* const> args(argv + 1, argc > 1 ? argc - 1 : 0);
  if (plm::FindInfoOption(args) != plm::InfoOption::Version) {
    return plm::AnswerInfoOption(argc, argv, kText);
  }
  std::string out(kText.banner);
  out += kVersionLine;
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

void Print(const console::Console& con, std::string_view text) {
  std::string out = con.FromUtf8(text);
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// How one compilation went, and the files it read.
struct Outcome {
  int errors = 0;
  bool written = false;  // the PLM file was put in place
  std::vector<std::string> inputs;  // empty when the script could not be read
};

Outcome Compile(const console::Console& con, const plmc::CommandLine& cl) {
  Outcome outcome;
  std::unique_ptr<Compiler> compiler;
  try {
    compiler = std::make_unique<Compiler>(cl.infile.c_str(), cl.outfile.c_str(),
                                          cl.smffile.c_str(), cl.debug, cl.utf8,
                                          cl.smf_named);
    compiler->reportform = cl.diagnostics;
    Print(con, "\nCompiling " + con.ToUtf8(cl.outfile) + "...");
    outcome.errors = compiler->Execute();
  } catch (const Error& e) {
    if (cl.diagnostics == plmc::ReportForm::Human) {
      Print(con, "\n" + plmc::EndingErrorLine(e, con.codeset()));
    } else if (compiler) {
      // An error in the script's first token: its place is still there.
      compiler->ErrorReport(e);
    } else {
      Print(con, "\n" + plmc::GnuEndingErrorLine(e, con.codeset()));
    }
    ++outcome.errors;
  }
  if (compiler) {
    outcome.inputs = compiler->InputFiles();
    // The file is completed whichever way the compilation ended (an error
    // in the script's first token ends it early), and a failed write is
    // said.
    outcome.written = compiler->output != nullptr;
    if (!compiler->CloseOutput()) {
      ++outcome.errors;
      outcome.written = false;
    }
  }
  return outcome;
}

// Running out of memory ends the compilation (its unfinished PLM file is
// not put in place) with one message after everything printed so far.
Outcome CompileInMemory(const console::Console& con, const plmc::CommandLine& cl) {
  try {
    return Compile(con, cl);
  } catch (const std::bad_alloc&) {
    Print(con, "\nメモリが足りません");
    Outcome outcome;
    outcome.errors = 1;
    return outcome;
  }
}

// "12:04:31 show.epl: 0 errors, show.plm written (14 ms)"
std::string StatusLine(const console::Console& con, const plmc::CommandLine& cl,
                       const Outcome& outcome, std::chrono::steady_clock::duration took) {
  char clock[16] = "";
  const time_t now = time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local) != nullptr) strftime(clock, sizeof clock, "%H:%M:%S", &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  return std::string(clock) + " " + con.ToUtf8(cl.infile) + ": " +
         std::to_string(outcome.errors) + (outcome.errors == 1 ? " error, " : " errors, ") +
         con.ToUtf8(cl.outfile) + (outcome.written ? " written (" : " not written (") +
         std::to_string(ms) + " ms)";
}

// Compiles, then again each time a file the last compilation read
// changes (the script and the song are always watched, also when the
// script could not be read), until a stop signal. The files are watched
// from before each compilation on, so that one saved while it runs starts
// the next.
int Watch(const console::Console& con, const plmc::CommandLine& cl) {
  try {
    files::StopSignals stop;
    files::FolderWatch watch(&stop);
    std::vector<std::string> inputs = {cl.infile, cl.smffile};
    watch.SetFiles(inputs);
    for (;;) {
      const auto start = std::chrono::steady_clock::now();
      Outcome outcome = CompileInMemory(con, cl);
      const auto took = std::chrono::steady_clock::now() - start;
      Print(con, "\n" + StatusLine(con, cl, outcome, took) + "\n");
      std::fflush(stdout);
      if (!outcome.inputs.empty()) {
        for (const std::string& always : {cl.infile, cl.smffile})
          if (std::ranges::find(outcome.inputs, always) == outcome.inputs.end())
            outcome.inputs.push_back(always);
        inputs = std::move(outcome.inputs);
      }
      watch.SetFiles(inputs);
      if (watch.Wait() == files::FolderWatch::Wake::Stopped) return 0;
    }
  } catch (const files::WatchError& e) {
    Print(con, std::string("\nplmc: ") + e.what() + "\n");
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> status = AnswerInfoOption(argc, argv)) return *status;
  std::setlocale(LC_ALL, "");
  console::Console con(console::DetectCodeset());
  Print(con, kText.banner);
  plmc::CommandLine cl = plmc::ParseCommandLine(
      std::span<const char* const>(const_cast<const char* const*>(argv + 1),
                                    argc > 1 ? argc - 1 : 0));
  int status = 0;
  switch (cl.action) {
    case plmc::CommandLine::Action::Usage:
      Print(con, kText.usage);
      break;
    case plmc::CommandLine::Action::TooMany:
      Print(con, "\nパラメータが多すぎます。\n");
      status = 1;
      break;
    case plmc::CommandLine::Action::UnknownOption:
      Print(con, "\nunknown option '" + con.ToUtf8(cl.unknown) + "'");
      Print(con, kText.usage);
      status = 1;
      break;
    case plmc::CommandLine::Action::NoFile:
      Print(con, "\nファイルを指定して下さい。\n");
      status = 1;
      break;
    case plmc::CommandLine::Action::Compile:
      if (cl.watch) {
        status = Watch(con, cl);
        break;
      }
      status = CompileInMemory(con, cl).errors != 0 ? 1 : 0;
      // Every message of a compilation starts on a line of its own; the
      // last one is ended here, so that the shell's prompt starts on the
      // next line.
      Print(con, "\n");
      break;
  }
  std::fflush(stdout);
  return status;
}
