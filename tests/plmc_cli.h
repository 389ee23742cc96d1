// Fixture of the plmc command-line tests: a temporary folder, the built
// plmc and plmdump, and the fixed texts of a run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli_harness.h"

namespace plmtest {

inline const std::string kBanner =
    "\nPelmor WRD Easy Compiler ver.2.1.2 (beta) [28-Jul-1998]"
    "\nEPL script compiler for Linux\n";

// The header statement every compiling script starts with.
inline const std::string kHeader = "PelmorWRD(2);\n";

class PlmcTest : public testing::Test {
 protected:
  RunResult Plmc(const std::vector<std::string>& args, const std::string& subdir = "",
                 const ChildLimits& limits = {}) const {
    return RunProgram(PLMC_PATH, args, dir.path() / subdir, {}, limits);
  }
  // plmdump's listing of `plm` (relative to the folder).
  std::string Dump(const std::string& plm) const {
    return RunProgram(PLMDUMP_PATH, {plm}, dir.path()).out;
  }
  // Writes `script` as a.epl and compiles it with `extra` arguments.
  RunResult Compile(const std::string& script,
                    const std::vector<std::string>& extra = {},
                    const ChildLimits& limits = {}) const {
    dir.Write("a.epl", script);
    std::vector<std::string> args{"a"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Plmc(args, "", limits);
  }
  // What a compilation of a.epl prints after its "Compiling" line.
  static std::string Messages(const RunResult& r) {
    const std::string mark = "\nCompiling a.plm...";
    std::size_t at = r.out.find(mark);
    return at == std::string::npos ? "<no Compiling line>\n" + r.out
                                   : r.out.substr(at + mark.size());
  }

  TempDir dir;
};

}  // namespace plmtest
