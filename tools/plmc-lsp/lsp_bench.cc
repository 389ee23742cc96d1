// `make bench`: the built plmc-lsp's answers on generated scripts of 2,000
// and 20,000 lines: diagnostics after a change (aim: 100 ms on 2,000 lines),
// hover and completion (aim: 50 ms).
//
//   lsp_bench PLMC_LSP
#include <cstdio>
#include <string>

#include "tests/cli_harness.h"
#include "tools/plmc-lsp/lsp_client.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lsp_bench PLMC_LSP\n");
    return 2;
  }
  for (int lines : {2000, 20000}) {
    plmtest::TempDir dir;
    const plmlsp::AnswerTimes t = plmlsp::TimeAnswers(argv[1], dir.path().string(), lines, 20);
    if (t.diagnostics == 0) {
      std::fprintf(stderr, "lsp_bench: the server did not answer\n");
      return 1;
    }
    std::printf("plmc-lsp, %6d lines: diagnostics after a change %6.1f ms median, %6.1f ms "
                "largest; hover %.2f / %.2f ms; completion %.2f / %.2f ms\n",
                t.lines, t.change_median, t.change_max, t.hover_median, t.hover_max,
                t.completion_median, t.completion_max);
  }
  return 0;
}
