// The banner and usage text of a program, and the options every program of
// the tool chain answers alike: "--help" or "-h" anywhere among the
// arguments prints the banner and the usage text, "--version" the banner
// alone; either ends the run with status 0 and nothing else done.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace plm {

struct ProgramText {
  std::string_view banner;  // what --version prints
  std::string_view usage;   // what --help prints after the banner
};

enum class InfoOption { None, Help, Version };

// The option `args` (the arguments after the program name) ask for: Help
// when "--help" or "-h" is among them, even together with "--version";
// else Version when "--version" is; else None.
InfoOption FindInfoOption(std::span<const char* const> args);

// Answers --help, -h and --version for the program's main(): when `argv`
// asks for one of them, prints the text on standard output and returns
// the exit status (0, or 1 when standard output cannot be written);
// otherwise prints nothing and returns nothing, and the program runs as
// usual.
std::optional<int> AnswerInfoOption(int argc, const char* const* argv,
                                    const ProgramText& text);

}  // namespace plm
