// The command line of plmc:
//   plmc <script[.epl]> [[<output>] <midi file>] [/D] [/U]
// An argument starting with "/" is a switch when no further "/" follows it;
// a switch's second byte decides: "D" or "d" turns the debug records on,
// "U" or "u" reads every script file as UTF-8; every other switch is
// ignored. The options "-D" or "--debug" and "-U" or "--utf8" are the same
// as /D and /U; "--diagnostics=gnu" prints each diagnostic as one line for
// editors and tools, "--diagnostics=human" (the default) as the console
// report; "--watch" compiles again each time a file the compilation read
// changes, until Ctrl-C. Options are case-sensitive, and any other
// argument starting with "-" (a lone "-" excepted) is an unknown option: a
// file whose name starts with "-" is named "./-name". The other arguments, empty ones and
// absolute paths such as /home/me/show.plm too, are the file names in that
// order. The arguments are examined in order, so the first of an unknown
// option and a fourth file name decides the answer. The script's extension
// is always replaced by "epl"; a missing or empty output or MIDI name is the
// script's name with "plm" or "mid". Names typed are used as typed.
// "--help", "-h" and "--version" are answered before the command line is
// read (plm::AnswerInfoOption) and are not looked at here.
#pragma once

#include <span>
#include <string>

#include "plmc/driver/report.h"

namespace plmc {

struct CommandLine {
  enum class Action {
    Usage,          // no arguments: print the usage text, exit 0
    TooMany,        // a fourth file name
    UnknownOption,  // an option not known: `unknown` holds it as given
    NoFile,         // switches only
    Compile,
  };
  Action action = Action::Usage;
  std::string infile;
  std::string outfile;
  std::string smffile;
  // True when the MIDI file was named (a third name, not empty): a song
  // named that cannot be read ends the run, a derived one is optional.
  bool smf_named = false;
  std::string unknown;
  bool debug = false;
  bool utf8 = false;
  ReportForm diagnostics = ReportForm::Human;
  bool watch = false;
};

// True when `arg` is a switch: "/" first and no other "/" after it. A lone
// "/" is a switch; "/home/me/show.plm" and "//" are file names.
bool IsSwitch(const char* arg);

// True when `arg` is an option: "-" first and more after it.
bool IsOption(const char* arg);

// `args` are the arguments after the program name.
CommandLine ParseCommandLine(std::span<const char* const> args);

}  // namespace plmc
