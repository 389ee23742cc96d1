// The main program shared by idxroll and hueprint.
#pragma once

#include "common/console.h"
#include "common/program_text.h"

namespace bmptools {

// The work of one tool: its command line and the console its Japanese
// messages are converted for; returns the exit status.
using ToolRun = int (*)(int argc, char** argv, const console::Console& con);

// Runs `run` as the tool's main program: answers --help, -h and --version
// with `text`; otherwise takes the locale from the environment and the
// console codeset from it, prints the banner, calls `run`, and turns a
// BitmapError into its message on a line of its own and running out of
// memory into "Out of memory.", both with status 1. The status is also 1
// when standard output cannot be written.
int RunTool(int argc, char** argv, const plm::ProgramText& text, ToolRun run);

}  // namespace bmptools
