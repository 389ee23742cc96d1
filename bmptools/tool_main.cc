/*
 * Gives each tool the same main-program frame: the info options are answered first, then the
 * locale and console are set up, the banner is printed, the tool's work runs with its errors
 * turned into messages, and output is flushed.
 */
#include "bmptools/tool_main.h"

#include <clocale>
#include <cstdio>
#include <new>
#include <optional>

#include "bmptools/bitmap_file.h"

namespace bmptools {

namespace {

int RunCaught(int argc, char** argv, ToolRun run, const console::Console& con) {
  try {
    return run(argc, argv, con);
  } catch (const BitmapError& e) {
    std::printf("\n%s\n", e.what());
  } catch (const std::bad_alloc&) {
    std::printf("\nOut of memory.\n");
  }
  // Reached only after a caught BitmapError or bad_alloc; any other exception passes on to the
  // caller.
  return 1;
}

}  // namespace

int RunTool(int argc, char** argv, const plm::ProgramText& text, ToolRun run) {
  if (std::optional<int> status = plm::AnswerInfoOption(argc, argv, text)) return *status;
  std::setlocale(LC_ALL, "");
  console::Console con(console::DetectCodeset());
  std::fwrite(text.banner.data(), 1, text.banner.size(), stdout);
  int status = RunCaught(argc, argv, run, con);
  if (std::fflush(stdout) != 0) status = 1;
  return status;
}

}  // namespace bmptools
