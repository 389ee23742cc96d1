/*
 * Turns the arguments after the program name into a CommandLine in one pass: each argument is
 * tried as a switch, then an option, then a file name, and an unknown option or a fourth name
 * returns at once with only the fields set so far. After the loop the script's name gets "epl",
 * and an empty output or MIDI name is derived from that name.
 */
#include "plmc/driver/cmdline.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "plmc/driver/subr.h"

namespace plmc {

bool IsSwitch(const char* arg) {
  return arg[0] == '/' && std::strchr(arg + 1, '/') == nullptr;
}

bool IsOption(const char* arg) { return arg[0] == '-' && arg[1] != '\0'; }

CommandLine ParseCommandLine(std::span<const char* const> args) {
  CommandLine cl;
  if (args.empty()) return cl;
  // Names not given stay empty, so an empty name typed and a missing one are treated alike below.
  std::string param[3];
  int names = 0;
  for (const char* arg : args) {
    if (IsSwitch(arg)) {
      // The cast keeps a byte above 0x7F from reaching std::toupper as a negative value.
      int letter = std::toupper(static_cast<unsigned char>(arg[1]));
      if (letter == 'D') cl.debug = true;
      if (letter == 'U') cl.utf8 = true;
      continue;
    }
    if (IsOption(arg)) {
      const std::string_view option = arg;
      if (option == "-D" || option == "--debug") {
        cl.debug = true;
      } else if (option == "-U" || option == "--utf8") {
        cl.utf8 = true;
      } else if (option == "--diagnostics=gnu") {
        cl.diagnostics = ReportForm::Gnu;
      } else if (option == "--diagnostics=human") {
        cl.diagnostics = ReportForm::Human;
      } else if (option == "--watch") {
        cl.watch = true;
      } else {
        cl.action = CommandLine::Action::UnknownOption;
        cl.unknown = arg;
        return cl;
      }
      continue;
    }
    if (names == 3) {
      cl.action = CommandLine::Action::TooMany;
      return cl;
    }
    param[names++] = arg;
  }
  if (names == 0) {
    cl.action = CommandLine::Action::NoFile;
    return cl;
  }
  cl.action = CommandLine::Action::Compile;
  cl.infile = plm::AddExt(param[0], "epl");
  cl.smf_named = !param[2].empty();
  cl.smffile = cl.smf_named ? param[2] : plm::AddExt(cl.infile, "mid");
  cl.outfile = param[1].empty() ? plm::AddExt(cl.infile, "plm") : param[1];
  return cl;
}

}  // namespace plmc
