// The command line of plmc:
//   plmc <script[.epl]> [[<output>] <midi file>] [/D] [/U]
// An argument starting with "/" is a switch when no further "/" follows it;
// a switch's second byte decides: "D" or "d" turns the debug records on,
// "U" or "u" reads every script file as UTF-8; every other switch is
// ignored. The other arguments, empty ones and absolute paths
// such as /home/me/show.plm too, are the file names in that order. The script's
// extension is always replaced by "epl"; a missing output or MIDI name is
// the script's name with "plm" or "mid". Names typed are used as typed.
#pragma once

#include <span>
#include <string>

namespace plmc {

struct CommandLine {
  enum class Action {
    Usage,     // no arguments: print the usage text, exit 0
    TooMany,   // a fourth file name
    NoFile,    // switches only
    Compile,
  };
  Action action = Action::Usage;
  std::string infile;
  std::string outfile;
  std::string smffile;
  bool debug = false;
  bool utf8 = false;
};

// True when `arg` is a switch: "/" first and no other "/" after it. A lone
// "/" is a switch; "/home/me/show.plm" and "//" are file names.
bool IsSwitch(const char* arg);

// `args` are the arguments after the program name.
CommandLine ParseCommandLine(std::span<const char* const> args);

}  // namespace plmc
