// The bound on the data of one compilation, compiled in process: Fade and
// MoveEffect count what they will write and write all of it or nothing;
// any other statement that passes the bound loses the records past it;
// either way the statement is a fatal error and compiling stops there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "plmc/commands/testing/handler_fixture.h"

namespace plmtest {
namespace {

// What the records count: delta at its largest (4), length (1), code (1),
// payload.
constexpr uint64_t kMove = 4 + 1 + 1 + 18;
constexpr uint64_t kPresent = 4 + 1 + 1 + 14;  // StoreVRAM of an area
constexpr uint64_t kMoveMask = 4 + 1 + 1 + 28;
constexpr uint64_t kBlend = (4 + 1 + 1 + 14) + (4 + 1 + 1 + 2);  // MergePalette, StorePalette
constexpr uint64_t kStart = 4 + 1 + 1;

std::string TooMuch(uint64_t limit) {
  return "出力するデータが多すぎます (" + std::to_string(limit) + " バイトまで)";
}

const Lines kStopped = {"致命的エラーによりコンパイルを中断します。", "エラーが 1 個あります"};

class DataLimitTest : public HandlerTest {};

// Each statement after its `before` (which leaves no repaint pending) fits a bound of exactly what it writes
// more, and is refused, writing nothing, at one byte less; the error points
// at the statement's closing parenthesis.
TEST_F(DataLimitTest, CountedStatementsFitExactlyOrWriteNothing) {
  struct Case {
    std::string before;
    std::string statement;
    uint64_t bytes;
  };
  const Case cases[] = {
      {"", "Fade(0, 1, 100);", 11 * kBlend},
      {"", "Fade(0, 1, 95, 10);", 11 * kBlend},
      {"", "Fade(0, 1, 0);", kBlend},
      // Wipes, slides and blocks: a copy a step, and the repaint of a step
      // when the destination is displayed (page 0, then pages 0 and 1).
      {"", "MoveEffect(20, 48, 4, 0, 0, 639, 479, 0, 0, 1, 2, 0);", 12 * kMove},
      {"", "MoveEffect(20, 48, 4, 0, 0, 639, 479, 0, 0, 1, 0, 0);",
       12 * (kMove + kMove + kPresent)},
      {"DisplayPage(0, 1);\nWait(1);\n", "MoveEffect(47, 48, 4, 0, 0, 639, 479, 0, 0, 2, 1, 0);",
       12 * (kMove + 2 * kMove + kPresent)},
      {"", "MoveEffect(40, 48, 4, 0, 0, 31, 23, 0, 0, 1, 2, 0);", 4 * 3 * kMove},
      {"", "MoveEffect(41, 48, 4, 0, 0, 31, 23, 0, 0, 1, 0, 0);",
       2 * 2 * (kMove + kMove + kPresent)},
      // Masks: the steps of the effect, whatever the interval.
      {"", "MoveEffect(3, 48, 1, 0, 0, 639, 479, 0, 0, 1, 2, 1);", 8 * kMoveMask},
      {"", "MoveEffect(0, 48, 1, 0, 0, 639, 479, 0, 0, 1, 0, 1);",
       4 * (kMoveMask + kMove + kPresent)},
      // Interlace: a copy for each of the 5 pixel rows at each of 2 steps.
      {"", "MoveEffect(43, 8, 4, 0, 0, 9, 4, 0, 0, 1, 2, 0);", 2 * 5 * kMove},
      {"DisplayPage(0, 1);\nWait(1);\n", "MoveEffect(43, 8, 4, 0, 0, 9, 4, 0, 0, 1, 0, 0);",
       2 * (5 * kMove + 2 * kMove + kPresent)},
  };
  for (const Case& c : cases) {
    const std::string body = c.before + c.statement + "\n";
    const int line = 2 + static_cast<int>(std::count(c.before.begin(), c.before.end(), '\n'));
    SetDataLimit(0);
    Compiled before = Compile(c.before);
    ExpectClean(before, c.before);

    SetDataLimit(before.databytes + c.bytes);
    Compiled fits = Compile(body);
    ExpectClean(fits, body);
    EXPECT_EQ(fits.databytes, before.databytes + c.bytes) << body;

    const uint64_t limit = before.databytes + c.bytes - 1;
    SetDataLimit(limit);
    Compiled refused = Compile(body + "Line(0, 0, 1, 1, 1);\n");
    EXPECT_EQ(refused.diagnostics,
              Lines{std::to_string(line) + ":" + std::to_string(c.statement.rfind(')')) +
                    ": " + TooMuch(limit)})
        << body;
    EXPECT_EQ(refused.errors, 1) << body;
    EXPECT_EQ(refused.records, before.records) << body;
    EXPECT_EQ(refused.messages, kStopped) << body;
  }
}

// Statements that do not count ahead lose the records past the bound; the
// statement that passed it is the fatal error, located at its closing
// parenthesis, and nothing after it is compiled. Runs closed by Start count
// all the same.
TEST_F(DataLimitTest, StatementsAddingUpStopAtTheOneThatPassesTheBound) {
  const std::string move = "Move(0, 0, 9, 9, 0, 0, 1, 2);\n";
  Compiled before = Compile("");
  const uint64_t limit = before.databytes + 2 * kMove + kStart + 10;
  SetDataLimit(limit);
  Compiled c = Compile(move + "Start();\n" + move + move + move);
  EXPECT_EQ(c.diagnostics, Lines{"5:27: " + TooMuch(limit)});
  EXPECT_EQ(c.errors, 1);
  EXPECT_EQ(c.messages, kStopped);
  Lines records = before.records;
  records.pop_back();  // the end record
  const std::string copy = "Move src=1 dest=2 mask=255 trp=0 srcr=(0,0)-(9,9) destp=(0,0)";
  records.insert(records.end(), {"0 +0 " + copy, "0 +0 Start " + std::string(40, '='), "0 +0 " + copy, "0 +0 End"});
  EXPECT_EQ(c.records, records);
}

// The repaint of the last time slot, written after the last statement, may
// be what passes the bound: the compilation then ends with the fatal error
// at that statement as well, never with a silent success.
TEST_F(DataLimitTest, LastRepaintPassingTheBoundIsAnError) {
  const std::string line = "Line(0, 0, 1, 1, 1);\n";
  Compiled before = Compile("");
  Compiled full = Compile(line);
  ExpectClean(full, line);
  const uint64_t limit = full.databytes - 1;
  SetDataLimit(limit);
  Compiled c = Compile(line);
  EXPECT_EQ(c.diagnostics, Lines{"2:18: " + TooMuch(limit)});
  EXPECT_EQ(c.errors, 1);
  EXPECT_EQ(c.messages, kStopped);
  // The line is written; of its repaint, the copy fits, the present that
  // ends it does not.
  EXPECT_EQ(c.records,
            (Lines{"0 +0 DrawLine scr=0 mask=255 line=(0,0)-(1,1) color=1",
                   "0 +0 Move src=0 dest=65535 mask=255 trp=0 srcr=(0,0)-(1,1) destp=(0,0)",
                   "0 +0 End"}));
  EXPECT_EQ(before.records, Lines{"0 +0 End"});
}

// The bound of a small script is 64 MiB: a fade that fills it to the last
// blend compiles, and one more blend is refused.
TEST_F(DataLimitTest, ShowJustUnderTheBoundCompiles) {
  const uint64_t limit = uint64_t{64} << 20;
  Compiled before = Compile("");
  const uint64_t blends = (limit - before.databytes) / kBlend;
  const std::string fade = "Fade(0, 1, " + std::to_string(blends - 1) + ", 1);\n";
  SetListing(false);
  Compiled full = Compile(fade);
  ExpectClean(full, fade);
  EXPECT_EQ(full.databytes, before.databytes + blends * kBlend);
  EXPECT_LT(limit - full.databytes, kBlend);
  Compiled over = Compile(fade + "Fade(1, 0, 0);\n");
  EXPECT_EQ(over.diagnostics, Lines{"3:12: " + TooMuch(limit)});
  EXPECT_EQ(over.databytes, full.databytes);
}

}  // namespace
}  // namespace plmtest
