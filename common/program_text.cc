/*
 * Finds --help, -h or --version among the arguments and prints the banner, followed by the usage
 * text for help.
 */
#include "common/program_text.h"

#include <cstdio>
#include <string>

namespace plm {

InfoOption FindInfoOption(std::span<const char* const> args) {
  InfoOption found = InfoOption::None;
  for (std::string_view arg : args) {
    // Returning here lets help win over a --version on either side.
    if (arg == "--help" || arg == "-h") return InfoOption::Help;
    if (arg == "--version") found = InfoOption::Version;
  }
  return found;
}

std::optional<int> AnswerInfoOption(int argc, const char* const* argv,
                                    const ProgramText& text) {
  // Skips argv[0]; an argc of 0 or 1 yields an empty span.
  const std::span<const char* const> args(argv + 1, argc > 1 ? argc - 1 : 0);
  const InfoOption option = FindInfoOption(args);
  if (option == InfoOption::None) return std::nullopt;
  std::string out(text.banner);
  if (option == InfoOption::Help) out += text.usage;
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace plm
