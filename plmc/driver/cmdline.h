// The command line of plmc:
//   plmc <script[.epl]> [[<output>] <midi file>] [/D]
// Arguments starting with "/" are switches; the second byte "D" or "d"
// turns the debug records on, every other switch is ignored. The other
// arguments, empty ones too, are the file names in that order. The script's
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
};

// `args` are the arguments after the program name.
CommandLine ParseCommandLine(std::span<const char* const> args);

}  // namespace plmc
